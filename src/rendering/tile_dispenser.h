// Hands out square blocks of the render area to the rendering threads, coarse to
// fine: pass after pass with halving block sizes, each pass covering the area with a
// grid of blocks and skipping those whose top-left pixel a coarser pass has already
// sampled, so that every pixel of the area is sampled exactly once over the render.
//
// Two ways to take the blocks; the threads of one render use one of them.
// - `next_block` hands out one block of the current pass, and the threads meet at a
//   barrier (`end_pass`) after every pass.
// - `next_run` hands out a run of consecutive blocks, and once a pass is handed out
//   starts the next one at once, without waiting for the blocks still being sampled:
//   at a barrier every thread would idle while the slowest block of the pass
//   finished, and on a busy machine that is whenever one thread is not scheduled.
//   The caller then writes a block only over pixels that no finer block has written
//   yet, which gives the image the barrier would have given.
//   Runs, because fine passes have one-pixel blocks, and a thread that took them one
//   at a time would take the dispenser's lock and an image row's lock per pixel,
//   with its neighbours in the same row on the same cache lines. A run is cut to a
//   share of what is left of the pass (an eighth per thread), so that the last runs
//   are short. The blocks come in the same order either way, so one thread samples
//   the same pixels in the same order.
//
// The worker operations (`next_block`, `next_run`, `end_pass`) and `stop` are safe
// to call from any thread; `reset` is called before the workers start. The progress
// readers may be polled from any thread at any time without locking.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pelarn {

class tile_dispenser {
public:
    struct rectangle {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    struct block {
        int x = 0;
        int y = 0;
        int size = 0;
    };

    // The block size of a first pass never exceeds this.
    static constexpr int largest_block = 256;

    // An empty area with no passes left to run.
    tile_dispenser();
    tile_dispenser(const tile_dispenser&) = delete;
    tile_dispenser& operator=(const tile_dispenser&) = delete;

    // Starts the first pass over `area` for `thread_count` threads. The image size
    // only chooses the first block size: the largest power of two up to 256 below a
    // quarter of the shorter side, or 1. The calling thread becomes the one that
    // passes the barrier alone (a render run in the calling thread).
    void reset(int image_width, int image_height, const rectangle& area, int thread_count);
    // The next block of the current pass; false when the pass has none left or the
    // dispenser is stopped.
    bool next_block(block& out);
    // The next blocks into `out` (room for `max_columns` blocks), in the order
    // `next_block` and `end_pass` would give them: all of one pass, together at
    // most `max_columns` pixels wide (at least one block), and never more than an
    // eighth of the pass's remaining blocks per thread. A pass with no block left
    // is ended here, without waiting. Returns how many; 0 once every pass is done
    // or the dispenser is stopped.
    int next_run(block* out, int max_columns);
    // The pass barrier, for a thread whose `next_block` said false. The last of the
    // `thread_count` threads to arrive halves the block size and releases the others;
    // the thread that called `reset` halves it at once without waiting.
    void end_pass();
    // No more blocks for anyone; every thread waiting at the barrier is released.
    void stop();

    // Progress, read without locking.
    // The block size of the current pass; 0 once all passes are done.
    int size() const { return size_.load(std::memory_order_relaxed); }
    // The top row of the block last handed out; rows above it are complete.
    int y() const { return y_.load(std::memory_order_relaxed); }
    // Blocks handed out since `reset`; the area's pixel count once the render is done.
    int dispensed() const { return dispensed_.load(std::memory_order_relaxed); }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
    int first_size() const { return first_size_; }
    const rectangle& area() const { return area_; }

private:
    // Steps to the next block of the pass (under the mutex); false when it has none.
    bool advance();
    // The number of blocks the pass of the current size hands out (under the mutex).
    int pass_block_count() const;
    // Halves the block size and starts its pass (under the mutex).
    void start_next_pass();
    // Up to `max_count` blocks of the current pass, cut to the pass's share (under
    // the mutex).
    int take(block* out, int max_count);

    std::mutex mutex_;
    std::condition_variable pass_ended_;
    std::atomic<int> size_{0};
    int first_size_ = 0;
    int x_ = 0;
    std::atomic<int> y_{0};
    std::atomic<int> dispensed_{0};
    rectangle area_;
    int thread_count_ = 0;
    int arrived_ = 0;
    // Blocks of the current pass not handed out yet.
    int pass_left_ = 0;
    // Counts the passes ended: a waiting thread leaves the barrier when it changes,
    // and never on a spurious wake-up.
    std::uint64_t passes_ended_ = 0;
    std::atomic<bool> stopped_{false};
    std::thread::id resetting_thread_;
};

} // namespace pelarn
