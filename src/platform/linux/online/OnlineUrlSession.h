#pragma once

// A URL session on the online module's, made at the first request, as the
// fetch helper uses it: the network library is loaded only once a request
// needs it. When the module can't be loaded, each request fails with the
// reason, reported later as every outcome is. Main thread only.

#include "platform/Online.h"
#include "platform/UrlSession.h"

#include <QObject>

#include <functional>
#include <memory>

namespace quarn {

class OnlineUrlSession : public UrlSession {
public:
    using Loader = std::function<Expected<const Online::Services*, std::string>()>;

    explicit OnlineUrlSession(Loader loader = Online::services);
    ~OnlineUrlSession() override;

    void data(const std::string& url, DataCompletion completion) override;
    void download(const std::string& url, const std::filesystem::path& file, DownloadCompletion completion) override;

private:
    // The module's session, or why there is none.
    Expected<UrlSession*, std::string> session();

    Loader m_loader;
    std::unique_ptr<UrlSession> m_session;
    // Failures are reported through it, so none comes after this is gone.
    QObject m_reports;
};

} // namespace quarn
