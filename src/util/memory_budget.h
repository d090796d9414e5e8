// How much memory the process may still take, asked before a large allocation so
// that a render or a file that cannot fit is refused with a clear error instead of
// growing until the system kills the process (or, under an address-space limit,
// failing somewhere in the middle).
//
// The budget is the smaller of what the system reports as available (MemAvailable:
// free memory plus what the caches can give back) and what is left of the process's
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

} // namespace pelarn
