#include "util/memory_budget.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <sys/resource.h>
#include <unistd.h>

#include "util/error.h"

namespace pelarn {

namespace {

constexpr std::uint64_t memory_budget_megabyte = 1024 * 1024;

// MemAvailable of /proc/meminfo in bytes, or the largest value when unknown.
std::uint64_t system_available_memory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    return std::numeric_limits<std::uint64_t>::max();
}

// What is left of the address-space limit, or the largest value without one.
std::uint64_t address_space_left()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::uint64_t>::max();
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) return std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t used = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return used >= limit.rlim_cur ? 0 : limit.rlim_cur - used;
}

} // namespace

std::uint64_t available_memory()
{
    return std::min(system_available_memory(), address_space_left());
}

void require_memory(std::uint64_t bytes, const std::string& what)
{
    const std::uint64_t available = available_memory();
    if (bytes <= available) return;
    PELARN_THROW(std::runtime_error, what + " needs " + std::to_string(bytes / memory_budget_megabyte) +
                                         " MB of memory, but only " +
                                         std::to_string(available / memory_budget_megabyte) + " MB are available");
}

} // namespace pelarn
