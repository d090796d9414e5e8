#include "python/script_poll.h"

#include <atomic>
#include <chrono>

namespace pelarn::py {

namespace {

// Read and written on the script thread only (the constructor, the destructor and
// the checks all run there).
script_poll* current_script_poll = nullptr;
// Set by the ticker when it queues a check, cleared by the check: one at a time.
std::atomic<bool> script_poll_check_queued{false};

} // namespace

script_poll::script_poll(std::function<bool()> keep_running, int interval_ms)
    : keep_running_(std::move(keep_running)), outer_(current_script_poll), interval_ms_(interval_ms)
{
    current_script_poll = this;
    ticker_ = std::thread([this] { tick(); });
}

script_poll::~script_poll()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    // The ticker may be waiting for the GIL, which this thread holds: let go of it
    // until the ticker has ended.
    Py_BEGIN_ALLOW_THREADS
    ticker_.join();
    Py_END_ALLOW_THREADS
    if (trace_installed_) {
        PyEval_SetTrace(old_trace_, old_trace_object_);
        Py_XDECREF(old_trace_object_);
    }
    current_script_poll = outer_;
}

void script_poll::tick()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(interval_ms_), [this] { return ending_; })) {
        // Never wait for the GIL with the lock held: the destructor takes the lock
        // while holding the GIL.
        lock.unlock();
        // Asking for the GIL makes the script thread stop at its next instruction
        // boundary, where it also runs the queued checks; a check queued from a
        // thread without the GIL alone is noticed only at the next such stop.
        const PyGILState_STATE gil = PyGILState_Ensure();
        if (!script_poll_check_queued.exchange(true) && Py_AddPendingCall(&script_poll::check, nullptr) != 0)
            script_poll_check_queued = false;
        PyGILState_Release(gil);
        lock.lock();
    }
}

int script_poll::check(void*)
{
    script_poll_check_queued = false;
    script_poll* poll = current_script_poll;
    if (!poll) return 0;
    if (!poll->stopped_) {
        try {
            poll->stopped_ = !poll->keep_running_();
        } catch (...) {
            // A question that fails is no answer: the script goes on.
        }
    }
    if (!poll->stopped_) return 0;
    if (!poll->trace_installed_) {
        PyThreadState* thread = PyThreadState_Get();
        poll->old_trace_ = thread->c_tracefunc;
        poll->old_trace_object_ = thread->c_traceobj;
        Py_XINCREF(poll->old_trace_object_);
        PyEval_SetTrace(&script_poll::stop_trace, nullptr);
        poll->trace_installed_ = true;
    }
    PyErr_SetString(PyExc_KeyboardInterrupt, "the script was interrupted");
    return -1;
}

int script_poll::stop_trace(PyObject*, PyFrameObject*, int what, PyObject*)
{
    if (what != PyTrace_LINE && what != PyTrace_CALL) return 0;
    PyErr_SetString(PyExc_KeyboardInterrupt, "the script was interrupted");
    return -1;
}

} // namespace pelarn::py
