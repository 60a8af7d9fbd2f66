// Where the built program keeps its files on a throwaway home: in the XDG
// base directories, never in ~/Library; and a home that an earlier version
// left its files in ~/Library has them moved over at the start, before the
// program reads them, once.

#include "platform/linux/PlistDefaults.h"
#include "support/BuiltProgram.h"
#include "support/DiskFiles.h"
#include "support/HangBound.h"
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

} // namespace
} // namespace quarn
