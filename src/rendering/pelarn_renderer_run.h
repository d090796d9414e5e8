// The run of a render, shared between the thread that starts and stops it (the GUI
// thread) and the rendering threads that do the work: the run flags, the worker
// threads, the progressive tile dispenser, the first error of the run, and the
// synchronous entry the command line renders with.
//
// `pelarn_renderer` holds one `render_run_state` as `run_` (declared last among its
// members, so that it is destroyed first) and its run members forward to it:
//   render()             -> run_.start(*this, thread_count_in_use())
//   render_now()         -> run_.run_now(*this)
//   stop()               -> run_.stop()
//   wait_until_idle(ms)  -> run_.wait_until_idle(ms)
//   apply_effects()      -> run_.start_effects(*this)
//   apply_effects_now()  -> run_.run_effects_now(*this)
// These forwarders live in pelarn_renderer_run.cpp. The renderer's destructor and
// `reset` call `run_.stop_and_wait()` first, so no worker ever sees its data change
// or vanish.
//
// Errors: an exception thrown while a render or an effects-only run works (in a
// worker, in the photon pass, in an effect) stops the run, which then ends as a
// stopped run does (state 5 then 0, `rendering_end`); its text is kept as the run's
// error and posted to the GUI thread as the renderer's property event "error" (new
// value: the text as a std::string).
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "core/color.h"
#include "core/vector.h"
#include "rendering/shared_work.h"
#include "rendering/tile_dispenser.h"

namespace pelarn {

class pelarn_renderer;
class rendering_effect;
class rendering_scene;
class rendering_thread;

class render_run_state {
public:
    render_run_state();
    render_run_state(const render_run_state&) = delete;
    render_run_state& operator=(const render_run_state&) = delete;
    // Joins every thread still held: the last line of defence behind
    // `stop_and_wait`, which the renderer's destructor calls first.
    ~render_run_state();

    // --- the run operations (thread that starts the run, normally the GUI thread) ---
    // A render on `thread_count` worker threads; false when busy, or when there is
    // nothing to render (then the run has already ended: start and end are both
    // announced). A failure while preparing ends the run and is rethrown.
    bool start(pelarn_renderer& renderer, int thread_count);
    // The same render done entirely by the calling thread; returns when it has
    // finished. A failure ends the run and is rethrown.
    bool run_now(pelarn_renderer& renderer);
    // An effects-only run from the raw image, on a thread of its own; false when busy.
    bool start_effects(pelarn_renderer& renderer);
    // The same in the calling thread.
    bool run_effects_now(pelarn_renderer& renderer);
    // Asks the run to stop; false when idle, and then nothing changes. Does not wait.
    bool stop();
    // Sleeps in steps of 100 ms while busy, at most milliseconds / 100 steps; once
    // idle, collects the finished threads.
    void wait_until_idle(int milliseconds);
    // Sleeps until the run ends (its end has been posted), at most `milliseconds`;
    // true once idle. Joins nothing.
    bool wait_for_end(int milliseconds);
    // Sleeps until run `number` (a `run_number` value) has taken its last step, at
    // most `milliseconds`; true once it has. A later run may be going on: its end is
    // not waited for, and a run that has been followed by another has ended.
    bool wait_for_run_end(std::uint64_t number, int milliseconds);
    // The number of the current run, or of the last one when idle; each run begins
    // with the next number.
    std::uint64_t run_number() const { return run_number_; }
    // How long the end announced to listeners waits for its run's last step; for tests.
    void set_end_wait_limit(int milliseconds) { end_wait_limit_ms_ = milliseconds; }
    int end_wait_limit() const { return end_wait_limit_ms_; }
    // Stops a run, waits for it to end and joins every thread: nothing of the run
    // touches the renderer afterwards.
    void stop_and_wait();

    // --- run state, readable from any thread ---
    bool is_busy() const { return busy; }
    bool is_stop_requested() const { return stop_requested; }
    // A `rendering_state` value.
    int state_value() const { return state; }
    rendering_effect* effect_in_progress() const { return current_effect; }
    const tile_dispenser& dispenser() const { return dispenser_; }
    // The first error of the last run ("" when none); kept until the next run.
    std::string error() const;
    // The base seed of the next runs; none: the clock's. Set while idle.
    void set_base_seed(std::optional<std::uint32_t> seed) { base_seed_ = seed; }

    // From the start of a render or effects-only run until its end has been posted.
    std::atomic<bool> busy{false};
    std::atomic<bool> stop_requested{false};
    // A `rendering_state` value.
    std::atomic<int> state{0};
    std::atomic<rendering_effect*> current_effect{nullptr};

    // The renderer's life token for the events it posts (async_event).
    std::weak_ptr<const void> life() const { return life_; }

    // The guard of the colour image against readers on other threads while a run
    // writes it. The workers write every image row of a block under the lock of the
    // row's stripe, so a reader that holds a row's stripe sees the row whole and
    // never races a store; an effects pass rewrites pixels anywhere and holds
    // `effects_pass_lock` from its first pixel to its last. Stripes rather than one
    // lock: with 1-pixel blocks every sample takes a lock, and eight workers on one
    // mutex would queue behind each other.
    static constexpr int row_lock_count = 64;
    std::mutex& row_lock(int row) const
    {
        return row_locks_[static_cast<unsigned>(row) % row_lock_count];
    }
    std::mutex& effects_pass_lock() const { return effects_pass_lock_; }

private:
    bool begin_run();
    void join_threads();
    void fail(pelarn_renderer& renderer, const std::string& message);
    void fail_current(pelarn_renderer& renderer);
    bool prepare(pelarn_renderer& renderer, int thread_count);
    void start_workers(pelarn_renderer& renderer, int thread_count);
    void worker_main(pelarn_renderer& renderer, rendering_thread& thread);
    // What one block's samples give its pixels.
    struct block_sample {
        color_t<float> colour;
        float depth = 0.0f;
        vector normal;
    };
    // A run of blocks spans at most this many pixel columns.
    static constexpr int run_columns = 32;
    // The written block size of a pixel not written yet: above every block size.
    static constexpr std::uint16_t unwritten_block_size = 0xffff;

    void render_loop(pelarn_renderer& renderer, rendering_scene& scene);
    block_sample sample_block(pelarn_renderer& renderer, rendering_scene& scene, const tile_dispenser::block& b);
    void write_blocks(pelarn_renderer& renderer, const tile_dispenser::block* blocks, const block_sample* samples,
                      int count);
    void emit_photons(pelarn_renderer& renderer, rendering_scene& scene);
    bool remove_thread(rendering_thread& thread);
    void complete_render(pelarn_renderer& renderer);
    void run_effects(pelarn_renderer& renderer, bool from_render);
    void end_effects_run(pelarn_renderer& renderer);
    void finish(pelarn_renderer& renderer);
    void set_state(pelarn_renderer& renderer, int new_state);
    std::unique_ptr<rendering_scene> make_scene(pelarn_renderer& renderer, int stream_index) const;

    tile_dispenser dispenser_;
    // Guards `live_threads_` and the threads' `is_last`.
    std::mutex thread_list_mutex_;

    // The photon pass of the current render: worker 0 prepares it, the workers take
    // its parts as they come free, worker 0 joins them and shares the balancing out.
    // One thread traces the pass as one part with its own numbers. With several,
    // the pass is cut into `photon_parts_per_thread` parts per thread, each drawing
    // from a stream of its own (`photon_part_stream`), so that a worker slowed down
    // leaves its share to the others while the map still depends only on the seed
    // and the thread count.
    enum photon_pass_stage { photon_pass_preparing, photon_pass_tracing, photon_pass_skipped };
    // Small parts, so that the last one taken ends soon after the others; each costs
    // a scene of its own, which is cheap beside its photons.
    static constexpr int photon_parts_per_thread = 8;
    // The stream of a part: apart from the workers' (0 and up) and the preparation's (-1).
    static int photon_part_stream(int part) { return -2 - part; }
    void trace_photon_parts(pelarn_renderer& renderer, rendering_scene& scene);
    void finish_photon_part();
    std::mutex photon_pass_mutex_;
    std::condition_variable photon_pass_changed_;
    photon_pass_stage photon_pass_stage_ = photon_pass_preparing;
    int photon_part_count_ = 1;
    int photon_parts_finished_ = 0;
    // The next part to take.
    std::atomic<int> next_photon_part_{0};
    shared_work photon_pass_work_;
    // Workers of the current render still in their sampling loop.
    int live_threads_ = 0;
    // Started threads not joined yet; touched by the thread that starts runs only.
    std::vector<std::unique_ptr<rendering_thread>> threads_;
    // Per pixel of the render area (row by row), the size of the block whose sample
    // it holds; guarded by the row locks.
    std::vector<std::uint16_t> written_block_size_;
    // The base seed of the running render's scenes.
    std::uint32_t seed_ = 0;
    std::optional<std::uint32_t> base_seed_;

    // Signalled once a run has ended.
    std::mutex end_mutex_;
    std::condition_variable ended_;
    // Counted up by the thread that starts runs, as each run begins.
    std::atomic<std::uint64_t> run_number_{0};
    // The last run whose last step is done; guarded by `end_mutex_`.
    std::uint64_t ended_run_ = 0;
    std::atomic<int> end_wait_limit_ms_{2000};
    // Clears the stop request and `busy` and wakes the threads waiting for the end.
    void end_busy();

    mutable std::mutex error_mutex_;
    std::string error_;
    std::shared_ptr<const void> life_;
    mutable std::array<std::mutex, row_lock_count> row_locks_;
    mutable std::mutex effects_pass_lock_;
};

// What the synchronous entry reports while it waits.
struct render_progress {
    // A `rendering_state` value.
    int state = 0;
    // Blocks handed out so far and the pixel count of the render area: the sampling
    // is complete when they are equal.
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
// renderer's `thread_count_in_use`; another count is set as the renderer's
// thread_count for the start and set back right after, each with its event), runs
// the effects, and returns once the render has finished. Call it on the main thread:
// it stands in for the main loop, firing the queued events (idle tasks) while it
// waits, and calls `progress` (may be empty) every `poll_milliseconds` and once more
// at the end.
// Returns false when there was nothing to render (no triangles) or the renderer was
// busy; throws std::runtime_error with the first error of a failed render (its
// worker threads stopped and the renderer idle again).
bool render_to_completion(pelarn_renderer& renderer, int thread_count, const render_progress_callback& progress,
                          int poll_milliseconds = 500);

} // namespace pelarn
