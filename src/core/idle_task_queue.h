// The one path from worker threads to the GUI thread: tasks posted from any thread
// and run one per idle event on the GUI thread.
#pragma once
#include <memory>

namespace pelarn {

// A queued event: fires its stored arguments on its stored signal.
class async_event_interface {
public:
    virtual ~async_event_interface() = default;
    virtual void fire() = 0;
};

// Any thread. Takes ownership.
void post_idle_task(std::unique_ptr<async_event_interface> task);

// GUI thread: fires and deletes the oldest task; nothing when the queue is empty.
// A task that throws is deleted and the exception passed on.
void run_idle_task();

// Removes every queued task without firing it.
void clear_idle_tasks();

bool has_idle_tasks();

// One idle event's work: runs one task and tells whether more remain, so the
// caller can ask the toolkit for another idle event.
bool idle_step();

} // namespace pelarn
