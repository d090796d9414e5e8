#include "core/idle_task_queue.h"

#include <deque>
#include <mutex>

namespace pelarn {

namespace {

struct task_queue {
    // Recursive: a task fired on the GUI thread may post a further task.
    std::recursive_mutex mutex;
    std::deque<std::unique_ptr<async_event_interface>> tasks;
};

task_queue& queue()
{
    static task_queue q;
    return q;
}

} // namespace

void post_idle_task(std::unique_ptr<async_event_interface> task)
{
    if (!task) return;
    std::lock_guard<std::recursive_mutex> lock(queue().mutex);
    queue().tasks.push_back(std::move(task));
}

void run_idle_task()
{
    std::lock_guard<std::recursive_mutex> lock(queue().mutex);
    if (queue().tasks.empty()) return;
    std::unique_ptr<async_event_interface> task = std::move(queue().tasks.front());
    queue().tasks.pop_front();
    // Fired under the lock so posting threads wait while listeners run.
    task->fire();
}

void clear_idle_tasks()
{
    std::deque<std::unique_ptr<async_event_interface>> doomed;
    {
        std::lock_guard<std::recursive_mutex> lock(queue().mutex);
        doomed.swap(queue().tasks);
    }
}

bool has_idle_tasks()
{
    std::lock_guard<std::recursive_mutex> lock(queue().mutex);
    return !queue().tasks.empty();
}

bool idle_step()
{
    run_idle_task();
    return has_idle_tasks();
}

} // namespace pelarn
