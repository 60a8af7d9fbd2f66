#include "platform/linux/files/OldPlaces.h"

#include "support/DiskFiles.h"
#include "support/RecordingLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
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

} // namespace
} // namespace quarn
