#include "platform/linux/LinuxFileEvents.h"
#include "support/QtApp.h"
#include "support/FakeFileEvents.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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

TEST(FakeFileEventsTest, FiresOnLiveWatchesAndEndsThemOnDeletion)
{
    test::TempDir dir;
    const auto file = dir.write("rules.json", "{}");
    test::FakeFileEvents service;
    EXPECT_EQ(service.watch(dir.path() / "missing", FileEvents::written, [](FileEvents::Events) {}), nullptr);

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

    service.refuse(file);
    EXPECT_EQ(service.watch(file, FileEvents::written, [](FileEvents::Events) {}), nullptr);
}

} // namespace
} // namespace quarn
