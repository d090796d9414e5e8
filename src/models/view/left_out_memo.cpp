#include "models/view/left_out_memo.h"

#include <algorithm>

namespace pelarn {

namespace {

// Copies into the array `to` had, grown with room to spare when too small: the next
// call's lists are about as long, and an array that grows anew takes fresh pages.
template <class T>
void keep_copy(std::vector<T>& to, const std::vector<T>& from)
{
    if (to.capacity() < from.size()) {
        to.clear();
        to.reserve(from.size() + from.size() / 8);
    }
    to.assign(from.begin(), from.end());
}

} // namespace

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

left_out_memo::result* left_out_memo::take_over(const call& c, std::uint64_t from_key,
                                                const std::vector<unsigned int>& indices,
                                                const std::vector<int>& firsts, const std::vector<int>& counts,
                                                const drawn_pixel_coverage* coverage,
                                                std::vector<std::uint8_t>& earlier)
{
    call before = c;
    before.key = from_key;
    for (entry& e : entries_) {
        if (!e.made || !(e.c == before) || e.indices != indices || e.firsts != firsts || e.counts != counts)
            continue;
        // Hidden until brought up to date: a test that throws half way leaves no result
        // of the new key that is not one.
        e.made = false;
        e.c = c;
        earlier.swap(e.bounds);
        if (coverage)
            keep_copy(e.bounds, coverage->stencil_bounds());
        else
            e.bounds.clear();
        e.used = ++uses_;
        return &e.r;
    }
    return nullptr;
}

const left_out_memo::result* left_out_memo::find_wider(const call& c, const std::vector<unsigned int>& indices,
                                                       std::size_t most, std::vector<unsigned int>& removed)
{
    for (entry& e : entries_) {
        if (!e.made || !(e.c == c) || !e.r.effect.valid || e.indices.size() <= indices.size() ||
            e.indices.size() - indices.size() > most)
            continue;
        // These indices in the same order with a few of the others between them.
        removed.clear();
        std::size_t k = 0;
        for (const unsigned int i : e.indices) {
            if (k < indices.size() && indices[k] == i)
                ++k;
            else if (removed.size() < most)
                removed.push_back(i);
            else
                break;
        }
        if (k != indices.size() || k + removed.size() != e.indices.size()) continue;
        e.used = ++uses_;
        return &e.r;
    }
    removed.clear();
    return nullptr;
}

void left_out_memo::keep(const result& r)
{
    for (entry& e : entries_)
        if (&e.r == &r) e.made = true;
}

left_out_memo::result& left_out_memo::store(const call& c, const std::vector<unsigned int>& indices,
                                            const std::vector<int>& firsts, const std::vector<int>& counts,
                                            const drawn_pixel_coverage* coverage)
{
    // A free entry, else the one of the same kind used longest ago: its arrays have
    // about the size this call's need (after an edit every call of every view comes
    // with a new key, and arrays grown anew would take fresh pages for a dense mesh's
    // lists in every frame), else the one used longest ago. But not one of the same
    // kind used much more lately than the one used longest ago: that one is likely of
    // a call still made in every frame, while results kept by moves (which take over
    // their results) leave the table with as many entries of each kind as before, and
    // two calls of one kind would push each other out in every frame.
    entry* e = nullptr;
    for (entry& candidate : entries_)
        if (!candidate.made) {
            e = &candidate;
            break;
        }
    for (entry& candidate : entries_)
        if (!e || (e->made && candidate.c.kind == c.kind && (e->c.kind != c.kind || candidate.used < e->used)))
            e = &candidate;
    entry& oldest = *std::min_element(entries_.begin(), entries_.end(),
                                      [](const entry& a, const entry& b) { return a.used < b.used; });
    if (e->made && (e->c.kind != c.kind || uses_ - oldest.used > 2 * (uses_ - e->used))) e = &oldest;
    e->made = true;
    e->c = c;
    keep_copy(e->indices, indices);
    keep_copy(e->firsts, firsts);
    keep_copy(e->counts, counts);
    if (coverage)
        keep_copy(e->bounds, coverage->stencil_bounds());
    else
        e->bounds.clear();
    e->r.kept_indices.clear();
    e->r.kept_firsts.clear();
    e->r.kept_counts.clear();
    e->r.left_out = 0;
    e->r.highest = -1;
    e->r.effect.valid = false;
    e->r.effect.squares.clear();
    e->r.effect.owned.clear();
    e->r.effect.hash = 0;
    e->r.blocks.clear();
    e->used = ++uses_;
    return e->r;
}

} // namespace pelarn
