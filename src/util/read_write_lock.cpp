#include "util/read_write_lock.h"

#include "util/error.h"

#include <stdexcept>

namespace pelarn {

read_write_lock::read_write_lock()
    : condition_(mutex_)
{
}

read_write_lock::~read_write_lock() = default;

// Every waiting loop broadcasts before it sleeps: a thread that re-checks its
// condition and goes back to sleep first wakes the others to re-check theirs.

void read_write_lock::read_lock()
{
    wxMutexLocker hold(mutex_);
    while (writers_ > 0 || (prefer_writers_ && waiting_writers_ > 0)) {
        condition_.Broadcast();
        condition_.Wait();
    }
    ++readers_;
}

void read_write_lock::write_lock()
{
    wxMutexLocker hold(mutex_);
    ++waiting_writers_;
    while (readers_ > 0 || writers_ > 0) {
        condition_.Broadcast();
        condition_.Wait();
    }
    --waiting_writers_;
    writers_ = 1;
}

int read_write_lock::waiting_writers() const
{
    wxMutexLocker hold(mutex_);
    return waiting_writers_;
}

void read_write_lock::read_unlock()
{
    wxMutexLocker hold(mutex_);
    if (readers_ <= 0) PELARN_THROW(std::logic_error, "too many read_unlock() call");
    --readers_;
    prefer_writers_ = true;
    condition_.Broadcast();
}

void read_write_lock::write_unlock()
{
    wxMutexLocker hold(mutex_);
    if (writers_ <= 0) PELARN_THROW(std::logic_error, "too many write_unlock() call");
    --writers_;
    prefer_writers_ = false;
    condition_.Broadcast();
}

} // namespace pelarn
