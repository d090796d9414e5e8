#include "models/view/left_out_memo.h"

#include <algorithm>

namespace pelarn {

bool left_out_memo::call::operator==(const call& o) const
{
    return kind == o.kind && key == o.key && std::equal(matrix, matrix + 16, o.matrix) && width == o.width &&
           height == o.height && layer == o.layer && size == o.size;
}

left_out_memo& left_out_memo::instance()
{
    static left_out_memo memo;
    return memo;
}

const left_out_memo::result* left_out_memo::find(const call& c, const std::vector<unsigned int>& indices,
                                                 const std::vector<int>& firsts, const std::vector<int>& counts,
                                                 const drawn_pixel_coverage* coverage)
{
    for (entry& e : entries_) {
        if (!e.made || !(e.c == c) || e.indices != indices || e.firsts != firsts || e.counts != counts) continue;
        if (coverage && e.c.bounds != c.bounds && !coverage->bounds_within(e.bounds)) continue;
        e.used = ++uses_;
        return &e.r;
    }
    return nullptr;
}

left_out_memo::result& left_out_memo::store(const call& c, const std::vector<unsigned int>& indices,
                                            const std::vector<int>& firsts, const std::vector<int>& counts,
                                            const drawn_pixel_coverage* coverage)
{
    entry& e = *std::min_element(entries_.begin(), entries_.end(),
                                 [](const entry& a, const entry& b) { return a.used < b.used; });
    e.made = true;
    e.c = c;
    // Assigned into the arrays the entry had: no fresh pages for a dense mesh's lists.
    e.indices.assign(indices.begin(), indices.end());
    e.firsts.assign(firsts.begin(), firsts.end());
    e.counts.assign(counts.begin(), counts.end());
    if (coverage)
        e.bounds.assign(coverage->stencil_bounds().begin(), coverage->stencil_bounds().end());
    else
        e.bounds.clear();
    e.r.kept_indices.clear();
    e.r.kept_firsts.clear();
    e.r.kept_counts.clear();
    e.r.left_out = 0;
    e.r.highest = -1;
    e.r.effect.valid = false;
    e.r.effect.squares.clear();
    e.r.effect.owned.clear();
    e.r.effect.hash = 0;
    e.used = ++uses_;
    return e.r;
}

} // namespace pelarn
