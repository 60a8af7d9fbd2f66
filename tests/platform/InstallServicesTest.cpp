// The Linux services that moving the program into Applications uses: the
// disk-image volumes of the mount table, running copies by bundle
// identifier, the Trash and extended attributes.

#include "platform/linux/files/LinuxExtendedAttributes.h"
#include "platform/linux/files/MountTableVolumes.h"
#include "platform/linux/processes/ProcRunningCopies.h"
#include "platform/linux/xdg/XdgTrash.h"
#include "support/ChildProcess.h"
#include "support/CorePrinters.h"
#include "support/DiskFiles.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::readFile;
using test::ThrowawayMachine;

TEST(MountTableVolumesTest, ReadsTheTableOnEveryCall)
{
    test::TempDir dir;
    // mountinfo fields: mount id, parent id, device, root, mount point, options, a separator, then
    // file system type, source and super options. A table with only the root mount lists no
    // volumes.
    const auto table = dir.write("mountinfo", "28 1 254:0 / / rw - ext4 /dev/vda rw\n");
    const MountTableVolumes volumes(table);
    EXPECT_TRUE(volumes.volumes().empty());
    // The same object reads the rewritten file, so nothing is kept from the first call.
    dir.write("mountinfo",
        "61 28 7:0 / /media/ana/Quarn ro - iso9660 /dev/loop0 ro\n"
        "62 28 8:17 / /media/ana/STICK rw - vfat /dev/sdb1 rw\n");
    // Each volume gives its mount point and a read-only flag: true for the ro iso9660 mount, false
    // for the rw vfat one.
    EXPECT_EQ(volumes.volumes(), (std::vector<MountedVolume>{{"/media/ana/Quarn", true}, {"/media/ana/STICK", false}}));
    // A table that cannot be opened gives an empty list rather than an error.
    EXPECT_TRUE(MountTableVolumes(dir.path() / "missing").volumes().empty());
    // This machine's own table can be read, whatever it holds.
    MountTableVolumes().volumes();
}

TEST(ProcRunningCopiesTest, FindsTheProcessesRunningFromBundlesWithTheIdentifier)
{
    ThrowawayMachine machine;
    const auto program = [](const fs::path& bundle, const std::string& name) {
        const auto path = bundle / "Contents/MacOS" / name;
        // A copy of /bin/sleep inside the bundle's Contents/MacOS makes the running process's
        // executable lie in that bundle.
        fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
        return path.string();
    };
    const auto first = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"}, machine.scratch() / "a");
    // Two bundles share one identifier from different folders, and a third has another identifier,
    // so its process must not be listed.
    const auto second = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"}, machine.homeApplications());
    const auto other = machine.makeApp({.name = "Other", .identifier = "com.example.other"});
    // "600" keeps each sleep running for the whole test.
    const test::ChildProcess one(program(first, "Quarn"), {"600"});
    const test::ChildProcess two(program(second, "Quarn"), {"600"});
    const test::ChildProcess three(program(other, "Other"), {"600"});

    const ProcRunningCopies copies;
    const auto found = copies.withBundleIdentifier("app.quarn.Quarn");
    // In process id order; other tests may run copies of their own
    // meanwhile, so only these three are looked at.
    std::vector<RunningApplication> expected{
        {one.pid(), first.string(), "app.quarn.Quarn"}, {two.pid(), second.string(), "app.quarn.Quarn"}};
    // The expected list is sorted by ascending process id.
    if (one.pid() > two.pid())
        std::swap(expected[0], expected[1]);
    std::vector<RunningApplication> ours;
    for (const auto& app : found) {
        // Only this test's three processes are kept, so any match with another bundle's id shows
        // up here.
        if (app.pid == one.pid() || app.pid == two.pid() || app.pid == three.pid())
            ours.push_back(app);
    }
    EXPECT_EQ(ours, expected);
    // An empty identifier matches nothing, not every bundle.
    EXPECT_TRUE(copies.withBundleIdentifier("").empty());
    EXPECT_TRUE(copies.withBundleIdentifier("com.example.none").empty());
}

TEST(XdgTrashTest, MovesAFolderIntoTheUsersTrashWithItsInfoFile)
{
    ThrowawayMachine machine;
    const auto bundle = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"}, machine.homeApplications());
    XdgTrash trash;
    ASSERT_EQ(trash.moveToTrash(bundle), std::nullopt);
    EXPECT_FALSE(fs::exists(bundle));
    // The Trash is under the data home, with the moved items in files and their descriptions in
    // info.
    const fs::path folder = machine.dataHome() / "Trash";
    EXPECT_TRUE(fs::exists(folder / "files/Quarn.app/Contents/Info.plist"));
    const std::string info = readFile(folder / "info/Quarn.app.trashinfo");
    EXPECT_TRUE(info.starts_with("[Trash Info]\n")) << info;
    // The Path line holds the item's original absolute path.
    EXPECT_NE(info.find("Path=" + bundle.string() + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;

    // A second item of the same name keeps the first.
    const auto again = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"}, machine.homeApplications());
    ASSERT_EQ(trash.moveToTrash(again), std::nullopt);
    // The second item takes a new name in files, so two entries are there.
    EXPECT_EQ(test::namesIn(folder / "files").size(), 2u);

    // An item that does not exist gives a failure, not nullopt.
    EXPECT_NE(trash.moveToTrash(machine.scratch() / "missing.app"), std::nullopt);
}

TEST(XdgTrashTest, MovesALinkItselfIntoTheTrashWhereverItLeads)
{
    ThrowawayMachine machine;
    fs::create_directories(machine.homeApplications());
    const fs::path nowhere = machine.scratch() / "gone" / "Quarn.app";
    const fs::path dangling = machine.homeApplications() / "Quarn.app";
    // The link's target does not exist, so following it would fail, and the link itself must be
    // moved.
    fs::create_symlink(nowhere, dangling);
    const auto target = machine.makeApp({.name = "Other", .identifier = "com.example.other"}, machine.scratch());
    const fs::path live = machine.homeApplications() / "My Other.app";
    // A directory link to a real bundle under another name.
    fs::create_directory_symlink(target, live);

    XdgTrash trash;
    ASSERT_EQ(trash.moveToTrash(dangling), std::nullopt);
    ASSERT_EQ(trash.moveToTrash(live), std::nullopt);
    const fs::path folder = machine.dataHome() / "Trash";
    EXPECT_EQ(test::namesIn(machine.homeApplications()), std::vector<std::string>{});
    // The links keep their own text in the Trash: nowhere for the dangling one, and the bundle's
    // path for the other.
    EXPECT_EQ(fs::read_symlink(folder / "files/Quarn.app"), nowhere);
    EXPECT_EQ(fs::read_symlink(folder / "files/My Other.app"), target);
    EXPECT_TRUE(fs::exists(target / "Contents/Info.plist")); // what it led to stays
    // A Trash folder made by the call is owner-only.
    EXPECT_EQ(test::modeOf(folder), fs::perms::owner_all);

    const std::string info = readFile(folder / "info/My Other.app.trashinfo");
    // The space in the file name is written as %20 in the Path line.
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + machine.homeApplications().string() + "/My%20Other.app\n"))
        << info;
    const auto date = info.find("DeletionDate=");
    ASSERT_NE(date, std::string::npos) << info;
    // Local time to the second, without a zone: 2026-01-01T12:00:00.
    EXPECT_EQ(info.size() - date, std::string("DeletionDate=2026-01-01T12:00:00\n").size()) << info;
    // 13 characters for "DeletionDate=" plus ten for the year, month and day with their dashes put
    // the T at offset 23.
    EXPECT_EQ(info[date + 23], 'T') << info;

    // A second link of the same name keeps the first.
    fs::create_symlink("elsewhere", dangling);
    ASSERT_EQ(trash.moveToTrash(dangling), std::nullopt);
    EXPECT_EQ(fs::read_symlink(folder / "files/Quarn.app"), nowhere);
    // The clashing second link gets the suffix -0001, and its info file takes the same name.
    EXPECT_EQ(fs::read_symlink(folder / "files/Quarn.app-0001"), "elsewhere");
    EXPECT_TRUE(fs::exists(folder / "info/Quarn.app-0001.trashinfo"));
}

TEST(LinuxExtendedAttributesTest, RemovesTheAttributeThroughoutWithoutFollowingLinks)
{
    ThrowawayMachine machine;
    const fs::path bundle = machine.scratch() / "Quarn.app";
    const fs::path outside = machine.scratch() / "outside";
    fs::create_directories(bundle / "Contents/MacOS");
    fs::create_directories(outside);
    std::ofstream(bundle / "Contents/MacOS/Quarn") << "x";
    std::ofstream(bundle / "Contents/.hidden") << "x";
    std::ofstream(outside / "file") << "x";
    fs::create_directory_symlink(outside, bundle / "Contents/Linked");

    // The attribute is set with the "user." prefix that Linux requires for such names. The call is
    // given the name without it.
    const std::string name = "user.com.apple.quarantine";
    const auto mark
        = [&](const fs::path& item) { return ::setxattr(item.c_str(), name.c_str(), "0081;1;Browser;", 15, 0) == 0; };
    // Not every file system takes user attributes, so the test is skipped where the first one
    // cannot be set.
    if (!mark(bundle))
        GTEST_SKIP() << "This file system keeps no user attributes: " << std::strerror(errno);
    const std::vector<fs::path> inside{
        bundle / "Contents", bundle / "Contents/MacOS", bundle / "Contents/MacOS/Quarn", bundle / "Contents/.hidden"};
    for (const auto& item : inside)
        ASSERT_TRUE(mark(item)) << item;
    ASSERT_TRUE(mark(outside));
    ASSERT_TRUE(mark(outside / "file"));
    // An unrelated attribute on the bundle must survive the removal.
    ASSERT_EQ(::setxattr(bundle.c_str(), "user.other", "1", 1, 0), 0);

    const auto has = [&](const fs::path& item, const std::string& attribute) {
        // lgetxattr does not follow links, and asking with a size of 0 gives the value's length,
        // or -1 when the attribute is absent.
        return ::lgetxattr(item.c_str(), attribute.c_str(), nullptr, 0) >= 0;
    };
    LinuxExtendedAttributes attributes;
    attributes.removeRecursively(bundle, "com.apple.quarantine");
    EXPECT_FALSE(has(bundle, name));
    for (const auto& item : inside)
        EXPECT_FALSE(has(item, name)) << item;
    EXPECT_TRUE(has(bundle, "user.other"));
    // What the link leads to is not the bundle's.
    EXPECT_TRUE(has(outside, name));
    EXPECT_TRUE(has(outside / "file", name));

    // An item that is not there is passed over.
    attributes.removeRecursively(machine.scratch() / "missing", "com.apple.quarantine");
}

} // namespace
} // namespace quarn
