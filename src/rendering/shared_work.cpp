/*
 * Runs queued jobs on the leader and its helpers, with one mutex guarding all state and one
 * condition variable for every change. A job counts as unfinished from post until run_one has
 * finished it, so an empty queue alone does not end the leader's wait. Each phase goes from open
 * through posting and waiting to close.
 */
#include "rendering/shared_work.h"

#include <utility>

namespace pelarn {

void shared_work::open()
{
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    unfinished_ = 0;
    helped_ = 0;
    closed_ = false;
    error_ = nullptr;
}

void shared_work::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

void shared_work::post(job j)
{
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(j));
    ++unfinished_;
    // Every waiter can run a job, the leader included: waking any one of them is enough.
    changed_.notify_one();
}

void shared_work::run_one(std::unique_lock<std::mutex>& lock, job j)
{
    lock.unlock();
    // An exception is kept rather than let out, so the count below still goes down and a helper's
    // thread survives. Only the first is stored; the remaining jobs still run.
    std::exception_ptr failure;
    try {
        j();
    } catch (...) {
        failure = std::current_exception();
    }
    // The job's captures are released outside the lock as well.
    j = nullptr;
    lock.lock();
    if (failure && !error_)
        error_ = failure;
    // Jobs posted by this one were counted while it ran, so 0 means the whole tree of jobs is
    // done.
    if (--unfinished_ == 0)
        changed_.notify_all();
}

void shared_work::run_until_idle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!queue_.empty()) {
            job j = std::move(queue_.front());
            queue_.pop_front();
            run_one(lock, std::move(j));
            continue;
        }
        if (unfinished_ == 0)
            break;
        changed_.wait(lock);
    }
    if (error_) {
        const std::exception_ptr failure = error_;
        // Cleared before rethrowing, so the next wait does not report the same failure again.
        error_ = nullptr;
        std::rethrow_exception(failure);
    }
}

void shared_work::help_until_closed()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!queue_.empty()) {
            job j = std::move(queue_.front());
            queue_.pop_front();
            ++helped_;
            run_one(lock, std::move(j));
            continue;
        }
        if (closed_)
            return;
        changed_.wait(lock);
    }
}

std::size_t shared_work::helped_count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return helped_;
}

} // namespace pelarn
