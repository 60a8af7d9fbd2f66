// The offer to move the program into Applications, on a throwaway machine:
// whether it asks at launch, the copy it switches to instead, Not Now and
// closing, and installing with the undo of every step that fails.

#include "app/MoveToApplications.h"

#include "platform/linux/files/MountTableVolumes.h"
#include "platform/linux/xdg/XdgTrash.h"
#include "support/DiskFiles.h"
#include "support/FakeFiles.h"
#include "support/MoveServices.h"
#include "support/QtApp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace quarn {
namespace {

namespace fs = std::filesystem;
using Kind = MoveState::Kind;
using test::readFile;

// Closes as a window does: asks the controller first, reports after.
class FakeMoveWindow : public MoveToApplications::Window {
public:
    // Each window built bumps the caller's counter, so a test can check how many windows the
    // controller asked for; the counter must outlive the window.
    FakeMoveWindow(MoveToApplications& controller, int& made)
        : m_controller(controller)
    {
        ++made;
    }

    // Marks the window as open; only the controller's factory and show() ever set it open, and
    // close() is what clears it.
    void show() override
    {
        ++shows;
        open = true;
    }
    // A call on a window that is already closed does nothing. A refusal from windowShouldClose is
    // counted and leaves it open. `open` is cleared before windowWillClose, so a close() made
    // while the controller handles that report returns at the guard instead of asking again.
    void close() override
    {
        if (!open)
            return;
        if (!m_controller.windowShouldClose()) {
            ++refusals;
            return;
        }
        open = false;
        m_controller.windowWillClose();
    }

    bool open = false;
    int shows = 0;
    int refusals = 0;

private:
    // The controller that asked for this window; the window must not be closed after that
    // controller is gone.
    MoveToApplications& m_controller;
};

// The machine, platform, bundle, defaults, log, volumes, trash, attributes, running, workspace and
// apps used below are not declared here and come from test::MoveServices.
class MoveToApplicationsTest : public testing::Test, protected test::MoveServices {
protected:
    // Makes sure Qt's application object exists before any test builds a controller.
    MoveToApplicationsTest() { test::coreApplication(); }

    // Builds a Quarn.app inside `folder` and returns its path, which is folder / "Quarn.app" as
    // the expected paths below assume; a nullopt build or identifier writes the bundle without
    // that value.
    fs::path makeQuarn(const fs::path& folder, std::optional<std::string> build,
        std::optional<std::string> identifier = std::string("app.quarn.Quarn")) const
    {
        return machine.makeApp({.name = "Quarn", .identifier = identifier, .build = build}, folder);
    }

    // Built on first use, so a test can first change volumes, the bundle location or the
    // Applications folders, which the controller then sees. The same controller is returned for
    // the rest of the test.
    MoveToApplications& controller()
    {
        if (!m_controller) {
            MoveToApplications::Hooks hooks;
            // Records each relaunch as (path to open, volume to detach or nullopt) and returns
            // relaunchError, where nullopt stands for success.
            hooks.relaunch = [this](const std::string& opening, const std::optional<std::string>& detaching) {
                relaunches.emplace_back(opening, detaching);
                return relaunchError;
            };
            hooks.moves = &moves;
            m_controller = std::make_unique<MoveToApplications>(
                platform,
                [this](MoveToApplications& owner) {
                    // The window is handed to the controller; only a raw pointer is kept here, so
                    // a test can close it as a user would.
                    auto made = std::make_unique<FakeMoveWindow>(owner, windowsMade);
                    window = made.get();
                    return made;
                },
                hooks);
        }
        return *m_controller;
    }

    // Runs the launch step; how often the rest of the launch ran is `continued`.
    bool launch()
    {
        // While run() returns true the offer is waiting and the continuation has not run; it runs
        // later, once, when the user answers Not Now or closes the window.
        return controller().run([this] { ++continued; });
    }

    // Matches whole messages only, not parts of one.
    bool logged(const std::string& message) const
    {
        const auto messages = log.messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    const fs::path downloads = machine.home() / "Downloads";
    test::FakeMoves moves;
    // Set it to make the next relaunch fail with that text; reset it to let relaunches succeed.
    std::optional<std::string> relaunchError;
    // One entry per relaunch call, in order.
    std::vector<std::pair<std::string, std::optional<std::string>>> relaunches;
    int continued = 0;
    int windowsMade = 0;
    // The latest window the controller built; null until the controller asks.
    FakeMoveWindow* window = nullptr;

private:
    std::unique_ptr<MoveToApplications> m_controller;
};

// --- The launch decision ---

TEST_F(MoveToApplicationsTest, DecidesAtLaunchWhetherToAsk)
{
    // `asks` is whether run() should offer the move. Any QuarnShot value, even an empty string or
    // a number, turns the offer off, while QuarnSnapshot does so only when true. A debug
    // identifier, any depth under ~/Applications, the system Applications folder and a missing
    // location also stop the offer, yet a missing identifier does not.
    const struct {
        const char* what;
        std::optional<std::string> identifier;
        std::optional<std::string> location; // relative to the machine's folder, "~" the home folder
        test::FakeDefaults::Dictionary settings;
        bool asks;
    } cases[] = {
        {"from Downloads", "app.quarn.Quarn", "~/Downloads/Quarn.app", {}, true},
        {"the debug build", "app.quarn.Quarn.debug", "~/Downloads/Quarn.app", {}, false},
        {"QuarnShot, empty", "app.quarn.Quarn", "~/Downloads/Quarn.app", {{"QuarnShot", ""}}, false},
        {"QuarnShot, a number", "app.quarn.Quarn", "~/Downloads/Quarn.app", {{"QuarnShot", 3}}, false},
        {"QuarnSnapshot", "app.quarn.Quarn", "~/Downloads/Quarn.app", {{"QuarnSnapshot", true}}, false},
        {"QuarnSnapshot off", "app.quarn.Quarn", "~/Downloads/Quarn.app", {{"QuarnSnapshot", false}}, true},
        {"in the user's Applications", "app.quarn.Quarn", "~/Applications/Quarn.app", {}, false},
        {"in a folder there", "app.quarn.Quarn", "~/Applications/Tools/Quarn.app", {}, false},
        {"in the system's Applications", "app.quarn.Quarn", "system/Applications/Quarn.app", {}, false},
        {"no identifier", std::nullopt, "~/Downloads/Quarn.app", {}, true},
        {"outside a bundle", "app.quarn.Quarn", std::nullopt, {}, false},
    };
    // Each case gets its own settings and main bundle, with build "40". "~/Downloads/Quarn.app"
    // becomes home / "Downloads/Quarn.app"; any other location, such as
    // "system/Applications/Quarn.app", is joined onto the parent of the machine's root.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeDefaults settings(c.settings);
        MainBundle main{.identifier = c.identifier, .build = "40"};
        if (c.location) {
            main.location = c.location->starts_with("~/") ? (machine.home() / c.location->substr(2)).string()
                                                          : (machine.root().parent_path() / *c.location).string();
        }
        // A copy of the fixture's platform in which only the defaults and the bundle point at this
        // case's locals, which stay alive as long as `offer` does.
        Platform own = platform;
        own.defaults = &settings;
        own.mainBundle = &main;
        int made = 0;
        MoveToApplications offer(
            own, [&](MoveToApplications& owner) { return std::make_unique<FakeMoveWindow>(owner, made); });
        int ran = 0;
        // A window is made exactly when the offer asks. Whether it asks or not, run() never calls
        // the continuation itself.
        EXPECT_EQ(offer.run([&] { ++ran; }), c.asks);
        EXPECT_EQ(made, c.asks ? 1 : 0);
        EXPECT_EQ(offer.isWaiting(), c.asks);
        EXPECT_EQ(ran, 0);
        // Switched off before the location is looked at.
        if (!c.asks && c.location && c.location->starts_with("~/Downloads")) {
            EXPECT_EQ(offer.path(), "");
        }
    }
}

// Not Now stores the exact bundle path under "moveNotNowAt", closes the window and lets the launch
// continue once. The later controllers get no window factory; only what run() returns is checked.
TEST_F(MoveToApplicationsTest, RemembersNotNowForThePathItWasAnsweredAt)
{
    ASSERT_TRUE(launch());
    EXPECT_EQ(controller().location(), InstallLocation::elsewhere());
    EXPECT_TRUE(logged("Running from elsewhere; asking to move"));
    controller().notNow();
    EXPECT_EQ(defaults.text("moveNotNowAt"), bundle.location);
    EXPECT_TRUE(logged("Not Now; staying at elsewhere"));
    EXPECT_FALSE(window->open);
    EXPECT_EQ(continued, 1);

    // The same copy started again asks no more.
    MoveToApplications again(platform, nullptr);
    EXPECT_FALSE(again.run([] {}));
    EXPECT_TRUE(logged("Running from elsewhere; Not Now was picked there"));

    // A copy elsewhere asks.
    MainBundle moved = bundle;
    // The same build on the Desktop is a different path from the one stored, so the stored answer
    // does not cover it.
    moved.location = makeQuarn(machine.home() / "Desktop", "40").string();
    Platform other = platform;
    other.mainBundle = &moved;
    MoveToApplications elsewhere(other, nullptr);
    EXPECT_TRUE(elsewhere.run([] {}));
}

// A copy on a mounted disk image counts as volume(mount), and the log quotes the mount point.
TEST_F(MoveToApplicationsTest, AsksFromAMountedVolumeAndRemembersTranslocationAsOne)
{
    const fs::path mount = machine.scratch() / "media" / "ana" / "Quarn 1.4";
    volumes.mounts = {test::diskImage(mount)};
    bundle.location = makeQuarn(mount, "40").string();
    ASSERT_TRUE(launch());
    EXPECT_EQ(controller().location(), InstallLocation::volume(mount.string()));
    EXPECT_TRUE(logged("Running from volume(\"" + mount.string() + "\"); asking to move"));

    // Every translocated copy shares one answer, wherever it lies.
    test::FakeDefaults settings;
    MainBundle translocated = bundle;
    translocated.location = makeQuarn(machine.scratch() / "AppTranslocation" / "A1", "40").string();
    Platform own = platform;
    own.defaults = &settings;
    own.mainBundle = &translocated;
    MoveToApplications first(own, nullptr);
    ASSERT_TRUE(first.run([] {}));
    first.notNow();
    // What is stored is the literal "AppTranslocation", not the path under A1, so the copy under
    // B2 below finds its answer too.
    EXPECT_EQ(settings.text("moveNotNowAt"), "AppTranslocation");
    translocated.location = makeQuarn(machine.scratch() / "AppTranslocation" / "B2", "40").string();
    MoveToApplications second(own, nullptr);
    EXPECT_FALSE(second.run([] {}));
}

// --- A copy to use instead ---

TEST_F(MoveToApplicationsTest, SwitchesToARunningCopyInApplicationsWhateverItsBuild)
{
    // The build of the copy in Applications (12) is older than this one (40), and the copy is
    // still chosen because it is running.
    const auto installed = makeQuarn(machine.homeApplications(), "12");
    const auto other = makeQuarn(machine.scratch() / "other", "99");
    // The first entry carries this process's own pid, so it has to be skipped even though it
    // matches in every other way.
    const auto self = ProcessID(QCoreApplication::applicationPid());
    running.running = {
        {self, installed.string(), "app.quarn.Quarn"}, // this process is never the other copy
        {self + 1, other.string(), "app.quarn.Quarn"}, // not in Applications
        {self + 2, "", "app.quarn.Quarn"}, // no bundle
        {self + 3, installed.string(), "com.example.other"},
        {self + 4, installed.string(), "app.quarn.Quarn"},
    };
    // Of the five entries, only self + 4 is another process, with a bundle in Applications and the
    // same identifier.
    ASSERT_TRUE(launch());
    EXPECT_EQ(controller().state().kind(), Kind::alreadyThere(installed.string()));

    // With the matching entry gone, existingCopy() finds nothing: it reads the running list again
    // rather than keeping what launch found.
    running.running.pop_back();
    EXPECT_EQ(controller().existingCopy(), std::nullopt);
}

TEST_F(MoveToApplicationsTest, SwitchesToANewerBuildInAnApplicationsFolder)
{
    // `found` names the folder whose copy the controller should switch to, compared against this
    // copy's build of 40. The system folder wins when both are newer, "+41" is read as 41, and
    // another identifier, a missing build, "41a" or a number too large to hold never count as
    // newer.
    const struct {
        const char* what;
        std::optional<std::string> systemBuild;
        std::optional<std::string> userBuild;
        std::optional<std::string> identifier;
        const char* found; // "system", "user" or ""
    } cases[] = {
        {"newer in the system's", "41", std::nullopt, "app.quarn.Quarn", "system"},
        {"the same build", "40", std::nullopt, "app.quarn.Quarn", ""},
        {"older", "39", "39", "app.quarn.Quarn", ""},
        {"newer in the user's", "39", "+41", "app.quarn.Quarn", "user"},
        {"both newer", "41", "42", "app.quarn.Quarn", "system"},
        {"another program", "41", "41", "com.example.other", ""},
        {"no build", std::nullopt, std::nullopt, "app.quarn.Quarn", ""},
        {"a build that is no number", "41a", "9999999999999999999999", "app.quarn.Quarn", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both copies are removed first so no bundle from an earlier case is left behind.
        fs::remove_all(machine.applications() / "Quarn.app");
        fs::remove_all(machine.homeApplications() / "Quarn.app");
        makeQuarn(machine.applications(), c.systemBuild, c.identifier);
        makeQuarn(machine.homeApplications(), c.userBuild, c.identifier);
        MoveToApplications offer(platform, nullptr);
        // The offer is made in every case, whether it switches to another copy or offers to move
        // this one.
        ASSERT_TRUE(offer.run([] {}));
        // "system" and "user" map to the Quarn.app in that folder; "" means no copy was found and
        // the offer is to move.
        const std::string expected = std::string(c.found) == "system" ? (machine.applications() / "Quarn.app").string()
            : std::string(c.found) == "user" ? (machine.homeApplications() / "Quarn.app").string()
                                             : "";
        EXPECT_EQ(offer.state().kind(), expected.empty() ? Kind::move() : Kind::alreadyThere(expected));
    }
    // An unreadable Info.plist is no newer copy.
    std::ofstream(machine.applications() / "Quarn.app/Contents/Info.plist") << "not a property list";
    EXPECT_FALSE(
        MoveToApplications::isNewerCopy(apps, (machine.applications() / "Quarn.app").string(), "app.quarn.Quarn", 1));
}

// --- Not Now and closing ---

TEST_F(MoveToApplicationsTest, ClosingIsNotNowExceptWhileWorking)
{
    // While a move is working, closing is refused, counted and leaves the launch waiting.
    ASSERT_TRUE(launch());
    controller().state().setWorking(true);
    window->close();
    EXPECT_TRUE(window->open);
    EXPECT_EQ(window->refusals, 1);
    EXPECT_EQ(continued, 0);

    // After a failed move the window closes, and that answers Not Now once.
    controller().state().setWorking(false);
    // Once no longer working, closing counts as Not Now: the launch continues once and the path is
    // stored.
    window->close();
    EXPECT_FALSE(window->open);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(defaults.text("moveNotNowAt"), bundle.location);
    // A later Not Now doesn't run the continuation a second time, and no second window was ever
    // made.
    controller().notNow();
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(windowsMade, 1);
}

// --- Moving ---

TEST_F(MoveToApplicationsTest, MovesFromDownloadsTrashingAnOlderCopyAndRelaunches)
{
    fs::remove_all(machine.applications()); // no system folder to write to: the user's it is
    // An older build (30) already in the user's Applications, which the move has to replace.
    const auto older = makeQuarn(machine.homeApplications(), "30");
    // A hidden file in the source checks that the whole bundle, dot files included, arrives.
    std::ofstream(fs::path(*bundle.location) / "Contents/.hidden") << "kept";
    ASSERT_TRUE(launch());
    ASSERT_EQ(controller().state().kind(), Kind::move());

    // From Downloads the bundle is moved, not copied, so the source is gone afterwards.
    controller().move();
    const fs::path installed = machine.homeApplications() / "Quarn.app";
    EXPECT_FALSE(fs::exists(*bundle.location));
    EXPECT_EQ(readFile(installed / "Contents/.hidden"), "kept");
    EXPECT_NE(readFile(installed / "Contents/Info.plist").find("<string>40</string>"), std::string::npos);
    // The older copy goes to the Trash, and the Trash holds its build 30, not the new one.
    EXPECT_EQ(trash.trashed, std::vector<fs::path>{older});
    EXPECT_NE(readFile(trash.folder / "Quarn.app/Contents/Info.plist").find("<string>30</string>"), std::string::npos);
    EXPECT_EQ(test::namesIn(machine.homeApplications()), std::vector<std::string>{"Quarn.app"}); // no temporary left
    // The quarantine attribute is removed from the installed copy, once, and from nothing else.
    EXPECT_EQ(
        attributes.removals, (std::vector<std::pair<fs::path, std::string>>{{installed, "com.apple.quarantine"}}));
    EXPECT_EQ(volumes.reads, 1); // at launch only: nothing to eject from Downloads

    // Nothing to detach, so the relaunch gets nullopt; this process then asks to terminate, the
    // offer stops waiting and the launch never continues here.
    EXPECT_EQ(relaunches,
        (std::vector<std::pair<std::string, std::optional<std::string>>>{{installed.string(), std::nullopt}}));
    EXPECT_EQ(workspace.terminations, 1);
    EXPECT_FALSE(controller().isWaiting());
    EXPECT_EQ(continued, 0);
    // The log hides the install path as "<private>".
    EXPECT_TRUE(logged("Installed at <private>; ejecting a disk image: false"));
}

TEST_F(MoveToApplicationsTest, CopiesFromAMountedImageIntoTheSystemFolderAndEjectsIt)
{
    const fs::path mount = machine.scratch() / "media" / "ana" / "Quarn";
    // Two disk images are mounted; only the one holding the running copy is handed to the relaunch
    // to detach.
    volumes.mounts = {test::diskImage("/media/ana/Other"), test::diskImage(mount)};
    bundle.location = makeQuarn(mount, "40").string();
    ASSERT_TRUE(launch());
    controller().move();

    const fs::path installed = machine.applications() / "Quarn.app";
    EXPECT_TRUE(fs::exists(installed / "Contents/Info.plist"));
    // From a volume the bundle is copied, and with no older copy installed nothing goes to the
    // Trash.
    EXPECT_TRUE(fs::exists(*bundle.location)); // the image keeps its copy
    EXPECT_TRUE(trash.trashed.empty());
    EXPECT_EQ(relaunches,
        (std::vector<std::pair<std::string, std::optional<std::string>>>{{installed.string(), mount.string()}}));
    EXPECT_TRUE(logged("Installed at <private>; ejecting a disk image: true"));
}

TEST_F(MoveToApplicationsTest, CopiesFromTheUsersDriveAndLeavesItMounted)
{
    // A drive, not a disk image: the bundle is still copied, but nothing is given to the relaunch
    // to detach.
    const fs::path mount = machine.scratch() / "media" / "ana" / "STICK";
    volumes.mounts = {test::drive(mount)};
    bundle.location = makeQuarn(mount, "40").string();
    ASSERT_TRUE(launch());
    EXPECT_EQ(controller().location(), InstallLocation::volume(mount.string()));
    controller().move();

    const fs::path installed = machine.applications() / "Quarn.app";
    EXPECT_TRUE(fs::exists(installed / "Contents/Info.plist"));
    EXPECT_TRUE(fs::exists(*bundle.location)); // copied, as from an image
    EXPECT_EQ(relaunches,
        (std::vector<std::pair<std::string, std::optional<std::string>>>{{installed.string(), std::nullopt}}));
    EXPECT_TRUE(logged("Installed at <private>; ejecting a disk image: false"));
}

TEST_F(MoveToApplicationsTest, OfTheMountTableOnlyDiskImagesAreEjected)
{
    // A mount table in the mountinfo line format: the root, then three mounts under /media and
    // /run/media, of which only the Quarn one is expected to be ejected.
    const fs::path table = machine.scratch() / "mountinfo";
    fs::create_directories(table.parent_path());
    std::ofstream(table) << "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                            "61 28 7:0 / /media/ana/Quarn ro,nosuid shared:210 - iso9660 /dev/loop0 ro\n"
                            "62 28 8:17 / /media/ana/STICK rw,nosuid shared:212 - vfat /dev/sdb1 rw\n"
                            "63 28 8:2 / /run/media/ana/Data rw,nosuid - ext4 /dev/sda2 rw\n";
    const MountTableVolumes mounted(table);
    // All three mounts are known mount points, so each path is a volume, and any volume is copied
    // from instead of moved.
    const auto points = DiskImages::mountPoints(mounted.volumes());
    const struct {
        const char* mount;
        std::optional<std::string> ejected;
    } cases[] = {
        {"/media/ana/Quarn", "/media/ana/Quarn"},
        {"/media/ana/STICK", std::nullopt},
        {"/run/media/ana/Data", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mount);
        const std::string path = std::string(c.mount) + "/Quarn.app";
        // InstallLocation::of sorts a path using the home folder, the root and the known mount
        // points.
        const auto location = InstallLocation::of(path, machine.home().string(), machine.root().string(), points);
        ASSERT_EQ(location, InstallLocation::volume(c.mount));
        EXPECT_TRUE(location.copiesInstead());
        // Only the disk image is returned to eject; the drive and the ext4 data volume give
        // nullopt.
        EXPECT_EQ(MoveToApplications::diskImageToEject(location, "app.quarn.Quarn", "40", mounted, apps), c.ejected);
    }
}

TEST_F(MoveToApplicationsTest, FindsTheImageToEjectForATranslocatedCopyByItsBuild)
{
    // A translocated copy has no mount of its own, so the image to eject is found by searching
    // mounted images for a copy with the same identifier and build.
    const fs::path other = machine.scratch() / "media/Quarn 1.3";
    const fs::path same = machine.scratch() / "media/Quarn 1.4";
    const fs::path stick = machine.scratch() / "media/STICK";
    makeQuarn(other, "39");
    makeQuarn(same, "40");
    makeQuarn(stick, "40"); // this very copy, on the user's drive
    volumes.mounts = {test::diskImage(machine.scratch() / "media/empty"), test::drive(stick), test::diskImage(other),
        test::diskImage(same)};
    const auto translocated = InstallLocation::translocated();
    EXPECT_EQ(
        MoveToApplications::diskImageToEject(translocated, "app.quarn.Quarn", "40", volumes, apps), same.string());
    // A build that no image holds, or no build at all, finds nothing to eject.
    EXPECT_EQ(MoveToApplications::diskImageToEject(translocated, "app.quarn.Quarn", "38", volumes, apps), std::nullopt);
    EXPECT_EQ(MoveToApplications::diskImageToEject(translocated, "app.quarn.Quarn", std::nullopt, volumes, apps),
        std::nullopt);
    // A volume no longer mounted is left alone; from elsewhere nothing is looked at.
    EXPECT_EQ(MoveToApplications::diskImageToEject(
                  InstallLocation::volume("/media/gone"), "app.quarn.Quarn", "40", volumes, apps),
        std::nullopt);
    // For a location from elsewhere the mounts are not read at all, so the read count stays the
    // same.
    const int reads = volumes.reads;
    EXPECT_EQ(
        MoveToApplications::diskImageToEject(InstallLocation::elsewhere(), "app.quarn.Quarn", "40", volumes, apps),
        std::nullopt);
    EXPECT_EQ(volumes.reads, reads);
}

TEST_F(MoveToApplicationsTest, ReplacesALinkThatLeadsNowhere)
{
    // No system folder: the install goes to the user's Applications, where a dangling link already
    // sits at Quarn.app.
    fs::remove_all(machine.applications());
    fs::create_directories(machine.homeApplications());
    const fs::path destination = machine.homeApplications() / "Quarn.app";
    const fs::path nowhere = machine.scratch() / "gone" / "Quarn.app";
    fs::create_symlink(nowhere, destination);
    // The real XDG Trash, so the test can check what the link looks like once it is trashed.
    XdgTrash userTrash;
    platform.trash = &userTrash;
    ASSERT_TRUE(launch());
    controller().move();

    EXPECT_EQ(controller().state().error(), std::nullopt);
    // symlink_status checks that Quarn.app is now a real directory and not a link into the new
    // copy.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(destination)));
    EXPECT_NE(readFile(destination / "Contents/Info.plist").find("<string>40</string>"), std::string::npos);
    EXPECT_FALSE(fs::exists(*bundle.location)); // moved from Downloads
    const fs::path trashed = machine.dataHome() / "Trash" / "files" / "Quarn.app";
    // The link itself was trashed, still pointing where it did, rather than what it pointed to.
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(trashed)));
    EXPECT_EQ(fs::read_symlink(trashed), nowhere);
    EXPECT_EQ(relaunches,
        (std::vector<std::pair<std::string, std::optional<std::string>>>{{destination.string(), std::nullopt}}));
}

TEST_F(MoveToApplicationsTest, UndoesTheInstallWhenAStepFails)
{
    // failingRenames holds the 0-based indices of FakeMoves renames that fail. When moving, rename
    // 0 goes to the temporary name and rename 1 goes into place; when copying, rename 0 is already
    // the one into place. olderInTrash is true when the failure comes after the older copy was
    // trashed.
    const struct {
        const char* what;
        bool copy;
        bool trashFails;
        std::set<std::size_t> failingRenames; // move: to the temporary name, into place, back
        std::string error;
        bool olderInTrash;
    } cases[] = {
        {"moving to the temporary name", false, false, {0}, "Input/output error", false},
        {"trashing the older copy, moving", false, true, {}, "the Trash is full", false},
        {"trashing the older copy, copying", true, true, {}, "the Trash is full", false},
        {"the final rename, moving", false, false, {1}, "Input/output error", true},
        {"the final rename, copying", true, false, {0}, "Input/output error", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A machine per case, with no system folder, so each install targets the user's
        // Applications and starts from the same state.
        test::ThrowawayMachine own;
        fs::remove_all(own.applications());
        const auto source = own.makeApp(
            {.name = "Quarn", .identifier = "app.quarn.Quarn", .build = "40"}, own.scratch() / "Downloads");
        const auto older
            = own.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .build = "30"}, own.homeApplications());
        test::FakeTrash failingTrash(own.scratch() / "Trash");
        if (c.trashFails)
            failingTrash.failure = "the Trash is full";
        test::FakeMoves failingMoves;
        failingMoves.failingRenames = c.failingRenames;

        // install takes the source, whether to copy, the system Applications folder, the home
        // folder and the services it works through, and returns the error text on failure.
        const auto result = MoveToApplications::install(
            source, c.copy, own.applications(), own.home(), {failingTrash, attributes, failingMoves});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        // In every case the source is in place again after the undo.
        EXPECT_TRUE(fs::exists(source / "Contents/Info.plist")) << "the source is back";
        // When the older copy was trashed, the user's Applications ends up empty; otherwise only
        // the older Quarn.app remains, with its build 30 intact.
        EXPECT_EQ(test::namesIn(own.homeApplications()),
            c.olderInTrash ? std::vector<std::string>{} : std::vector<std::string>{"Quarn.app"})
            << "no temporary copy is left";
        EXPECT_EQ(fs::exists(failingTrash.folder / "Quarn.app"), c.olderInTrash);
        if (!c.olderInTrash) {
            EXPECT_NE(readFile(older / "Contents/Info.plist").find("<string>30</string>"), std::string::npos);
        }
    }
    // No failed install ever removed the quarantine attribute.
    EXPECT_TRUE(attributes.removals.empty());

    // The user's Applications folder can't be made: nothing changes.
    test::ThrowawayMachine own;
    fs::remove_all(own.applications());
    fs::remove_all(own.homeApplications());
    // A plain file where the user's Applications should be: creating the folder fails with
    // ENOTDIR's message and nothing moves.
    std::ofstream(own.homeApplications()) << "a file in the way";
    const auto source = own.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"}, own.scratch());
    const auto result
        = MoveToApplications::install(source, false, own.applications(), own.home(), {trash, attributes, moves});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Not a directory");
    EXPECT_TRUE(fs::exists(source));
}

// The desktop entry and the autostart entry run the program from the
// user's Applications folder: whatever the umask, a folder made for it is
// closed to others' writes. One the user has open to them stays as it is,
// and the log says so.
TEST_F(MoveToApplicationsTest, TheUsersApplicationsFolderIsNeverMadeOpenToOthersWrites)
{
    // A folder that install creates always ends up 0755, even under a umask of 0000 or 0002. A
    // folder already there keeps its mode; a warning is logged only when it is writable by group
    // or others, as with 0777 and 0775, and not with 0700.
    const struct {
        unsigned umask;
        std::optional<unsigned> before; // the folder there already, with this mode
        unsigned after;
        bool said;
    } cases[] = {
        {0000, std::nullopt, 0755, false},
        {0002, std::nullopt, 0755, false},
        {0022, std::nullopt, 0755, false},
        {0022, 0777, 0777, true},
        {0022, 0775, 0775, true},
        {0022, 0700, 0700, false},
    };
    for (const auto& c : cases) {
        // The trace prints the umask and the old mode in octal, with 0 when there is no folder
        // beforehand.
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << ", before " << c.before.value_or(0));
        test::ThrowawayMachine own;
        fs::remove_all(own.applications());
        fs::remove_all(own.homeApplications());
        if (c.before) {
            fs::create_directory(own.homeApplications());
            fs::permissions(own.homeApplications(), fs::perms(*c.before), fs::perm_options::replace);
        }
        const auto source = own.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"}, own.scratch());
        test::RecordingLog said;
        // This umask is in effect while install runs.
        const test::UsualFileModeMask mask(c.umask);
        // The fourth service is a log, so the warning can be checked.
        const auto result = MoveToApplications::install(
            source, false, own.applications(), own.home(), {trash, attributes, moves, &said});
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(test::modeOf(own.homeApplications()), fs::perms(c.after));
        const std::vector<std::string> warning{"Installing in ~/Applications, which other users may write to: they "
                                               "could put a program of their own in the place of the one the "
                                               "desktop starts"};
        EXPECT_EQ(said.messages(), c.said ? warning : std::vector<std::string>{});
    }
}

TEST_F(MoveToApplicationsTest, ReportsAFailedMoveAndLetsTheUserTryAgain)
{
    // An older copy in the user's Applications makes the move need the Trash, which is then made
    // to fail.
    fs::remove_all(machine.applications());
    makeQuarn(machine.homeApplications(), "30");
    ASSERT_TRUE(launch());
    trash.failure = "the Trash is full";
    // The failure is shown with a "Couldn’t move Quarn: " prefix, working is cleared and the offer
    // keeps waiting, so Move can be pressed again.
    controller().move();
    EXPECT_FALSE(controller().state().working());
    EXPECT_EQ(controller().state().error(), "Couldn’t move Quarn: the Trash is full");
    EXPECT_TRUE(logged("Move failed: the Trash is full"));
    EXPECT_TRUE(relaunches.empty());
    EXPECT_TRUE(controller().isWaiting());

    // Installed, but the relaunch script can't start: this copy keeps running.
    trash.failure.reset();
    relaunchError = "no shell";
    // The install now succeeds, but the relaunch fails: the new copy stays installed, this process
    // doesn't terminate, and the error is shown.
    controller().move();
    EXPECT_EQ(controller().state().error(), "Couldn’t move Quarn: no shell");
    EXPECT_TRUE(fs::exists(machine.homeApplications() / "Quarn.app"));
    EXPECT_EQ(workspace.terminations, 0);
    EXPECT_TRUE(controller().isWaiting());
}

TEST_F(MoveToApplicationsTest, MoveSwitchesToACopyThatAppearedMeanwhile)
{
    // A newer copy appears after launch: move() looks again, switches the offer to it without
    // moving anything, and leaves the earlier error untouched.
    ASSERT_TRUE(launch());
    controller().state().setError("Couldn’t move Quarn: earlier");
    const auto newer = makeQuarn(machine.homeApplications(), "41");
    controller().move();
    EXPECT_EQ(controller().state().kind(), Kind::alreadyThere(newer.string()));
    EXPECT_EQ(controller().state().error(), "Couldn’t move Quarn: earlier");
    EXPECT_FALSE(controller().state().working());
    EXPECT_TRUE(fs::exists(*bundle.location)); // nothing moved
    EXPECT_TRUE(relaunches.empty());
}

// --- Switching ---

TEST_F(MoveToApplicationsTest, OpensTheOtherCopyAndQuitsOrSaysWhyNot)
{
    // Running from a disk image while a newer build (41) is in the user's Applications, so launch
    // offers to switch to that copy.
    const fs::path mount = machine.scratch() / "media/Quarn";
    volumes.mounts = {test::diskImage(mount)};
    bundle.location = makeQuarn(mount, "40").string();
    const auto newer = makeQuarn(machine.homeApplications(), "41");
    ASSERT_TRUE(launch());
    ASSERT_EQ(controller().state().kind(), Kind::alreadyThere(newer.string()));

    relaunchError = "no shell";
    controller().state().setError("Couldn’t move Quarn: earlier");
    // A failed relaunch replaces the earlier error with "Couldn’t open it: " plus the reason, and
    // clears working.
    controller().openThatOne(newer.string());
    EXPECT_FALSE(controller().state().working());
    EXPECT_EQ(controller().state().error(), "Couldn’t open it: no shell");
    EXPECT_TRUE(logged("Opening the other copy failed: no shell"));

    relaunchError.reset();
    // On success the other copy is opened with this image's mount to detach, this process
    // terminates, and the launch never continues.
    controller().openThatOne(newer.string());
    EXPECT_TRUE(logged("Opening the copy already in Applications"));
    EXPECT_EQ(relaunches.back(), (std::pair<std::string, std::optional<std::string>>{newer.string(), mount.string()}));
    EXPECT_EQ(workspace.terminations, 1);
    EXPECT_EQ(continued, 0);
    EXPECT_TRUE(fs::exists(*bundle.location)); // this copy stays where it is
}

} // namespace
} // namespace quarn
