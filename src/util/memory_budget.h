// How much memory the process may still take, asked before a large allocation so
// that a render or a file that cannot fit is refused with a clear error instead of
// growing until the system kills the process (or, under an address-space limit,
// failing somewhere in the middle).
//
// The budget is the smallest of what the system reports as available (MemAvailable:
// free memory plus what the caches can give back), what is left under the memory
// limits of the process's control group and of every group above it (a container's
// limit, or one a desktop session sets on a program it starts, which MemAvailable does
// not show) and what is left of the process's address-space limit (RLIMIT_AS, as
// `ulimit -v` sets it). A group's use counts without its file cache, which the system
// drops to make room before it refuses memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelarn {

// Bytes the process may still allocate; the largest value when nothing is known.
std::uint64_t available_memory();

// The budget a request of `bytes` goes by, as require_memory reads it: a small
// request may go by a recent reading.
std::uint64_t available_memory_for(std::uint64_t bytes);

// std::runtime_error "<what> needs <n> MB of memory, but only <m> MB are available"
// when `bytes` exceed the budget.
// A request far below a recent reading of the budget goes by that reading.
void require_memory(std::uint64_t bytes, const std::string& what);

// How many times the system's figure has been read so far: the work, for tests to bound.
std::size_t system_memory_readings();

// What is left under the memory limits that hold for the process: its control group's
// and those of every group above it, the smallest. `root` is where the system mounts
// the groups ("/sys/fs/cgroup"); `self` is the text of /proc/self/cgroup, which names
// the process's group in each hierarchy: the unified one (cgroup v2: memory.max less
// memory.current, under `root` itself or under root/unified where both kinds are
// mounted side by side) and the memory controller's of cgroup v1 (under root/memory:
// memory.limit_in_bytes less memory.usage_in_bytes). A group's use counts without its
// file cache (the active and inactive file pages of its memory.stat). Each folder from
// the group's up to the root counts where it exists (a container that shows the
// groups without a namespace of its own mounts its own group as the root). The
// largest value where no limit is set or none can be read.
std::uint64_t control_group_memory_left(const std::string& root, const std::string& self);
// The groups whose limits count: those of "/sys/fs/cgroup" and /proc/self/cgroup
// unless set; tests give a tree and a text of their own. An empty root: the defaults.
void set_control_group_source(const std::string& root, const std::string& self);

} // namespace pelarn
