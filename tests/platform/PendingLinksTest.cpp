#include "platform/linux/PendingLinks.h"

#include "support/DiskFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using Link = IncomingLinks::Link;

const Date answered = dateFromSeconds1970(1'767'225'600.25);

TEST(PendingLinksTest, KeptLinksOutliveTheirRunUntilHandled)
{
    test::TempDir dir;
    const fs::path folder = dir.path() / "state" / "quarn";
    PendingLinks kept(folder);
    EXPECT_TRUE(kept.takeOver().empty()); // nothing left by anyone
    EXPECT_FALSE(fs::exists(kept.file()));

    bool written = false;
    const auto entries
        = kept.add({{"https://a.example/", 7, "com.example.mail"}, {"https://b.example/", 0, {}}}, answered, &written);
    EXPECT_TRUE(written);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].id, entries[1].id);
    // The user's links: the folder and the file are private.
    EXPECT_EQ(test::modeOf(folder), fs::perms::owner_all);
    EXPECT_EQ(test::modeOf(kept.file()), fs::perms::owner_read | fs::perms::owner_write);
    kept.handled({entries[0].id});
    const auto more = kept.add({{"https://c.example/", 8, "com.example.chat"}}, answered + std::chrono::seconds(1));

    // The process dies here; the next one finds what was not handled, as it was.
    PendingLinks next(folder);
    const auto left = next.takeOver();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], entries[1]);
    EXPECT_EQ(left[1], more[0]);
    EXPECT_EQ(left[0].at, answered);
    // Its own entries get ids of their own, and the file goes once all are handled.
    const auto added = next.add({{"https://d.example/", 9, {}}}, answered);
    EXPECT_GT(added[0].id, more[0].id);
    next.handled({left[0].id, left[1].id});
    EXPECT_TRUE(fs::exists(next.file()));
    next.handled({added[0].id});
    EXPECT_FALSE(fs::exists(next.file()));
    EXPECT_TRUE(PendingLinks(folder).takeOver().empty());
}

TEST(PendingLinksTest, WhatADyingProcessCutOffOrMangledIsSkipped)
{
    test::TempDir dir;
    fs::create_directories(dir.path());
    std::ofstream(dir.path() / PendingLinks::fileName)
        << "not json\n"
        << R"({"id":"1","t":0,"text":"x:"})"
        << "\n"
        << R"({"id":2,"t":0})"
        << "\n"
        << R"({"done":"2"})"
        << "\n"
        << R"({"id":3,"t":1.5,"text":"https://kept.example/","sender":12})"
        << "\n"
        << R"({"id":4,"t":1.5,"text":"https://cut.example/)";
    PendingLinks kept(dir.path());
    const auto left = kept.takeOver();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], (PendingLinks::Entry{3, dateFromSeconds1970(1.5), {"https://kept.example/", 12, {}}}));
    // Only what waits stays in the file.
    EXPECT_EQ(test::readFile(kept.file()),
        R"({"id":3,"sender":12,"t":1.5,"text":"https://kept.example/"})"
        "\n");
}

} // namespace
} // namespace quarn
