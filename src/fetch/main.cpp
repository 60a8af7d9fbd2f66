// Quarn.app/Contents/Helpers/quarn-fetch, the program's one request to the
// web in a process of its own, so that the libraries it needs (the network,
// TLS, crypto) are loaded here and let go with it, never in the long-running
// program:
//
//     quarn-fetch data URL           the body of URL
//     quarn-fetch download URL FILE  URL's body into FILE, which stays as it
//                                    was unless the whole body came
//
// It answers on standard output as platform/linux/online/FetchAnswer.h says,
// and exits 0 once it has. Any other exit, or none, is no answer. It ends
// with the program that started it.

#include "platform/linux/online/FetchAnswer.h"
#include "platform/linux/online/OnlineUrlSession.h"

#include <QCoreApplication>

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

bool writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

int usage()
{
    std::fputs("usage: quarn-fetch data URL | quarn-fetch download URL FILE\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Nobody waits for an answer once the program has gone.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        return 1;

    if (argc < 3)
        return usage();
    const std::string_view mode = argv[1];
    const std::string url = argv[2];
    const bool download = mode == "download";
    if (!(mode == "data" && argc == 3) && !(download && argc == 4))
        return usage();

    // Qt reads none of the arguments: a URL is never taken for an option.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    std::string answer;
    quarn::OnlineUrlSession session;
    if (download) {
        session.download(url, argv[3], [&](std::optional<quarn::UrlError> result) {
            answer = quarn::FetchAnswer::encode(result);
            app.quit();
        });
    } else {
        session.data(url, [&](quarn::UrlSession::DataResult result) {
            answer = quarn::FetchAnswer::encode(result);
            app.quit();
        });
    }
    app.exec();
    return writeAll(answer) ? 0 : 1;
}
