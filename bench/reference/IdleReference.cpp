// What an idle Qt program costs on its own, beside which bench/idle-cost.sh
// sets the program's figures:
//   IdleReference none         a bare QApplication, no window
//   IdleReference window       an empty QWidget window the size of the
//                              settings window
//   IdleReference dot <fps>    that window with a 19-pixel dot in it drawn
//                              anew <fps> times a second: what one small
//                              repaint costs on this machine

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent)
        : QWidget(parent)
    {
        setGeometry(17, 198, 19, 19);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        m_step = (m_step + 1) % 24;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(52, 164, 102, 20 + m_step));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    int m_step = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "window";
    QWidget window;
    QTimer frames;
    if (std::strcmp(mode, "none") != 0) {
        window.setWindowTitle(QStringLiteral("Idle reference"));
        window.resize(1320, 800);
        if (std::strcmp(mode, "dot") == 0) {
            auto* dot = new Dot(&window);
            const int rate = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
            frames.setInterval(1000 / rate);
            QObject::connect(&frames, &QTimer::timeout, dot, qOverload<>(&QWidget::update));
            frames.start();
        }
        window.show();
    }
    return application.exec();
}
