#include "rendering/photon_kd_tree.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "rendering/bounding_box_measures.h"

namespace pelarn {

int photon_kd_tree::longest_axis(const bounding_box& box)
{
    const vector extent = box_max(box) - box_min(box);
    if (extent.x > extent.y && extent.x > extent.z) return 0;
    return extent.y > extent.z ? 1 : 2;
}

std::size_t photon_kd_tree::median_index(std::size_t start, std::size_t count)
{
    // f: the number of leaves of the last full level of the left-balanced tree.
    std::size_t f = 1;
    while (4 * f <= count) f *= 2;
    return 3 * f <= count ? start + 2 * f - 1 : start + count - f;
}

void photon_kd_tree::balance(const bounding_box& box)
{
    const job_poster run_now = [](const std::function<void()>& job) { job(); };
    begin_balance(box, run_now);
    finish_balance(run_now);
}

void photon_kd_tree::post_stretches(std::size_t count, const job_poster& post,
                                    std::function<void(std::size_t, std::size_t)> stretch, std::function<void()> last)
{
    const std::size_t stretches = (count + shared_move_size - 1) / shared_move_size;
    const auto left = std::make_shared<std::atomic<std::size_t>>(stretches);
    const auto shared_stretch = std::make_shared<std::function<void(std::size_t, std::size_t)>>(std::move(stretch));
    const auto shared_last = std::make_shared<std::function<void()>>(std::move(last));
    for (std::size_t k = 0; k < stretches; ++k) {
        const std::size_t begin = k * shared_move_size;
        const std::size_t end = std::min(count, begin + shared_move_size);
        post([begin, end, left, shared_stretch, shared_last] {
            (*shared_stretch)(begin, end);
            if (left->fetch_sub(1, std::memory_order_acq_rel) == 1) (*shared_last)();
        });
    }
}

void photon_kd_tree::begin_balance(const bounding_box& box, const job_poster& post)
{
    const std::size_t n = photons_.size();
    sorting_ = n > 0;
    if (n == 0) return;
    // The work lists keep their size from one balance to the next (the renderer
    // balances every render), so that only growth is ever cleared: every place is
    // written before it is read.
    if (records_.size() < n) records_.resize(n);
    if (out_.size() < n) out_.resize(n);
    if (axes_.size() < n) axes_.resize(n);
    // The records are filled in stretches side by side; the last stretch to finish
    // starts the sort.
    post_stretches(
        n, post,
        [this](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const vector& p = photons_[i].position;
                records_[i] = {{p.x, p.y, p.z}, static_cast<std::uint32_t>(i)};
            }
        },
        [this, n, box, &post] { segment(0, 0, n, box, post); });
}

void photon_kd_tree::finish_balance(const job_poster& post, float power_scale)
{
    const std::size_t n = photons_.size();
    if (!sorting_ || n == 0) {
        sorting_ = false;
        return;
    }
    // Stretches of the tree order are filled side by side from the photons in list
    // order; the last stretch to finish makes the filled list the list. A copy
    // rather than a move in place, which could only follow the permutation's cycles
    // one photon after another. The list's old storage is kept, at its size, for the
    // next balance.
    if (ordered_.size() < n) ordered_.resize(n);
    post_stretches(
        n, post, [this, power_scale](std::size_t begin, std::size_t end) { move_stretch(begin, end, power_scale); },
        [this, n] {
            ordered_.resize(n);
            photons_.swap(ordered_);
            sorting_ = false;
        });
}

void photon_kd_tree::move_stretch(std::size_t begin, std::size_t end, float power_scale)
{
    for (std::size_t i = begin; i < end; ++i) {
        photon p = photons_[out_[i]];
        p.axis = axes_[i];
        p.power *= power_scale;
        ordered_[i] = p;
    }
}

void photon_kd_tree::segment(std::size_t out_index, std::size_t start, std::size_t end, const bounding_box& box,
                             const job_poster& post)
{
    std::vector<sort_record>& records = records_;
    const int axis = longest_axis(box);
    const std::size_t median = median_index(start, end - start);
    std::nth_element(records.begin() + static_cast<std::ptrdiff_t>(start),
                     records.begin() + static_cast<std::ptrdiff_t>(median),
                     records.begin() + static_cast<std::ptrdiff_t>(end),
                     [axis](const sort_record& a, const sort_record& b) { return a.position[axis] < b.position[axis]; });
    out_[out_index] = records[median].index;
    axes_[out_index] = static_cast<std::int16_t>(axis);

    // A child subtree large enough is sorted as a job of its own; it touches only its
    // own stretch of the records and its own nodes.
    const auto sort_child = [this, &post](std::size_t index, std::size_t first, std::size_t last,
                                          const bounding_box& child_box) {
        if (last - first >= shared_subtree_size)
            post([this, index, first, last, child_box, &post] { segment(index, first, last, child_box, post); });
        else
            segment(index, first, last, child_box, post);
    };
    // The child boxes split at the box centre, not at the median photon: they only
    // steer the choice of the next axis.
    const float split = box_center(box)[axis];
    const std::size_t left = 2 * out_index + 1;
    const std::size_t right = 2 * out_index + 2;
    if (median - start == 1) {
        // A photon placed without a split keeps axis 0.
        out_[left] = records[start].index;
        axes_[left] = 0;
    } else if (median > start) {
        bounding_box lower = box;
        (axis == 0 ? lower.max_x : axis == 1 ? lower.max_y : lower.max_z) = split;
        sort_child(left, start, median, lower);
    }
    if (end - (median + 1) == 1) {
        out_[right] = records[median + 1].index;
        axes_[right] = 0;
    } else if (end > median + 1) {
        bounding_box upper = box;
        (axis == 0 ? upper.min_x : axis == 1 ? upper.min_y : upper.min_z) = split;
        sort_child(right, median + 1, end, upper);
    }
}

} // namespace pelarn
