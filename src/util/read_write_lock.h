// Readers/writer lock: many readers at once, one writer alone. A preference flag
// alternates between waiting writers and arriving readers so that neither side
// starves: after a reader leaves, waiting writers go first; after a writer
// leaves, arriving readers may enter even while other writers wait.
#pragma once
#include <boost/noncopyable.hpp>
#include <wx/thread.h>

namespace pelarn {

class read_write_lock : private boost::noncopyable {
public:
    read_write_lock();
    virtual ~read_write_lock();

    void read_lock();
    void write_lock();
    // Both throw std::logic_error, counters unchanged, when called more often than
    // the matching lock.
    void read_unlock();
    void write_unlock();

    // How many writers wait for the lock now: what a thread watching another's
    // progress (a test, a diagnostic) can wait for instead of guessing a time.
    int waiting_writers() const;

private:
    // Declared before the condition, so the condition is destroyed first.
    mutable wxMutex mutex_;
    wxCondition condition_;
    int readers_ = 0;
    int writers_ = 0;  // 0 or 1
    int waiting_writers_ = 0;
    bool prefer_writers_ = true;
};

} // namespace pelarn
