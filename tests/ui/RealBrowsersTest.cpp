// The built program on the desktop a user really has: the distribution's
// Chromium and Firefox ESR installed, their profiles in their own folders.
// Links sent through the bundle's launcher must really open where the rules
// say, as the browsers' own history databases tell. And a link sent by an
// app of the desktop (one started from its desktop entry's command) comes
// from that app.

#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/DiskFiles.h"
#include "support/HangBound.h"
#include "support/PrivateBus.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"
#include "support/WidgetHarness.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::builtLauncher;
using test::ThrowawayMachine;
using Clock = std::chrono::steady_clock;

// Ends the program's instance (the process the first link started) as the
// user would, and waits for it.
bool quit(const test::ChildProcess& instance)
{
    if (kill(instance.pid(), SIGTERM) != 0)
        return false;
    return test::processEventsUntil([&] { return waitpid(instance.pid(), nullptr, WNOHANG) == instance.pid(); });
}

// The web server the links lead to, on the loopback interface: it answers
// every page and notes which were asked for.
class LoopbackServer {
public:
    LoopbackServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(*socket); });
            }
        });
    }

    std::string link(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + path;
    }
    // Waits for a browser to ask for the page.
    bool waitFor(const std::string& path, std::chrono::milliseconds bound = test::hangBound)
    {
        return test::processEventsUntil([&] { return m_asked.contains(path); }, bound);
    }

private:
    void answer(QTcpSocket& socket)
    {
        const QByteArray request = socket.peek(8192);
        if (!request.contains("\r\n\r\n"))
            return;
        socket.readAll();
        const auto line = request.left(request.indexOf("\r\n")).split(' ');
        if (line.size() >= 2)
            m_asked.insert(line[1].toStdString());
        const QByteArray body = "<!DOCTYPE html><html><head><title>Quarn</title></head><body>Opened</body></html>";
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket.disconnectFromHost();
    }

    QTcpServer m_server;
    std::set<std::string> m_asked;
};

// The pages a browser profile has visited, from its history database. The
// browser keeps it locked while it runs, so a copy is read: the database
// file, and its write-ahead log where there is one.
std::vector<std::string> visited(const fs::path& database, const std::string& query, const fs::path& scratch)
{
    std::error_code error;
    if (!fs::exists(database, error))
        return {};
    const fs::path copy = scratch / "history-copy.sqlite";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(copy.string() + suffix, error);
    fs::copy_file(database, copy, error);
    if (fs::exists(database.string() + "-wal", error))
        fs::copy_file(database.string() + "-wal", copy.string() + "-wal", error);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QString::fromStdString(copy.string()), QString::fromStdString(query)});
    if (!sqlite.waitForFinished(test::hangBoundMs))
        return {};
    std::vector<std::string> urls;
    for (const auto& line : sqlite.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            urls.push_back(line.toStdString());
    }
    return urls;
}

bool contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

class RealBrowsersTest : public ::testing::Test {
protected:
    RealBrowsersTest()
    {
        test::widgetApplication();
        // A token of this run, carried by every process the test starts and
        // by nothing else: it finds them to stop, and it alone switches
        // Chromium's sandbox off.
        std::random_device random;
        token = std::to_string(random()) + std::to_string(random());
        machine.setEnv(tokenVariable, token);
    }

    ~RealBrowsersTest() override { stopOwnProcesses(); }

    // Every process of this run but the test itself: the browsers' main
    // processes first, asked to end, then whatever is left, killed.
    void stopOwnProcesses() const
    {
        // A browser may write its process title over its environment, so
        // the token alone can miss it; this process adopts the orphans it
        // leaves, so every descendant but the display and the bus is one too.
        const auto own = [&] {
            std::map<pid_t, pid_t> parents;
            std::vector<pid_t> pids;
            std::error_code error;
            for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
                const std::string name = it->path().filename().string();
                if (name.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                const pid_t pid = std::stoi(name);
                const std::string stat = test::readFile(it->path() / "stat");
                if (const auto close = stat.rfind(')'); close != std::string::npos)
                    parents[pid] = pid_t(std::atol(stat.c_str() + std::min(close + 4, stat.size())));
                if (pid == getpid())
                    continue;
                const std::string environment = test::readFile(it->path() / "environ");
                if (environment.find(std::string(tokenVariable) + "=" + token + '\0') != std::string::npos)
                    pids.push_back(pid);
            }
            const auto descends = [&](pid_t pid) {
                for (int depth = 0; depth < 64 && pid > 1; ++depth) {
                    const auto parent = parents.find(pid);
                    if (parent == parents.end())
                        return false;
                    if (parent->second == getpid())
                        return true;
                    pid = parent->second;
                }
                return false;
            };
            const auto isOurService = [](pid_t pid) {
                const std::string comm = test::readFile("/proc/" + std::to_string(pid) + "/comm");
                return comm == "Xvfb\n" || comm == "dbus-daemon\n";
            };
            for (const auto& [pid, parent] : parents) {
                if (pid != getpid() && descends(pid) && !isOurService(pid)
                    && std::find(pids.begin(), pids.end(), pid) == pids.end())
                    pids.push_back(pid);
            }
            return pids;
        };
        const auto isHelper = [](pid_t pid) {
            const std::string cmdline = test::readFile("/proc/" + std::to_string(pid) + "/cmdline");
            return cmdline.find("--type=") != std::string::npos || cmdline.find("-contentproc") != std::string::npos;
        };
        std::set<pid_t> pids;
        for (const pid_t pid : own()) {
            pids.insert(pid);
            if (!isHelper(pid))
                kill(pid, SIGTERM);
        }
        // Those that end become zombies of this process, the reaper of
        // orphans: reaped, they are gone.
        const auto reap = [&] {
            std::erase_if(pids, [](pid_t pid) {
                const pid_t reaped = waitpid(pid, nullptr, WNOHANG);
                return reaped == pid || (reaped < 0 && !test::isAlive(pid));
            });
        };
        const auto deadline = Clock::now() + 20s;
        while (Clock::now() < deadline) {
            reap();
            if (std::none_of(pids.begin(), pids.end(), [&](pid_t pid) { return !isHelper(pid); }))
                break;
            std::this_thread::sleep_for(50ms);
        }
        for (const pid_t pid : own())
            pids.insert(pid);
        for (const pid_t pid : pids)
            kill(pid, SIGKILL);
        const auto killed = Clock::now() + 5s;
        while (!pids.empty() && Clock::now() < killed) {
            reap();
            std::this_thread::sleep_for(20ms);
        }
    }

    static constexpr const char* tokenVariable = "QUARN_END_TO_END";
    ThrowawayMachine machine;
    std::string token;
    // Kept until the browsers on them have been stopped.
    std::optional<test::VirtualDisplay> display;
    std::optional<test::PrivateBus> bus;
};

// Chromium's settings for the test's runs: Debian's chromium script reads
// every file of /etc/chromium.d. Root's Chromium refuses to start with its
// sandbox on, so the test's own runs have it off, and they stay quiet.
constexpr const char* chromiumSettings
    = "# Written by Quarn's end-to-end test; only its own runs carry the variable.\n"
      "if [ -n \"$QUARN_END_TO_END\" ]; then\n"
      "  CHROMIUM_FLAGS=\"$CHROMIUM_FLAGS --no-sandbox --no-first-run --no-default-browser-check"
      " --disable-background-networking --disable-component-update --disable-sync --password-store=basic\"\n"
      "fi\n";

TEST_F(RealBrowsersTest, LinksOpenInTheProfilesTheRulesSay)
{
    for (const char* program : {"/usr/bin/chromium", "/usr/bin/firefox-esr", "/usr/bin/sqlite3"}) {
        if (!fs::exists(program))
            GTEST_SKIP() << program << " is not installed (make test installs it)";
    }
    if (geteuid() == 0) {
        const fs::path settings = "/etc/chromium.d/quarn-end-to-end";
        if (test::readFile(settings) != chromiumSettings) {
            std::ofstream(settings.string() + ".part") << chromiumSettings;
            fs::rename(settings.string() + ".part", settings);
        }
    }
    display.emplace();
    if (!display->problem().empty())
        GTEST_SKIP() << "No X server for the browsers: " << display->problem();
    bus.emplace(); // Firefox hands links to its running copy over the session bus
    if (!bus->problem().empty())
        GTEST_SKIP() << "No message bus: " << bus->problem();
    LoopbackServer server;

    // The real desktop's applications; the program's own on the machine.
    machine.setEnv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    machine.setEnv("DISPLAY", display->name());
    machine.setEnv("DBUS_SESSION_BUS_ADDRESS", bus->address().toStdString());
    machine.setEnv("QT_QPA_PLATFORM", "offscreen");
    machine.setEnv("LANG", "C.UTF-8");
    // Firefox opens the profile marked default, not one of its own making.
    machine.setEnv("MOZ_LEGACY_PROFILES", "1");

    // Chromium's profiles "Default" and "Work", Firefox's "Default" and "Work".
    const fs::path chromium = machine.configHome() / "chromium";
    fs::create_directories(chromium / "Default");
    fs::create_directories(chromium / "Work");
    std::ofstream(chromium / "Local State")
        << R"({"profile": {"info_cache": {"Default": {"name": "Person 1"}, "Work": {"name": "Work"}}}})";
    const fs::path firefox = machine.home() / ".mozilla/firefox";
    for (const char* profile : {"default.profile", "work.profile"}) {
        fs::create_directories(firefox / profile);
        std::ofstream(firefox / profile / "user.js") << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                                                        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                                                        "user_pref(\"browser.startup.homepage_override.mstone\", "
                                                        "\"ignore\");\n"
                                                        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", "
                                                        "false);\n"
                                                        "user_pref(\"browser.startup.page\", 0);\n";
    }
    std::ofstream(firefox / "profiles.ini") << "[General]\nStartWithLastProfile=1\nVersion=2\n\n"
                                               "[Profile0]\nName=Default\nIsRelative=1\nPath=default.profile\n"
                                               "Default=1\n\n"
                                               "[Profile1]\nName=Work\nIsRelative=1\nPath=work.profile\n";

    const auto chromiumVisits = [&](const char* profile) {
        return visited(chromium / profile / "History", "select url from urls;", machine.scratch());
    };
    const auto firefoxVisits = [&](const char* profile) {
        return visited(firefox / profile / "places.sqlite",
            "select p.url from moz_historyvisits v join moz_places p on p.id = v.place_id;", machine.scratch());
    };
    // Browsers write their history a while after the page opens.
    const auto waitForVisit = [&](const auto& visits, const std::string& link) {
        auto next = Clock::now();
        return test::processEventsUntil([&] {
            if (Clock::now() < next)
                return false;
            next = Clock::now() + 500ms;
            return contains(visits(), link);
        });
    };

    // With the default rules file, a link no rule takes opens in the
    // system's browser, the one the desktop sends web links to: Firefox ESR
    // here, in the profile it opens by default.
    fs::create_directories(machine.configHome());
    std::ofstream(machine.configHome() / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=firefox-esr.desktop\n"
           "x-scheme-handler/https=firefox-esr.desktop\n";
    const std::string plain = server.link("/no-rule");
    {
        const test::ChildProcess instance(builtLauncher, {plain});
        ASSERT_TRUE(server.waitFor("/no-rule")) << "no browser opened the link";
        EXPECT_TRUE(waitForVisit([&] { return firefoxVisits("default.profile"); }, plain));
        EXPECT_TRUE(quit(instance));
    }
    const auto rules = machine.configHome() / "quarn/rules.json";
    EXPECT_FALSE(fs::exists(machine.home() / "Library"));
    ASSERT_NE(test::readFile(rules).find("\"com.apple.Safari\""), std::string::npos) << test::readFile(rules);

    // Rules that open links in the browsers' "Work" profiles.
    const std::string chromiumWork = server.link("/chromium-work");
    const std::string firefoxWork = server.link("/firefox-work");
    {
        std::ofstream(rules) << R"({"version": 1, "fallback": {"app": "com.apple.Safari"}, "rules": [
            {"id": "chromium", "from": "*", "match": {"kind": "patterns", "values": ["127.0.0.1:*/chromium-work"]},
             "open": {"app": "org.chromium.Chromium", "profile": "Work"}},
            {"id": "firefox", "from": "*", "match": {"kind": "patterns", "values": ["127.0.0.1:*/firefox-work"]},
             "open": {"app": "org.mozilla.firefox", "profile": "Work"}}]})";
    }
    const test::ChildProcess instance(builtLauncher, {chromiumWork});
    ASSERT_TRUE(server.waitFor("/chromium-work")) << "Chromium did not open the link";
    EXPECT_EQ(test::run(builtLauncher, {firefoxWork}), 0);
    ASSERT_TRUE(server.waitFor("/firefox-work")) << "Firefox did not open the link";

    EXPECT_TRUE(waitForVisit([&] { return chromiumVisits("Work"); }, chromiumWork));
    EXPECT_TRUE(waitForVisit([&] { return firefoxVisits("work.profile"); }, firefoxWork));
    EXPECT_FALSE(contains(chromiumVisits("Default"), chromiumWork));
    EXPECT_FALSE(contains(firefoxVisits("default.profile"), firefoxWork));
    EXPECT_FALSE(contains(firefoxVisits("default.profile"), chromiumWork));
    EXPECT_TRUE(quit(instance));
}

TEST_F(RealBrowsersTest, ALinkFromAnAppOfTheDesktopComesFromThatApp)
{
    test::withoutDesktopSession(machine, std::nullopt);
    const auto fallback
        = machine.makeApp({.name = "Fallback", .identifier = "com.example.fallback", .schemes = {"http", "https"}});
    const fs::path folder = test::programStateFolder(machine);
    test::writeProgramRules(machine, R"({"version": 1, "fallback": {"app": "com.example.fallback"}, "rules": []})");

    // A chat app installed as a desktop entry: its command is a wrapper
    // script that ends in the program, which opens links as the desktop
    // does, by starting Quarn with them.
    const fs::path program = machine.scratch() / "lib/chat/chat-bin";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sh", program);
    const auto wrapper = machine.writeExecutable(machine.scratch() / "bin/chat",
        "#!/bin/sh\nexec " + test::shellQuoted(program.string()) + " -c '\"$0\" \"$1\"; exit $?' "
            + test::shellQuoted(builtLauncher) + " \"$@\"\n");
    machine.installDesktopEntry(
        "org.example.Chat.desktop", "[Desktop Entry]\nType=Application\nName=Chat\nExec=" + wrapper.string() + " %u\n");

    const test::ChildProcess chat(wrapper.string(), {"https://chat.example/x"});
    const auto opened = ThrowawayMachine::waitForRecord(fallback);
    ASSERT_TRUE(opened) << "the link did not arrive";
    EXPECT_EQ(opened->arguments, std::vector<std::string>{"https://chat.example/x"});
    std::vector<std::string> texts;
    ASSERT_TRUE(test::processEventsUntil([&] { return !(texts = test::journalTexts(folder)).empty(); }));
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                  [](const std::string& text) { return text.starts_with("Link from org.example.Chat →"); }),
        texts.end())
        << ::testing::PrintToString(texts);
}

} // namespace
} // namespace quarn
