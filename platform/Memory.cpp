#include "platform/Memory.h"

#include <malloc.h>

namespace ulv {

void ReleaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace ulv
