#include "util/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#if defined(__unix__)
#include <pthread.h>
#endif

namespace pelarn {

namespace worker_pool_detail {

// One caller's job while it is open: its helper places not yet taken and its helpers
// inside the task. Lives on the caller's stack; guarded by the pool's lock.
struct pool_job {
    const std::function<void()>* task = nullptr;
    unsigned long long number = 0;
    int open = 0;
    int running = 0;
    std::exception_ptr failure;
    std::condition_variable helpers_left;
};

struct pool_state {
    std::mutex lock;
    std::condition_variable work_ready;
    std::deque<pool_job*> jobs; // jobs with places open, oldest first
    int threads = 0;
    int parked = 0;
    int open_places = 0; // over every job in `jobs`
    unsigned long long jobs_opened = 0;
};

// At most this many pool threads, however many helpers jobs ask for.
constexpr int worker_pool_most_threads = 256;

std::mutex pool_creation;
std::atomic<pool_state*> current_pool{nullptr};

void pool_forked_child()
{
    // The parent's threads are not in the child, and its lock may be held by one of
    // them: the child leaves that pool as it is and makes its own on first use.
    current_pool.store(nullptr, std::memory_order_relaxed);
}

pool_state& the_pool()
{
    pool_state* pool = current_pool.load(std::memory_order_acquire);
    if (pool) return *pool;
    const std::lock_guard<std::mutex> hold(pool_creation);
    pool = current_pool.load(std::memory_order_acquire);
    if (!pool) {
#if defined(__unix__)
        static const bool fork_handled = pthread_atfork(nullptr, nullptr, pool_forked_child) == 0;
        (void)fork_handled;
#endif
        pool = new pool_state; // never deleted: see the header
        current_pool.store(pool, std::memory_order_release);
    }
    return *pool;
}

void pool_thread_loop(pool_state* pool)
{
    std::unique_lock<std::mutex> hold(pool->lock);
    // A thread takes one place of a job at most: a second call of the task on a
    // thread that has just left it would find nothing to do, and a helper the job
    // counted on would be missing.
    unsigned long long last_job = 0;
    std::deque<pool_job*>::iterator next;
    const auto find_job = [pool, &last_job, &next] {
        next = std::find_if(pool->jobs.begin(), pool->jobs.end(), [&last_job](const pool_job* j) { return j->number != last_job; });
        return next != pool->jobs.end();
    };
    for (;;) {
        ++pool->parked;
        pool->work_ready.wait(hold, find_job);
        --pool->parked;
        pool_job* job = *next;
        last_job = job->number;
        --pool->open_places;
        if (--job->open == 0) pool->jobs.erase(next);
        ++job->running;
        hold.unlock();
        std::exception_ptr failure;
        try {
            (*job->task)();
        } catch (...) {
            failure = std::current_exception();
        }
        hold.lock();
        if (failure && !job->failure) job->failure = failure;
        // The caller may free the job as soon as it sees no helper running, so this
        // is the last use of it.
        if (--job->running == 0) job->helpers_left.notify_all();
    }
}

} // namespace worker_pool_detail

void worker_pool::run_with_helpers(int helpers, const std::function<void()>& task)
{
    using namespace worker_pool_detail;
    if (helpers <= 0) {
        task();
        return;
    }
    pool_state& pool = the_pool();
    pool_job job;
    job.task = &task;
    job.open = helpers;
    int wake = 0;
    bool wake_all = false;
    {
        const std::lock_guard<std::mutex> hold(pool.lock);
        // Parked threads that no other job's open places will take.
        const int free = std::max(0, pool.parked - pool.open_places);
        const int wanted = std::min(helpers - free, worker_pool_most_threads - pool.threads);
        for (int t = 0; t < wanted; ++t) {
            try {
                std::thread(pool_thread_loop, &pool).detach();
                ++pool.threads;
            } catch (...) {
                break; // fewer helpers: the caller does what they would have done
            }
        }
        job.number = ++pool.jobs_opened;
        pool.jobs.push_back(&job);
        pool.open_places += helpers;
        wake = std::min(helpers, pool.parked);
        wake_all = wake >= pool.parked;
    }
    // New threads take the job when they first look; parked ones need a wake-up.
    if (wake_all) {
        pool.work_ready.notify_all();
    } else {
        for (int t = 0; t < wake; ++t) pool.work_ready.notify_one();
    }
    std::exception_ptr failure;
    try {
        task();
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_lock<std::mutex> hold(pool.lock);
    if (job.open > 0) {
        // Places not taken by now are withdrawn: the task is done without them.
        pool.open_places -= job.open;
        job.open = 0;
        pool.jobs.erase(std::find(pool.jobs.begin(), pool.jobs.end(), &job));
    }
    job.helpers_left.wait(hold, [&job] { return job.running == 0; });
    if (!failure) failure = job.failure;
    hold.unlock();
    if (failure) std::rethrow_exception(failure);
}

int worker_pool::thread_count()
{
    worker_pool_detail::pool_state& pool = worker_pool_detail::the_pool();
    const std::lock_guard<std::mutex> hold(pool.lock);
    return pool.threads;
}

} // namespace pelarn
