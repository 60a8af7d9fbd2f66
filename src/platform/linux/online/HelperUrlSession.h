#pragma once

// The program's URL session: each request runs in a process of its own, the
// fetch helper of the bundle (Contents/Helpers/quarn-fetch), which loads the
// online module there. The program looks for updates once a day and
// otherwise only waits for links: the network, TLS and crypto libraries
// (several megabytes once used) never stay in its memory for it.
// Completions come on the main thread, as the helper ends; a helper that
// can't start or ends without an answer is a failed request. Requests
// still running when the session goes away end with their helpers, without
// calling their completions. Main thread only.

#include "platform/MainBundle.h"
#include "platform/UrlSession.h"

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <functional>

namespace quarn {

class HelperUrlSession : public UrlSession {
public:
    explicit HelperUrlSession(std::filesystem::path helper);
    ~HelperUrlSession() override;

    void data(const std::string& url, DataCompletion completion) override;
    void download(const std::string& url, const std::filesystem::path& file, DownloadCompletion completion) override;

    // The helper in `bundle`'s Contents/Helpers; none outside a bundle.
    static std::filesystem::path helperIn(const MainBundle& bundle);

private:
    // Runs the helper with `arguments` and gives what it answered.
    void run(const QStringList& arguments, std::function<void(DataResult)> answered);

    std::filesystem::path m_helper;
    // The parent of the running helpers.
    QObject m_running;
};

} // namespace quarn
