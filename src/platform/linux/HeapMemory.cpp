#include "platform/linux/HeapMemory.h"

// Any header of the C library tells which it is.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quarn::HeapMemory {

void giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quarn::HeapMemory
