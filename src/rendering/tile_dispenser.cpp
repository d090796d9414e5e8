/*
 * Keeps one cursor that walks the area row by row, and a block size that halves from pass to pass
 * until it reaches 0. Both ways of taking blocks go through the same stepping under the mutex;
 * they differ in who starts the next pass, the barrier or the call that finds the pass empty.
 * Size, row, block count and stop flag are atomic so that progress can be read without the mutex.
 */
#include "rendering/tile_dispenser.h"

#include <algorithm>

namespace pelarn {

tile_dispenser::tile_dispenser()
{
    reset(0, 0, rectangle(), 0);
}

void tile_dispenser::reset(int image_width, int image_height, const rectangle& area, int thread_count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    int size = largest_block;
    const int quarter = std::min(image_width, image_height) / 4;
    // An 800 x 600 image has a quarter of 150, so 256 is halved once to 128. A very small image
    // ends at 1.
    while (size > 1 && size >= quarter)
        size /= 2;
    size_ = size;
    first_size_ = size;
    // One block left of the area, because stepping adds the size before it looks at the position.
    x_ = area.x - size;
    y_ = area.y;
    dispensed_ = 0;
    area_ = area;
    thread_count_ = thread_count;
    arrived_ = 0;
    stopped_ = false;
    resetting_thread_ = std::this_thread::get_id();
    pass_left_ = pass_block_count();
}

int tile_dispenser::pass_block_count() const
{
    const int size = size_.load(std::memory_order_relaxed);
    if (size <= 0 || area_.width <= 0 || area_.height <= 0)
        return 0;
    const int columns = (area_.width + size - 1) / size;
    const int rows = (area_.height + size - 1) / size;
    if (size == first_size_)
        return columns * rows;
    // A later pass skips the corners of the previous pass's grid: every other column
    // of every other row, the first ones included.
    return columns * rows - ((columns + 1) / 2) * ((rows + 1) / 2);
}

bool tile_dispenser::advance()
{
    const int size = size_.load(std::memory_order_relaxed);
    if (size <= 0)
        return false;
    const int bottom = area_.y + area_.height;
    int y = y_.load(std::memory_order_relaxed);
    for (;;) {
        // A finished pass must leave the column alone however often it is asked again, since the
        // next pass goes on from it.
        if (y >= bottom)
            return false;
        x_ += size;
        if (x_ > area_.x + area_.width - 1) {
            x_ = area_.x;
            y += size;
            y_.store(y, std::memory_order_relaxed);
        }
        if (y >= bottom)
            return false;
        // The first pass hands out every block; a later one only those whose corner
        // the previous, twice as coarse pass did not sample.
        if (size == first_size_ || (x_ - area_.x) % (2 * size) != 0 || (y - area_.y) % (2 * size) != 0) {
            dispensed_.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
}

bool tile_dispenser::next_block(block& out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_)
        return false;
    return take(&out, 1) == 1;
}

int tile_dispenser::next_run(block* out, int max_columns)
{
    std::lock_guard<std::mutex> lock(mutex_);
    while (!stopped_) {
        const int size = size_.load(std::memory_order_relaxed);
        if (size <= 0)
            return 0;
        // With 256 columns, blocks of 64 come at most four at a time; a block wider than the limit
        // still comes singly.
        const int taken = take(out, std::max(1, max_columns / size));
        if (taken > 0)
            return taken;
        // The mutex is still held, so no other thread sees a half-started pass.
        start_next_pass();
    }
    return 0;
}

int tile_dispenser::take(block* out, int max_count)
{
    constexpr int share_per_thread = 8;
    // With 4 threads and 640 blocks left, the share is 640 / 32 = 20. Below 32 it is 0, and the
    // next line raises it to 1, so a result of 0 means that the pass is used up.
    const int share = pass_left_ / (share_per_thread * std::max(thread_count_, 1));
    const int count = std::max(1, std::min(max_count, share));
    int taken = 0;
    while (taken < count && advance()) {
        --pass_left_;
        out[taken].x = x_;
        out[taken].y = y_.load(std::memory_order_relaxed);
        out[taken].size = size_.load(std::memory_order_relaxed);
        ++taken;
    }
    return taken;
}

void tile_dispenser::start_next_pass()
{
    // Halving 1 gives 0, which ends the render. The column stays at the left edge, where the last
    // row's wrap put it; the first step then passes over the corner block, which a coarser pass
    // has already sampled.
    size_ = size_ / 2;
    y_ = area_.y;
    ++passes_ended_;
    pass_left_ = pass_block_count();
}

void tile_dispenser::end_pass()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::this_thread::get_id() == resetting_thread_) {
        // The render runs in the thread that started it: nobody to wait for.
        start_next_pass();
        return;
    }
    // After a stop nobody is left to complete the barrier, so a late thread must not begin to
    // wait.
    if (stopped_)
        return;
    if (++arrived_ >= thread_count_) {
        start_next_pass();
        arrived_ = 0;
        pass_ended_.notify_all();
        return;
    }
    // Read under the mutex that the last arrival needs to end the pass, so the release cannot slip
    // in between this and the wait.
    const std::uint64_t pass = passes_ended_;
    pass_ended_.wait(lock, [&] { return passes_ended_ != pass || stopped_; });
}

void tile_dispenser::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    arrived_ = 0;
    pass_ended_.notify_all();
}

} // namespace pelarn
