// The run of a render, shared between the GUI thread that starts and stops it and the
// rendering threads that do the work: the run flags, the thread list, the first error
// of the run, and the synchronous entry the command line renders with.
//
// `pelarn_renderer` holds one `render_run_state` (declared last among its members, so
// that it is destroyed first) and defines its run operations (render, render_now,
// stop, wait_until_idle, apply_effects, ...) in pelarn_renderer_run.cpp on it.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/function.hpp>

namespace pelarn {

class pelarn_renderer;
class rendering_effect;
class rendering_thread;

class render_run_state {
public:
    render_run_state();
    render_run_state(const render_run_state&) = delete;
    render_run_state& operator=(const render_run_state&) = delete;
    // Joins every thread still held: the last line of defence; the renderer's own
    // destructor stops and waits first (`stop_and_wait`).
    ~render_run_state();

    // From the start of a render or effects-only run until the end has been posted.
    std::atomic<bool> busy{false};
    std::atomic<bool> stop_requested{false};
    // A `rendering_state` value.
    std::atomic<int> state{0};
    std::atomic<rendering_effect*> current_effect{nullptr};

    // Guards `live_threads` and `is_last` of the threads; also the photon-pass mutex.
    std::mutex thread_list_mutex;
    // Workers of the current run still in their sampling loop.
    int live_threads = 0;
    // Started threads not joined yet; touched by the GUI thread only.
    std::vector<std::unique_ptr<rendering_thread>> threads;

    // The first error of the current run ("" when none); kept until the next run.
    std::string error() const;
    // Stores `message` when the run has no error yet; true when it was the first.
    bool set_error(const std::string& message);
    void clear_error();

    // The renderer's life token for the events it posts (async_event).
    std::weak_ptr<const void> life() const { return life_; }

private:
    mutable std::mutex error_mutex_;
    std::string error_;
    std::shared_ptr<const void> life_;
};

// What the synchronous entry reports while it waits.
struct render_progress {
    // A `rendering_state` value.
    int state = 0;
    // Blocks handed out so far and the pixel count of the render area: the render is
    // complete when they are equal.
    int dispensed = 0;
    int total = 0;
    // Photons stored and the photon target while the photon pass runs.
    int photons = 0;
    int max_photons = 0;
};

using render_progress_callback = boost::function<void(const render_progress&)>;

// The command line's render: renders the scene the renderer already holds (its
// triangles, lights and camera, filled as the render commands fill them) with the
// renderer's settings on `thread_count` rendering threads (0 or less: the
// renderer's `thread_count_in_use`), runs the effects, and returns once the render
// has finished. The calling thread stands in for the main loop: it fires the
// renderer's queued events (idle tasks) while it waits and calls `progress` (may be
// empty) every `poll_milliseconds`, and once more at the end.
// Returns false when there was nothing to render (no triangles) or the renderer was
// busy; throws std::runtime_error with the first error of a failed render (its
// worker threads stopped and the renderer idle again).
bool render_to_completion(pelarn_renderer& renderer, int thread_count, const render_progress_callback& progress,
                          int poll_milliseconds = 500);

} // namespace pelarn
