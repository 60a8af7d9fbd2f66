/*
 * Checks how Files puts a new copy of a bundle in place of an old one: it makes a private work
 * folder, copies or moves bundles, swaps an item with its replacement, and removes items.
 * test::FakeMoves lets a test choose the error that the kernel's exchange gives and which renames
 * fail. This drives replaceItem and moveItem down their fallback paths, and the test then checks
 * both the result and what is left on disk. Failures come back as the system's error texts, such
 * as "No such file or directory".
 */
#include "platform/Files.h"

#include "support/FakeFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace quarn {
namespace {

namespace fs = std::filesystem;

TEST(FilesTest, MakesAPrivateFolderBesideTheItem)
{
    test::TempDir dir;
    // write returns the written file's path, and two parent_path steps climb from Info.plist
    // through Contents to the bundle folder itself.
    const auto item = dir.write("Applications/Quarn.app/Contents/Info.plist", "x").parent_path().parent_path();
    const auto first = Files::makeReplacementFolder(item, "Quarn-update");
    // A second call with the same name must not collide with the first, so every folder gets its
    // own suffix after the name.
    const auto second = Files::makeReplacementFolder(item, "Quarn-update");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->parent_path(), item.parent_path());
    EXPECT_TRUE(first->filename().string().starts_with(".Quarn-update-"));
    // Masking with perms::all drops the sticky and set-id bits, so the check is on the read, write
    // and execute bits alone: 0700.
    EXPECT_EQ(fs::status(*first).permissions() & fs::perms::all, fs::perms::owner_all);

    // When the item's parent folder does not exist, no folder can be made beside it, and the errno
    // text comes back through error().
    const auto failed = Files::makeReplacementFolder(dir.path() / "missing/Quarn.app", "Quarn-update");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "No such file or directory");
}

TEST(FilesTest, PrefersAFolderOnTheItemsFileSystem)
{
    test::TempDir dir;
    const auto item = dir.write("Applications/Quarn.app/Contents/Info.plist", "x").parent_path().parent_path();
    const fs::path cache = dir.path() / "home/.cache/quarn";
    // The third argument is a preferred parent folder, and here it sits on the item's own file
    // system.
    const auto made = Files::makeReplacementFolder(item, "Quarn-update", cache);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->parent_path(), cache);
    EXPECT_TRUE(made->filename().string().starts_with("Quarn-update-"));
    // The cache folder and its parent did not exist before the call, so every folder made along
    // the way must be owner-only too.
    for (const auto& folder : {*made, cache, cache.parent_path()})
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;

    // Another file system: beside the item after all, and nothing made there.
    const fs::path elsewhere = "/proc/quarn-test-nowhere/cache";
    const auto beside = Files::makeReplacementFolder(item, "Quarn-update", elsewhere);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->parent_path(), item.parent_path());
    // The leading dot again shows that the folder was made beside the item rather than in the
    // cache.
    EXPECT_TRUE(beside->filename().string().starts_with(".Quarn-update-"));
}

TEST(FilesTest, SwapsAnItemWithItsReplacement)
{
    test::TempDir dir;
    dir.write("Quarn.app/version", "old");
    dir.write("work/Quarn.app/version", "new");
    // nullopt means success: the two items trade places, so the old contents end up at the
    // replacement's path.
    ASSERT_EQ(Files::replaceItem(dir.path() / "Quarn.app", dir.path() / "work/Quarn.app"), std::nullopt);
    EXPECT_EQ(dir.read("Quarn.app/version"), "new");
    EXPECT_EQ(dir.read("work/Quarn.app/version"), "old");

    // Without a replacement the original stays where it is.
    EXPECT_EQ(Files::replaceItem(dir.path() / "Quarn.app", dir.path() / "work/Missing.app"),
        Files::ReplaceFailure{"No such file or directory"});
    // The failed call left the item that was already in place untouched.
    EXPECT_EQ(dir.read("Quarn.app/version"), "new");
}

TEST(FilesTest, WithoutASwapMovesTheOriginalAsideAndBackWhenItMust)
{
    const struct {
        const char* what;
        int exchangeError;
        // Each index counts a rename in the order it is tried: 0 moves the original aside, 1 moves
        // the replacement in, and 2 moves the set-aside original either back or on to the
        // replacement's place.
        std::set<std::size_t> failing; // the renames that fail: aside, in place, back or on
        std::optional<Files::ReplaceFailure> result;
        std::string atOriginal;
        std::string atReplacement;
        std::string aside;
        std::size_t renames;
    } cases[] = {
        {"two renames", EINVAL, {}, std::nullopt, "new", "old", "", 3},
        {"no swap in the kernel", ENOSYS, {}, std::nullopt, "new", "old", "", 3},
        {"the old one not moved on", EOPNOTSUPP, {2}, std::nullopt, "new", "", "old", 3},
        {"the swap failing otherwise", EXDEV, {}, Files::ReplaceFailure{"Invalid cross-device link"}, "old", "new", "",
            0},
        {"the original not moved aside", EINVAL, {0}, Files::ReplaceFailure{"Input/output error"}, "old", "new", "", 1},
        {"put back", EINVAL, {1}, Files::ReplaceFailure{"Input/output error"}, "old", "new", "", 3},
        {"not put back", EINVAL, {1, 2}, Files::ReplaceFailure{"Input/output error", std::filesystem::path()}, "",
            "new", "old", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        dir.write("Quarn.app/version", "old");
        dir.write("work/Quarn.app/version", "new");
        // The aside path is the replacement's own name plus ".previous", in the replacement's
        // folder.
        const fs::path aside = dir.path() / "work/Quarn.app.previous";
        test::FakeMoves moves;
        moves.exchangeError = c.exchangeError;
        moves.failingRenames = c.failing;
        auto expected = c.result;
        // The table cannot know the temporary folder, so an engaged originalMovedTo is filled in
        // with the real aside path before the compare.
        if (expected && expected->originalMovedTo)
            expected->originalMovedTo = aside;

        EXPECT_EQ(Files::replaceItem(dir.path() / "Quarn.app", dir.path() / "work/Quarn.app", moves), expected);
        // An empty expected text stands for no file at that path.
        EXPECT_EQ(dir.read("Quarn.app/version"), c.atOriginal);
        EXPECT_EQ(dir.read("work/Quarn.app/version"), c.atReplacement);
        EXPECT_EQ(dir.read("work/Quarn.app.previous/version"), c.aside);
        // renames records every rename that was tried, failed ones included: in the case where the
        // aside move fails, that single failed rename is counted.
        EXPECT_EQ(moves.renames.size(), c.renames);
    }
}

TEST(FilesTest, CopiesAWholeBundleKeepingLinksAndModes)
{
    test::TempDir dir;
    const fs::path from = dir.path() / "Downloads/Quarn.app";
    dir.write("Downloads/Quarn.app/Contents/MacOS/Quarn", "#!/bin/sh\n");
    dir.write("Downloads/Quarn.app/Contents/.hidden", "h");
    dir.write("elsewhere", "outside");
    fs::permissions(from / "Contents/MacOS/Quarn", fs::perms::owner_all | fs::perms::group_read);
    // This relative link points outside the bundle. The copy must keep the link text as it is and
    // not copy what the link leads to.
    fs::create_symlink("../../../elsewhere", from / "Contents/MacOS/link");

    const fs::path to = dir.path() / "Applications/.Quarn-1.app";
    // Only the destination's parent exists, so copyItem makes the destination folder itself.
    fs::create_directories(to.parent_path());
    ASSERT_EQ(Files::copyItem(from, to), std::nullopt);
    EXPECT_EQ(dir.read("Applications/.Quarn-1.app/Contents/.hidden"), "h");
    EXPECT_EQ(fs::status(to / "Contents/MacOS/Quarn").permissions(), fs::perms::owner_all | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink(to / "Contents/MacOS/link"));
    EXPECT_EQ(fs::read_symlink(to / "Contents/MacOS/link"), "../../../elsewhere");
    EXPECT_TRUE(fs::exists(from / "Contents/.hidden"));

    // An existing destination is refused with EEXIST and nothing is merged into it.
    EXPECT_EQ(Files::copyItem(from, to), "File exists");
    EXPECT_EQ(Files::copyItem(dir.path() / "missing.app", dir.path() / "copy.app"), "No such file or directory");
}

TEST(FilesTest, MovesByRenamingOrAcrossFileSystemsByCopying)
{
    for (const bool acrossFileSystems : {false, true}) {
        SCOPED_TRACE(acrossFileSystems ? "across file systems" : "on one file system");
        test::TempDir dir;
        dir.write("Downloads/Quarn.app/Contents/Info.plist", "plist");
        test::FakeMoves moves;
        // An exchangeError of 0 gives no exchange failure, so only the renames are in play.
        moves.exchangeError = 0;
        if (acrossFileSystems) {
            moves.failingRenames = {0};
            // renameError picks the errno that a failing rename reports. EXDEV makes moveItem copy
            // the bundle across and remove the source.
            moves.renameError = EXDEV;
        }
        ASSERT_EQ(Files::moveItem(dir.path() / "Downloads/Quarn.app", dir.path() / "Quarn.app", moves), std::nullopt);
        EXPECT_EQ(dir.read("Quarn.app/Contents/Info.plist"), "plist");
        EXPECT_FALSE(fs::exists(dir.path() / "Downloads/Quarn.app"));
        // In both cases exactly one rename is recorded, so the copy fallback does not try to
        // rename again.
        EXPECT_EQ(moves.renames.size(), 1u);
    }

    test::TempDir dir;
    dir.write("a.app/x", "a");
    dir.write("b.app/x", "b");
    test::FakeMoves failing;
    failing.failingRenames = {0};
    // A rename failing with the default input/output error is not retried by copying, and its text
    // is returned.
    EXPECT_EQ(Files::moveItem(dir.path() / "a.app", dir.path() / "c.app", failing), "Input/output error");
    // Moving onto an existing item fails, and the item already there keeps its contents.
    EXPECT_EQ(Files::moveItem(dir.path() / "a.app", dir.path() / "b.app"), "File exists");
    EXPECT_EQ(dir.read("b.app/x"), "b");

    // Because both failed moves left a.app in place, removing it here also shows that removeItem
    // deletes a whole folder tree.
    EXPECT_EQ(Files::removeItem(dir.path() / "a.app"), std::nullopt);
    EXPECT_FALSE(fs::exists(dir.path() / "a.app"));
}

} // namespace
} // namespace quarn
