// Asks, while a script runs, whether it may go on: the way a script in an endless
// loop is stopped without ending the program.
//
// How: every interval a small ticker thread takes the GIL for a moment and queues a
// Python "pending call". Taking the GIL makes the script thread pause at its next
// instruction boundary, and there Python runs the queued calls on its main thread
// (the GUI thread here): the question is asked on the thread that runs the script,
// at a point where it is safe to look at the windows. (A call queued without the
// GIL is not noticed by Python 3.11 until something else stops the script thread.)
// Once the answer is no, the check raises KeyboardInterrupt and puts a trace
// function on the script thread that raises it again at every new line and call, so
// a script that catches it (a bare "except: pass" in a loop) still ends: every
// handler it enters fails on its first line. The first check comes one or two
// intervals after the start.
//
// Rules it keeps:
// - At most one check waits in Python's queue (the queue is short and shared with
//   signal handling); a blocked script never fills it.
// - The destructor runs on the script thread with the GIL and gives the GIL up
//   while it waits for the ticker, which may be waiting for it.
// - A check that runs after its poll has gone does nothing: the current poll is
//   found through a pointer kept on the script thread, never through the queue.
// - Polls nest; the inner one answers while it lives.
// - A script inside a long call into C (time.sleep, a huge sum) is asked only when
//   that call returns.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <Python.h>

namespace pelarn::py {

class script_poll {
public:
    // Starts asking `keep_running` every `interval_ms` milliseconds. Python must be
    // running and the caller must be the script thread.
    script_poll(std::function<bool()> keep_running, int interval_ms);
    ~script_poll();
    script_poll(const script_poll&) = delete;
    script_poll& operator=(const script_poll&) = delete;

    // True once `keep_running` has answered no.
    bool stopped() const { return stopped_; }

private:
    static int check(void*);
    static int stop_trace(PyObject*, PyFrameObject*, int what, PyObject*);
    void tick();

    std::function<bool()> keep_running_;
    script_poll* outer_;
    bool stopped_ = false;
    // The trace function in place before the stop trace, put back at the end.
    bool trace_installed_ = false;
    Py_tracefunc old_trace_ = nullptr;
    PyObject* old_trace_object_ = nullptr;
    int interval_ms_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread ticker_;
};

} // namespace pelarn::py
