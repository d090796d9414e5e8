#include "util/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <sstream>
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

struct control_group_source {
    std::mutex lock;
    std::string root = "/sys/fs/cgroup";
    std::string self;  // empty: /proc/self/cgroup
};

control_group_source& group_source()
{
    static control_group_source source;
    return source;
}

std::uint64_t process_control_group_memory_left()
{
    std::string root, self;
    {
        control_group_source& source = group_source();
        const std::lock_guard<std::mutex> hold(source.lock);
        root = source.root;
        self = source.self;
    }
    if (self.empty()) {
        std::ifstream file("/proc/self/cgroup");
        self.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return control_group_memory_left(root, self);
}

// The first number of a file; false where it holds none ("max").
bool read_number(const std::string& path, std::uint64_t& value)
{
    std::ifstream file(path);
    return static_cast<bool>(file >> value);
}

// The file pages a group holds (its page cache), from its memory.stat: under `prefix`
// ("total_" for cgroup v1's figures of the whole subtree) where the file has them.
std::uint64_t file_cache_bytes(const std::string& folder, const std::string& prefix)
{
    std::ifstream stat(folder + "/memory.stat");
    std::string key;
    std::uint64_t value = 0, plain = 0, prefixed = 0;
    bool has_prefixed = false;
    while (stat >> key >> value) {
        const bool file_pages = key == "active_file" || key == "inactive_file";
        const bool prefixed_file_pages = !prefix.empty() && (key == prefix + "active_file" || key == prefix + "inactive_file");
        if (file_pages) plain += value;
        if (prefixed_file_pages) {
            prefixed += value;
            has_prefixed = true;
        }
    }
    return has_prefixed ? prefixed : plain;
}

// One kind of hierarchy: where it is mounted and its files' names.
struct control_group_files {
    const char* mount;  // below the root
    const char* limit;
    const char* usage;
    const char* stat_prefix;
};

// What is left under the limits of `path` and the groups above it in one hierarchy.
std::uint64_t hierarchy_memory_left(const std::string& base, std::string path, const control_group_files& files)
{
    std::uint64_t left = std::numeric_limits<std::uint64_t>::max();
    while (!path.empty() && path.back() == '/') path.pop_back();
    for (;;) {
        const std::string folder = base + path;
        std::uint64_t limit = 0, usage = 0;
        if (read_number(folder + "/" + files.limit, limit) && read_number(folder + "/" + files.usage, usage)) {
            const std::uint64_t cache = std::min(usage, file_cache_bytes(folder, files.stat_prefix));
            const std::uint64_t used = usage - cache;
            left = std::min(left, used >= limit ? 0 : limit - used);
        }
        if (path.empty()) return left;
        path.erase(path.rfind('/'));
    }
}

// The smallest of the three budgets.
std::uint64_t memory_budget_now()
{
    return std::min({system_available_memory(), process_control_group_memory_left(), address_space_left()});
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

std::uint64_t available_memory_for(std::uint64_t bytes)
{
    return budget_for(bytes);
}

std::uint64_t control_group_memory_left(const std::string& root, const std::string& self)
{
    static const control_group_files unified{"", "memory.max", "memory.current", ""};
    static const control_group_files unified_beside{"/unified", "memory.max", "memory.current", ""};
    static const control_group_files memory_controller{"/memory", "memory.limit_in_bytes", "memory.usage_in_bytes",
                                                       "total_"};
    std::uint64_t left = std::numeric_limits<std::uint64_t>::max();
    std::istringstream lines(self);
    std::string line;
    // Lines "id:controllers:path"; the unified hierarchy's has id 0 and no controllers.
    while (std::getline(lines, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        const std::string path = line.substr(second + 1);
        if (path.empty() || path[0] != '/') continue;
        if (line.compare(0, second, "0:") == 0) {
            for (const control_group_files* files : {&unified, &unified_beside})
                left = std::min(left, hierarchy_memory_left(root + files->mount, path, *files));
        } else if (controllers.find(",memory,") != std::string::npos) {
            left = std::min(left, hierarchy_memory_left(root + memory_controller.mount, path, memory_controller));
        }
    }
    return left;
}

void set_control_group_source(const std::string& root, const std::string& self)
{
    {
        control_group_source& source = group_source();
        const std::lock_guard<std::mutex> hold(source.lock);
        source.root = root.empty() ? "/sys/fs/cgroup" : root;
        source.self = root.empty() ? std::string() : self;
    }
    // A reading under other limits no longer holds.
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
