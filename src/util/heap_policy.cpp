#include "util/heap_policy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pelarn {

bool apply_heap_policy()
{
#if defined(__GLIBC__)
    // Setting either limit ends glibc's own raising of them, so both are set.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(program_heap_limits.largest_heap_block)) == 1 &&
           mallopt(M_TRIM_THRESHOLD, static_cast<int>(program_heap_limits.kept_free)) == 1;
#else
    return false;
#endif
}

namespace {

// At load, before the program's first large block.
const bool heap_policy_applied = apply_heap_policy();

} // namespace

} // namespace pelarn
