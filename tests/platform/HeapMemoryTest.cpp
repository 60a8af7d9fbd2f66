#include "platform/linux/HeapMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace quarn {
namespace {

std::size_t residentBytes()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmRSS:"))
            return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
}

TEST(HeapMemoryTest, FreedMemoryBelowMemoryInUseGoesBackWhenAsked)
{
    // 64 MiB in small pieces, as many small texts take it, and a piece
    // still in use above them: the heap cannot just shrink, and the C
    // library keeps what was freed for later.
    constexpr std::size_t mebibyte = 1 << 20, pieceSize = 1000;
    std::vector<char*> pieces;
    for (std::size_t i = 0; i < 64 * mebibyte / pieceSize; ++i) {
        pieces.push_back(static_cast<char*>(std::malloc(pieceSize)));
        std::memset(pieces.back(), 1, pieceSize);
    }
    char* kept = static_cast<char*>(std::malloc(pieceSize));
    std::memset(kept, 1, pieceSize);
    for (char* piece : pieces)
        std::free(piece);

    const std::size_t before = residentBytes();
    HeapMemory::giveBack();
    EXPECT_LT(residentBytes() + 32 * mebibyte, before) << before / mebibyte << " MiB before";
    std::free(kept);
}

// Memory given back leaves the process, private or shared with another
// program (as a window's picture is with the window system), and the
// range stays there to be written again.
TEST(HeapMemoryTest, ForgottenPagesLeaveTheProcessAndTheRangeStaysUsable)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = 64 * page;
    const auto resident = [&](void* start) {
        std::vector<unsigned char> pages(size / page);
        EXPECT_EQ(mincore(start, size, pages.data()), 0);
        std::size_t count = 0;
        for (const unsigned char p : pages)
            count += p & 1;
        return count;
    };
    for (const int sharing : {MAP_PRIVATE, MAP_SHARED}) {
        SCOPED_TRACE(sharing == MAP_SHARED ? "shared" : "private");
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, sharing | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(memory, MAP_FAILED);
        auto* bytes = static_cast<unsigned char*>(memory);
        std::memset(bytes, 0x5a, size);
        ASSERT_EQ(resident(memory), size / page);

        // Whole pages only: the ones the range only touches stay.
        HeapMemory::forget(bytes + 10, size - 20);
        EXPECT_EQ(resident(memory), 2u);
        EXPECT_EQ(bytes[0], 0x5a);
        EXPECT_EQ(bytes[size - 1], 0x5a);

        // Found again aside: every page there once it has been waited for.
        const auto wait = HeapMemory::recallAside(bytes + 10, size - 20);
        wait();
        EXPECT_EQ(resident(memory), size / page);
        wait(); // a second wait waits for nothing

        std::memset(bytes, 0x33, size);
        EXPECT_EQ(bytes[size / 2], 0x33);
        munmap(memory, size);
    }
}

} // namespace
} // namespace quarn
