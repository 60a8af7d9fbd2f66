#include "platform/Archive.h"

#include "support/TempDir.h"
#include "support/Zip.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;
using Kind = test::ZipEntry::Kind;

class ArchiveTest : public testing::Test {
protected:
    fs::path zip() const { return m_dir.path() / "archive.zip"; }
    fs::path into() const { return m_dir.path() / "work" / "unzipped"; }

    bool extract(const std::vector<ZipEntry>& entries)
    {
        fs::remove_all(m_dir.path() / "work");
        fs::remove(zip());
        if (!test::writeZip(zip(), entries))
            return false;
        return Archive::extractZip(zip(), into());
    }

    test::TempDir m_dir;
};

TEST_F(ArchiveTest, UnpacksFoldersFilesAndLinksWithTheirModes)
{
    const fs::path cwd = fs::current_path();
    ASSERT_TRUE(extract({
        {"Quarn.app", Kind::folder, "", 0755},
        {"Quarn.app/Contents", Kind::folder, "", 0755},
        {"Quarn.app/Contents/MacOS/Quarn", Kind::file, "#!/bin/sh\n", 0755},
        {"Quarn.app/Contents/Info.plist", Kind::file, "plist", 0644},
        {"Quarn.app/Contents/Resources/a b.txt", Kind::file, "spaces", 0644},
        {"Quarn.app/Contents/Current", Kind::link, "Resources", 0777},
        {"Quarn.app/Contents/Helpers/up", Kind::link, "../MacOS/Quarn", 0777},
        {"Quarn.app/Contents/Helpers/tool", Kind::file, "tool", 06755},
    }));
    const fs::path app = into() / "Quarn.app";
    EXPECT_EQ(m_dir.read("work/unzipped/Quarn.app/Contents/MacOS/Quarn"), "#!/bin/sh\n");
    EXPECT_EQ(m_dir.read("work/unzipped/Quarn.app/Contents/Resources/a b.txt"), "spaces");
    EXPECT_EQ(::access((app / "Contents/MacOS/Quarn").c_str(), X_OK), 0);
    EXPECT_EQ(fs::read_symlink(app / "Contents/Current"), "Resources");
    EXPECT_EQ(fs::read_symlink(app / "Contents/Helpers/up"), "../MacOS/Quarn");
    // Set-user-ID and set-group-ID bits never come out of a download.
    const auto tool = fs::status(app / "Contents/Helpers/tool").permissions();
    EXPECT_EQ(tool & (fs::perms::set_uid | fs::perms::set_gid), fs::perms::none);
    EXPECT_NE(tool & fs::perms::owner_exec, fs::perms::none);
    // The working folder of the program is not touched.
    EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(ArchiveTest, RefusesEntriesThatReachOutside)
{
    const std::string outside = (m_dir.path() / "outside").string();
    const struct {
        const char* what;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"a parent folder", {{"Quarn.app/../../../outside", Kind::file, "x"}}},
        {"a leading parent", {{"../outside", Kind::file, "x"}}},
        {"an absolute path", {{outside, Kind::file, "x"}}},
        {"a link out", {{"Quarn.app/out", Kind::link, "../../../outside"}}},
        {"an absolute link", {{"Quarn.app/out", Kind::link, outside}}},
        {"a write through a link",
            {{"Quarn.app", Kind::folder, "", 0755}, {"Quarn.app/inner", Kind::link, "."},
                {"Quarn.app/inner/file", Kind::file, "x"}}},
        {"a device", {{"Quarn.app/null", Kind::device}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(extract(c.entries));
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir.path() / "outside")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(into() / "Quarn.app/null")));
    }
}

TEST_F(ArchiveTest, RefusesWhatIsNoZipArchive)
{
    m_dir.write("archive.zip", "not an archive at all");
    EXPECT_FALSE(Archive::extractZip(zip(), into()));
    EXPECT_FALSE(Archive::extractZip(m_dir.path() / "missing.zip", into()));
}

} // namespace
} // namespace quarn
