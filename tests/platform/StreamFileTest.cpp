#include "platform/StreamFile.h"
#include "support/DiskFiles.h"
#include "support/NamedPipe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarn {
namespace {

TEST(StreamFileTest, ReadsWholeFilesAndUpToALimit)
{
    test::TempDir dir;
    const auto file = dir.write("f", std::string(200000, 'x'));
    EXPECT_EQ(FileIO::readStream(file), std::string(200000, 'x'));
    EXPECT_EQ(FileIO::readStream(file, 199999)->size(), 200000u) << "one byte over tells it is over";
    EXPECT_EQ(FileIO::readStream(file, 70000)->size(), 70001u);
    EXPECT_EQ(FileIO::readStream(file, 200000)->size(), 200000u);
    EXPECT_EQ(FileIO::readStream(dir.write("empty", "")), "");
    EXPECT_EQ(FileIO::readStream(dir.path() / "missing"), std::nullopt);
}

// Lines longer than the bound are left out, however the pieces of the read
// cut them, and the others come whole, the last one with or without its
// line feed.
TEST(StreamFileTest, ShortLinesAreReadAndLongerOnesLeftOut)
{
    test::TempDir dir;
    const std::string huge(300000, 'x');
    const std::string text = "a=1\n" + huge + "\nb=2\n" + std::string(10, 'y') + "\n" + huge + "z\nc=3";
    const auto file = dir.write("list", text);
    EXPECT_EQ(FileIO::readShortLines(file, 11), "a=1\nb=2\n" + std::string(10, 'y') + "\nc=3");
    EXPECT_EQ(FileIO::readShortLines(file, 10), "a=1\nb=2\nc=3");
    EXPECT_EQ(FileIO::readShortLines(dir.write("cut", "a\n" + huge), 100), "a\n");
    EXPECT_EQ(FileIO::readShortLines(file, text.size()), text);
    EXPECT_EQ(FileIO::readShortLines(dir.path() / "missing", 10), std::nullopt);
}

// Of the short lines, those a filter keeps come whole and in order, though
// the pieces of the read cut them; a line too long stays out though the
// filter would keep it.
TEST(StreamFileTest, ShortLinesAreFilteredWhole)
{
    test::TempDir dir;
    std::string text, kept;
    for (int i = 0; i < 20'000; ++i) {
        // Lines of many lengths, so that the pieces end in every place of a line.
        const std::string line = (i % 3 == 0 ? "keep " : "drop ") + std::string(std::size_t(i % 37), 'x') + "\n";
        text += line;
        if (i % 3 == 0)
            kept += line;
    }
    const std::string tooLong = "keep " + std::string(100'000, 'y') + "\n";
    text += tooLong + "keep last";
    kept += "keep last";
    const auto file = dir.write("list", text);
    const auto keep = [](std::string_view line) { return line.starts_with("keep"); };
    EXPECT_EQ(FileIO::readShortLines(file, 1000, keep), kept);
    EXPECT_EQ(FileIO::readShortLines(file, 1000, [](std::string_view) { return true; }),
        text.substr(0, text.size() - tooLong.size() - 9) + "keep last");
    EXPECT_EQ(FileIO::readShortLines(dir.path() / "missing", 1000, keep), std::nullopt);
}

// A read that fails after the file opened, as a process's /proc file does
// once the process has gone, is no file rather than an exception.
TEST(StreamFileTest, AReadThatFailsIsNone)
{
    // Address 0 of this process is never mapped: reading it fails with EIO.
    EXPECT_EQ(FileIO::readStream("/proc/self/mem"), std::nullopt);
    EXPECT_EQ(FileIO::readStream("/proc/self/mem", 10), std::nullopt);
}

// Only a regular file is read or appended to, a link being followed to one.
// Anything else is refused at once: a named pipe, which a plain open waits on
// for a partner that may never come, a device, a folder.
TEST(StreamFileTest, OnlyARegularFileIsReadOrAppendedTo)
{
    namespace fs = std::filesystem;
    using Failure = FileIO::FileFailure;
    test::TempDir dir;
    const test::NamedPipe pipe(dir.path() / "pipe");
    const fs::path file = dir.write("file", "bytes");
    fs::create_symlink("file", dir.path() / "link-to-file");
    fs::create_symlink("pipe", dir.path() / "link-to-pipe");
    fs::create_symlink("missing", dir.path() / "link-to-nothing");
    fs::create_directory(dir.path() / "folder");

    const struct {
        fs::path path;
        std::optional<Failure> failure; // none: read and appended to
    } cases[] = {
        {file, std::nullopt},
        {dir.path() / "link-to-file", std::nullopt},
        {pipe.path(), Failure::notRegular},
        {dir.path() / "link-to-pipe", Failure::notRegular},
        {"/dev/null", Failure::notRegular},
        {dir.path() / "folder", Failure::notRegular},
        {dir.path() / "missing", Failure::missing},
        {dir.path() / "link-to-nothing", Failure::missing},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.path);
        Failure failure = Failure::failed;
        const auto read = FileIO::readStream(item.path, 100, &failure);
        EXPECT_EQ(read.has_value(), !item.failure);
        if (item.failure) {
            EXPECT_EQ(failure, *item.failure);
        }
        if (item.path != "/dev/null") {
            EXPECT_EQ(FileIO::appendStream(item.path, "+"), item.failure);
        }
    }
    // Appends land at the end, through the link as well; a missing file is not made.
    EXPECT_EQ(test::readFile(file), "bytes++");
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
    EXPECT_TRUE(pipe.isThere());
    EXPECT_EQ(pipe.bytesWritten(), 0u);
}

} // namespace
} // namespace quarn
