#include "platform/Memory.h"

#include <malloc.h>

namespace ulv {

void ReturnLargeBuffersWhenFreed()
{
#ifdef __GLIBC__
    // A fixed bound also stops the allocator from moving it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

} // namespace ulv
