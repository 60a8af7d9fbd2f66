// The reference for the program's cold start: the least a Qt Widgets
// program does before it can act on a link. It makes a QApplication (on the
// platform $QT_QPA_PLATFORM names), runs one turn of the event loop, then,
// given a program and its arguments, starts it, as the program starts a
// browser, and exits.

#include <QApplication>
#include <QTimer>

#include <spawn.h>

extern char** environ;

int main(int argc, char** argv)
{
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    QApplication::exec();
    if (argc < 2)
        return 0;
    pid_t pid = 0;
    // Left to run on: the measurement waits for its sign of life.
    return posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) == 0 ? 0 : 1;
}
