#include "platform/linux/HeapMemory.h"

// Any header of the C library tells which it is.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quarn::HeapMemory {

void giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void forget(void* start, std::size_t bytes)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    if (end <= first)
        return;
    void* pages = reinterpret_cast<void*>(first);
    // Shared memory gives its pages back only when removed; private memory
    // refuses that and is simply dropped.
    if (madvise(pages, end - first, MADV_REMOVE) != 0)
        madvise(pages, end - first, MADV_DONTNEED);
}

} // namespace quarn::HeapMemory
