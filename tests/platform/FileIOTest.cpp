#include "platform/FileIO.h"

#include "platform/ProgramFolders.h"
#include "support/DiskFiles.h"
#include "support/NamedPipe.h"
#include "support/RecordingLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarn {
namespace {

namespace fs = std::filesystem;

constexpr auto ownerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

// A named pipe in a file's place is neither read nor appended to, and the
// log says which file was left alone and why; a whole write takes its place.
TEST(FileIOTest, ANamedPipeIsRefusedAtOnceAndAWholeWriteReplacesIt)
{
    test::TempDir dir;
    test::RecordingLog log;
    const test::NamedPipe pipe(dir.path() / "counts.json");
    const std::string said = "Left " + ProgramFolders::shown(pipe.path(), ProgramFolders::home())
        + " alone: it is a named pipe, not a regular file";

    EXPECT_EQ(FileIO::readBytes(pipe.path(), &log), std::nullopt);
    EXPECT_EQ(FileIO::readAll(pipe.path(), &log), std::nullopt);
    EXPECT_EQ(FileIO::append(pipe.path(), "line\n", &log), FileIO::FileFailure::notRegular);
    EXPECT_EQ(log.lines(), std::vector<test::RecordingLog::Line>(3, {LogLevel::error, "files", said}));
    EXPECT_TRUE(pipe.isThere());
    EXPECT_EQ(pipe.bytesWritten(), 0u);
    // Missing is no refusal: nothing is said.
    log.clear();
    EXPECT_EQ(FileIO::readBytes(dir.path() / "missing", &log), std::nullopt);
    EXPECT_EQ(FileIO::append(dir.path() / "missing", "x", &log), FileIO::FileFailure::missing);
    EXPECT_TRUE(log.lines().empty());

    EXPECT_TRUE(FileIO::writePrivately(pipe.path(), "{}"));
    EXPECT_EQ(test::readFile(pipe.path()), "{}");
    EXPECT_EQ(test::modeOf(pipe.path()), ownerReadWrite);

    const test::NamedPipe other(dir.path() / "rules-work.json");
    fs::create_symlink("rules-work.json", dir.path() / "rules.json");
    EXPECT_TRUE(FileIO::writeAtomically(dir.path() / "rules.json", "rules"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "rules.json"));
    EXPECT_EQ(fs::symlink_status(other.path()).type(), fs::file_type::regular);
    EXPECT_EQ(FileIO::readAll(dir.path() / "rules.json", &log), "rules");
}

// Whatever the umask, no other user may ever write to what is written or
// made: the desktop's files (whose entries it runs) keep their readers but
// lose others' writes, the program's own are its owner's alone.
TEST(FileIOTest, NothingWrittenIsOpenToOthersWritesWhateverTheUmask)
{
    test::TempDir dir;
    const test::UsualFileModeMask open(0);
    const auto entry = dir.path() / "share/applications/x.desktop";
    ASSERT_TRUE(FileIO::writeAtomically(entry, "a", {.makeFolder = true, .ownerOnly = false}));
    EXPECT_EQ(test::modeOf(entry), fs::perms(0644));
    EXPECT_EQ(test::modeOf(entry.parent_path()), fs::perms(0755));
    EXPECT_EQ(test::modeOf(dir.path() / "share"), fs::perms(0755));
    for (const auto& [before, after] : {std::pair{0664, 0644}, std::pair{0640, 0640}, std::pair{0600, 0600}}) {
        fs::permissions(entry, fs::perms(before), fs::perm_options::replace);
        ASSERT_TRUE(FileIO::writeAtomically(entry, "b", {.ownerOnly = false}));
        EXPECT_EQ(test::modeOf(entry), fs::perms(after)) << std::oct << before;
    }

    const auto own = dir.path() / "state/quarn/counts.json";
    ASSERT_TRUE(FileIO::writeAtomically(own, "{}", {.makeFolder = true}));
    EXPECT_EQ(test::modeOf(own), ownerReadWrite);
    EXPECT_EQ(test::modeOf(own.parent_path()), fs::perms::owner_all);
}

} // namespace
} // namespace quarn
