#include "platform/linux/files/OldPlaces.h"

#include "support/DiskFiles.h"
#include "support/RecordingLog.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::readFile;

class OldPlacesTest : public ::testing::Test {
protected:
    fs::path home() const { return m_home.path(); }
    fs::path library() const { return home() / "Library"; }
    fs::path support() const { return library() / "Application Support"; }
    fs::path preferences() const { return library() / "Preferences"; }
    fs::path configHome() const { return home() / ".config"; }
    ProgramFolders folders(const char* name = "quarn") const
    {
        return {configHome() / name, home() / ".local/state" / name, home() / ".cache" / name};
    }

    // Writes `bytes` at `relative` in the home, as the program did: its
    // folders and files for their owner only.
    fs::path write(const fs::path& relative, const std::string& bytes) const
    {
        const fs::path file = m_home.write(relative, bytes);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        return file;
    }

    // Writes `bytes` at `relative` in the home open to others, as earlier
    // versions left some of their files (mode 0644).
    fs::path writeOpen(const fs::path& relative, const std::string& bytes) const
    {
        const fs::path file = m_home.write(relative, bytes);
        fs::permissions(file, openMode, fs::perm_options::replace);
        return file;
    }

    static constexpr auto openMode = fs::perms(0644);
    static constexpr auto ownerMode = fs::perms::owner_read | fs::perms::owner_write;

    void moveOver(const std::string& bundleID = "app.quarn.Quarn")
    {
        OldPlaces::moveOver(
            bundleID, home(), configHome(), folders(bundleID == "app.quarn.Quarn" ? "quarn" : "quarn-debug"), &log);
    }

    bool logged(LogLevel level, const std::string& message) const
    {
        const auto lines = log.lines();
        return std::find(lines.begin(), lines.end(), test::RecordingLog::Line{level, "files", message}) != lines.end();
    }

    test::TempDir m_home;
    test::RecordingLog log;
};

TEST_F(OldPlacesTest, AnOldHomeMovesOverWholeOnceAndItsOldFoldersGo)
{
    // Bytes that must come through untouched: a byte that is no UTF-8, a
    // NUL, no final line feed.
    const std::string rules = "{\"version\": 1, \"rules\": []}\n// \xff\xfe kept\n";
    const std::string counts = std::string("{\"days\":{}}\0tail", 16);
    const std::string journal = "{\"t\":1}\n{\"t\":2}";
    const std::string pending = "{\"id\":1,\"t\":2,\"text\":\"https://a.example/\"}\n";
    const std::string own = "the user's copy";
    const std::string settings = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>";
    const std::string unreadable = "not a property list";
    write("Library/Application Support/Quarn/rules.json", rules);
    write("Library/Application Support/Quarn/counts.json", counts);
    write("Library/Application Support/Quarn/quarn-log.jsonl", journal);
    write("Library/Application Support/Quarn/pending-links.jsonl", pending);
    write("Library/Application Support/Quarn/rules.json.before-edit", own);
    write("Library/Preferences/app.quarn.Quarn.plist", settings);
    write("Library/Preferences/app.quarn.Quarn.unreadable-2025-01-02-030405.plist", unreadable);
    write(".config/app.quarn.Quarn/previous-default-browser", "firefox-esr.desktop\n");

    moveOver();

    const ProgramFolders now = folders();
    const struct {
        fs::path path;
        std::string bytes;
    } moved[] = {
        {now.config / "rules.json", rules},
        {now.config / "rules.json.before-edit", own},
        {now.config / "preferences.plist", settings},
        {now.config / "preferences.unreadable-2025-01-02-030405.plist", unreadable},
        {now.config / "previous-default-browser", "firefox-esr.desktop\n"},
        {now.state / "counts.json", counts},
        {now.state / "quarn-log.jsonl", journal},
        {now.state / "pending-links.jsonl", pending},
    };
    for (const auto& file : moved) {
        EXPECT_EQ(readFile(file.path), file.bytes) << file.path;
        EXPECT_EQ(test::modeOf(file.path), fs::perms::owner_read | fs::perms::owner_write) << file.path;
    }
    for (const auto& folder : {now.config, now.state})
        EXPECT_EQ(test::modeOf(folder), fs::perms::owner_all) << folder;
    EXPECT_FALSE(fs::exists(now.cache)); // nothing to go there
    EXPECT_FALSE(fs::exists(library()));
    EXPECT_FALSE(fs::exists(configHome() / "app.quarn.Quarn"));
    EXPECT_TRUE(
        logged(LogLevel::notice, "Moved ~/Library/Application Support/Quarn/rules.json to ~/.config/quarn/rules.json"));
    EXPECT_TRUE(logged(
        LogLevel::notice, "Moved ~/Library/Application Support/Quarn/counts.json to ~/.local/state/quarn/counts.json"));
    EXPECT_TRUE(logged(
        LogLevel::notice, "Moved ~/Library/Preferences/app.quarn.Quarn.plist to ~/.config/quarn/preferences.plist"));
    EXPECT_TRUE(logged(LogLevel::notice, "Removed the emptied folder ~/Library"));

    // The next start finds nothing to move and says nothing.
    log.clear();
    moveOver();
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.messages());
    for (const auto& file : moved)
        EXPECT_EQ(readFile(file.path), file.bytes) << file.path;
}

TEST_F(OldPlacesTest, WhatIsNotOnlyTheProgramsStaysAndNothingIsWrittenOver)
{
    write("Library/Application Support/Quarn/rules.json", "old rules");
    write("Library/Application Support/Quarn/counts.json", "old counts");
    write("Library/Application Support/Google/Chrome/Local State", "{}");
    write("Library/Preferences/app.quarn.Quarn.plist", "old settings");
    write("Library/Preferences/org.example.other.plist", "another program's");
    write("Library/Preferences/app.quarn.Quarn.debug.plist", "the debug build's");
    write(".config/quarn/rules.json", "new rules");

    moveOver();

    // A file whose new place is taken stays, and so does its folder.
    EXPECT_EQ(readFile(configHome() / "quarn/rules.json"), "new rules");
    EXPECT_EQ(readFile(support() / "Quarn/rules.json"), "old rules");
    EXPECT_EQ(readFile(home() / ".local/state/quarn/counts.json"), "old counts");
    EXPECT_EQ(test::namesIn(support() / "Quarn"), std::vector<std::string>{"rules.json"});
    EXPECT_TRUE(logged(LogLevel::error,
        "Left ~/Library/Application Support/Quarn/rules.json where it is: ~/.config/quarn/rules.json is there "
        "already"));
    // Other programs' files, and the debug build's, are not this build's to move.
    EXPECT_EQ(readFile(configHome() / "quarn/preferences.plist"), "old settings");
    EXPECT_EQ(test::namesIn(preferences()),
        (std::vector<std::string>{"app.quarn.Quarn.debug.plist", "org.example.other.plist"}));
    EXPECT_EQ(readFile(support() / "Google/Chrome/Local State"), "{}");

    // Once the user has chosen, the rest goes at the next start; Library
    // stays for the folders that are not the program's.
    fs::remove(configHome() / "quarn/rules.json");
    moveOver();
    EXPECT_EQ(readFile(configHome() / "quarn/rules.json"), "old rules");
    EXPECT_FALSE(fs::exists(support() / "Quarn"));
    EXPECT_EQ(test::namesIn(library()), (std::vector<std::string>{"Application Support", "Preferences"}));

    // The debug build moves its own to its own folder.
    moveOver("app.quarn.Quarn.debug");
    EXPECT_EQ(readFile(configHome() / "quarn-debug/preferences.plist"), "the debug build's");
    EXPECT_EQ(test::namesIn(preferences()), std::vector<std::string>{"org.example.other.plist"});
}

TEST_F(OldPlacesTest, TheDebugBuildsFilesMoveToTheirOwnFoldersAndAFolderOfTheUsersStays)
{
    // An empty folder of the user's own: nothing of the program's was in it.
    fs::create_directories(home() / "Library/Fonts");
    write("Library/Application Support/Quarn Debug/rules.json", "debug rules");
    write("Library/Application Support/Quarn Debug/quarn-log.jsonl", "debug journal");
    write("Library/Application Support/Quarn/rules.json", "release rules");

    moveOver("app.quarn.Quarn.debug");
    EXPECT_EQ(readFile(configHome() / "quarn-debug/rules.json"), "debug rules");
    EXPECT_EQ(readFile(home() / ".local/state/quarn-debug/quarn-log.jsonl"), "debug journal");
    EXPECT_EQ(readFile(support() / "Quarn/rules.json"), "release rules");
    EXPECT_FALSE(fs::exists(configHome() / "quarn"));

    moveOver();
    EXPECT_EQ(readFile(configHome() / "quarn/rules.json"), "release rules");
    EXPECT_FALSE(fs::exists(support()));
    EXPECT_EQ(test::namesIn(library()), std::vector<std::string>{"Fonts"});
}

TEST_F(OldPlacesTest, LinksKeepLeadingWhereTheyLed)
{
    // rules.json kept with the user's other settings, linked by a relative path.
    const fs::path kept = write("dotfiles/quarn/rules.json", "kept rules");
    fs::create_directories(support() / "Quarn");
    fs::create_symlink("../../../dotfiles/quarn/rules.json", support() / "Quarn/rules.json");

    moveOver();
    const fs::path rules = configHome() / "quarn/rules.json";
    ASSERT_TRUE(fs::is_symlink(rules));
    EXPECT_EQ(fs::read_symlink(rules), fs::canonical(kept));
    EXPECT_EQ(readFile(rules), "kept rules");
    EXPECT_FALSE(fs::exists(library()));
    EXPECT_EQ(readFile(kept), "kept rules");
}

// rules.json linked by a relative path to a file beside it, to switch
// between sets of rules: the file moves with it and the link keeps its
// text, so it still leads there; and it is the owner's alone as rules.json
// is. A link into the old folder by its full path leads to the new place.
// No link leads into the folder that is removed.
TEST_F(OldPlacesTest, ALinkToAFileBesideItLeadsToItsNewPlace)
{
    writeOpen("Library/Application Support/Quarn/rules-work.json", "work rules");
    writeOpen("Library/Application Support/Quarn/rules-home.json", "home rules");
    fs::create_symlink("rules-work.json", support() / "Quarn/rules.json");
    fs::create_symlink(support() / "Quarn/rules-home.json", support() / "Quarn/rules.json.home");

    moveOver();
    const fs::path config = configHome() / "quarn";
    ASSERT_TRUE(fs::is_symlink(config / "rules.json"));
    EXPECT_EQ(fs::read_symlink(config / "rules.json"), "rules-work.json");
    EXPECT_EQ(readFile(config / "rules.json"), "work rules");
    EXPECT_EQ(test::modeOf(config / "rules-work.json"), ownerMode);
    EXPECT_EQ(fs::read_symlink(config / "rules.json.home"), config / "rules-home.json");
    EXPECT_EQ(readFile(config / "rules.json.home"), "home rules");
    EXPECT_EQ(test::modeOf(config / "rules-home.json"), openMode); // the user's file: not the program's to close
    EXPECT_FALSE(fs::exists(library()));
}

// When the file the link leads to cannot move (its new place is taken), the
// link leads to it where it stays, and its folder stays with it.
TEST_F(OldPlacesTest, ALinkToAFileThatStaysLeadsToItWhereItIs)
{
    write("Library/Application Support/Quarn/rules-work.json", "work rules");
    fs::create_symlink("rules-work.json", support() / "Quarn/rules.json");
    write(".config/quarn/rules-work.json", "another file");

    moveOver();
    const fs::path rules = configHome() / "quarn/rules.json";
    ASSERT_TRUE(fs::is_symlink(rules));
    EXPECT_EQ(fs::read_symlink(rules), fs::canonical(support() / "Quarn/rules-work.json"));
    EXPECT_EQ(readFile(rules), "work rules");
    EXPECT_EQ(test::namesIn(support() / "Quarn"), std::vector<std::string>{"rules-work.json"});
}

// Files the program wrote, and earlier versions left open to others, are
// their owner's alone once moved, as the program writes them now. What the
// user kept beside them keeps its mode, and so does a file elsewhere that a
// moved link leads to.
TEST_F(OldPlacesTest, TheProgramsMovedFilesAreTheirOwnersAlone)
{
    writeOpen("Library/Application Support/Quarn/rules.json", "rules");
    writeOpen("Library/Application Support/Quarn/counts.json", "counts");
    writeOpen("Library/Application Support/Quarn/pending-links.jsonl", "pending");
    writeOpen("Library/Application Support/Quarn/notes.txt", "the user's");
    const fs::path elsewhere = writeOpen("journals/quarn-log.jsonl", "journal");
    fs::create_symlink(elsewhere, support() / "Quarn/quarn-log.jsonl");
    writeOpen("Library/Preferences/app.quarn.Quarn.plist", "settings");
    writeOpen(".config/app.quarn.Quarn/previous-default-browser", "firefox-esr.desktop\n");

    moveOver();
    const ProgramFolders now = folders();
    for (const auto& file : {now.config / "rules.json", now.state / "counts.json", now.state / "pending-links.jsonl",
             now.config / "preferences.plist", now.config / "previous-default-browser"})
        EXPECT_EQ(test::modeOf(file), ownerMode) << file;
    EXPECT_EQ(test::modeOf(now.config / "notes.txt"), openMode);
    EXPECT_TRUE(fs::is_symlink(now.state / "quarn-log.jsonl"));
    EXPECT_EQ(test::modeOf(elsewhere), openMode);
}

TEST_F(OldPlacesTest, AProgramFolderKeptElsewhereStaysThereAndItsRulesAreLinked)
{
    const fs::path synced = home() / "Sync/quarn";
    write("Sync/quarn/rules.json", "synced rules");
    write("Sync/quarn/counts.json", "counts");
    write("Sync/quarn/notes.txt", "the user's");
    fs::create_directories(support());
    fs::create_directory_symlink(synced, support() / "Quarn");

    moveOver();
    const fs::path rules = configHome() / "quarn/rules.json";
    ASSERT_TRUE(fs::is_symlink(rules));
    EXPECT_EQ(fs::read_symlink(rules), fs::canonical(synced / "rules.json"));
    EXPECT_EQ(readFile(home() / ".local/state/quarn/counts.json"), "counts");
    EXPECT_EQ(test::namesIn(synced), (std::vector<std::string>{"notes.txt", "rules.json"}));
    EXPECT_TRUE(fs::is_symlink(support() / "Quarn"));

    log.clear();
    moveOver();
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.messages());
}

TEST_F(OldPlacesTest, AHomeWithoutTheOldPlacesIsLeftAsItIs)
{
    moveOver();
    EXPECT_TRUE(test::namesIn(home()).empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(OldPlacesTest, ARecordLeftHalfWrittenByAKilledStartGoes)
{
    const fs::path state = folders("quarn").state;
    fs::create_directories(state);
    for (const char* name : {".moving-old-places.Ab12Cd", ".moving-old-places.notes", "counts.json"})
        std::ofstream(state / name) << "{}";
    moveOver();
    EXPECT_EQ(test::namesIn(state), (std::vector<std::string>{".moving-old-places.notes", "counts.json"}));
}

// Where the state home lies on another file system than the old folder,
// the files are copied whole, then the old ones go.
TEST_F(OldPlacesTest, FilesMoveToAnotherFileSystemWhole)
{
    struct stat memory { };
    struct stat here { };
    if (::stat("/dev/shm", &memory) != 0 || ::stat(home().c_str(), &here) != 0 || memory.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const test::TempDir other("/dev/shm");
    const std::string journal(300'000, 'j');
    write("Library/Application Support/Quarn/quarn-log.jsonl", journal);
    write("Library/Application Support/Quarn/Backups/rules-1.json", "backup");
    const ProgramFolders elsewhere{other.path() / "config/quarn", other.path() / "state/quarn", {}};

    OldPlaces::moveOver("app.quarn.Quarn", home(), configHome(), elsewhere, &log);
    EXPECT_EQ(readFile(elsewhere.state / "quarn-log.jsonl"), journal);
    EXPECT_EQ(test::modeOf(elsewhere.state / "quarn-log.jsonl"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(elsewhere.config / "Backups/rules-1.json"), "backup");
    EXPECT_EQ(test::namesIn(elsewhere.state), std::vector<std::string>{"quarn-log.jsonl"}); // no copy left aside
    EXPECT_FALSE(fs::exists(library()));
}

// The move of a start killed anywhere, to another file system: the next
// start finishes it, even when it is killed too, and then every file is in
// its new place, whole, once; what the user kept there and in Library stays.
TEST_F(OldPlacesTest, AMoveKilledAnywhereIsFinishedAtTheNextStart)
{
    const test::TempDir mountPoint;
    const test::SmallDisk disk(mountPoint.path(), 64 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();

    // What each round's home holds, by its old place, and where it goes.
    std::map<fs::path, std::pair<fs::path, std::string>> files;
    const auto add = [&](const fs::path& old, const fs::path& now, const std::string& bytes) {
        files.emplace(old, std::pair{now, bytes});
    };
    const fs::path oldFolder = "Library/Application Support/Quarn";
    add(oldFolder / "rules.json", "config/rules.json", "{\"version\": 1}");
    add(oldFolder / "counts.json", "state/counts.json", "{\"days\":{}}");
    add(oldFolder / "quarn-log.jsonl", "state/quarn-log.jsonl", std::string(200'000, 'j'));
    // Enough files that copying and removing them take a while.
    for (int i = 0; i < 200; ++i)
        add(oldFolder / "Backups" / ("rules-" + std::to_string(i) + ".json"),
            fs::path("config/Backups") / ("rules-" + std::to_string(i) + ".json"),
            std::string(900, char('a' + i % 26)));
    add("Library/Preferences/app.quarn.Quarn.plist", "config/preferences.plist", "<plist/>");
    add(".config/app.quarn.Quarn/previous-default-browser", "shared/previous-default-browser", "firefox-esr.desktop\n");

    struct Round {
        fs::path home, config, state;
        ProgramFolders folders() const { return {config, state, {}}; }
        fs::path at(const fs::path& now) const
        {
            const fs::path first = *now.begin();
            const fs::path rest = now.lexically_relative(first);
            return (first == "config" ? config : first == "state" ? state : home / ".config/quarn") / rest;
        }
    };
    // A start of the program that is killed once `due()` holds, or runs to
    // its end first.
    const auto killedStart = [](const Round& round, const std::function<bool()>& due) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            OldPlaces::moveOver("app.quarn.Quarn", round.home, round.home / ".config", round.folders(), nullptr);
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        while (!due() && ::waitpid(pid, &status, WNOHANG) == 0) { }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    };
    const auto appears = [](fs::path path) { return [path] { return fs::exists(fs::symlink_status(path)); }; };
    const auto after = [](std::chrono::microseconds delay) {
        const auto at = std::chrono::steady_clock::now() + delay;
        return [at] { return std::chrono::steady_clock::now() >= at; };
    };

    // Moments of the first start's kill: as a step begins or ends, and
    // after a while; the second start is killed as soon as it runs, a little
    // later, or not at all.
    const std::vector<std::pair<std::string, std::function<std::function<bool()>(const Round&)>>> moments = {
        {"at once", [&](const Round&) { return after({}); }},
        {"copying the backups", [&](const Round& r) { return appears(r.config / ".Backups.moving"); }},
        {"removing the old backups", [&](const Round& r) { return appears(r.config / "Backups"); }},
        {"moving the counts", [&](const Round& r) { return appears(r.state / ".counts.json.moving"); }},
        {"removing the old counts", [&](const Round& r) { return appears(r.state / "counts.json"); }},
        {"removing the old journal", [&](const Round& r) { return appears(r.state / "quarn-log.jsonl"); }},
        {"moving the link", [&](const Round& r) { return appears(r.config / "current.json"); }},
        {"removing the old folder", [&](const Round& r) { return appears(r.config / "rules.json.lnk"); }},
        {"moving the preferences", [&](const Round& r) { return appears(r.config / "preferences.plist"); }},
        {"after 2 ms", [&](const Round&) { return after(std::chrono::microseconds(2000)); }},
        {"after 6 ms", [&](const Round&) { return after(std::chrono::microseconds(6000)); }},
        {"after 12 ms", [&](const Round&) { return after(std::chrono::microseconds(12000)); }},
    };
    const std::vector<std::optional<std::chrono::microseconds>> secondKills
        = {std::nullopt, std::chrono::microseconds(0), std::chrono::microseconds(1500)};

    int number = 0;
    for (const auto& [moment, due] : moments) {
        for (const auto& secondKill : secondKills) {
            SCOPED_TRACE(moment
                + (secondKill ? ", then again after " + std::to_string(secondKill->count()) + " µs" : std::string()));
            const fs::path base = mountPoint.path() / std::to_string(++number);
            const test::TempDir home;
            const Round round{home.path(), base / "config", base / "state"};
            for (const auto& [old, placed] : files)
                home.write(old, placed.second);
            // A link beside the rules, moved as a link; the user's own
            // files in Library and in the new folder.
            fs::create_symlink("rules.json", home.path() / oldFolder / "current.json");
            fs::create_symlink("rules.json", home.path() / oldFolder / "rules.json.lnk");
            home.write("Library/Fonts/kept.ttf", "the user's font");
            fs::create_directories(round.config);
            std::ofstream(round.config / "notes.txt") << "the user's notes";

            killedStart(round, due(round));
            if (secondKill)
                killedStart(round, after(*secondKill));
            log.clear();
            OldPlaces::moveOver("app.quarn.Quarn", round.home, round.home / ".config", round.folders(), &log);

            for (const auto& [old, placed] : files) {
                EXPECT_EQ(readFile(round.at(placed.first)), placed.second) << placed.first;
                EXPECT_FALSE(fs::exists(fs::symlink_status(home.path() / old))) << old;
            }
            for (const char* name : {"current.json", "rules.json.lnk"}) {
                EXPECT_EQ(fs::read_symlink(round.config / name), "rules.json");
                EXPECT_EQ(readFile(round.config / name), "{\"version\": 1}");
            }
            EXPECT_EQ(readFile(round.config / "notes.txt"), "the user's notes");
            EXPECT_EQ(readFile(home.path() / "Library/Fonts/kept.ttf"), "the user's font");
            EXPECT_EQ(test::namesIn(home.path() / "Library"), std::vector<std::string>{"Fonts"});
            EXPECT_EQ(test::namesIn(round.config),
                (std::vector<std::string>{
                    "Backups", "current.json", "notes.txt", "preferences.plist", "rules.json", "rules.json.lnk"}));
            EXPECT_EQ(test::namesIn(round.state), (std::vector<std::string>{"counts.json", "quarn-log.jsonl"}));
            EXPECT_EQ(test::namesIn(round.config / "Backups").size(), 200U);
            for (const auto& line : log.lines())
                EXPECT_NE(line.level, LogLevel::error) << line.message;
            fs::remove_all(base);
        }
    }
}

} // namespace
} // namespace quarn
