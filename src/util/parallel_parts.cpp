#include "util/parallel_parts.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace pelarn {

int usable_hardware_threads()
{
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#if defined(__linux__) && defined(CPU_COUNT)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return std::min(hardware, count);
    }
#endif
    return hardware;
}

} // namespace pelarn
