// The threads that share out jobs split over threads (run_phases_in_chunks): started
// once, parked between jobs, so a job pays a wake-up for each helper and not a thread
// start and join.
//
// The rule a job keeps: the calling thread alone can finish it. Helpers take work from
// counters the job shares, so a helper that comes late, or never, only changes who did
// the work. That is what makes the pool safe to use from several threads at once and
// from inside a job (a helper calling in again): no caller ever waits for a helper that
// has not started, only for those inside its task, and those are running.
//
// The choices that are not obvious:
// - Idle threads sleep on a condition variable, they never spin: a spinning idle thread
//   takes the processor from the threads that have work (other programs included).
// - The pool is never destroyed: its threads are parked at exit and end with the
//   process, so no static destructor can find it gone. A child process after fork()
//   starts a pool of its own (the parent's threads are not in it).
// - The pool grows to the most helpers jobs have asked for at once and keeps them.
#pragma once
#include <functional>

namespace pelarn {

class worker_pool {
public:
    // Runs task() on the calling thread and on up to `helpers` parked pool threads at
    // the same time. Returns when the caller's task() has returned and every helper
    // that began task() has left it; helpers that had not begun by then never begin.
    // An exception from any call of task() is rethrown here (the first one).
    static void run_with_helpers(int helpers, const std::function<void()>& task);

    // Threads the pool holds now, parked or working.
    static int thread_count();
};

} // namespace pelarn
