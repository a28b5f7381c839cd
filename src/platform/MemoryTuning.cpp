#include "MemoryTuning.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace MemoryTuning {

void forLargeDatafiles()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

}  // namespace MemoryTuning
