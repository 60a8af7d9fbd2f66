#pragma once

// The small themed controls: a removable chip (QNTag), a key cap (QNKey)
// and a plain text field (QNTextField).

#include <QAbstractButton>
#include <QFont>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace quarn {

class Theme;

// A chip with a text on one line and a cross that calls `remove`.
class QNTag : public QWidget {
    Q_OBJECT

public:
    static constexpr double fixedHeight = 22.0;
    static constexpr double leading = 8.0;
    static constexpr double trailing = 6.0;
    static constexpr double spacing = 5.0;
    static constexpr double cornerRadius = 4.0;
    static constexpr double crossSize = 8.0;

    QNTag(Theme& theme, const QString& text, std::function<void()> remove, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // The cross, labelled "Remove " and the text for assistive technology.
    QAbstractButton* removeButton() const { return m_remove; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double textWidth() const;

    Theme& m_theme;
    QString m_text;
    QAbstractButton* m_remove;
    // The text's width in the font it was last measured in: layouts ask for
    // the size hint many times over, and measuring shapes the text.
    mutable std::optional<std::pair<QFont, double>> m_measured;
};

// A key cap: the key's text on a sunken rounded square, wider for longer
// texts.
class QNKey : public QWidget {
    Q_OBJECT

public:
    static constexpr double minimumSide = 20.0;
    static constexpr double padding = 5.0;
    static constexpr double cornerRadius = 5.0;

    QNKey(Theme& theme, const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_text;
};

// A text field with no border or background of its own, for whatever
// surface the caller puts it on. Return calls `onSubmit` and leaves the
// text as it is.
class QNTextField : public QLineEdit {
    Q_OBJECT

public:
    QNTextField(Theme& theme, const QString& placeholder, double size, std::function<void()> onSubmit,
        QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTheme();

    Theme& m_theme;
    std::function<void()> m_onSubmit;
};

} // namespace quarn
