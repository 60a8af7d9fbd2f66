#include "platform/Files.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

TEST(FilesTest, MakesAPrivateFolderBesideTheItem)
{
    test::TempDir dir;
    const auto item = dir.write("Applications/Quarn.app/Contents/Info.plist", "x").parent_path().parent_path();
    const auto first = Files::makeReplacementFolder(item, "Quarn-update");
    const auto second = Files::makeReplacementFolder(item, "Quarn-update");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->parent_path(), item.parent_path());
    EXPECT_TRUE(first->filename().string().starts_with(".Quarn-update-"));
    EXPECT_EQ(fs::status(*first).permissions() & fs::perms::all, fs::perms::owner_all);

    const auto failed = Files::makeReplacementFolder(dir.path() / "missing/Quarn.app", "Quarn-update");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "No such file or directory");
}

TEST(FilesTest, SwapsAnItemWithItsReplacement)
{
    test::TempDir dir;
    dir.write("Quarn.app/version", "old");
    dir.write("work/Quarn.app/version", "new");
    ASSERT_EQ(Files::replaceItem(dir.path() / "Quarn.app", dir.path() / "work/Quarn.app"), std::nullopt);
    EXPECT_EQ(dir.read("Quarn.app/version"), "new");
    EXPECT_EQ(dir.read("work/Quarn.app/version"), "old");

    // Without a replacement the original stays where it is.
    EXPECT_EQ(
        Files::replaceItem(dir.path() / "Quarn.app", dir.path() / "work/Missing.app"), "No such file or directory");
    EXPECT_EQ(dir.read("Quarn.app/version"), "new");
}

} // namespace
} // namespace quarn
