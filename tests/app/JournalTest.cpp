#include "app/Journal.h"
#include "platform/ProgramFolders.h"
#include "support/DiskFiles.h"
#include "support/NamedPipe.h"
#include "support/RecordingLog.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarn {
namespace {

using test::modeOf;
using test::readFile;

namespace fs = std::filesystem;

constexpr fs::perms ownerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

LogEntry entryAt(double secondsSince2001, std::string text = "Opened in Browser")
{
    return LogEntry{dateFromSeconds2001(secondsSince2001), std::move(text), "example.com", "/a?b=c"};
}

std::string lineOf(const LogEntry& entry)
{
    return entry.encode() + "\n";
}

void appendRaw(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class JournalTest : public ::testing::Test {
protected:
    test::TempDir dir;
    Journal journal{dir.path()};
};

TEST_F(JournalTest, AppendsOneLineAnEntryToAPrivateFile)
{
    EXPECT_EQ(journal.url(), dir.path() / "quarn-log.jsonl");
    EXPECT_FALSE(fs::exists(journal.url()));

    const auto first = entryAt(100);
    journal.append(first);
    EXPECT_EQ(readFile(journal.url()), lineOf(first));
    EXPECT_EQ(modeOf(journal.url()), ownerReadWrite);

    const auto second = LogEntry{dateFromSeconds2001(101.5), "Problem: rulesError"};
    journal.append(second);
    EXPECT_EQ(readFile(journal.url()), lineOf(first) + lineOf(second));
    EXPECT_EQ(journal.entries(Date{}), (std::vector<LogEntry>{first, second}));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(JournalTest, ClearRemovesTheFileAndTheNextAppendStartsAnew)
{
    journal.clear(); // no file: nothing happens
    journal.append(entryAt(1));
    journal.append(entryAt(2));
    journal.clear();
    EXPECT_FALSE(fs::exists(journal.url()));
    EXPECT_TRUE(journal.entries(Date{}).empty());

    journal.append(entryAt(3));
    EXPECT_EQ(readFile(journal.url()), lineOf(entryAt(3)));
    EXPECT_EQ(modeOf(journal.url()), ownerReadWrite);
}

// The file is kept open between entries; one that something else removed or
// replaced meanwhile gets no more of them: they go to the file at the path.
TEST_F(JournalTest, AnEntryGoesToTheFileAtItsPathAfterItWasRemovedOrReplaced)
{
    journal.append(entryAt(1));
    fs::remove(journal.url());
    journal.append(entryAt(2));
    EXPECT_EQ(readFile(journal.url()), lineOf(entryAt(2)));
    EXPECT_EQ(modeOf(journal.url()), ownerReadWrite);

    const auto replacement = dir.path() / "replacement";
    appendRaw(replacement, lineOf(entryAt(3)));
    fs::rename(replacement, journal.url());
    journal.append(entryAt(4));
    EXPECT_EQ(readFile(journal.url()), lineOf(entryAt(3)) + lineOf(entryAt(4)));
}

// Entries of varied length up to `size` bytes in all, so that the cut falls
// inside a line.
std::string fillerOf(std::size_t size)
{
    std::string result;
    for (int i = 0;; ++i) {
        const auto base = lineOf(entryAt(i, "")).size();
        const auto remaining = size - result.size();
        const std::size_t length = 40 + (i * 37) % 90;
        if (remaining < base + length + base + 10) {
            result += lineOf(entryAt(i, std::string(remaining - base, 'x')));
            return result;
        }
        result += lineOf(entryAt(i, std::string(length, 'x')));
    }
}

TEST_F(JournalTest, AFileOverItsLimitIsCutAtALineStart)
{
    const auto newest = entryAt(1e6, "newest");
    const auto first = entryAt(-1, "first");
    for (const std::uintmax_t after : {Journal::sizeLimit, Journal::sizeLimit + 1}) {
        SCOPED_TRACE(after);
        journal.clear();
        journal.append(first);
        appendRaw(journal.url(), fillerOf(after - lineOf(first).size() - lineOf(newest).size()));
        const auto before = readFile(journal.url()) + lineOf(newest);

        journal.append(newest);
        const auto content = readFile(journal.url());
        // Compared as flags: the contents are too long to print.
        if (after == Journal::sizeLimit) {
            EXPECT_TRUE(content == before);
            continue;
        }
        const auto tail = before.substr(before.size() - Journal::keptSize);
        EXPECT_TRUE(content == tail.substr(tail.find('\n') + 1));
        EXPECT_LE(content.size(), Journal::keptSize - 1);
        EXPECT_EQ(modeOf(journal.url()), ownerReadWrite);
        // Every line is whole, and the newest is kept.
        const auto entries = journal.entries(dateFromSeconds2001(-1e9));
        EXPECT_EQ(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')), entries.size());
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back(), newest);
    }
}

// One link long enough (a huge query with detailed logging on) must not
// cost the history its newest entry, nor leave it empty.
TEST_F(JournalTest, TheNewestEntryIsKeptWhenItAloneOutgrowsTheTail)
{
    const auto base = lineOf(entryAt(1e6, "")).size();
    for (const std::uintmax_t length :
        {Journal::keptSize - 1, Journal::keptSize, Journal::keptSize + 1, Journal::sizeLimit + 1}) {
        SCOPED_TRACE(length);
        journal.clear();
        journal.append(entryAt(-1, "first"));
        appendRaw(journal.url(), fillerOf(Journal::sizeLimit));
        const auto newest = entryAt(1e6, std::string(length - base, 'x'));
        ASSERT_EQ(lineOf(newest).size(), length);

        journal.append(newest);
        EXPECT_TRUE(readFile(journal.url()) == lineOf(newest));
        EXPECT_EQ(journal.entries(Date{}), std::vector<LogEntry>{newest});

        // The next entry trims it away again when the file is over its limit.
        const auto next = entryAt(1e6 + 1);
        journal.append(next);
        const auto expected
            = length + lineOf(next).size() > Journal::sizeLimit ? lineOf(next) : lineOf(newest) + lineOf(next);
        EXPECT_TRUE(readFile(journal.url()) == expected);
    }
}

TEST_F(JournalTest, ATailWithoutLineFeedIsKeptWhole)
{
    std::string bytes(Journal::keptSize + 1000, 'a');
    bytes[10] = '\n'; // before the tail
    bytes.back() = 'z';
    appendRaw(journal.url(), bytes);

    journal.trim();
    EXPECT_TRUE(readFile(journal.url()) == bytes.substr(bytes.size() - Journal::keptSize));
}

TEST_F(JournalTest, EntriesSinceATimeSkipWhatIsNotAnEntry)
{
    const auto early = entryAt(100);
    const auto exact = entryAt(200.25);
    const auto late = LogEntry{dateFromSeconds2001(300), "Problem: notDefault"};
    const std::string content = lineOf(early) + "not json\n" + lineOf(exact) + "\n\n" + R"({"t": "soon", "text": "x"})"
        + "\n" + R"({"text": "no time"})" + "\n" + lineOf(late) + R"({"t": 400, "text": "cut sho)";
    appendRaw(journal.url(), content);

    EXPECT_EQ(journal.entries(dateFromSeconds2001(200.25)), (std::vector<LogEntry>{exact, late}));
    EXPECT_EQ(journal.entries(dateFromSeconds2001(0)), (std::vector<LogEntry>{early, exact, late}));
    EXPECT_TRUE(journal.entries(dateFromSeconds2001(301)).empty());

    // One byte that is not UTF-8, even in a line that would be skipped,
    // spoils the whole file.
    appendRaw(journal.url(), "\nnot an entry \xff\n");
    EXPECT_TRUE(journal.entries(dateFromSeconds2001(0)).empty());
}

// A symbolic link in the journal's place is never written through: where it
// leads may be anyone's to read (the user's notes, readable by all), or a
// journal kept on a drive that is not there. The link is set aside, what it
// leads to keeps what it held, and a new journal of its own takes the name,
// at the first entry as when the link is swapped in while the journal is open.
TEST(JournalLinkTest, ASymbolicLinkInItsPlaceIsSetAsideAndANewJournalBegins)
{
    const struct {
        const char* what;
        bool openBefore; // an entry was written to a file of its own first
        bool driveAway; // where the link leads is not there
    } cases[] = {
        {"a link to the user's notes", false, false},
        {"a link swapped in while the journal is open", true, false},
        {"a link to a drive that is not there", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::RecordingLog log;
        Journal journal(dir.path(), &log);
        const auto drive = dir.path() / "drive";
        fs::create_directories(drive);
        const auto notes = drive / "notes.txt";
        std::ofstream(notes) << "my notes\n";
        fs::permissions(
            notes, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
        if (c.openBefore)
            journal.append(entryAt(1)); // the file it replaces goes with that entry
        fs::create_symlink(notes, dir.path() / "link");
        fs::rename(dir.path() / "link", journal.url());
        if (c.driveAway)
            fs::rename(drive, dir.path() / "away");

        journal.append(entryAt(2));
        journal.append(entryAt(3));
        if (c.driveAway)
            fs::rename(dir.path() / "away", drive);
        EXPECT_EQ(readFile(notes), "my notes\n");
        const auto aside = dir.path() / Journal::setAsideName;
        ASSERT_TRUE(fs::is_symlink(aside));
        EXPECT_EQ(fs::read_symlink(aside), notes);
        EXPECT_EQ(fs::symlink_status(journal.url()).type(), fs::file_type::regular);
        EXPECT_EQ(modeOf(journal.url()), ownerReadWrite);
        EXPECT_EQ(readFile(journal.url()), lineOf(entryAt(2)) + lineOf(entryAt(3)));
        const std::vector<test::RecordingLog::Line> said{{LogLevel::error, "files",
            "Started a new journal: " + ProgramFolders::shown(journal.url(), ProgramFolders::home())
                + " was a symbolic link, set aside as " + ProgramFolders::shown(aside, ProgramFolders::home())
                + "; what it leads to keeps what it held"}};
        EXPECT_EQ(log.lines(), said);
    }
}

TEST_F(JournalTest, SomethingElseInTheJournalsPlaceIsLeftAlone)
{
    fs::create_directories(journal.url() / "inside");
    journal.append(entryAt(1));
    EXPECT_TRUE(fs::is_directory(journal.url() / "inside"));
    EXPECT_TRUE(journal.entries(Date{}).empty());
}

// An append to a named pipe would wait in open() for a reader, for good when
// none comes; a read, for a writer. The pipe is refused at once instead: the
// entry is lost, the pipe stays, and the log says which file and why.
TEST(JournalPipeTest, ANamedPipeInItsPlaceIsRefusedAtOnce)
{
    test::TempDir dir;
    test::RecordingLog log;
    Journal journal(dir.path(), &log);
    const test::NamedPipe pipe(journal.url());

    journal.append(entryAt(1));
    EXPECT_TRUE(journal.entries(Date{}).empty());
    journal.trim();
    EXPECT_TRUE(pipe.isThere());
    EXPECT_EQ(pipe.bytesWritten(), 0u);
    const test::RecordingLog::Line said{LogLevel::error, "files",
        "Left " + ProgramFolders::shown(journal.url(), ProgramFolders::home())
            + " alone: it is a named pipe, not a regular file"};
    EXPECT_EQ(log.lines(), std::vector<test::RecordingLog::Line>(3, said));
}

// Whoever may read the file's other name (a hard link: the user's notes,
// readable by all) would read the links the journal holds: nothing is
// written there, and a new journal takes the name.
TEST(JournalLinkTest, AFileWithAnotherNameIsNotWrittenToAndANewJournalBegins)
{
    test::TempDir dir;
    test::RecordingLog log;
    Journal journal(dir.path(), &log);
    const auto notes = dir.path() / "notes.txt";
    std::ofstream(notes) << "my notes\n";
    fs::permissions(
        notes, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::create_hard_link(notes, journal.url());

    journal.append(entryAt(1));
    journal.append(entryAt(2));
    EXPECT_EQ(readFile(notes), "my notes\n");
    EXPECT_EQ(fs::hard_link_count(journal.url()), 1u);
    EXPECT_EQ(modeOf(journal.url()), ownerReadWrite);
    EXPECT_EQ(readFile(journal.url()), lineOf(entryAt(1)) + lineOf(entryAt(2)));
    const std::vector<test::RecordingLog::Line> said{{LogLevel::error, "files",
        "Started a new journal: " + ProgramFolders::shown(journal.url(), ProgramFolders::home())
            + " was a file with another name too (a hard link), which keeps what it held"}};
    EXPECT_EQ(log.lines(), said);
}

// A line a write left cut short (the process or the machine stopped) would
// swallow the next entry: it is cut off when the journal is next opened.
TEST_F(JournalTest, ATornLastLineIsCutOffBeforeTheNextEntry)
{
    appendRaw(journal.url(), lineOf(entryAt(1)) + R"({"t":2,"text":"Opened in Bro)");
    journal.append(entryAt(3));
    EXPECT_EQ(readFile(journal.url()), lineOf(entryAt(1)) + lineOf(entryAt(3)));
    EXPECT_EQ(journal.entries(Date{}), (std::vector<LogEntry>{entryAt(1), entryAt(3)}));
}

// On a full disk (a real one: a tmpfs of a few pages) entries are lost, but
// never half written, and the log says so once, not once an entry. Once
// there is room again, the next entry is written whole after the others.
TEST(JournalFullDiskTest, AFullDiskLosesWholeEntriesAndSaysSoOnce)
{
    test::TempDir dir;
    test::SmallDisk disk(dir.path() / "state", 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    test::RecordingLog log;
    Journal journal(dir.path() / "state", &log);
    std::vector<std::optional<std::string>> told;
    journal.onFailure = [&](const std::optional<std::string>& failure) { told.push_back(failure); };
    journal.append(entryAt(0));
    disk.fill(4096);

    const std::string padding(150, 'p');
    std::size_t lost = 0;
    for (int i = 1; i <= 50; ++i) {
        const auto before = fs::file_size(journal.url());
        journal.append(entryAt(i, padding));
        lost += fs::file_size(journal.url()) == before ? 1 : 0;
        // Always whole lines: each one an entry.
        const std::string text = readFile(journal.url());
        ASSERT_TRUE(text.ends_with('\n')) << i;
        EXPECT_EQ(journal.entries(Date{}).size(), std::size_t(std::count(text.begin(), text.end(), '\n'))) << i;
    }
    ASSERT_GT(lost, 0u);
    EXPECT_LT(lost, 50u);
    const std::string shown = ProgramFolders::shown(journal.url(), ProgramFolders::home());
    const std::vector<test::RecordingLog::Line> said{{LogLevel::error, "files",
        "Couldn’t write the journal " + shown
            + ": No space left on device. Links are still handled; the journal misses them until it can be "
              "written again"}};
    EXPECT_EQ(log.lines(), said);
    EXPECT_EQ(journal.failure(), "No space left on device");
    EXPECT_EQ(told, (std::vector<std::optional<std::string>>{"No space left on device"}));

    disk.give();
    journal.append(entryAt(51));
    const auto entries = journal.entries(Date{});
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), entryAt(51));
    EXPECT_EQ(entries.size(), 1 + 50 - lost + 1);
    EXPECT_EQ(journal.failure(), std::nullopt);
    EXPECT_EQ(told.back(), std::nullopt);
    EXPECT_EQ(log.lines().back(),
        (test::RecordingLog::Line{LogLevel::notice, "files",
            "The journal " + shown + " is written again; it misses " + std::to_string(lost) + " entries"}));
}

} // namespace
} // namespace quarn
