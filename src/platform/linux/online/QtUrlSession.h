#pragma once

// The URL session on Qt's network access: one manager with no cache and a
// cookie jar that keeps nothing; requests never reuse credentials. Made and
// used on the main thread; requests still running when it goes away end
// without calling their completions. The manager is made at the first
// request: the program starts without it.

#include "platform/UrlSession.h"

#include <QNetworkAccessManager>

#include <memory>

namespace quarn {

class QtUrlSession : public UrlSession {
public:
    QtUrlSession();
    ~QtUrlSession() override;

    void data(const std::string& url, DataCompletion completion) override;
    void download(const std::string& url, const std::filesystem::path& file, DownloadCompletion completion) override;

private:
    QNetworkAccessManager& manager();

    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace quarn
