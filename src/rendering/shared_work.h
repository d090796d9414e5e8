// Jobs that the threads of a render share while one of them leads a serial phase
// (the photon pass): the leader posts jobs and runs them until every one has
// finished; the other threads, instead of sleeping until the phase ends, run queued
// jobs as they come until the leader closes the phase. Jobs may post further jobs.
//
// The work is the same whoever runs a job and in whatever order, so what a phase
// computes never depends on the thread count: with no helper the leader simply runs
// every job itself.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace pelarn {

class shared_work {
public:
    using job = std::function<void()>;

    // Closed, with nothing queued: helpers return at once.
    shared_work() = default;
    shared_work(const shared_work&) = delete;
    shared_work& operator=(const shared_work&) = delete;

    // Starts a phase: open, nothing queued, no error kept. Called before any thread
    // of the phase uses the object.
    void open();
    // Ends the phase: the helpers return once the queue is empty.
    void close();

    // Queues a job for any thread of the phase.
    void post(job j);
    // The leader's wait: runs queued jobs until none is queued or running, then
    // rethrows the first exception a job threw since the last such wait.
    void run_until_idle();
    // A helper's wait: runs queued jobs as they come; returns once the phase is
    // closed and nothing is queued.
    void help_until_closed();

    // Jobs run so far in this phase by threads other than the leader: a figure for
    // tests and benchmarks.
    std::size_t helped_count() const;

private:
    // Runs `j` without the lock and counts it done; the lock is held on entry and exit.
    void run_one(std::unique_lock<std::mutex>& lock, job j);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<job> queue_;
    // Posted jobs not finished yet.
    std::size_t unfinished_ = 0;
    std::size_t helped_ = 0;
    bool closed_ = true;
    std::exception_ptr error_;
};

} // namespace pelarn
