#pragma once

// A web server on the loopback address for tests of URL sessions, and a
// session's requests waited for.

#include "platform/UrlSession.h"
#include "support/QtApp.h"

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn::test {

// A web server on the loopback address that answers from a table and
// keeps the headers of every request it got.
class LoopbackServer {
public:
    struct Page {
        int status = 200;
        std::string body{};
        std::string extraHeaders{};
    };
    struct Request {
        std::string path;
        std::map<std::string, std::string> headers; // names in lower case
    };

    std::map<std::string, Page> pages;
    std::vector<Request> requests;

    LoopbackServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + path;
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const auto end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const auto lines = received->left(end).split('\n');
            Request request;
            request.path = lines.front().split(' ').value(1).toStdString();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const auto colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers[lines[i].left(colon).trimmed().toLower().toStdString()]
                        = lines[i].mid(colon + 1).trimmed().toStdString();
            }
            received->remove(0, end + 4);
            const auto page = pages.find(request.path);
            const Page answer = page != pages.end() ? page->second : Page{404, "Not here"};
            requests.push_back(std::move(request));
            const std::string response = "HTTP/1.1 " + std::to_string(answer.status)
                + (answer.status == 200 ? " OK" : " Not Found") + "\r\nContent-Length: "
                + std::to_string(answer.body.size()) + "\r\nContent-Type: application/octet-stream\r\n"
                + answer.extraHeaders + "Connection: close\r\n\r\n" + answer.body;
            socket->write(response.data(), qint64(response.size()));
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
};

// A session's request, its answer waited for through the event loop.
inline UrlSession::DataResult fetch(UrlSession& session, const std::string& url)
{
    std::optional<UrlSession::DataResult> result;
    session.data(url, [&](UrlSession::DataResult answer) { result = std::move(answer); });
    EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    return result.value_or(UrlError{std::nullopt, "no answer"});
}

inline std::optional<UrlError> download(UrlSession& session, const std::string& url, const std::filesystem::path& file)
{
    bool done = false;
    std::optional<UrlError> result;
    session.download(url, file, [&](std::optional<UrlError> error) {
        result = std::move(error);
        done = true;
    });
    EXPECT_TRUE(processEventsUntil([&] { return done; }));
    return result;
}

} // namespace quarn::test
