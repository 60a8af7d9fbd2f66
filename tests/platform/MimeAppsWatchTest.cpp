#include "platform/linux/xdg/MimeAppsWatch.h"
#include "platform/linux/files/LinuxFileEvents.h"
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "support/FakeTime.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace quarn {
namespace {

namespace fs = std::filesystem;

const char* const otherBrowser = "[Default Applications]\nx-scheme-handler/https=firefox-esr.desktop;\n";

void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Written as the desktop's tools write: a new file renamed over the old one.
void replaceFile(const fs::path& file, const std::string& text)
{
    writeFile(file.string() + ".new", text);
    fs::rename(file.string() + ".new", file);
}

class MimeAppsWatchTest : public ::testing::Test {
protected:
    MimeAppsWatchTest()
    {
        test::coreApplication();
        machine.setEnv("XDG_CURRENT_DESKTOP", "GNOME");
        fs::create_directories(machine.configHome());
        fs::create_directories(machine.root() / "etc/xdg");
    }

    void start()
    {
        watch = std::make_unique<MimeAppsWatch>(
            events, scheduler, LinuxLaunchServices::mimeAppsLists(), [this] { ++changes; });
    }

    // Whether a change is told, once, the settling time after the first event.
    bool told()
    {
        if (!test::processEventsUntil([&] { return scheduler.pending() > 0; }))
            return false;
        const int before = changes;
        scheduler.advance(MimeAppsWatch::settleDelay - std::chrono::milliseconds(1));
        if (changes != before)
            return false;
        scheduler.advance(std::chrono::milliseconds(1));
        return changes == before + 1 && scheduler.pending() == 0;
    }

    // Whether what was done in `folder` went untold: a watch of the test's
    // own on the folder hears of `entry`, and the watch heard it with it.
    bool untold(const fs::path& folder, const std::string& entry, const std::function<void()>& change)
    {
        std::set<std::string> heard;
        const auto barrier = events.watchFolder(
            folder, FileEvents::written, [&](FileEvents::Events, const FileEvents::Entries& entries) {
                heard.insert(entries.begin(), entries.end());
            });
        change();
        return test::processEventsUntil([&] { return heard.contains(entry); }) && scheduler.pending() == 0;
    }

    test::ThrowawayMachine machine;
    LinuxFileEvents events;
    test::FakeScheduler scheduler;
    std::unique_ptr<MimeAppsWatch> watch;
    int changes = 0;
};

TEST_F(MimeAppsWatchTest, TellsOfEveryListThatDecidesTheDefault)
{
    start();
    const fs::path gnomeList = machine.configHome() / "gnome-mimeapps.list";

    // The desktop's own list comes, naming another browser.
    replaceFile(gnomeList, otherBrowser);
    EXPECT_TRUE(told());
    // Edited in place.
    std::ofstream(gnomeList, std::ios::binary | std::ios::app) << "text/html=firefox-esr.desktop\n";
    EXPECT_TRUE(told());
    // Replaced, then edited again: the new file is followed.
    replaceFile(gnomeList, otherBrowser);
    EXPECT_TRUE(told());
    std::ofstream(gnomeList, std::ios::binary | std::ios::app) << "\n";
    EXPECT_TRUE(told());
    // Removed.
    fs::remove(gnomeList);
    EXPECT_TRUE(told());

    // The system's lists, in a configuration and a data folder.
    writeFile(machine.root() / "etc/xdg/mimeapps.list", otherBrowser);
    EXPECT_TRUE(told());
    writeFile(machine.dataDir() / "applications/gnome-mimeapps.list", otherBrowser);
    EXPECT_TRUE(told());

    // Other files of those folders, and another desktop's list, are no default's.
    EXPECT_TRUE(untold(machine.configHome(), "kde-mimeapps.list",
        [&] { writeFile(machine.configHome() / "kde-mimeapps.list", otherBrowser); }));
    EXPECT_TRUE(untold(machine.configHome(), "settings.ini",
        [&] { writeFile(machine.configHome() / "settings.ini", "[General]\n"); }));
    EXPECT_EQ(changes, 7);
}

TEST_F(MimeAppsWatchTest, AwaitsAFolderOfListsThatIsNotThereYet)
{
    const fs::path applications = machine.dataHome() / "applications";
    fs::remove_all(machine.dataHome());
    start();

    // Its parent's other entries are nothing to it.
    EXPECT_TRUE(
        untold(machine.home() / ".local", "bin", [&] { fs::create_directories(machine.home() / ".local/bin"); }));
    // The folder comes with a list in it, and is followed from then on.
    writeFile(applications / "mimeapps.list", otherBrowser);
    EXPECT_TRUE(told());
    std::ofstream(applications / "mimeapps.list", std::ios::binary | std::ios::app) << "\n";
    EXPECT_TRUE(told());
    // Gone again, and back.
    fs::remove_all(applications);
    EXPECT_TRUE(told());
    writeFile(applications / "mimeapps.list", otherBrowser);
    EXPECT_TRUE(told());
}

} // namespace
} // namespace quarn
