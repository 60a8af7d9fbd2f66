#include "platform/linux/online/QtUrlSession.h"

#include "support/LoopbackServer.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace quarn {
namespace {

class QtUrlSessionTest : public testing::Test {
protected:
    QCoreApplication& m_app = test::coreApplication(); // before the network objects
    test::LoopbackServer m_server;
    QtUrlSession m_session;
    test::TempDir m_dir;
};

TEST_F(QtUrlSessionTest, FetchesOnlyWhatTheServerAnswersWith200)
{
    m_server.pages["/updates.json"] = {200, "{\"version\":\"1.4\"}", "Set-Cookie: visitor=42; Path=/\r\n"};

    EXPECT_EQ(test::fetch(m_session, m_server.url("/updates.json")), UrlSession::DataResult("{\"version\":\"1.4\"}"));
    ASSERT_EQ(m_server.requests.size(), 1u);
    EXPECT_EQ(m_server.requests[0].headers["user-agent"], "Quarn");

    const auto missing = test::fetch(m_session, m_server.url("/missing.json"));
    ASSERT_TRUE(std::holds_alternative<UrlError>(missing));
    EXPECT_EQ(std::get<UrlError>(missing).status, 404);

    // The cookie the server set is never sent back.
    test::fetch(m_session, m_server.url("/updates.json"));
    ASSERT_EQ(m_server.requests.size(), 3u);
    EXPECT_EQ(m_server.requests[2].headers.count("cookie"), 0u);
    EXPECT_EQ(m_server.requests[2].headers["user-agent"], "Quarn");
}

TEST_F(QtUrlSessionTest, DownloadsToAFileOnlyOnSuccess)
{
    std::string body(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 % 251);
    m_server.pages["/Quarn.zip"] = {200, body, ""};

    const auto file = m_dir.path() / "Quarn.zip";
    EXPECT_EQ(test::download(m_session, m_server.url("/Quarn.zip"), file), std::nullopt);
    EXPECT_TRUE(m_dir.read("Quarn.zip") == body) << "the file differs";
    EXPECT_EQ(m_server.requests.back().headers["user-agent"], "Quarn");

    const auto failed = test::download(m_session, m_server.url("/Other.zip"), m_dir.path() / "Other.zip");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 404);
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "Other.zip"));

    // A folder where the file must go.
    const auto refused = test::download(m_session, m_server.url("/Quarn.zip"), m_dir.path() / "missing/Quarn.zip");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, std::nullopt);
}

TEST_F(QtUrlSessionTest, ReportsAServerThatIsNotThere)
{
    std::string address;
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        address = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/updates.json";
    }
    const auto result = test::fetch(m_session, address);
    ASSERT_TRUE(std::holds_alternative<UrlError>(result));
    EXPECT_EQ(std::get<UrlError>(result).status, std::nullopt);
    EXPECT_FALSE(std::get<UrlError>(result).description.empty());
}

} // namespace
} // namespace quarn
