#include "platform/linux/HeapMemory.h"

// Any header of the C library tells which it is.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace quarn::HeapMemory {

void giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {

// The whole pages inside `bytes` from `start`: where they begin and how
// many bytes they cover (none when no whole page lies inside).
std::pair<void*, std::size_t> wholePages(void* start, std::size_t bytes)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    if (end <= first)
        return {nullptr, 0};
    return {reinterpret_cast<void*>(first), end - first};
}

} // namespace

void forget(void* start, std::size_t bytes)
{
    const auto [pages, length] = wholePages(start, bytes);
    if (length == 0)
        return;
    // Shared memory gives its pages back only when removed; private memory
    // refuses that and is simply dropped.
    if (madvise(pages, length, MADV_REMOVE) != 0)
        madvise(pages, length, MADV_DONTNEED);
}

std::function<void()> recallAside(void* start, std::size_t bytes)
{
    const auto [pages, length] = wholePages(start, bytes);
    if (length == 0)
        return [] {};
    const auto recall = [pages = static_cast<volatile const unsigned char*>(pages), length = length] {
#if defined(MADV_POPULATE_WRITE)
        // Older systems refuse it: the pages then come one by one as read.
        madvise(const_cast<unsigned char*>(pages), length, MADV_POPULATE_WRITE);
#endif
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        unsigned char seen = 0;
        for (std::size_t offset = 0; offset < length; offset += page)
            seen |= pages[offset];
        (void)seen;
    };
    std::shared_ptr<std::jthread> recalling;
    try {
        recalling = std::make_shared<std::jthread>(recall);
    } catch (const std::system_error&) {
        // No thread to be had: here, then.
        recall();
        return [] {};
    }
    return [recalling] {
        if (recalling->joinable())
            recalling->join();
    };
}

} // namespace quarn::HeapMemory
