#include "platform/linux/HeapMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quarn {
namespace {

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

        std::memset(bytes, 0x33, size);
        EXPECT_EQ(bytes[size / 2], 0x33);
        munmap(memory, size);
    }
}

} // namespace
} // namespace quarn
