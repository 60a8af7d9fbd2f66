/*
 * Tests the loadable online module built into the bundle's plug-in folder. The first test loads it
 * and uses its zip, hash, app-check and URL session services. The second covers load failures for
 * a missing file and for a file that is not a library. The last drives OnlineUrlSession with a
 * loader that always fails and counts its calls. It shows that loading waits for the first request
 * and is tried again at each one, that failures arrive through the Qt event loop rather than
 * inside the caller's call, and that a session destroyed first drops its pending callback.
 */
#include "platform/Online.h"
#include "platform/UrlSession.h"
#include "platform/linux/online/OnlineUrlSession.h"

#include "support/QtApp.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The module as the build puts it in the bundle.
fs::path builtModule()
{
    return fs::path(QUARN_TEST_BUILD_DIR) / "Quarn.app/Contents/PlugIns" / Online::moduleName;
}

// A loopback address where nothing listens.
std::string closedAddress()
{
    // The server listens on a free loopback port and is destroyed on return, so the returned
    // address points at a port that has just closed.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    return "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/updates.json";
}

TEST(OnlineModuleTest, TheBundlesModuleLoadsAndItsServicesWork)
{
    // A core application must exist before the session is used, since its answers are delivered
    // through the Qt event loop.
    test::coreApplication();
    test::TempDir dir;
    const auto loaded = Online::load(builtModule());
    ASSERT_TRUE(loaded) << loaded.error();
    const Online::Services& online = **loaded;
    // The module's own, not the copy this test program links.
    ASSERT_NE(*loaded, *Online::services());

    // A report's zip written and unpacked again, through the module.
    const fs::path zip = dir.path() / "report.zip";
    // O_EXCL makes the call fail if the file already exists, so the zip is always written into a
    // fresh file that only its owner can read.
    const int descriptor = ::open(zip.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(descriptor, 0);
    // The entry flagged true is a folder; the file entries carry text or none, and an entry with
    // no text must still unpack as an empty file.
    EXPECT_TRUE(online.writeZip(
        descriptor, {{"report/", true}, {"report/about.txt", false, "Quarn 1.4"}, {"report/empty.txt", false}}, 0));
    ::close(descriptor);
    ASSERT_TRUE(online.extractZip(zip, dir.path() / "out"));
    EXPECT_EQ(dir.read("out/report/about.txt"), "Quarn 1.4");
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "out/report/empty.txt"));

    dir.write("empty", "");
    EXPECT_EQ(online.checkHash(dir.path() / "empty", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"),
        std::nullopt);
    // The same empty file checked against 64 zeros must give a hash mismatch rather than no
    // failure.
    EXPECT_EQ(online.checkHash(dir.path() / "empty", std::string(64, '0')), UpdateVerifier::Failure::hashMismatch());
    EXPECT_EQ(online.checkApp(dir.path() / "Missing.app", UpdateFeed{}, UpdateVerifier::requirement()),
        UpdateVerifier::Failure::badSignature(UpdateVerifier::Status::bundleNotFound));

    // Its session asks the network, and reports through the event loop.
    const auto session = online.makeUrlSession();
    ASSERT_TRUE(session);
    std::optional<UrlSession::DataResult> result;
    session->data(closedAddress(), [&](UrlSession::DataResult answer) { result = std::move(answer); });
    ASSERT_TRUE(test::processEventsUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<UrlError>(*result));
    // The connection is refused before any HTTP answer, so the error carries no status.
    EXPECT_EQ(std::get<UrlError>(*result).status, std::nullopt);
}

TEST(OnlineModuleTest, AModuleThatCantBeLoadedIsAnError)
{
    test::TempDir dir;
    const auto missing = Online::load(dir.path() / "quarn-online.so");
    ASSERT_FALSE(missing);
    // The load error must name the path that was tried.
    EXPECT_NE(missing.error().find((dir.path() / "quarn-online.so").string()), std::string::npos) << missing.error();

    dir.write("broken.so", "not a library");
    EXPECT_FALSE(Online::load(dir.path() / "broken.so"));
}

TEST(OnlineModuleTest, WithoutTheModuleEveryRequestFailsLaterWithTheReason)
{
    test::coreApplication();
    test::TempDir dir;
    int loads = 0;
    // Each call counts as one load attempt and fails with the same reason, which the session must
    // pass on unchanged.
    const auto missing = [&]() -> Expected<const Online::Services*, std::string> {
        ++loads;
        return unexpected(std::string("no module here"));
    };
    const UrlError expected{std::nullopt, "no module here"};

    OnlineUrlSession session(missing);
    EXPECT_EQ(loads, 0); // nothing is loaded before the first request

    std::optional<UrlSession::DataResult> data;
    session.data("https://quarn.app/updates.json", [&](UrlSession::DataResult answer) { data = std::move(answer); });
    std::optional<std::optional<UrlError>> download;
    session.download("https://quarn.app/Quarn.zip", dir.path() / "Quarn.zip",
        [&](std::optional<UrlError> error) { download = std::move(error); });
    // Never inside the caller's own call.
    EXPECT_FALSE(data);
    EXPECT_FALSE(download);
    ASSERT_TRUE(test::processEventsUntil([&] { return data && download; }));
    EXPECT_EQ(*data, UrlSession::DataResult(expected));
    EXPECT_EQ(*download, expected);
    // A failed download must leave no file at its destination.
    EXPECT_FALSE(fs::exists(dir.path() / "Quarn.zip"));
    EXPECT_EQ(loads, 2); // tried again at each request

    // A failure still on its way when the session goes is never reported.
    bool called = false;
    {
        OnlineUrlSession going(missing);
        going.data("https://quarn.app/updates.json", [&](UrlSession::DataResult) { called = true; });
    }
    // A single pass of the event loop, which is enough to deliver anything the destroyed session
    // had queued.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
} // namespace quarn
