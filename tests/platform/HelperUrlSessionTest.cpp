/*
 * Checks the text format that the fetch helper uses to report a result, and HelperUrlSession,
 * which starts a helper program to serve each request and reads that format back.
 * FetchAnswer::encode turns a data result or error into text, and decode turns it back, so the
 * tests round-trip each case and feed malformed answers. The session tests run the built helper
 * against a test::LoopbackServer, or small shell scripts that end badly, and wait through the Qt
 * event loop for the completion callbacks.
 */
#include "platform/linux/online/HelperUrlSession.h"
#include "platform/linux/online/FetchAnswer.h"

#include "support/LoopbackServer.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <memory>

namespace quarn {
namespace {

namespace fs = std::filesystem;

TEST(FetchAnswerTest, ReadsBackWhatTheHelperWrites)
{
    using Result = UrlSession::DataResult;
    // The explicit length of 14 keeps the embedded NUL. The body also holds a line shaped like an
    // error line, so the test shows that data is never taken for an error.
    const std::string binary("a\0b\nerror 1 x\n", 14);
    for (const Result& result : {
             // Each case is read back unchanged: an empty body, binary data, a status with text, a
             // status of 0, no status at all, and an empty description.
             Result(std::string()),
             Result(binary),
             Result(UrlError{404, "Not Found"}),
             Result(UrlError{0, "The answer isn’t an HTTP answer."}),
             Result(UrlError{std::nullopt, "Host quarn.app not found"}),
             Result(UrlError{std::nullopt, ""}),
         })
        EXPECT_EQ(FetchAnswer::decode(FetchAnswer::encode(result)), result);
    // A description never runs past its line.
    EXPECT_EQ(
        FetchAnswer::decode(FetchAnswer::encode(UrlError{500, "two\nlines\r"})), Result(UrlError{500, "two lines "}));
    // No error, as a successful download has, encodes as the bare "ok" line.
    EXPECT_EQ(FetchAnswer::encode(std::optional<UrlError>()), "ok\n");

    // Anything else, a cut-off answer above all, is no answer.
    for (const std::string_view answer : {"", "ok", "error", "error 404", "error 404 Not Found", "error x Not Found\n",
             "error 404x Not Found\n", "error 404 Not\nFound\n", "ERROR 404 Not Found\n", "hello\n"}) {
        // These answers show what decode rejects: a missing final newline, a status that is not
        // plain digits, a description broken over two lines, an upper-case keyword or an unknown
        // word. Each decodes to the same error, with no status.
        const Result result = FetchAnswer::decode(answer);
        ASSERT_TRUE(std::holds_alternative<UrlError>(result)) << answer;
        EXPECT_EQ(std::get<UrlError>(result), (UrlError{std::nullopt, "The fetch helper gave no answer."})) << answer;
    }
}

// The session with the bundle's own helper, against a web server on the
// loopback address.
class HelperUrlSessionTest : public testing::Test {
protected:
    // QUARN_TEST_BUILD_DIR names the build folder, and the helper is taken from the bundle built
    // there.
    static fs::path builtHelper() { return fs::path(QUARN_TEST_BUILD_DIR) / "Quarn.app/Contents/Helpers/quarn-fetch"; }

    // A stand-in helper: a shell script.
    fs::path script(const std::string& name, const std::string& body)
    {
        const fs::path file = m_dir.write(name, "#!/bin/sh\n" + body);
        ::chmod(file.c_str(), 0755);
        return file;
    }

    QCoreApplication& m_app = test::coreApplication();
    test::LoopbackServer m_server;
    // m_session is built with the bundle's helper. The application object is made first, so the
    // event loop exists before any session.
    HelperUrlSession m_session{builtHelper()};
    test::TempDir m_dir;
};

TEST_F(HelperUrlSessionTest, FetchesThroughTheHelper)
{
    // The length of 23 keeps the NUL and the tail, so the body must pass through the helper byte
    // for byte.
    const std::string body("{\"version\":\"1.4\"}\n\0tail", 23);
    m_server.pages["/updates.json"] = {200, body};
    EXPECT_EQ(test::fetch(m_session, m_server.url("/updates.json")), UrlSession::DataResult(body));
    ASSERT_EQ(m_server.requests.size(), 1u);
    // The server records every request, so the check also shows that the helper sent exactly one
    // request and set the user agent.
    EXPECT_EQ(m_server.requests[0].headers["user-agent"], "Quarn");

    const auto missing = test::fetch(m_session, m_server.url("/missing.json"));
    ASSERT_TRUE(std::holds_alternative<UrlError>(missing));
    EXPECT_EQ(std::get<UrlError>(missing).status, 404);

    // A URL is never an option of the helper's, nor of Qt's.
    const auto odd = test::fetch(m_session, "-platform");
    ASSERT_TRUE(std::holds_alternative<UrlError>(odd));
    EXPECT_EQ(std::get<UrlError>(odd).status, std::nullopt);
    EXPECT_NE(std::get<UrlError>(odd).description, "The fetch helper gave no answer.");
}

TEST_F(HelperUrlSessionTest, DownloadsThroughTheHelperOnlyOnSuccess)
{
    // Two MiB plus five bytes, in a pattern that repeats every 251 bytes and includes NULs, so the
    // file must match in full across many reads.
    std::string body(2 * 1024 * 1024 + 5, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 % 251);
    m_server.pages["/Quarn.zip"] = {200, body};

    // The folder name has a non-ASCII letter and a space, and so does the file name.
    const fs::path folder = m_dir.path() / "Über Ordner";
    fs::create_directories(folder);
    EXPECT_EQ(test::download(m_session, m_server.url("/Quarn.zip"), folder / "Quarn update.zip"), std::nullopt);
    // The compare uses == so that a mismatch prints only the short message, not both bodies.
    EXPECT_TRUE(m_dir.read("Über Ordner/Quarn update.zip") == body) << "the file differs";

    // A 404 download must leave the file that already sits at the destination untouched.
    m_dir.write("Other.zip", "kept");
    const auto failed = test::download(m_session, m_server.url("/Other.zip"), m_dir.path() / "Other.zip");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 404);
    EXPECT_EQ(m_dir.read("Other.zip"), "kept");
}

TEST_F(HelperUrlSessionTest, AHelperWithoutAnAnswerIsAFailedRequest)
{
    struct Case {
        std::string name;
        std::string body; // none: no helper there
        std::string description;
    };
    for (const Case& test : {
             // A prefix check, as later, because a start failure's description goes on with more
             // detail.
             Case{"missing", "", "The fetch helper couldn’t start"},
             Case{"fails", "exit 1\n", "The fetch helper ended without an answer."},
             Case{"killed", "printf 'ok\\npart'; kill -9 $$\n", "The fetch helper ended without an answer."},
             Case{"garbled", "echo hello\n", "The fetch helper gave no answer."},
         }) {
        const fs::path helper = test.body.empty() ? m_dir.path() / test.name : script(test.name, test.body);
        HelperUrlSession session(helper);
        // Never inside the request's own call.
        bool answeredAtOnce = false;
        // Even a helper that cannot start must report through the event loop, so the flag is still
        // false when data returns.
        session.data(m_server.url("/updates.json"), [&](UrlSession::DataResult) { answeredAtOnce = true; });
        EXPECT_FALSE(answeredAtOnce) << test.name;
        const auto result = test::fetch(session, m_server.url("/updates.json"));
        ASSERT_TRUE(std::holds_alternative<UrlError>(result)) << test.name;
        EXPECT_EQ(std::get<UrlError>(result).status, std::nullopt) << test.name;
        EXPECT_TRUE(std::get<UrlError>(result).description.starts_with(test.description))
            << test.name << ": " << std::get<UrlError>(result).description;
    }
}

TEST_F(HelperUrlSessionTest, ASessionCanGoWhileItsHelpersRunOrAsOneAnswers)
{
    const fs::path pidFile = m_dir.path() / "pid";
    // The script writes its process id and then execs sleep, so the id it wrote stays the id of
    // the process that keeps running.
    const fs::path helper = script("slow", "echo $$ > '" + pidFile.string() + "'\nexec sleep 60\n");
    bool answered = false;
    pid_t pid = 0;
    {
        HelperUrlSession session(helper);
        session.data(m_server.url("/updates.json"), [&](UrlSession::DataResult) { answered = true; });
        ASSERT_TRUE(test::processEventsUntil([&] { return !m_dir.read("pid").empty(); }));
        // The process id is read inside the block, so the session is destroyed while its helper
        // still sleeps.
        pid = std::stoi(m_dir.read("pid"));
    }
    // kill with signal 0 sends nothing and only checks that the process exists. So destroying the
    // session must have ended its helper.
    EXPECT_NE(::kill(pid, 0), 0) << "the helper still runs";
    QCoreApplication::processEvents();
    // Events processed after the session is gone deliver no late answer to its callback.
    EXPECT_FALSE(answered);

    // A completion may end its session.
    m_server.pages["/updates.json"] = {200, "{}"};
    auto ending = std::make_unique<HelperUrlSession>(builtHelper());
    ending->data(m_server.url("/updates.json"), [&](UrlSession::DataResult result) {
        EXPECT_EQ(result, UrlSession::DataResult("{}"));
        // The session is destroyed inside its own completion callback, and this must end cleanly.
        ending.reset();
    });
    EXPECT_TRUE(test::processEventsUntil([&] { return !ending; }));
    // One more pass of the event loop runs anything still queued by the session that is now gone.
    QCoreApplication::processEvents();
}

} // namespace
} // namespace quarn
