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

private:
    // Declared before the condition, so the condition is destroyed first.
    wxMutex mutex_;
    wxCondition condition_;
    int readers_ = 0;
    int writers_ = 0;  // 0 or 1
    int waiting_writers_ = 0;
    bool prefer_writers_ = true;
};

} // namespace pelarn
