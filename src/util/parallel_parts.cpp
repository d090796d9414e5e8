#include "util/parallel_parts.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#if defined(__linux__)
#include <sched.h>
#endif

namespace pelarn {

int usable_hardware_threads()
{
    // The count of processors online is read from a file on every asking, which costs
    // more than the small jobs that ask; it changes only when a processor is taken
    // out or put in, which the threads' affinity below reflects anyway.
    static const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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

int idle_hardware_threads_from(const std::string& loadavg, int usable)
{
    double one = 0.0;
    double five = 0.0;
    double fifteen = 0.0;
    int runnable = 0;
    int total = 0;
    if (std::sscanf(loadavg.c_str(), "%lf %lf %lf %d/%d", &one, &five, &fifteen, &runnable, &total) != 5 ||
        runnable < 1)
        return usable;
    return std::max(1, std::min(usable, usable - (runnable - 1)));
}

int idle_hardware_threads()
{
    const int usable = usable_hardware_threads();
    std::ifstream in("/proc/loadavg");
    std::stringstream text;
    text << in.rdbuf();
    return idle_hardware_threads_from(text.str(), usable);
}

} // namespace pelarn
