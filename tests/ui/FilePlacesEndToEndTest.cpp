// Where the built program keeps its files on a throwaway home: in the XDG
// base directories, never in ~/Library; and a home that an earlier version
// left its files in ~/Library has them moved over at the start, before the
// program reads them, once. Something in a file's place that is no file
// holds up no link.

#include "platform/linux/files/PlistDefaults.h"
#include "support/BuiltProgram.h"
#include "support/DiskFiles.h"
#include "support/HangBound.h"
#include "support/NamedPipe.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::builtLauncher;
using test::readFile;
using test::ThrowawayMachine;
using test::waitUntil;

class FilePlacesEndToEndTest : public ::testing::Test {
protected:
    FilePlacesEndToEndTest()
    {
        test::coreApplication(); // for QProcess
        test::withoutDesktopSession(machine, std::nullopt);
        fallback
            = machine.makeApp({.name = "Fallback", .identifier = "com.example.fallback", .schemes = {"http", "https"}});
    }

    ~FilePlacesEndToEndTest() override { test::stopProcess(program); }

    // Starts the built program as the desktop does, with `links`; what it
    // says on standard error goes to a file of its own for each start.
    void start(const std::vector<std::string>& links = {})
    {
        QStringList arguments;
        for (const auto& link : links)
            arguments << QString::fromStdString(link);
        errors = machine.scratch() / ("start-" + std::to_string(++starts) + ".err");
        program.setStandardErrorFile(QString::fromStdString(errors.string()));
        program.start(QString::fromStdString(builtLauncher), arguments);
        ASSERT_TRUE(program.waitForStarted(test::hangBoundMs));
        ASSERT_TRUE(waitUntil([&] { return fs::exists(test::programSocket(machine)); })) << readFile(errors);
    }

    // Quits it as the session would, and waits.
    void quit()
    {
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(program.waitForFinished(test::hangBoundMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << readFile(errors);
    }

    fs::path configFolder() const { return machine.configHome() / "quarn"; }
    fs::path stateFolder() const { return machine.stateHome() / "quarn"; }

    ThrowawayMachine machine;
    fs::path fallback;
    QProcess program;
    fs::path errors;
    int starts = 0;
};

TEST_F(FilePlacesEndToEndTest, AFreshHomeGetsTheProgramsFilesInItsBaseDirectoriesAndNoLibrary)
{
    const std::set<std::string> before = [&] {
        const auto names = test::namesIn(machine.home());
        return std::set<std::string>(names.begin(), names.end());
    }();
    start({"https://example.com/fresh"});
    ASSERT_TRUE(waitUntil([&] { return !test::journalTexts(stateFolder()).empty(); })) << readFile(errors);
    quit();

    EXPECT_FALSE(fs::exists(machine.home() / "Library"));
    for (const auto& file :
        {configFolder() / "rules.json", configFolder() / "preferences.plist", stateFolder() / "quarn-log.jsonl"})
        EXPECT_EQ(test::modeOf(file), fs::perms::owner_read | fs::perms::owner_write) << file;
    for (const auto& folder : {configFolder(), stateFolder()})
        EXPECT_EQ(test::modeOf(folder), fs::perms::owner_all) << folder;
    // Nothing besides the base directories at the top of the home.
    const std::set<std::string> allowed{".cache", ".config", ".local", "Applications"};
    for (const auto& name : test::namesIn(machine.home()))
        EXPECT_TRUE(allowed.contains(name) || before.contains(name)) << name;
    EXPECT_EQ(readFile(errors).find("[app.quarn.Quarn:files]"), std::string::npos) << readFile(errors);
}

TEST_F(FilePlacesEndToEndTest, AnOldHomeIsMovedOverBeforeTheProgramReadsItAndOnlyOnce)
{
    // Earlier versions left some of their files open to others.
    const test::UsualFileModeMask mask;
    const fs::path old = machine.home() / "Library" / "Application Support" / "Quarn";
    const fs::path oldPreferences = machine.home() / "Library" / "Preferences";
    fs::create_directories(old);
    fs::create_directories(oldPreferences);
    const auto write = [](const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    const std::string rules = R"({"version": 1, "fallback": {"app": "com.apple.Safari"}, "rules": [
        {"id": "everything", "from": "*", "match": {"kind": "any"}, "open": {"app": "com.example.fallback"}}]})";
    const std::string notes = "kept by hand \xe2\x80\x94 \xff\n";
    const std::string journal = R"({"t":1767225600,"text":"From the old home"})"
                                "\n";
    write(old / "rules.json", rules);
    write(old / "notes.txt", notes);
    write(old / "quarn-log.jsonl", journal);
    // Counts of yesterday, which are kept.
    const std::time_t yesterday = std::time(nullptr) - 86'400;
    std::tm parts{};
    localtime_r(&yesterday, &parts);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &parts);
    write(old / "counts.json", R"({"days":{")" + std::string(day) + R"(":{"everything":7}}})");
    // A link the old run answered for and never opened.
    write(old / "pending-links.jsonl",
        R"({"id":1,"t":)" + std::to_string(std::time(nullptr))
            + R"(,"text":"https://pending.example/","sender":0})"
              "\n");
    machine.writeSettings("app.quarn.Quarn",
        {{"moveNotNowAt", fs::canonical(QUARN_TEST_BUILD_DIR "/Quarn.app").string()}}, {{"onboarded", true}});
    fs::rename(configFolder() / "preferences.plist", oldPreferences / "app.quarn.Quarn.plist");
    fs::permissions(oldPreferences / "app.quarn.Quarn.plist", fs::perms(0644));
    fs::remove(configFolder());
    fs::create_directories(machine.configHome() / "app.quarn.Quarn");
    write(machine.configHome() / "app.quarn.Quarn" / "previous-default-browser", "firefox-esr.desktop\n");

    start();
    // The waiting link is found in its new place and goes the way of the moved rules.
    const auto opened = ThrowawayMachine::waitForRecord(fallback);
    ASSERT_TRUE(opened) << readFile(errors);
    EXPECT_EQ(opened->arguments, std::vector<std::string>{"https://pending.example/"});
    ASSERT_TRUE(waitUntil([&] { return test::journalTexts(stateFolder()).size() >= 2; }));
    quit();

    EXPECT_FALSE(fs::exists(machine.home() / "Library"));
    EXPECT_FALSE(fs::exists(machine.configHome() / "app.quarn.Quarn"));
    EXPECT_EQ(readFile(configFolder() / "rules.json"), rules);
    EXPECT_EQ(readFile(configFolder() / "notes.txt"), notes);
    EXPECT_EQ(readFile(configFolder() / "previous-default-browser"), "firefox-esr.desktop\n");
    EXPECT_TRUE(readFile(stateFolder() / "quarn-log.jsonl").starts_with(journal));
    EXPECT_NE(readFile(stateFolder() / "counts.json").find("\"" + std::string(day) + "\":{\"everything\":7}"),
        std::string::npos)
        << readFile(stateFolder() / "counts.json");
    EXPECT_FALSE(fs::exists(stateFolder() / "pending-links.jsonl")); // opened, so gone
    // The program's files are their owner's alone, as it writes them; the
    // user's own file keeps its mode.
    for (const auto& file : {configFolder() / "rules.json", configFolder() / "preferences.plist",
             configFolder() / "previous-default-browser", stateFolder() / "quarn-log.jsonl",
             stateFolder() / "counts.json"})
        EXPECT_EQ(test::modeOf(file), fs::perms::owner_read | fs::perms::owner_write) << file;
    EXPECT_EQ(test::modeOf(configFolder() / "notes.txt"), fs::perms(0644));
    const PlistDefaults settings(configFolder() / "preferences.plist");
    EXPECT_TRUE(settings.flag("onboarded"));
    EXPECT_NE(
        readFile(errors).find("[app.quarn.Quarn:files] notice: Moved ~/Library/Application Support/Quarn/rules.json to "
                              "~/.config/quarn/rules.json"),
        std::string::npos)
        << readFile(errors);

    // The next start has nothing to move.
    fs::remove(ThrowawayMachine::recordPath(fallback));
    start({"https://again.example/"});
    ASSERT_TRUE(ThrowawayMachine::waitForRecord(fallback)) << readFile(errors);
    quit();
    EXPECT_EQ(readFile(errors).find("[app.quarn.Quarn:files]"), std::string::npos) << readFile(errors);
    EXPECT_FALSE(fs::exists(machine.home() / "Library"));
    EXPECT_EQ(readFile(configFolder() / "rules.json"), rules);
}

// rules.json kept as a relative link to a file beside it: after the move
// the link still leads to that file, and its rules route links at this start
// and the next.
TEST_F(FilePlacesEndToEndTest, ARulesFileLinkedBesideItStillRoutesAfterTheMove)
{
    const fs::path reader
        = machine.makeApp({.name = "Reader", .identifier = "com.example.reader", .schemes = {"http", "https"}});
    const fs::path old = machine.home() / "Library" / "Application Support" / "Quarn";
    fs::create_directories(old);
    std::ofstream(old / "rules-work.json") << R"({"version": 1, "rules": [
        {"id": "all", "from": "*", "match": {"kind": "any"}, "open": {"app": "com.example.reader"}}]})";
    fs::create_symlink("rules-work.json", old / "rules.json");
    test::writeBuiltCopySettings(machine, true);

    for (const char* link : {"https://example.com/first", "https://example.com/second"}) {
        SCOPED_TRACE(link);
        fs::remove(ThrowawayMachine::recordPath(reader));
        start({link});
        const auto opened = ThrowawayMachine::waitForRecord(reader);
        ASSERT_TRUE(opened) << readFile(errors);
        EXPECT_EQ(opened->arguments, std::vector<std::string>{link});
        quit();
        EXPECT_NE(readFile(errors).find("Rules loaded: 1"), std::string::npos) << readFile(errors);
    }
    EXPECT_EQ(fs::read_symlink(configFolder() / "rules.json"), "rules-work.json");
    EXPECT_FALSE(fs::exists(machine.home() / "Library"));
    EXPECT_FALSE(fs::exists(ThrowawayMachine::recordPath(fallback)));
}

// Named pipes in the places of rules.json, the settings, the counts and the
// journal, as a stray program may leave them: opening one waits for its
// other end, and held the start for good. The program refuses each at once,
// says which on standard error, and routes the link it was started with.
TEST_F(FilePlacesEndToEndTest, NamedPipesInThePlacesOfItsFilesHoldUpNoLink)
{
    fs::create_directories(configFolder());
    fs::create_directories(stateFolder());
    fs::remove(configFolder() / "preferences.plist");
    const test::NamedPipe pipes[] = {
        test::NamedPipe(configFolder() / "rules.json"),
        test::NamedPipe(configFolder() / "preferences.plist"),
        test::NamedPipe(stateFolder() / "counts.json"),
        test::NamedPipe(stateFolder() / "quarn-log.jsonl"),
    };

    start({"https://example.com/piped"});
    // With no rules to read, the link takes the default fallback, the
    // system's browser: the only app here that opens web links.
    const auto opened = ThrowawayMachine::waitForRecord(fallback);
    ASSERT_TRUE(opened) << readFile(errors);
    EXPECT_EQ(opened->arguments, std::vector<std::string>{"https://example.com/piped"});
    ASSERT_TRUE(waitUntil([&] { return readFile(errors).find("quarn-log.jsonl alone") != std::string::npos; }))
        << readFile(errors);
    quit();

    const std::string said = readFile(errors);
    for (const char* refused :
        {"~/.config/quarn/rules.json", "~/.local/state/quarn/counts.json", "~/.local/state/quarn/quarn-log.jsonl"})
        EXPECT_NE(said.find("[app.quarn.Quarn:files] error: Left " + std::string(refused)
                      + " alone: it is a named pipe, not a regular file"),
            std::string::npos)
            << refused << "\n"
            << said;
    EXPECT_NE(said.find("[app.quarn.Quarn:defaults] error: The settings file ~/.config/quarn/preferences.plist is not "
                        "a regular file"),
        std::string::npos)
        << said;
    EXPECT_TRUE(pipes[0].isThere());
    EXPECT_TRUE(pipes[3].isThere());
}

} // namespace
} // namespace quarn
