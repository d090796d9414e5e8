#include "util/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <limits>
#include <mutex>
#include <stdexcept>

#include <sys/resource.h>
#include <unistd.h>

#include "util/error.h"

namespace pelarn {

namespace {

constexpr std::uint64_t memory_budget_megabyte = 1024 * 1024;

std::atomic<std::size_t> system_readings{0};

// MemAvailable of /proc/meminfo in bytes, or the largest value when unknown.
std::uint64_t system_available_memory()
{
    ++system_readings;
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

std::mutex control_group_lock;
std::string control_group_folder = "/sys/fs/cgroup/";

std::string current_control_group_folder()
{
    const std::lock_guard<std::mutex> hold(control_group_lock);
    return control_group_folder;
}

// The smallest of the three budgets.
std::uint64_t memory_budget_now()
{
    return std::min({system_available_memory(), control_group_memory_left(current_control_group_folder()),
                     address_space_left()});
}

// A reading of the budget that small requests may go by.
struct budget_reading {
    std::mutex lock;
    std::uint64_t bytes = 0;
    std::chrono::steady_clock::time_point taken;
    bool valid = false;
};

budget_reading& last_reading()
{
    static budget_reading reading;
    return reading;
}

// The budget for a request of `bytes`. Reading it parses a file of the kernel's and
// asks for the process's limit, far more work than many of the checks it serves (a
// document of many small meshes checks each one): a request of at most 1/64 of a
// reading taken less than 50 ms ago goes by that reading. In that time the process
// can take no more than a small part of the memory (every fresh page costs a
// fault); a larger request, or an older reading, reads the budget again.
std::uint64_t budget_for(std::uint64_t bytes)
{
    using clock = std::chrono::steady_clock;
    constexpr auto reading_lifetime = std::chrono::milliseconds(50);
    budget_reading& reading = last_reading();
    const std::lock_guard<std::mutex> hold(reading.lock);
    const clock::time_point now = clock::now();
    if (reading.valid && now - reading.taken < reading_lifetime && bytes <= reading.bytes / 64) return reading.bytes;
    reading.bytes = memory_budget_now();
    reading.taken = now;
    reading.valid = true;
    return reading.bytes;
}

} // namespace

std::uint64_t available_memory()
{
    return memory_budget_now();
}

std::uint64_t control_group_memory_left(const std::string& folder)
{
    constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();
    std::ifstream max_file(folder + "/memory.max");
    std::ifstream current_file(folder + "/memory.current");
    std::uint64_t limit = 0;
    std::uint64_t current = 0;
    // "max" reads as no number: no limit.
    if (!(max_file >> limit) || !(current_file >> current)) return unknown;
    return current >= limit ? 0 : limit - current;
}

void set_control_group_folder(const std::string& folder)
{
    {
        const std::lock_guard<std::mutex> hold(control_group_lock);
        control_group_folder = folder.empty() ? "/sys/fs/cgroup/" : folder;
    }
    // A reading under the other folder's limit no longer holds.
    budget_reading& reading = last_reading();
    const std::lock_guard<std::mutex> hold(reading.lock);
    reading.valid = false;
}

std::size_t system_memory_readings()
{
    return system_readings.load();
}

void require_memory(std::uint64_t bytes, const std::string& what)
{
    const std::uint64_t available = budget_for(bytes);
    if (bytes <= available) return;
    PELARN_THROW(std::runtime_error, what + " needs " + std::to_string(bytes / memory_budget_megabyte) +
                                         " MB of memory, but only " +
                                         std::to_string(available / memory_budget_megabyte) + " MB are available");
}

} // namespace pelarn
