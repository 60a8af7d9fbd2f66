#include "platform/linux/links/PendingLinks.h"

#include "support/DiskFiles.h"
#include "support/HangBound.h"
#include "support/OrdinaryUser.h"
#include "support/RecordingLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <future>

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
    // Its own entries get ids of their own, and once all are handled the
    // file leaves nothing to the next start.
    const auto added = next.add({{"https://d.example/", 9, {}}}, answered);
    EXPECT_NE(added[0].id, entries[1].id);
    EXPECT_NE(added[0].id, more[0].id);
    next.handled({left[0].id, left[1].id});
    next.handled({added[0].id});
    EXPECT_TRUE(PendingLinks(folder).takeOver().empty());
}

TEST(PendingLinksTest, TheFileKeptOpenIsEmptiedOnlyWhenNothingWaitsAndMadeAgainWhenRemoved)
{
    test::TempDir dir;
    const fs::path folder = dir.path() / "quarn";
    const auto leftAfterKill = [&] {
        const fs::path copy = dir.path() / "copy";
        fs::remove_all(copy);
        fs::create_directories(copy);
        fs::copy_file(folder / PendingLinks::fileName, copy / PendingLinks::fileName);
        std::vector<std::string> texts;
        for (const auto& entry : PendingLinks(copy).takeOver())
            texts.push_back(entry.link.text);
        return texts;
    };
    {
        PendingLinks kept(folder);
        const auto waiting = kept.add({{"https://waiting.example/", 0, {}}}, answered);
        // One link waits throughout: the file grows past the size it is emptied at.
        const std::string longLink = "https://a.example/" + std::string(1000, 'a');
        while (fs::file_size(kept.file()) <= std::uintmax_t(PendingLinks::emptiedPast))
            kept.handled({kept.add({{longLink, 0, {}}}, answered)[0].id});
        EXPECT_EQ(leftAfterKill(), std::vector<std::string>{"https://waiting.example/"});

        kept.handled({waiting[0].id});
        EXPECT_EQ(fs::file_size(kept.file()), 0u);
        // Emptied, the file is still the one its links are appended to.
        const auto next = kept.add({{"https://next.example/", 0, {}}}, answered);
        EXPECT_EQ(leftAfterKill(), std::vector<std::string>{"https://next.example/"});
        kept.handled({next[0].id});
        EXPECT_GT(fs::file_size(kept.file()), 0u); // small: the settled lines stay
        EXPECT_TRUE(leftAfterKill().empty());

        // Removed while open: the next link's lines go to a new file at its place.
        fs::remove(kept.file());
        bool written = false;
        kept.add({{"https://after.example/", 0, {}}}, answered, &written);
        EXPECT_TRUE(written);
        EXPECT_EQ(leftAfterKill(), std::vector<std::string>{"https://after.example/"});
        EXPECT_EQ(test::modeOf(kept.file()), fs::perms::owner_read | fs::perms::owner_write);
    }
    // What waits stays for the next start, however the run ends.
    EXPECT_EQ(leftAfterKill(), std::vector<std::string>{"https://after.example/"});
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
    EXPECT_EQ(left[0], (PendingLinks::Entry{3, dateFromSeconds1970(1.5), {"https://kept.example/", 12, {}}, false}));
    // Only what waits stays in the file.
    EXPECT_EQ(test::readFile(kept.file()),
        R"({"id":3,"sender":12,"t":1.5,"text":"https://kept.example/"})"
        "\n");
}

TEST(PendingLinksTest, WhatThisRunKeepsWhileTheEarlierFileIsReadStaysWithIt)
{
    test::TempDir dir;
    fs::create_directories(dir.path());
    std::ofstream(dir.path() / PendingLinks::fileName)
        << R"({"id":1,"t":1,"text":"https://waiting.example/","sender":0})"
           "\n"
        << R"({"id":2,"t":1,"text":"https://done.example/","sender":0})"
           "\n"
        << R"({"id":3,"t":1,"text":"https://asking.example/","sender":0})"
           "\n"
        << R"({"asking":3})"
           "\n"
        << R"({"done":2})"
           "\n";
    PendingLinks kept(dir.path());
    auto left = kept.openLeft();
    ASSERT_TRUE(left);

    // While it is read, this run keeps links, settles one and asks about another.
    const auto added = kept.add(
        {{"https://a.example/", 0, {}}, {"https://b.example/", 0, {}}, {"https://c.example/", 0, {}}}, answered);
    kept.handled({added[0].id});
    kept.asking(added[1].id);
    kept.handled({added[2].id}); // none of its own waits: the file stays for the earlier ones
    EXPECT_TRUE(fs::exists(kept.file()));

    const auto entries = PendingLinks::read(*left); // only what was there when opened
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].link.text, "https://waiting.example/");
    EXPECT_FALSE(entries[0].asking);
    EXPECT_EQ(entries[1].link.text, "https://asking.example/");
    EXPECT_TRUE(entries[1].asking);
    for (const auto& entry : entries) {
        for (const auto& own : added)
            EXPECT_NE(entry.id, own.id);
    }
    kept.adopt(*left, entries);
    EXPECT_EQ(kept.size(), 3u);

    // Were the process to die now, the next start would find all three.
    const auto copy = dir.path() / "copy";
    fs::create_directories(copy);
    fs::copy_file(kept.file(), copy / PendingLinks::fileName);
    std::vector<std::string> texts;
    for (const auto& entry : PendingLinks(copy).takeOver())
        texts.push_back(entry.link.text + (entry.asking ? "?" : ""));
    EXPECT_EQ(texts,
        (std::vector<std::string>{"https://waiting.example/", "https://asking.example/?", "https://b.example/?"}));

    kept.handled({entries[0].id, entries[1].id, added[1].id});
    EXPECT_TRUE(PendingLinks(dir.path()).takeOver().empty());
}

// Something in the place of the file, and what of it is set aside.
struct Odd {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& outside)> make;
    fs::file_type type; // what is set aside
};

TEST(PendingLinksTest, OnlyARegularFileOfItsOwnIsTakenOverAndAnythingElseIsSetAsideAtOnce)
{
    const std::string outsideEntry = R"({"id":1,"t":1,"text":"https://outside.example/","sender":0})"
                                     "\n";
    const Odd cases[] = {
        {"a link to a file outside the folder",
            [](const fs::path& file, const fs::path& outside) { fs::create_symlink(outside, file); },
            fs::file_type::symlink},
        {"a link to an endless device",
            [](const fs::path& file, const fs::path&) { fs::create_symlink("/dev/zero", file); },
            fs::file_type::symlink},
        {"a FIFO", [](const fs::path& file, const fs::path&) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
            fs::file_type::fifo},
        {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); },
            fs::file_type::directory},
        // Opening it fails (ENXIO) rather than giving a descriptor to refuse.
        {"a UNIX socket", [](const fs::path& file, const fs::path&) { ASSERT_TRUE(test::makeSocketFile(file)); },
            fs::file_type::socket},
        {"a file larger than any run leaves",
            [](const fs::path& file, const fs::path&) {
                std::ofstream(file) << R"({"id":1,"t":1,"text":"https://huge.example/","sender":0})"
                                       "\n";
                fs::resize_file(file, std::uintmax_t(PendingLinks::maxFileSize) + 1);
            },
            fs::file_type::regular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path folder = dir.path() / "quarn";
        fs::create_directories(folder);
        const fs::path outside = dir.path() / "elsewhere.jsonl";
        std::ofstream(outside) << outsideEntry;
        const fs::path file = folder / PendingLinks::fileName;
        c.make(file, outside);
        if (::testing::Test::HasFatalFailure())
            return;

        test::RecordingLog log;
        PendingLinks kept(folder, Logger(&log, "links"));
        // Bounded: a FIFO nobody writes to would hold the start for good.
        auto taking = std::async(std::launch::async, [&] { return kept.takeOver(); });
        if (taking.wait_for(test::hangBound) != std::future_status::ready) {
            ADD_FAILURE() << "the start hangs";
            const int writer = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                close(writer);
            taking.wait();
            continue;
        }
        EXPECT_TRUE(taking.get().empty());
        const fs::path aside = folder / PendingLinks::setAsideName;
        EXPECT_EQ(fs::symlink_status(aside).type(), c.type);
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_TRUE(log.messages()[0].starts_with("Didn’t take over the links an earlier run left in " + file.string()))
            << log.messages()[0];
        EXPECT_TRUE(log.messages()[0].ends_with("; set aside as " + aside.string())) << log.messages()[0];
        // What a link led to is untouched, and this run keeps its links as ever.
        EXPECT_EQ(test::readFile(outside), outsideEntry);
        bool written = false;
        kept.add({{"https://new.example/", 0, {}}}, answered, &written);
        EXPECT_TRUE(written);
        EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
    }
}

// A file its user may not read (as root, any file can be read: the check
// runs as an ordinary user): it is set aside as anything else that cannot
// be taken over, so this run's links and the next ones' are kept again.
TEST(PendingLinksTest, AFileItsUserMayNotReadIsSetAside)
{
    test::TempDir dir;
    const test::OrdinaryUser user;
    user.give(dir.path());
    EXPECT_TRUE(user.run([&] {
        const fs::path folder = dir.path() / "quarn";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const fs::path file = folder / PendingLinks::fileName;
        std::ofstream(file) << R"({"id":1,"t":1,"text":"https://locked.example/","sender":0})"
                               "\n";
        ASSERT_EQ(chmod(file.c_str(), 0), 0);

        test::RecordingLog log;
        PendingLinks kept(folder, Logger(&log, "links"));
        EXPECT_TRUE(kept.takeOver().empty());
        EXPECT_EQ(fs::symlink_status(folder / PendingLinks::setAsideName).type(), fs::file_type::regular);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_TRUE(log.messages()[0].ends_with("; set aside as " + (folder / PendingLinks::setAsideName).string()))
            << log.messages()[0];
        bool written = false;
        const auto entries = kept.add({{"https://new.example/", 0, {}}}, answered, &written);
        EXPECT_TRUE(written);
        EXPECT_EQ(test::modeOf(file), fs::perms::owner_read | fs::perms::owner_write);

        // Killed now: the next start finds this run's link.
        const auto left = PendingLinks(folder).takeOver();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].link.text, "https://new.example/");
    }));
}

// Whoever may read another name of the file would read the links: none is
// written there, and the file starts anew under its own name.
TEST(PendingLinksTest, AFileWithAnotherNameGetsNoLinks)
{
    test::TempDir dir;
    const fs::path folder = dir.path() / "quarn";
    const fs::path notes = dir.path() / "notes.txt";
    std::ofstream(notes) << "my notes\n";
    test::RecordingLog log;
    PendingLinks kept(folder, Logger(&log, "links"));
    kept.add({{"https://first.example/", 0, {}}}, answered);
    // The user's notes under the file's name.
    fs::remove(kept.file());
    fs::create_hard_link(notes, kept.file());

    bool written = false;
    kept.add({{"https://second.example/", 0, {}}}, answered, &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(test::readFile(notes), "my notes\n");
    EXPECT_EQ(fs::hard_link_count(kept.file()), 1u);
    EXPECT_EQ(test::modeOf(kept.file()), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(log.messages()[0].starts_with("Started " + kept.file().string() + " anew")) << log.messages()[0];
    const auto left = PendingLinks(folder).takeOver();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].link.text, "https://second.example/");
}

// Nor is anything taken over from such a file: the links in the user's
// notes are not this program's to open. That name keeps what it held.
TEST(PendingLinksTest, AnEarlierFileWithAnotherNameIsNotTakenOver)
{
    test::TempDir dir;
    const fs::path folder = dir.path() / "quarn";
    fs::create_directories(folder);
    const fs::path notes = dir.path() / "notes.txt";
    const std::string recent = R"({"id":1,"t":1767225600.25,"text":"https://in-the-notes.example/","sender":0})"
                               "\n";
    std::ofstream(notes) << recent;
    const fs::path file = folder / PendingLinks::fileName;
    fs::create_hard_link(notes, file);

    test::RecordingLog log;
    PendingLinks kept(folder, Logger(&log, "links"));
    EXPECT_TRUE(kept.takeOver().empty());
    EXPECT_EQ(test::readFile(notes), recent);
    EXPECT_EQ(fs::hard_link_count(notes), 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / PendingLinks::setAsideName)));
    EXPECT_EQ(log.messages(),
        std::vector<std::string>{"Didn’t take over the links an earlier run left in " + file.string()
            + ": it had another name too (a hard link), which keeps what it held; removed this name"});
    bool written = false;
    kept.add({{"https://new.example/", 0, {}}}, answered, &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(test::readFile(notes), recent);
}

// A time no date can hold (a damaged file, or one not written by this
// program) is read, never taken for recent: no conversion of it is
// undefined, and the entry is there to be journaled as not opened.
TEST(PendingLinksTest, ATimeNoDateCanHoldIsReadAsLongAgo)
{
    test::TempDir dir;
    std::ofstream out(dir.path() / PendingLinks::fileName);
    const char* times[] = {"17689880000", "1e308", "-1e308", "1.7e19", "-1.7e19", "1e30", "9.3e9", "-9.3e9"};
    int id = 1;
    for (const char* t : times)
        out << R"({"id":)" << id++ << R"(,"t":)" << t << R"(,"text":"https://far.example/"})"
            << "\n";
    out << R"({"id":)" << id << R"(,"t":1767225600.25,"text":"https://near.example/"})"
        << "\n";
    out.close();
    const auto left = PendingLinks(dir.path()).takeOver();
    ASSERT_EQ(left.size(), std::size(times) + 1);
    for (std::size_t i = 0; i < std::size(times); ++i)
        EXPECT_EQ(left[i].at, Date{}) << times[i];
    EXPECT_EQ(left.back().at, answered);

    // As the fuzz target's regression input has it.
    const fs::path input = fs::path(QUARN_TEST_SOURCE_DIR) / "fuzz/corpus/pending_links/out-of-range-time";
    const fs::path folder = dir.path() / "again";
    fs::create_directories(folder);
    fs::copy_file(input, folder / PendingLinks::fileName);
    const auto again = PendingLinks(folder).takeOver();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].at, Date{});
}

} // namespace
} // namespace quarn
