#include "core/InstallLocation.h"
#include "support/CorePrinters.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(InstallLocationTest, ClassifiesWhereTheAppSits)
{
    const char* home = "/Users/ana";
    const struct {
        const char* path;
        const char* home;
        InstallLocation location;
    } cases[] = {
        {"/Applications/X.app", home, InstallLocation::applications()},
        {"/applications/X.app", "", InstallLocation::applications()},
        {"/Applications/Tools/X.app", home, InstallLocation::applications()},
        {"/Applications", home, InstallLocation::elsewhere()},
        {"/Users/ana/Applications/X.app", home, InstallLocation::applications()},
        {"/users/ANA/applications/X.app", home, InstallLocation::applications()},
        {"/Users/ana/Applications/X.app", "/Users/ana/", InstallLocation::applications()},
        {"~/Applications/X.app", home, InstallLocation::applications()},
        {"/Users/ana/Applications/X.app", "", InstallLocation::elsewhere()},
        {"/Users/ana/Applications/X.app", "/Users/bo", InstallLocation::elsewhere()},
        {"/Users/ana/Applications", home, InstallLocation::elsewhere()},
        {"/Users/ana/Downloads/X.app", home, InstallLocation::elsewhere()},
        {"/Users/ana/Desktop/Applications/X.app", home, InstallLocation::elsewhere()},
        {"/private/var/folders/x/AppTranslocation/1234/d/X.app", home, InstallLocation::translocated()},
        {"/Applications/apptranslocation/X.app", home, InstallLocation::translocated()},
        {"/Volumes/My Disk/X.app", home, InstallLocation::volume("/Volumes/My Disk")},
        {"/volumes/Quarn 1.4//./X.app", home, InstallLocation::volume("/Volumes/Quarn 1.4")},
        {"/Volumes/X.app", home, InstallLocation::elsewhere()},
        {"/Volumes/Disk/../../Applications/X.app", home, InstallLocation::applications()},
        {"/Applications/../Users/ana/Downloads/X.app", home, InstallLocation::elsewhere()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallLocation::of(c.path, c.home), c.location) << c.path << " in " << c.home;
}

TEST(InstallLocationTest, ClassifiesOnAMachineWithItsOwnRootAndMountedVolumes)
{
    const std::string home = "/home/ana";
    const std::vector<std::string> volumes{"/media/ana/Quarn 1.4", "/mnt/image", "/mnt/image/inner", "/"};
    const struct {
        const char* path;
        const char* root;
        InstallLocation location;
    } cases[] = {
        {"/home/ana/Downloads/Quarn.app", "/", InstallLocation::elsewhere()},
        {"/home/ana/Applications/Quarn.app", "/", InstallLocation::applications()},
        {"/media/ana/Quarn 1.4/Quarn.app", "/", InstallLocation::volume("/media/ana/Quarn 1.4")},
        {"/media/ana/Quarn 1.4//./Tools/Quarn.app", "/", InstallLocation::volume("/media/ana/Quarn 1.4")},
        {"/media/ana/quarn 1.4/Quarn.app", "/", InstallLocation::elsewhere()}, // paths are case-sensitive here
        {"/media/ana/Quarn 1.4", "/", InstallLocation::elsewhere()}, // the mount point itself is no bundle in it
        {"/mnt/image/Quarn.app", "/", InstallLocation::volume("/mnt/image")},
        {"/mnt/image/inner/Quarn.app", "/", InstallLocation::volume("/mnt/image/inner")}, // the deepest
        {"/mnt/imagery/Quarn.app", "/", InstallLocation::elsewhere()},
        {"/Volumes/Disk/Quarn.app", "/", InstallLocation::volume("/Volumes/Disk")},
        {"/tmp/m/system/Applications/Quarn.app", "/tmp/m/system", InstallLocation::applications()},
        {"/tmp/m/system/Applications", "/tmp/m/system", InstallLocation::elsewhere()},
        {"/Applications/Quarn.app", "/tmp/m/system", InstallLocation::elsewhere()},
        {"/home/ana/Applications/Quarn.app", "/tmp/m/system", InstallLocation::applications()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallLocation::of(c.path, home, c.root, volumes), c.location) << c.path << " under " << c.root;
}

TEST(InstallLocationTest, DerivesTheMoveOffer)
{
    const struct {
        InstallLocation location;
        bool asks;
        bool copies;
    } cases[] = {
        {InstallLocation::applications(), false, false},
        {InstallLocation::elsewhere(), true, false},
        {InstallLocation::translocated(), true, true},
        {InstallLocation::volume("/Volumes/D"), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.location.asksToMove(), c.asks);
        EXPECT_EQ(c.location.copiesInstead(), c.copies);
    }
}

TEST(InstallLocationTest, KeysNotNowByStandardPath)
{
    const char* home = "/Users/ana";
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"/Users/ana/Downloads/X.app", "/Users/ana/Downloads/X.app"},
        {"/Users/ana//Downloads/./X.app/", "/Users/ana/Downloads/X.app"},
        {"/Users/ana/Desktop/../Downloads/X.app", "/Users/ana/Downloads/X.app"},
        {"~/Downloads/X.app", "/Users/ana/Downloads/X.app"},
        {"/../X.app", "/X.app"},
        {"Downloads/../X.app", "Downloads/../X.app"}, // ".." stays in a relative path
        {"/private/var/folders/AppTranslocation/ABC/d/X.app", "AppTranslocation"},
        {"/private/var/folders/appTRANSLOCATION/DEF/d/X.app", "AppTranslocation"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallLocation::notNowKey(c.path, home), c.key) << c.path;
}

std::string hdiutilInfo(const std::string& images)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>framework</key><string>1</string>"
        + images + "</dict></plist>\n";
}

std::string image(const std::string& entities)
{
    return "<dict><key>image-path</key><string>/Users/ana/Downloads/Quarn.dmg</string>" + entities + "</dict>";
}

std::string entity(const std::string& mount)
{
    return "<dict><key>dev-entry</key><string>/dev/loop4p1</string>" + mount + "</dict>";
}

TEST(InstallLocationTest, ReadsTheVolumesOfDiskImages)
{
    using List = std::vector<std::string>;
    const std::string quarn = "<key>mount-point</key><string>/Volumes/Quarn</string>";
    const std::string other = "<key>mount-point</key><string>/Volumes/Other Disk</string>";
    const struct {
        const char* what;
        std::string info;
        List volumes;
    } cases[] = {
        {"two images",
            hdiutilInfo("<key>images</key><array>"
                + image("<key>system-entities</key><array>" + entity("") + entity(quarn) + "</array>")
                + image("<key>system-entities</key><array>" + entity(other) + entity(quarn) + "</array>") + "</array>"),
            {"/Volumes/Quarn", "/Volumes/Other Disk", "/Volumes/Quarn"}},
        {"outside /Volumes",
            hdiutilInfo("<key>images</key><array>"
                + image("<key>system-entities</key><array>"
                    + entity("<key>mount-point</key><string>/private/tmp/x</string>")
                    + entity("<key>mount-point</key><string>/Volumes</string>") + "</array>")
                + "</array>"),
            {}},
        {"no images", hdiutilInfo(""), {}},
        {"no entities", hdiutilInfo("<key>images</key><array>" + image("") + "</array>"), {}},
        {"an image that is no dictionary",
            hdiutilInfo("<key>images</key><array><string>x</string>"
                + image("<key>system-entities</key><array>" + entity(quarn) + "</array>") + "</array>"),
            {}},
        {"an entity that is no dictionary",
            hdiutilInfo("<key>images</key><array>"
                + image("<key>system-entities</key><array><true/>" + entity(quarn) + "</array>")
                + image("<key>system-entities</key><array>" + entity(other) + "</array>") + "</array>"),
            {"/Volumes/Other Disk"}},
        {"a mount point that is no text",
            hdiutilInfo("<key>images</key><array>"
                + image("<key>system-entities</key><array>" + entity("<key>mount-point</key><integer>1</integer>")
                    + "</array>")
                + "</array>"),
            {}},
        {"images that are no list", hdiutilInfo("<key>images</key><dict/>"), {}},
        {"a list at the top", "<plist version=\"1.0\"><array/></plist>", {}},
        {"unparsable bytes", "hdiutil: info failed - no such file", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiskImages::volumes(c.info), c.volumes) << c.what;
}

TEST(InstallLocationTest, ReadsTheVolumesOfImagesAndRemovableMediaInTheMountTable)
{
    using List = std::vector<MountedVolume>;
    const std::string table
        = "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
          "40 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
          "61 28 7:0 / /media/ana/Quarn\\0401.4 ro,nosuid,nodev shared:210 - iso9660 /dev/loop0 ro,uid=1000\n"
          "62 28 8:17 / /run/media/bo/STICK rw,nosuid shared:212 master:1 - vfat /dev/sdb1 rw\n"
          "63 28 7:1 / /mnt/image ro,relatime - squashfs /dev/loop1 ro\n"
          "64 28 8:33 / /media/cdrom0 ro - udf /dev/sr0 ro\n"
          "65 28 8:2 / /media rw - ext4 /dev/sda2 rw\n"
          "66 28 8:3 / /home rw - ext4 /dev/sda3 rw\n"
          "malformed line without a separator\n"
          "67 28 7:2 / /mnt/short ro - squashfs\n";
    // Only what comes from a loop device is a disk image; the user's
    // drives under /media are volumes all the same.
    const List volumes{
        {"/media/ana/Quarn 1.4", true}, {"/run/media/bo/STICK", false}, {"/mnt/image", true}, {"/media/cdrom0", false}};
    EXPECT_EQ(DiskImages::volumesInMountTable(table), volumes);
    EXPECT_EQ(DiskImages::mountPoints(volumes),
        (std::vector<std::string>{"/media/ana/Quarn 1.4", "/run/media/bo/STICK", "/mnt/image", "/media/cdrom0"}));
    EXPECT_EQ(DiskImages::volumesInMountTable(""), List{});
}

TEST(InstallLocationTest, DecidesWhetherTheInstalledCopyStays)
{
    const struct {
        bool running;
        std::int64_t build;
        std::int64_t over;
        bool keeps;
    } cases[] = {
        {true, 20, 21, true},
        {true, 20, 19, true},
        {false, 20, 21, false},
        {false, 20, 19, true},
        {false, 20, 20, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstalledCopy::keeps(c.running, c.build, c.over), c.keeps)
            << c.running << " " << c.build << " " << c.over;
}

} // namespace
} // namespace quarn
