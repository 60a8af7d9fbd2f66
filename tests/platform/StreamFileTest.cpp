#include "platform/StreamFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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

// A read that fails after the file opened, as a process's /proc file does
// once the process has gone, is no file rather than an exception.
TEST(StreamFileTest, AReadThatFailsIsNone)
{
    // Address 0 of this process is never mapped: reading it fails with EIO.
    EXPECT_EQ(FileIO::readStream("/proc/self/mem"), std::nullopt);
    EXPECT_EQ(FileIO::readStream("/proc/self/mem", 10), std::nullopt);
}

} // namespace
} // namespace quarn
