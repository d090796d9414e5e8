// Keeps the process on the first processor it may use while an instance lives, so
// that code which sizes its threads by the usable processors runs on one thread: a
// test compares that with a run on every processor.
#pragma once
#include <sched.h>

namespace pelarn::test {

class one_processor {
public:
    one_processor()
    {
        CPU_ZERO(&saved_);
        bound_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &saved_)) {
                CPU_SET(c, &one);
                break;
            }
        }
        bound_ = bound_ && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~one_processor()
    {
        if (bound_) sched_setaffinity(0, sizeof saved_, &saved_);
    }
    one_processor(const one_processor&) = delete;
    one_processor& operator=(const one_processor&) = delete;
    // False when the process could not be bound: the run is then not on one thread.
    bool bound() const { return bound_; }

private:
    cpu_set_t saved_;
    bool bound_ = false;
};

} // namespace pelarn::test
