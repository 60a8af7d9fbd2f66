/*
 * Forwards each request to a session made by the online module, which is loaded at the first
 * request and kept once made; if loading fails, the completion is queued with the loader's
 * message.
 */
#include "platform/linux/online/OnlineUrlSession.h"

#include <QTimer>

namespace quarn {

OnlineUrlSession::OnlineUrlSession(Loader loader)
    : m_loader(std::move(loader))
{
}

OnlineUrlSession::~OnlineUrlSession() = default;

Expected<UrlSession*, std::string> OnlineUrlSession::session()
{
    // A failed load is not kept, so the next request tries again.
    if (!m_session) {
        const auto online = m_loader();
        if (!online)
            return unexpected(online.error());
        m_session = (*online)->makeUrlSession();
    }
    return m_session.get();
}

void OnlineUrlSession::data(const std::string& url, DataCompletion completion)
{
    const auto found = session();
    if (found) {
        (*found)->data(url, std::move(completion));
        return;
    }
    // With m_reports as context, the call is dropped if this session is destroyed before it runs.
    QTimer::singleShot(0, &m_reports, [error = UrlError{std::nullopt, found.error()}, completion = std::move(completion)] {
        completion(error);
    });
}

void OnlineUrlSession::download(const std::string& url, const std::filesystem::path& file, DownloadCompletion completion)
{
    const auto found = session();
    if (found) {
        (*found)->download(url, file, std::move(completion));
        return;
    }
    QTimer::singleShot(0, &m_reports, [error = UrlError{std::nullopt, found.error()}, completion = std::move(completion)] {
        completion(error);
    });
}

} // namespace quarn
