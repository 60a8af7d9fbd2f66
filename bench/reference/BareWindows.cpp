// The references for windows the program shows while it runs: a bare Qt
// program that waits on a local socket (SOCKET, made here) and, each time
// a client (bench/reference/Poke) sends a word, shows a window, answers
// and waits again:
//
// - "tool": a frameless tool window above the others, the picker's size,
//   made once and shown again each time, raised and given the keyboard;
//   Escape hides it. Its title is "Bare tool window".
// - "window": a new 1320x800 window each time, centred, shown for the
//   first time; closing it deletes it. Its title is "Bare window".
//
// Each holds a line of text.
//
//   BareWindows SOCKET

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

class ToolWindow : public QWidget {
public:
    ToolWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setWindowTitle(QStringLiteral("Bare tool window"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("A bare tool window")));
        setFixedSize(420, 360);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            hide();
        else
            QWidget::keyPressEvent(event);
    }
};

QWidget* newWindow()
{
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Bare window"));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(QStringLiteral("A bare window")));
    QRect frame(0, 0, 1320, 800);
    frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    window->setGeometry(frame);
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(argv[1]) >= sizeof address.sun_path)
        return 2;
    std::strcpy(address.sun_path, argv[1]);
    unlink(argv[1]);
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0 || bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || listen(listening, 8) != 0)
        return 1;

    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ToolWindow tool;
    QSocketNotifier incoming(listening, QSocketNotifier::Read);
    QObject::connect(&incoming, &QSocketNotifier::activated, [&] {
        const int client = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        std::string word;
        char c = 0;
        while (read(client, &c, 1) == 1 && c != '\n')
            word += c;
        if (word == "tool") {
            tool.show();
            tool.raise();
            tool.activateWindow();
        } else if (word == "window") {
            QWidget* window = newWindow();
            window->show();
            window->raise();
            window->activateWindow();
        }
        const char answer = 'k';
        (void)!write(client, &answer, 1);
        close(client);
    });
    const int status = QApplication::exec();
    unlink(argv[1]);
    return status;
}
