#include "platform/linux/files/LinuxFileEvents.h"
#include "support/FakeFileEvents.h"
#include "support/QtApp.h"
#include "support/RecordingLog.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

constexpr FileEvents::Events allFileEvents
    = FileEvents::written | FileEvents::extended | FileEvents::deleted | FileEvents::renamed;

void append(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

void overwriteStart(const fs::path& path, const std::string& text)
{
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(0);
    file << text;
}

// The inotify instances this process holds.
int inotifyInstances()
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string() == "anon_inode:inotify")
            ++count;
    }
    return count;
}

// Collects what one watch reported.
struct Seen {
    FileEvents::Events events = 0;
    int calls = 0;
    FileEvents::Handler handler()
    {
        return [this](FileEvents::Events happened) {
            events |= happened;
            ++calls;
        };
    }
};

class LinuxFileEventsTest : public ::testing::Test {
protected:
    void SetUp() override { test::coreApplication(); }

    test::TempDir dir;
    LinuxFileEvents service;
};

TEST_F(LinuxFileEventsTest, ReportsWritesAndGrowthOfAFile)
{
    const auto file = dir.write("rules.json", "0123456789");
    Seen seen;
    auto watch = service.watch(file, allFileEvents, seen.handler());
    ASSERT_TRUE(watch);

    overwriteStart(file, "abc");
    ASSERT_TRUE(test::processEventsUntil([&] { return seen.events != 0; }));
    EXPECT_EQ(seen.events, FileEvents::written);

    seen = {};
    append(file, "more");
    ASSERT_TRUE(test::processEventsUntil([&] { return (seen.events & FileEvents::extended) != 0; }));
    EXPECT_EQ(seen.events, FileEvents::written | FileEvents::extended);
    EXPECT_TRUE(watch->isActive());
}

TEST_F(LinuxFileEventsTest, EndsWhenTheFileIsReplacedOrDeleted)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, std::ifstream& keptOpen)> act;
    };
    const Case cases[] = {
        {"replaced by a rename over it",
            [&](const fs::path& file, std::ifstream&) {
                const auto other = dir.write("rules.json.tmp", "{}");
                fs::rename(other, file);
            }},
        {"deleted", [](const fs::path& file, std::ifstream&) { fs::remove(file); }},
        {"deleted while another program keeps it open",
            [](const fs::path& file, std::ifstream& keptOpen) {
                keptOpen.open(file);
                fs::remove(file);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.write("rules.json", "{}");
        Seen seen;
        auto watch = service.watch(file, allFileEvents, seen.handler());
        ASSERT_TRUE(watch);

        std::ifstream keptOpen;
        c.act(file, keptOpen);
        ASSERT_TRUE(test::processEventsUntil([&] { return (seen.events & FileEvents::deleted) != 0; }));
        EXPECT_FALSE(watch->isActive());

        // Whatever stands at the path now is another object: the ended watch
        // stays silent.
        seen = {};
        append(file, "more");
        Seen probe;
        auto next = service.watch(dir.path(), FileEvents::written, probe.handler());
        dir.write("marker", "");
        ASSERT_TRUE(test::processEventsUntil([&] { return probe.calls > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(seen.calls, 0);
        fs::remove(dir.path() / "marker");
    }
}

TEST_F(LinuxFileEventsTest, FollowsAFileThatIsRenamed)
{
    const auto file = dir.write("rules.json", "{}");
    Seen seen;
    auto watch = service.watch(file, allFileEvents, seen.handler());
    ASSERT_TRUE(watch);

    const auto moved = dir.path() / "elsewhere.json";
    fs::rename(file, moved);
    ASSERT_TRUE(test::processEventsUntil([&] { return seen.events != 0; }));
    EXPECT_EQ(seen.events, FileEvents::renamed);
    EXPECT_TRUE(watch->isActive());

    seen = {};
    append(moved, "more");
    ASSERT_TRUE(test::processEventsUntil([&] { return seen.events != 0; }));
    EXPECT_TRUE(seen.events & FileEvents::written);
    EXPECT_FALSE(seen.events & FileEvents::deleted);
}

// The rules store's pattern: a folder watch that re-opens the file watch on
// whatever stands at the path after each change of the folder.
TEST_F(LinuxFileEventsTest, FolderChangesLetTheFileWatchFollowReplacements)
{
    const auto file = dir.write("rules.json", "{}");
    Seen fileSeen;
    std::unique_ptr<FileEvents::Watch> fileWatch;
    int fileWatchesOpened = 0;
    auto watchFile = [&] {
        fileWatch = service.watch(file, allFileEvents, fileSeen.handler());
        if (fileWatch)
            ++fileWatchesOpened;
    };
    Seen folderSeen;
    auto folderWatch = service.watch(dir.path(), FileEvents::written, [&](FileEvents::Events happened) {
        folderSeen.handler()(happened);
        watchFile();
    });
    ASSERT_TRUE(folderWatch);
    watchFile();
    ASSERT_EQ(fileWatchesOpened, 1);

    // Writing inside a file is no change of the folder.
    append(file, " ");
    ASSERT_TRUE(test::processEventsUntil([&] { return fileSeen.calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(folderSeen.calls, 0);

    // An editor's save: a new file renamed over the old one.
    const auto saved = dir.write("rules.json.tmp", "{\"version\": 1}");
    fs::rename(saved, file);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return folderSeen.calls > 0 && fs::exists(file) && !fs::exists(saved) && fileWatch; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return fileWatch && fileWatch->isActive(); }));

    // Edits of the new file reach the re-opened watch.
    fileSeen = {};
    append(file, "\n");
    ASSERT_TRUE(test::processEventsUntil([&] { return (fileSeen.events & FileEvents::extended) != 0; }));

    // Once the file is gone there is nothing to watch until it comes back.
    fs::remove(file);
    ASSERT_TRUE(test::processEventsUntil([&] { return !fileWatch; }));
    dir.write("rules.json", "{}");
    ASSERT_TRUE(test::processEventsUntil([&] { return fileWatch != nullptr; }));
    EXPECT_EQ(folderSeen.events, FileEvents::written);
}

TEST_F(LinuxFileEventsTest, CancelledWatchesAndMissingPaths)
{
    EXPECT_EQ(service.watch(dir.path() / "missing.json", allFileEvents, [](FileEvents::Events) {}), nullptr);

    const auto file = dir.write("rules.json", "{}");
    Seen cancelledSeen;
    auto cancelled = service.watch(file, allFileEvents, cancelledSeen.handler());
    // A handler may destroy its own watch.
    Seen selfSeen;
    std::unique_ptr<FileEvents::Watch> self;
    self = service.watch(file, allFileEvents, [&](FileEvents::Events happened) {
        selfSeen.handler()(happened);
        self.reset();
    });
    Seen folderSeen;
    auto folder = service.watch(dir.path(), FileEvents::written, folderSeen.handler());
    ASSERT_TRUE(cancelled && self && folder);

    cancelled->cancel();
    EXPECT_FALSE(cancelled->isActive());
    append(file, "x");
    fs::remove(file);
    ASSERT_TRUE(test::processEventsUntil([&] { return folderSeen.calls > 0 && !self; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelledSeen.calls, 0);
    EXPECT_EQ(selfSeen.calls, 1);
}

// The system gives each user 128 inotify instances on Debian, shared by all
// their programs: the watches of the program must not each take one.
TEST_F(LinuxFileEventsTest, ManyWatchesShareOneInstance)
{
    const int before = inotifyInstances();
    constexpr int count = 200;
    std::vector<Seen> seen(count);
    std::vector<std::unique_ptr<FileEvents::Watch>> watches;
    for (int i = 0; i < count; ++i) {
        const auto file = dir.write("file" + std::to_string(i), "");
        watches.push_back(service.watch(file, allFileEvents, seen[i].handler()));
        ASSERT_TRUE(watches.back()) << i;
    }
    Seen folderSeen;
    auto folder = service.watch(dir.path(), FileEvents::written, folderSeen.handler());
    ASSERT_TRUE(folder);
    EXPECT_EQ(inotifyInstances(), before + 1);

    append(dir.path() / "file0", "x");
    append(dir.path() / "file199", "x");
    dir.write("marker", "");
    ASSERT_TRUE(test::processEventsUntil([&] { return seen[0].calls && seen[199].calls && folderSeen.calls; }));
    QCoreApplication::processEvents();
    for (int i = 1; i < count - 1; ++i)
        EXPECT_EQ(seen[i].calls, 0) << i;
}

// The kernel gives every watch of one object the same descriptor; each
// watch still hears only what happened while it was there and until it was
// cancelled, and whatever any handler does to the others.
TEST_F(LinuxFileEventsTest, WatchesOfOneObjectAreApart)
{
    const auto file = dir.write("rules.json", "{}");
    Seen first;
    auto firstWatch = service.watch(file, allFileEvents, first.handler());
    ASSERT_TRUE(firstWatch);

    // A write waits in the queue when the second watch begins: it is not the
    // second watch's news.
    append(file, "a");
    Seen second;
    auto secondWatch = service.watch(file, allFileEvents, second.handler());
    // A watch of the same object that asks for less hears only that.
    Seen deletions;
    auto deletionWatch = service.watch(file, FileEvents::deleted, deletions.handler());
    ASSERT_TRUE(secondWatch && deletionWatch);
    ASSERT_TRUE(test::processEventsUntil([&] { return first.calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(first.events, FileEvents::written | FileEvents::extended);
    EXPECT_EQ(second.calls, 0);

    // Cancelled, the first hears nothing more; the others go on.
    first = {};
    firstWatch->cancel();
    append(file, "b");
    ASSERT_TRUE(test::processEventsUntil([&] { return second.calls > 0; }));
    EXPECT_EQ(second.events, FileEvents::written | FileEvents::extended);
    EXPECT_EQ(first.calls, 0);

    // Ended from another watch's handler, a watch hears nothing of the
    // events already taken from the kernel for it.
    Seen killer;
    Seen third;
    std::unique_ptr<FileEvents::Watch> thirdWatch;
    auto killerWatch = service.watch(file, allFileEvents, [&](FileEvents::Events happened) {
        killer.handler()(happened);
        thirdWatch.reset();
    });
    thirdWatch = service.watch(file, allFileEvents, third.handler());
    ASSERT_TRUE(killerWatch && thirdWatch);
    second = {};
    append(file, "c");
    ASSERT_TRUE(test::processEventsUntil([&] { return killer.calls > 0 && second.calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(third.calls, 0);
    EXPECT_EQ(deletions.calls, 0);

    // A deletion ends all that are left, each told once.
    fs::remove(file);
    ASSERT_TRUE(test::processEventsUntil([&] { return deletions.calls > 0 && !killerWatch->isActive(); }));
    EXPECT_EQ(deletions.events, FileEvents::deleted);
    EXPECT_FALSE(deletionWatch->isActive());
    EXPECT_FALSE(secondWatch->isActive());

    // A new file at the path is a new object with watches of its own.
    dir.write("rules.json", "{}");
    Seen fresh;
    auto freshWatch = service.watch(file, allFileEvents, fresh.handler());
    ASSERT_TRUE(freshWatch);
    append(file, "d");
    ASSERT_TRUE(test::processEventsUntil([&] { return fresh.calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(deletions.calls, 1);
    EXPECT_EQ(killer.calls, 2);
    EXPECT_EQ(second.calls, 2);
}

TEST_F(LinuxFileEventsTest, AFolderWatchTellsWhichEntriesChanged)
{
    EXPECT_EQ(service.watchFolder(dir.write("file", ""), FileEvents::written, {}), nullptr);

    std::set<std::string> entries;
    int calls = 0;
    bool unknown = false;
    auto watch = service.watchFolder(
        dir.path(), FileEvents::written, [&](FileEvents::Events happened, const FileEvents::Entries& changed) {
            EXPECT_EQ(happened, FileEvents::written);
            unknown = unknown || changed.empty();
            entries.insert(changed.begin(), changed.end());
            ++calls;
        });
    ASSERT_TRUE(watch);

    // Writing inside a file is no change of the folder.
    append(dir.path() / "file", "x");
    dir.write("counts.json", "{}");
    const auto aside = dir.write("rules.json.tmp", "{}");
    fs::rename(aside, dir.path() / "rules.json");
    fs::remove(dir.path() / "file");
    const std::set<std::string> expected{"counts.json", "rules.json.tmp", "rules.json", "file"};
    ASSERT_TRUE(test::processEventsUntil([&] { return entries == expected; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(entries, expected);
    EXPECT_FALSE(unknown);
    EXPECT_GE(calls, 1);
}

// Asked for, a folder watch also tells of writes inside its files and of
// their modes changing, by name: heard of through the folder, a file need
// not be readable to be followed. Its own attributes are none of that.
TEST_F(LinuxFileEventsTest, AFolderWatchTellsOfItsEntriesContentAndModeWhenAsked)
{
    const auto rules = dir.write("rules.json", "{}");
    const auto other = dir.write("preferences.plist", "");
    FileEvents::Events seen = 0;
    std::set<std::string> entries;
    auto watch = service.watchFolder(dir.path(), FileEvents::written | FileEvents::entryChanged,
        [&](FileEvents::Events happened, const FileEvents::Entries& changed) {
            seen |= happened;
            entries.insert(changed.begin(), changed.end());
        });
    Seen plain;
    auto plainWatch
        = service.watchFolder(dir.path(), FileEvents::written, [&](FileEvents::Events happened, const auto&) {
              plain.events |= happened;
              ++plain.calls;
          });
    ASSERT_TRUE(watch && plainWatch);

    fs::permissions(rules, fs::perms::none);
    ASSERT_TRUE(test::processEventsUntil([&] { return entries.contains("rules.json"); }));
    EXPECT_EQ(seen, FileEvents::entryChanged);
    append(other, "x");
    ASSERT_TRUE(test::processEventsUntil([&] { return entries.contains("preferences.plist"); }));
    fs::permissions(dir.path(), fs::perms::owner_all);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, FileEvents::entryChanged);
    EXPECT_EQ(entries, (std::set<std::string>{"rules.json", "preferences.plist"}));
    EXPECT_EQ(plain.calls, 0); // it did not ask
}

// A process out of descriptors cannot open the instance that every watch
// needs; that is said, and a later watch tries again.
TEST_F(LinuxFileEventsTest, AWatchTheSystemRefusesIsLogged)
{
    test::RecordingLog log;
    LinuxFileEvents logged(&log);
    const auto file = dir.write("rules.json", "{}");

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The lowest free descriptor: with the limit there, none is left.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit exhausted = limit;
    exhausted.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    auto refused = logged.watch(file, allFileEvents, [](FileEvents::Events) {});
    ::setrlimit(RLIMIT_NOFILE, &limit);

    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::error);
    EXPECT_EQ(log.lines()[0].category, "files");
    EXPECT_EQ(log.lines()[0].message, "Can’t watch files: Too many open files");

    EXPECT_NE(logged.watch(file, allFileEvents, [](FileEvents::Events) {}), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(FakeFileEventsTest, FiresOnLiveWatchesAndEndsThemOnDeletion)
{
    test::TempDir dir;
    const auto file = dir.write("rules.json", "{}");
    test::FakeFileEvents service;
    EXPECT_EQ(service.watch(dir.path() / "missing", FileEvents::written, [](FileEvents::Events) {}), nullptr);
    EXPECT_EQ(service.watchFolder(file, FileEvents::written, {}), nullptr);

    FileEvents::Events seen = 0;
    auto watch
        = service.watch(file, FileEvents::written | FileEvents::deleted, [&](FileEvents::Events e) { seen = e; });
    ASSERT_TRUE(watch);
    EXPECT_EQ(service.fire(dir.path() / "." / "rules.json", FileEvents::written | FileEvents::renamed), 1);
    EXPECT_EQ(seen, FileEvents::written);
    EXPECT_EQ(service.fire(file, FileEvents::deleted), 1);
    EXPECT_FALSE(watch->isActive());
    EXPECT_EQ(service.fire(file, FileEvents::written), 0);
    EXPECT_EQ(service.watchCount(file), 0);
    EXPECT_EQ(service.openedCount(file), 1);

    // A folder watch hears which entries changed with a write, and only then.
    std::vector<FileEvents::Entries> heard;
    auto folder = service.watchFolder(dir.path(), FileEvents::written | FileEvents::deleted,
        [&](FileEvents::Events, const FileEvents::Entries& entries) { heard.push_back(entries); });
    ASSERT_TRUE(folder);
    EXPECT_EQ(service.fire(dir.path(), FileEvents::written, {"counts.json"}), 1);
    EXPECT_EQ(service.fire(dir.path(), FileEvents::deleted, {"counts.json"}), 1);
    EXPECT_EQ(heard, (std::vector<FileEvents::Entries>{{"counts.json"}, {}}));

    service.refuse(file);
    EXPECT_EQ(service.watch(file, FileEvents::written, [](FileEvents::Events) {}), nullptr);
}

} // namespace
} // namespace quarn
