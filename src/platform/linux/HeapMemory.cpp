#include "platform/linux/HeapMemory.h"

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
