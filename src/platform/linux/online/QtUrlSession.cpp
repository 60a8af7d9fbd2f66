/*
 * Runs each request through one lazily made network access manager and turns the finished reply
 * into a completion. failureOf uses the HTTP status and the reply's error to decide whether the
 * request counts. data hands over the whole body, while download streams it into a QSaveFile owned
 * by the reply and commits it only on success. Each reply deletes itself once finished, and the
 * destructor disconnects any left so none reports while the manager goes.
 */
#include "platform/linux/online/QtUrlSession.h"

#include "platform/FileIO.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include <memory>

namespace quarn {
namespace {

// Takes no cookie and offers none.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

QNetworkRequest makeRequest(const std::string& url)
{
    QNetworkRequest request(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    request.setRawHeader("User-Agent", UrlSession::userAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // The setting is in milliseconds, so the seconds are multiplied by 1000.
    request.setTransferTimeout(UrlSession::timeoutSeconds * 1000);
    return request;
}

std::string describe(const QNetworkReply& reply)
{
    // The transfer time-out aborts the reply, and nothing else here does
    // while the session lives.
    if (reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
        return "The request timed out.";
    return reply.errorString().toStdString();
}

// None for a complete answer of status 200, else why it doesn't count.
std::optional<UrlError> failureOf(const QNetworkReply& reply)
{
    // A status other than 200 wins even over a network error, so a 404 gives an error with status
    // 404; a network error without a status carries none; no error and no status gives 0.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        return UrlError{status.toInt(), describe(reply)};
    if (reply.error() != QNetworkReply::NoError)
        return UrlError{std::nullopt, describe(reply)};
    if (!status.isValid())
        return UrlError{0, "The answer isn’t an HTTP answer."};
    return std::nullopt;
}

} // namespace

QtUrlSession::QtUrlSession() = default;

QtUrlSession::~QtUrlSession()
{
    // Replies go with the manager; none may report back on the way out.
    if (m_manager) {
        for (auto* reply : m_manager->findChildren<QNetworkReply*>())
            reply->disconnect();
    }
}

QNetworkAccessManager& QtUrlSession::manager()
{
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        m_manager->setCookieJar(new NoCookies(m_manager.get()));
        m_manager->setCache(nullptr);
    }
    return *m_manager;
}

void QtUrlSession::data(const std::string& url, DataCompletion completion)
{
    QNetworkReply* reply = manager().get(makeRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion = std::move(completion)] {
        // The reply is deleted only once control returns to the event loop, so it can still be
        // read below.
        reply->deleteLater();
        if (auto failure = failureOf(*reply))
            completion(std::move(*failure));
        else
            completion(reply->readAll().toStdString());
    });
}

void QtUrlSession::download(const std::string& url, const std::filesystem::path& file, DownloadCompletion completion)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // download leaves what was at the path untouched.
    auto target = std::make_unique<QSaveFile>(FileIO::qPath(file));
    if (!target->open(QIODevice::WriteOnly)) {
        // Reported later, as every outcome is, so the caller never sees its
        // completion run inside its own call.
        QTimer::singleShot(0, &manager(),
            [error = UrlError{std::nullopt, target->errorString().toStdString()}, completion = std::move(completion)] {
                completion(error);
            });
        return;
    }
    QNetworkReply* reply = manager().get(makeRequest(url));
    QSaveFile* output = target.release();
    // The reply now owns the file, which is deleted with it after finishing.
    output->setParent(reply);
    // Each piece is written as it arrives rather than kept in the reply until the end.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, output] { output->write(reply->readAll()); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, output, completion = std::move(completion)] {
        reply->deleteLater();
        if (auto failure = failureOf(*reply)) {
            output->cancelWriting();
            completion(std::move(failure));
            return;
        }
        // Bytes still buffered in the reply are written before committing.
        output->write(reply->readAll());
        if (!output->commit()) {
            completion(UrlError{std::nullopt, output->errorString().toStdString()});
            return;
        }
        completion(std::nullopt);
    });
}

} // namespace quarn
