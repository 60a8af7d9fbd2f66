// The links an earlier run left (PendingLinks::read), as any bytes, and
// what the next start works out from each entry's time.

#include "platform/linux/links/PendingLinks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int file = ::memfd_create("pending-links", MFD_CLOEXEC);
    if (file < 0 || ::ftruncate(file, 0) != 0 || ::pwrite(file, data, size, 0) != ssize_t(size))
        return 0;
    quarn::PendingLinks::Left left(::dup(file), off_t(size), 0, 0);
    const auto now = std::chrono::system_clock::now();
    // As the next start judges them: whether each was answered for lately.
    for (const auto& entry : quarn::PendingLinks::read(left))
        static_cast<void>(entry.answeredWithin(now, std::chrono::seconds(60)));
    return 0;
}
