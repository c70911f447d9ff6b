#include "base/freedmemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Present when the program links mimalloc (its own heaps keep freed pages for reuse, and the C
// library's malloc_trim cannot reach them); null in builds without it.
extern "C" void mi_collect(bool force) noexcept __attribute__((weak));

void returnFreedMemory()
{
    if (mi_collect != nullptr) {
        mi_collect(true);
        return;
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
