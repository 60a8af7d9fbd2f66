// The program's entry. Until the application runs as a tray program it only
// says which build it is.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "Quarn %s (%s)\n", QUARN_VERSION, QUARN_BUNDLE_ID);
    return 0;
}
