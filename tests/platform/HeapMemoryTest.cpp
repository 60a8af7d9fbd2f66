#include "platform/linux/HeapMemory.h"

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

} // namespace
} // namespace quarn
