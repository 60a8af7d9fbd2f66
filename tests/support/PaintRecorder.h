#pragma once

// Every paint of the widgets of one window while it lives, with the region
// each was asked to paint, in the window's coordinates; or only how often
// one widget was drawn.

#include <QApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <vector>

namespace quarn::test {

class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }

    struct Paint {
        const QWidget* widget;
        QRegion region;
    };
    std::vector<Paint> paints;

    // All the window painted.
    QRegion painted() const
    {
        QRegion all;
        for (const Paint& paint : paints)
            all += paint.region;
        return all;
    }
    bool paintedWidget(const QWidget* widget) const
    {
        for (const Paint& paint : paints)
            if (paint.widget == widget)
                return true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (m_window && widget->window() == m_window)
                paints.push_back({widget,
                    static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(m_window, QPoint(0, 0)))});
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

// Counts the times one widget is drawn.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace quarn::test
