#include "rendering/photon_kd_tree.h"

#include <algorithm>

#include "rendering/bounding_box_measures.h"

namespace pelarn {

void photon_kd_tree::scale_power(float factor)
{
    for (photon& p : photons_) p.power *= factor;
}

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
    begin_balance(box, [](const std::function<void()>& job) { job(); });
    finish_balance();
}

void photon_kd_tree::begin_balance(const bounding_box& box, const job_poster& post)
{
    const std::size_t n = photons_.size();
    source_.resize(n);
    out_.assign(n, nullptr);
    if (n == 0) return;
    for (std::size_t i = 0; i < n; ++i) source_[i] = &photons_[i];
    segment(0, 0, n, box, post);
}

void photon_kd_tree::finish_balance()
{
    const std::size_t n = photons_.size();
    if (n > 0 && out_.size() == n) {
        // Move the photons into heap order in place, one cycle of the permutation at
        // a time, so that only one photon is held aside. The sorting's own list
        // holds the source index of each place.
        std::vector<photon*>& from = source_;
        for (std::size_t i = 0; i < n; ++i) from[i] = out_[i];
        const photon* base = photons_.data();
        const auto index_of = [base](const photon* p) { return static_cast<std::size_t>(p - base); };
        for (std::size_t start = 0; start < n; ++start) {
            if (index_of(from[start]) == start) continue;
            const photon held = photons_[start];
            std::size_t i = start;
            while (index_of(from[i]) != start) {
                const std::size_t next = index_of(from[i]);
                photons_[i] = photons_[next];
                from[i] = &photons_[i];
                i = next;
            }
            photons_[i] = held;
            from[i] = &photons_[i];
        }
    }
    // Kept at their size for the next pass: the renderer balances again every render.
    source_.clear();
    out_.clear();
}

void photon_kd_tree::segment(std::size_t out_index, std::size_t start, std::size_t end, const bounding_box& box,
                             const job_poster& post)
{
    std::vector<photon*>& source = source_;
    std::vector<photon*>& out = out_;
    const int axis = longest_axis(box);
    const std::size_t median = median_index(start, end - start);
    std::nth_element(source.begin() + static_cast<std::ptrdiff_t>(start),
                     source.begin() + static_cast<std::ptrdiff_t>(median),
                     source.begin() + static_cast<std::ptrdiff_t>(end),
                     [axis](const photon* a, const photon* b) { return a->position[axis] < b->position[axis]; });
    out[out_index] = source[median];
    source[median]->axis = static_cast<std::int16_t>(axis);

    // A child subtree large enough is sorted as a job of its own; it touches only its
    // own stretch of `source`, its own nodes of `out` and their photons' axes.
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
        out[left] = source[start];
        source[start]->axis = 0;
    } else if (median > start) {
        bounding_box lower = box;
        (axis == 0 ? lower.max_x : axis == 1 ? lower.max_y : lower.max_z) = split;
        sort_child(left, start, median, lower);
    }
    if (end - (median + 1) == 1) {
        out[right] = source[median + 1];
        source[median + 1]->axis = 0;
    } else if (end > median + 1) {
        bounding_box upper = box;
        (axis == 0 ? upper.min_x : axis == 1 ? upper.min_y : upper.min_z) = split;
        sort_child(right, median + 1, end, upper);
    }
}

} // namespace pelarn
