#include "app/RulesStore.h"
#include "app/Journal.h"
#include "platform/FileIO.h"
#include "platform/ProgramFolders.h"
#include "platform/linux/files/LinuxFileEvents.h"
#include "platform/linux/PoolExecutor.h"
#include "platform/linux/TimerScheduler.h"
#include "support/CorePrinters.h"
#include "support/DiskFiles.h"
#include "support/FakeFileEvents.h"
#include "support/FakeTime.h"
#include "support/HeldExecutor.h"
#include "support/NamedPipe.h"
#include "support/OrdinaryUser.h"
#include "support/QtApp.h"
#include "support/RecordingLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarn {
namespace {

using test::modeOf;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto unreadable = "Can’t read the file; keeping the last rules";

std::string readFile(const fs::path& path)
{
    if (!fs::is_regular_file(path))
        return "(not a file)";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

RulesFile withRule(std::string id, std::string app)
{
    RulesFile file;
    file.rules.push_back(Rule{std::move(id), Rule::anyApp, Match::domains({"example.com"}),
        Target{std::move(app), std::nullopt}, true, true, false});
    return file;
}

std::string encoded(const RulesFile& file)
{
    return RulesCoding::encode(file).value();
}

class RulesStoreTest : public ::testing::Test {
protected:
    RulesStoreTest()
    {
        // As the model does: every change leads to a load.
        store.onChange = [this] {
            ++changes;
            lastLoad = store.load();
        };
    }

    const fs::path& url() const { return store.url(); }
    fs::path folder() const { return store.url().parent_path(); }

    // What a save by rename looks like to the watches: the old file is gone
    // and the folder changed.
    void fireReplaced()
    {
        events.fire(url(), FileEvents::deleted);
        events.fire(folder(), FileEvents::written, {"rules.json.tmp", "rules.json"});
    }

    test::TempDir dir;
    fs::path configFolder = dir.path() / ".config" / "quarn";
    test::FakeFileEvents events;
    test::FakeScheduler scheduler;
    RulesStore store{configFolder, events, scheduler};
    int changes = 0;
    std::optional<Expected<RulesFile, RulesFileError>> lastLoad;
};

TEST_F(RulesStoreTest, FirstStartWritesTheDefaultFileInAPrivateFolder)
{
    EXPECT_EQ(url(), configFolder / "rules.json");
    EXPECT_FALSE(fs::exists(configFolder)); // nothing is touched before the first load

    const auto loaded = store.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (RulesFile{1, Target::safari(), true, {}}));
    EXPECT_TRUE(store.loadedOnce());
    EXPECT_EQ(readFile(url()), encoded(RulesFile{}));
    EXPECT_EQ(store.lastWritten(), readFile(url()));
    EXPECT_EQ(modeOf(folder()), fs::perms::owner_all);

    // Loaded again, the file is simply read.
    const auto again = store.load();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, RulesFile{});
}

TEST_F(RulesStoreTest, AFolderAndFileOpenToOthersAreClosed)
{
    const test::UsualFileModeMask mask;
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms(0755), fs::perm_options::replace);
    writeFile(url(), encoded(RulesFile{}));
    fs::permissions(url(), fs::perms(0644), fs::perm_options::replace);

    // Watching starts with every run: the folder is closed then.
    ASSERT_TRUE(store.load());
    store.watch();
    EXPECT_EQ(modeOf(folder()), fs::perms::owner_all);
    EXPECT_EQ(modeOf(url()), fs::perms(0644)); // not written yet
    store.save(withRule("R1", "com.example.browser"));
    EXPECT_EQ(modeOf(url()), fs::perms::owner_read | fs::perms::owner_write);

    // A folder the user linked elsewhere is theirs to arrange.
    fs::remove_all(folder());
    const fs::path elsewhere = dir.path() / "Synced";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms(0755), fs::perm_options::replace);
    fs::create_directory_symlink(elsewhere, folder());
    store.save(RulesFile{});
    EXPECT_EQ(modeOf(elsewhere), fs::perms(0755));
    EXPECT_EQ(modeOf(elsewhere / "rules.json"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RulesStoreTest, ABurstOfEventsGivesOneReloadAfterTheLastEvent)
{
    ASSERT_TRUE(store.load());
    store.watch();

    const auto edited = withRule("hand", "org.example.Browser");
    writeFile(url(), encoded(edited));
    for (int i = 0; i < 10; ++i) {
        if (i % 3 == 2)
            events.fire(folder(), FileEvents::written, {"rules.json"});
        else
            events.fire(url(), FileEvents::written);
        scheduler.advance(10ms);
    }
    // The last event came at 90 ms.
    scheduler.advance(189ms);
    EXPECT_EQ(changes, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(lastLoad && *lastLoad);
    EXPECT_EQ(**lastLoad, edited);

    scheduler.advance(5s);
    EXPECT_EQ(changes, 1);
}

TEST(RulesStoreErrorsTest, ABrokenFileGivesItsErrorAndStaysAsItIs)
{
    const std::string malformed = "{\"rules\": [\n  {\"open\": }\n]}";
    const std::string invalid = R"({"rules": [{"from": "*"}]})";
    const struct {
        const char* name;
        std::function<void(const fs::path& url)> make;
        RulesFileError expected;
    } cases[] = {
        {"a folder in the file's place", [](const fs::path& url) { fs::create_directories(url); },
            {std::nullopt, unreadable}},
        {"not JSON", [&](const fs::path& url) { writeFile(url, malformed); }, RulesCoding::decode(malformed).error()},
        {"not rules", [&](const fs::path& url) { writeFile(url, invalid); },
            {std::nullopt, "Rule 1 is missing “open”"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::FakeFileEvents events;
        test::FakeScheduler scheduler;
        RulesStore store(dir.path() / "quarn", events, scheduler);
        fs::create_directories(store.url().parent_path());
        c.make(store.url());
        const auto before = readFile(store.url());

        const auto loaded = store.load();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), c.expected);
        EXPECT_EQ(readFile(store.url()), before);
        EXPECT_EQ(store.lastWritten(), std::nullopt);
    }
    EXPECT_TRUE(RulesCoding::decode(malformed).error().line.has_value());
}

// A named pipe in rules.json's place, or where rules.json links to: a load
// would wait in open() for a writer, for good when none comes. It is refused
// at once as a file that cannot be read, and the log says so; the next save
// takes its place (behind the link, which stays).
TEST(RulesStoreErrorsTest, ANamedPipeCannotBeReadAndASaveReplacesIt)
{
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "where rules.json links to" : "in rules.json's place");
        test::TempDir dir;
        test::FakeFileEvents events;
        test::FakeScheduler scheduler;
        test::RecordingLog log;
        RulesStore store(dir.path() / "quarn", events, scheduler, nullptr, &log);
        fs::create_directories(store.url().parent_path());
        const fs::path pipePath = linked ? store.url().parent_path() / "rules-work.json" : store.url();
        const test::NamedPipe pipe(pipePath);
        if (linked)
            fs::create_symlink("rules-work.json", store.url());

        const auto loaded = store.load();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), (RulesFileError{std::nullopt, unreadable}));
        const test::RecordingLog::Line said{LogLevel::error, "files",
            "Left " + ProgramFolders::shown(store.url(), ProgramFolders::home())
                + " alone: it is a named pipe, not a regular file"};
        EXPECT_EQ(log.lines(), std::vector<test::RecordingLog::Line>{said});
        EXPECT_TRUE(pipe.isThere());

        const auto saved = withRule("saved", "org.example.Browser");
        store.save(saved);
        EXPECT_EQ(readFile(pipePath), encoded(saved));
        EXPECT_EQ(fs::is_symlink(store.url()), linked);
        const auto reloaded = store.load();
        ASSERT_TRUE(reloaded);
        EXPECT_EQ(*reloaded, saved);
    }
}

TEST_F(RulesStoreTest, ADeletedFileIsReportedAndFollowedAgainWhenItComesBack)
{
    ASSERT_TRUE(store.load());
    store.watch();

    fs::remove(url());
    fireReplaced();
    EXPECT_EQ(events.watchCount(url()), 0);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(lastLoad);
    ASSERT_FALSE(*lastLoad);
    EXPECT_EQ(lastLoad->error(), (RulesFileError{std::nullopt, unreadable}));
    EXPECT_FALSE(fs::exists(url())); // not made again while running

    // The file comes back: the folder's event opens a watch on it.
    const auto restored = withRule("back", "org.example.Browser");
    writeFile(url(), encoded(restored));
    events.fire(folder(), FileEvents::written, {"rules.json"});
    EXPECT_EQ(events.watchCount(url()), 1);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(*lastLoad);
    EXPECT_EQ(**lastLoad, restored);

    // Later edits of the new file are seen through that watch.
    const auto edited = withRule("back", "org.example.Other");
    writeFile(url(), encoded(edited));
    EXPECT_EQ(events.fire(url(), FileEvents::written), 1);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 3);
    ASSERT_TRUE(*lastLoad);
    EXPECT_EQ(**lastLoad, edited);
}

// A file that cannot be watched itself (its user may not read it) is
// still heard of through its folder: written to in place, or its mode
// changed, it is read again, and the file watch is tried again. Changes of
// the folder's other files lead to nothing.
TEST_F(RulesStoreTest, AChangeOfTheFileHeardThroughItsFolderIsReadAgain)
{
    ASSERT_TRUE(store.load());
    events.refuse(url());
    store.watch();
    EXPECT_EQ(events.watchCount(url()), 0);

    EXPECT_EQ(events.fire(folder(), FileEvents::entryChanged, {"preferences.plist"}), 1);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 0);

    // Its mode changed, so that it can be watched now; then edited in place.
    events.allow(url());
    EXPECT_EQ(events.fire(folder(), FileEvents::entryChanged, {"rules.json"}), 1);
    EXPECT_EQ(events.watchCount(url()), 1);
    const auto edited = withRule("edited", "org.example.Browser");
    writeFile(url(), encoded(edited));
    events.fire(folder(), FileEvents::entryChanged, {"rules.json"});
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(lastLoad && *lastLoad);
    EXPECT_EQ(**lastLoad, edited);
    EXPECT_EQ(events.openedCount(url()), 1); // a watch that works is kept
}

TEST_F(RulesStoreTest, TheStoresOwnSavesAreNotReloaded)
{
    ASSERT_TRUE(store.load());
    store.watch();

    const auto saved = withRule("r1", "org.example.Browser");
    store.save(saved);
    EXPECT_EQ(readFile(url()), encoded(saved));
    EXPECT_EQ(store.lastWritten(), encoded(saved));
    fireReplaced();
    events.fire(url(), FileEvents::written);
    scheduler.advance(1s);
    EXPECT_EQ(changes, 0);

    // The comparison is with the latest save, not the latest load: writing
    // those bytes again by hand is no change.
    writeFile(url(), encoded(saved));
    events.fire(url(), FileEvents::written);
    scheduler.advance(1s);
    EXPECT_EQ(changes, 0);

    writeFile(url(), encoded(withRule("r1", "org.example.Other")));
    events.fire(url(), FileEvents::written);
    scheduler.advance(1s);
    EXPECT_EQ(changes, 1);
}

// Once a hand edit has been reported, the file going back to the bytes of
// the store's latest save (an editor's undo, a copy) is a change as well:
// the rules must follow it, and a broken file put right unblocks editing.
TEST_F(RulesStoreTest, PuttingBackTheLatestSaveAfterAnEditIsReported)
{
    ASSERT_TRUE(store.load());
    store.watch();
    const auto saved = withRule("r1", "org.example.Browser");
    store.save(saved);
    fireReplaced();
    scheduler.advance(1s);
    ASSERT_EQ(changes, 0);

    const struct {
        const char* name;
        std::function<void()> edit;
        bool loads;
    } cases[] = {
        {"broken", [&] { writeFile(url(), "{\"rules\": ["); }, false},
        {"deleted", [&] { fs::remove(url()); }, false},
        {"another rule", [&] { writeFile(url(), encoded(withRule("r1", "org.example.Other"))); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changes = 0;
        c.edit();
        fireReplaced();
        scheduler.advance(200ms);
        EXPECT_EQ(changes, 1);
        ASSERT_TRUE(lastLoad);
        EXPECT_EQ(lastLoad->has_value(), c.loads);

        writeFile(url(), encoded(saved));
        fireReplaced();
        scheduler.advance(200ms);
        EXPECT_EQ(changes, 2);
        ASSERT_TRUE(*lastLoad);
        EXPECT_EQ(**lastLoad, saved);

        // Back where the store left it: the same bytes again are no change.
        events.fire(url(), FileEvents::written);
        scheduler.advance(1s);
        EXPECT_EQ(changes, 2);
    }
}

TEST_F(RulesStoreTest, AnUnencodableFileIsNoSave)
{
    fs::create_directories(folder());
    const auto original = encoded(withRule("r1", "org.example.Browser"));
    writeFile(url(), original);
    ASSERT_TRUE(store.load());
    store.watch();

    // Text that is not UTF-8 cannot be written: the file and the memory of
    // the latest save stay as they were.
    store.save(withRule("r2", "org.example.\xff"));
    EXPECT_EQ(readFile(url()), original);
    EXPECT_EQ(store.lastWritten(), std::nullopt);

    // With no save to compare with, a change of the file is reported even
    // when its bytes are the same.
    events.fire(url(), FileEvents::written);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 1);
}

// counts.json and the journal share the folder: their saves are no change
// of the rules, even before any save of the rules to compare with.
TEST_F(RulesStoreTest, OnlyChangesOfTheRulesFileInItsFolderAreReported)
{
    fs::create_directories(folder());
    writeFile(url(), encoded(withRule("r1", "org.example.Browser")));
    ASSERT_TRUE(store.load());
    store.watch();

    const struct {
        const char* name;
        FileEvents::Entries entries;
        bool reported;
    } cases[] = {
        {"counts saved", {"counts.json.Ab12Cd", "counts.json"}, false},
        {"journal made or trimmed", {"quarn-log.jsonl.Xy34Zw", "quarn-log.jsonl"}, false},
        {"a file named like it elsewhere", {"rules.json~", "rules.json.bak"}, false},
        {"an editor's save by rename", {"rules.json.tmp", "rules.json"}, true},
        {"with other files", {"counts.json", "rules.json"}, true},
        {"events were lost", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changes = 0;
        events.fire(folder(), FileEvents::written, c.entries);
        scheduler.advance(1s);
        EXPECT_EQ(changes, c.reported ? 1 : 0);
    }
}

TEST_F(RulesStoreTest, AReloadReadsTheFileOnce)
{
    ASSERT_TRUE(store.load());
    store.watch();

    // The load that the change leads to takes the bytes the reload read:
    // a write after that read is a change of its own, reported in turn.
    const auto edited = withRule("hand", "org.example.Browser");
    const auto later = withRule("hand", "org.example.Other");
    store.onChange = [&] {
        ++changes;
        if (changes == 1)
            writeFile(url(), encoded(later));
        lastLoad = store.load();
    };
    writeFile(url(), encoded(edited));
    events.fire(url(), FileEvents::written);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(lastLoad && *lastLoad);
    EXPECT_EQ(**lastLoad, edited);

    events.fire(url(), FileEvents::written);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(*lastLoad);
    EXPECT_EQ(**lastLoad, later);
    // A load of its own reads the file.
    writeFile(url(), encoded(edited));
    const auto own = store.load();
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, edited);
}

// A file replaced somewhere the folder watch does not see (the file a link
// leads to) is followed from its own watch's end, and every save moves the
// watch to the new file.
TEST_F(RulesStoreTest, TheFileWatchFollowsReplacementsAndSaves)
{
    ASSERT_TRUE(store.load());
    store.watch();
    EXPECT_EQ(events.openedCount(url()), 1);

    store.save(withRule("own", "org.example.Browser"));
    EXPECT_EQ(events.openedCount(url()), 2);
    EXPECT_EQ(events.watchCount(url()), 1);

    const auto edited = withRule("hand", "org.example.Browser");
    writeFile(folder() / "rules.json.tmp", encoded(edited));
    fs::rename(folder() / "rules.json.tmp", url());
    events.fire(url(), FileEvents::deleted);
    EXPECT_EQ(events.watchCount(url()), 1);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 1);

    const auto again = withRule("hand", "org.example.Other");
    writeFile(url(), encoded(again));
    EXPECT_EQ(events.fire(url(), FileEvents::written), 1);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(lastLoad && *lastLoad);
    EXPECT_EQ(**lastLoad, again);
}

TEST_F(RulesStoreTest, MissingIdsAreFilledAndSavedOnceWithoutASecondReload)
{
    fs::create_directories(folder());
    writeFile(url(), R"({"rules": [{"id": "keep", "open": {"app": "a"}}, {"open": {"app": "b"}}]})");

    const auto loaded = store.load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->rules.size(), 2u);
    EXPECT_EQ(loaded->rules[0].id, "keep");
    EXPECT_FALSE(loaded->rules[1].id.empty());
    EXPECT_EQ(readFile(url()), encoded(*loaded));
    EXPECT_EQ(store.lastWritten(), encoded(*loaded));
    // The ids are stable from now on.
    const auto again = store.load();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *loaded);

    // A hand edit adds a rule without id: the model's load fills it and saves,
    // and the events of that save are the store's own.
    store.watch();
    writeFile(
        url(), R"({"rules": [{"id": "keep", "open": {"app": "a"}}, {"open": {"app": "b"}}, {"open": {"app": "c"}}]})");
    events.fire(url(), FileEvents::written);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(lastLoad && *lastLoad);
    ASSERT_EQ((*lastLoad)->rules.size(), 3u);
    EXPECT_FALSE((*lastLoad)->rules[1].id.empty());
    EXPECT_FALSE((*lastLoad)->rules[2].id.empty());
    EXPECT_EQ(readFile(url()), encoded(**lastLoad));

    fireReplaced();
    events.fire(url(), FileEvents::written);
    scheduler.advance(1s);
    EXPECT_EQ(changes, 1);
}

TEST_F(RulesStoreTest, NothingRunsOnceTheStoreIsGone)
{
    int calls = 0;
    auto doomed = std::make_unique<RulesStore>(dir.path() / "quarn", events, scheduler);
    doomed->onChange = [&] { ++calls; };
    ASSERT_TRUE(doomed->load());
    doomed->watch();
    const auto file = doomed->url();
    writeFile(file, "{}");
    EXPECT_EQ(events.fire(file, FileEvents::written), 1); // a reload is now waiting

    doomed.reset();
    EXPECT_EQ(events.fire(file, FileEvents::written), 0);
    EXPECT_EQ(events.fire(file.parent_path(), FileEvents::written), 0);
    scheduler.advance(1s);
    EXPECT_EQ(calls, 0);
}

using test::HeldExecutor;

// A store whose saves are written by an executor the test runs by hand,
// over a rules.json that holds `original`.
class RulesStoreWritesTest : public ::testing::Test {
protected:
    RulesStoreWritesTest()
    {
        fs::create_directories(folder);
        writeFile(folder / "rules.json", encoded(original));
        store->onChange = [this] {
            ++changes;
            lastLoad = store->load();
        };
        EXPECT_TRUE(store->load());
        store->watch();
    }

    fs::path url() const { return folder / "rules.json"; }

    test::TempDir dir;
    fs::path folder = dir.path() / "quarn";
    const RulesFile original = withRule("r0", "org.example.Browser");
    test::FakeFileEvents events;
    test::FakeScheduler scheduler;
    HeldExecutor executor;
    std::unique_ptr<RulesStore> store = std::make_unique<RulesStore>(folder, events, scheduler, &executor);
    int changes = 0;
    std::optional<Expected<RulesFile, RulesFileError>> lastLoad;
};

TEST_F(RulesStoreWritesTest, SavesAreWrittenByTheExecutorAndTheNewestLandsLast)
{
    const auto first = withRule("r1", "org.example.First");
    const auto second = withRule("r2", "org.example.Second");
    store->save(first);
    EXPECT_EQ(readFile(url()), encoded(original)); // not on the caller's thread
    ASSERT_EQ(executor.held.size(), 1u);
    // A save while one is on its way goes with it, and only the newer is written.
    store->save(second);
    EXPECT_EQ(executor.held.size(), 1u);
    executor.runHeld();
    EXPECT_EQ(readFile(url()), encoded(second));
    EXPECT_EQ(store->lastWritten(), encoded(second));

    // One after the other, each lands in turn.
    store->save(first);
    executor.runHeld();
    EXPECT_EQ(readFile(url()), encoded(first));
    store->save(second);
    executor.runHeld();
    EXPECT_EQ(readFile(url()), encoded(second));
    EXPECT_EQ(store->lastWritten(), encoded(second));
}

TEST_F(RulesStoreWritesTest, ALoadRightAfterASaveReadsTheSavedRules)
{
    const auto saved = withRule("r1", "org.example.Browser");
    store->save(saved);
    const auto loaded = store->load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, saved);
    EXPECT_EQ(store->lastWritten(), encoded(saved));

    // The work handed over finds nothing left to write.
    writeFile(url(), encoded(original));
    executor.runHeld();
    EXPECT_EQ(readFile(url()), encoded(original));
}

// The model's store goes when the program quits: what was saved is on disk
// by then, whether or not the executor got to it.
TEST_F(RulesStoreWritesTest, TheStoreGoingWaitsForItsSaves)
{
    const auto first = withRule("r1", "org.example.First");
    const auto second = withRule("r2", "org.example.Second");
    store->save(first);
    store->save(second);
    store.reset();
    EXPECT_EQ(readFile(url()), encoded(second));

    executor.runHeld(); // its completion finds the store gone
    EXPECT_EQ(readFile(url()), encoded(second));
}

// Until a save has landed, the file still holds what came before it: a
// reload then would take the old rules back. The file is judged once the
// save is on disk, against the bytes of that save.
TEST_F(RulesStoreWritesTest, TheFileIsJudgedOnlyOnceTheSavesHaveLanded)
{
    const auto saved = withRule("r1", "org.example.Browser");
    store->save(saved);
    events.fire(url(), FileEvents::written); // an earlier write's event
    scheduler.advance(1s);
    EXPECT_EQ(changes, 0);

    executor.runHeld();
    events.fire(url(), FileEvents::deleted);
    events.fire(folder, FileEvents::written, {"rules.json"});
    scheduler.advance(1s);
    EXPECT_EQ(changes, 0);

    // An outside edit is reported as ever.
    const auto edited = withRule("hand", "org.example.Other");
    writeFile(url(), encoded(edited));
    events.fire(url(), FileEvents::written);
    scheduler.advance(200ms);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(lastLoad && *lastLoad);
    EXPECT_EQ(**lastLoad, edited);
}

// A write that fails is dropped as a synchronous one was: nothing is
// reported, the store holds the bytes meant to be written, and the next
// save is written once it can be.
TEST_F(RulesStoreWritesTest, AFailedWriteIsDroppedAndTheNextOneLands)
{
    const fs::path aside = dir.path() / "aside";
    fs::rename(folder, aside);
    writeFile(folder, "not a folder");
    const auto failed = withRule("r1", "org.example.Browser");
    store->save(failed);
    executor.runHeld();
    EXPECT_EQ(readFile(folder), "not a folder");
    EXPECT_EQ(store->lastWritten(), encoded(failed));
    scheduler.advance(1s);
    EXPECT_EQ(changes, 0);

    fs::remove(folder);
    fs::rename(aside, folder);
    const auto next = withRule("r2", "org.example.Browser");
    store->save(next);
    executor.runHeld();
    EXPECT_EQ(readFile(url()), encoded(next));
    EXPECT_EQ(store->lastWritten(), encoded(next));
}

// The real watches, timers and pool: a burst of saves, as dragging rule
// after rule gives, lands with the newest on disk and is not taken for an
// outside change; the last save before the program ends is on disk when
// it has ended.
TEST(RulesStoreLiveTest, QuickSavesLandNewestLastAndUnreported)
{
    test::coreApplication();
    test::TempDir dir;
    LinuxFileEvents fileEvents;
    TimerScheduler scheduler;
    const fs::path url = dir.path() / "quarn" / "rules.json";
    RulesFile last;
    {
        PoolExecutor executor;
        RulesStore store(dir.path() / "quarn", fileEvents, scheduler, &executor);
        int changes = 0;
        store.onChange = [&] { ++changes; };
        ASSERT_TRUE(store.load());
        store.watch();
        for (int i = 0; i < 40; ++i) {
            last.rules.push_back(withRule("r" + std::to_string(i), "org.example.Browser").rules[0]);
            store.save(last);
            test::processEventsUntil([] { return false; }, 5ms);
        }
        // The newest save lands whenever the pool gets to it; then the
        // events of every write have their time to come in.
        EXPECT_TRUE(test::processEventsUntil([&] { return readFile(url) == encoded(last); }));
        test::processEventsUntil([] { return false; }, 600ms);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(readFile(url), encoded(last));

        writeFile(url, encoded(withRule("edit", "org.example.Browser")));
        ASSERT_TRUE(test::processEventsUntil([&] { return changes >= 1; }));

        for (int i = 0; i < 2000; ++i)
            last.rules.push_back(withRule("q" + std::to_string(i), "org.example.Browser").rules[0]);
        store.save(last);
    } // as at quit: the model's store goes, then the executor
    EXPECT_EQ(readFile(url), encoded(last));
}

// The real watches and timers: the store's own save passes unnoticed, an
// editor's save by rename is reported once, and so is a later edit in place
// of the file that replaced the old one.
TEST(RulesStoreLiveTest, EachOutsideEditIsReportedOnce)
{
    test::coreApplication();
    test::TempDir dir;
    LinuxFileEvents fileEvents;
    TimerScheduler scheduler;
    RulesStore store(dir.path() / "quarn", fileEvents, scheduler);
    int changes = 0;
    store.onChange = [&] { ++changes; };
    ASSERT_TRUE(store.load());
    store.watch();
    // Well past the reload delay: whatever was coming has come.
    const auto settle = [&] { test::processEventsUntil([] { return false; }, 600ms); };

    store.save(withRule("own", "org.example.Browser"));
    settle();
    EXPECT_EQ(changes, 0);

    const auto aside = store.url().parent_path() / "rules.json.edit";
    writeFile(aside, encoded(withRule("edit", "org.example.Browser")));
    fs::rename(aside, store.url());
    ASSERT_TRUE(test::processEventsUntil([&] { return changes >= 1; }));
    settle();
    EXPECT_EQ(changes, 1);

    writeFile(store.url(), encoded(withRule("edit", "org.example.Other")));
    ASSERT_TRUE(test::processEventsUntil([&] { return changes >= 2; }));
    settle();
    EXPECT_EQ(changes, 2);
}

// The real watches and timers, as a user whom the file's mode keeps out at
// the start (root reads anything): once the mode lets them read it, the
// rules are read, and so are later edits in place.
TEST(RulesStoreLiveTest, AFileItsUserCouldNotReadAtTheStartIsReadOnceItsModeAllows)
{
    test::coreApplication();
    test::TempDir dir;
    const test::OrdinaryUser user;
    user.give(dir.path());
    EXPECT_TRUE(user.run([&] {
        LinuxFileEvents fileEvents;
        TimerScheduler scheduler;
        RulesStore store(dir.path() / "quarn", fileEvents, scheduler);
        fs::create_directories(store.url().parent_path());
        writeFile(store.url(), encoded(withRule("first", "org.example.Browser")));
        fs::permissions(store.url(), fs::perms::none);
        std::optional<Expected<RulesFile, RulesFileError>> loaded;
        store.onChange = [&] { loaded = store.load(); };
        ASSERT_FALSE(store.load());
        store.watch();

        fs::permissions(store.url(), fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_TRUE(test::processEventsUntil([&] { return loaded.has_value(); }));
        ASSERT_TRUE(*loaded);
        EXPECT_EQ(**loaded, withRule("first", "org.example.Browser"));

        loaded.reset();
        writeFile(store.url(), encoded(withRule("edited", "org.example.Browser")));
        ASSERT_TRUE(test::processEventsUntil([&] { return loaded.has_value(); }));
        ASSERT_TRUE(*loaded);
        EXPECT_EQ(**loaded, withRule("edited", "org.example.Browser"));
    }));
}

// The real watches and timers: the program's counts and journal, saved in
// the rules' folder, lead to no reload, while an outside edit still does.
TEST(RulesStoreLiveTest, TheProgramsOtherFilesLeadToNoReload)
{
    test::coreApplication();
    test::TempDir dir;
    LinuxFileEvents fileEvents;
    TimerScheduler scheduler;
    RulesStore store(dir.path() / "quarn", fileEvents, scheduler);
    fs::create_directories(store.url().parent_path());
    writeFile(store.url(), encoded(withRule("r1", "org.example.Browser")));
    int changes = 0;
    store.onChange = [&] { ++changes; };
    ASSERT_TRUE(store.load());
    store.watch();
    const auto settle = [&] { test::processEventsUntil([] { return false; }, 600ms); };

    // As the model saves its counts, and makes and trims its journal.
    const auto folder = store.url().parent_path();
    ASSERT_TRUE(FileIO::writePrivately(folder / "counts.json", R"({"days": []})"));
    Journal journal(folder);
    journal.append(LogEntry{dateFromSeconds2001(1), "Opened in Browser", "example.com", "/"});
    std::ofstream(journal.url(), std::ios::binary | std::ios::app) << std::string(Journal::sizeLimit, '\n');
    journal.append(LogEntry{dateFromSeconds2001(2), "Opened in Browser", "example.com", "/"});
    ASSERT_LT(fs::file_size(journal.url()), Journal::keptSize);
    settle();
    EXPECT_EQ(changes, 0);

    writeFile(store.url(), encoded(withRule("edit", "org.example.Browser")));
    ASSERT_TRUE(test::processEventsUntil([&] { return changes >= 1; }));
    settle();
    EXPECT_EQ(changes, 1);
}

// rules.json as a link to a file kept elsewhere: the program's save writes
// through the link and keeps it, and hand edits of the linked file after
// that save (in place, or by an editor's rename in its own folder) are
// reloaded, so that the next save keeps them.
TEST(RulesStoreLiveTest, ALinkedFileIsFollowedThroughSaves)
{
    test::coreApplication();
    test::TempDir dir;
    LinuxFileEvents fileEvents;
    TimerScheduler scheduler;
    RulesStore store(dir.path() / "config" / "quarn", fileEvents, scheduler);
    const auto kept = dir.path() / "dotfiles" / "quarn" / "rules.json";
    fs::create_directories(kept.parent_path());
    writeFile(kept, encoded(withRule("r1", "org.example.Browser")));
    fs::create_directories(store.url().parent_path());
    fs::create_symlink("../../dotfiles/quarn/rules.json", store.url());

    RulesFile current;
    int changes = 0;
    store.onChange = [&] {
        ++changes;
        if (auto loaded = store.load())
            current = *loaded;
    };
    auto loaded = store.load();
    ASSERT_TRUE(loaded);
    current = *loaded;
    store.watch();
    const auto settle = [&] { test::processEventsUntil([] { return false; }, 600ms); };
    const auto stillALink = [&] {
        EXPECT_TRUE(fs::is_symlink(store.url()));
        EXPECT_EQ(fs::read_symlink(store.url()), "../../dotfiles/quarn/rules.json");
    };

    // An edit in the program.
    current.rules.push_back(withRule("own", "org.example.Browser").rules[0]);
    store.save(current);
    stillALink();
    EXPECT_EQ(readFile(kept), encoded(current));
    settle();
    EXPECT_EQ(changes, 0);

    // A hand edit of the linked file.
    auto edited = current;
    edited.rules.push_back(withRule("hand", "org.example.Browser").rules[0]);
    writeFile(kept, encoded(edited));
    ASSERT_TRUE(test::processEventsUntil([&] { return changes >= 1; }));
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(current, edited);

    // An editor's save beside the linked file.
    edited.rules.push_back(withRule("editor", "org.example.Browser").rules[0]);
    writeFile(kept.parent_path() / ".rules.json.swp", encoded(edited));
    fs::rename(kept.parent_path() / ".rules.json.swp", kept);
    ASSERT_TRUE(test::processEventsUntil([&] { return changes >= 2; }));
    EXPECT_EQ(current, edited);

    // The next edit in the program keeps what was edited by hand.
    current.rules.push_back(withRule("own2", "org.example.Browser").rules[0]);
    store.save(current);
    stillALink();
    const auto saved = RulesCoding::decode(readFile(kept));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->rules.size(), 5u);
    settle();
    EXPECT_EQ(changes, 2);

    // And so on after that save.
    edited = current;
    edited.rules.pop_back();
    writeFile(kept, encoded(edited));
    ASSERT_TRUE(test::processEventsUntil([&] { return changes >= 3; }));
    EXPECT_EQ(current, edited);

    // Deleted and written anew beside the link's target: its folder tells.
    fs::remove(kept);
    ASSERT_TRUE(test::processEventsUntil([&] { return changes >= 4; }));
    const auto anew = withRule("anew", "org.example.Browser");
    writeFile(kept, encoded(anew));
    ASSERT_TRUE(test::processEventsUntil([&] { return changes >= 5; }));
    EXPECT_EQ(current, anew);
    stillALink();
}

} // namespace
} // namespace quarn
