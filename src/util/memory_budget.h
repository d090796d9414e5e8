// How much memory the process may still take, asked before a large allocation so
// that a render or a file that cannot fit is refused with a clear error instead of
// growing until the system kills the process (or, under an address-space limit,
// failing somewhere in the middle).
//
// The budget is the smallest of what the system reports as available (MemAvailable:
// free memory plus what the caches can give back), what is left under the memory
// limit of the process's control group (memory.max less memory.current: a container's
// limit, which MemAvailable does not show) and what is left of the process's
// address-space limit (RLIMIT_AS, as `ulimit -v` sets it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelarn {

// Bytes the process may still allocate; the largest value when nothing is known.
std::uint64_t available_memory();

// std::runtime_error "<what> needs <n> MB of memory, but only <m> MB are available"
// when `bytes` exceed the budget.
// A request far below a recent reading of the budget goes by that reading.
void require_memory(std::uint64_t bytes, const std::string& what);

// How many times the system's figure has been read so far: the work, for tests to bound.
std::size_t system_memory_readings();

// What is left under the control group's memory limit kept in `folder` ("memory.max"
// less "memory.current"); the largest value where it sets none ("max") or the files
// are missing or unreadable.
std::uint64_t control_group_memory_left(const std::string& folder);
// The folder whose limit counts: "/sys/fs/cgroup/" (the process's own group, as a
// container shows it) unless set; tests give a folder of their own. Empty: the default.
void set_control_group_folder(const std::string& folder);

} // namespace pelarn
