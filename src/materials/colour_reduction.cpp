#include "materials/colour_reduction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace pelarn {

namespace {

// A colour as one number, red in the high byte.
std::uint32_t packed_colour(const unsigned char* rgb) { return std::uint32_t(rgb[0]) << 16 | rgb[1] << 8 | rgb[2]; }

constexpr std::uint32_t no_packed_colour = 0xFFFFFFFFu;

// The slot of a number in a table of 2^bits slots: the top bits of its Fibonacci hash.
std::size_t hashed_slot(std::uint32_t key, int bits) { return (key * 0x9E3779B1u) >> (32 - bits); }

} // namespace

namespace detail {

namespace {

// The groups of a picture's colours, exact (shift 0) until there are more than
// 2^most_counted_bits, then a bit coarser per channel at a time. An open-addressed
// table, at most half full.
class colour_group_table {
public:
    colour_group_table() : slots_(std::size_t(1) << bits_) {}

    void add(const unsigned char* rgb)
    {
        const std::uint32_t key = key_of(rgb);
        if (last_ == nowhere || slots_[last_].key != key) last_ = slot_for(key);
        counted_group& group = slots_[last_];
        ++group.pixels;
        for (int c = 0; c < 3; ++c) group.sum[c] += rgb[c];
    }

    std::vector<counted_group> groups() const
    {
        std::vector<counted_group> held;
        held.reserve(used_);
        for (const counted_group& group : slots_)
            if (group.key != no_packed_colour) held.push_back(group);
        return held;
    }

    int shift() const { return shift_; }

private:
    static constexpr std::size_t nowhere = std::numeric_limits<std::size_t>::max();

    std::uint32_t key_of(const unsigned char* rgb) const
    {
        return std::uint32_t(rgb[0] >> shift_) << 16 | (rgb[1] >> shift_) << 8 | (rgb[2] >> shift_);
    }

    // The slot of `key`, made where it has none (the table grown or coarsened first
    // where it would be more than half full).
    std::size_t slot_for(std::uint32_t key)
    {
        std::size_t slot = probe(key);
        if (slots_[slot].key == key) return slot;
        if (2 * (used_ + 1) > slots_.size()) {
            regroup();
            return slot_for(static_cast<std::uint32_t>(key_after_regrouping(key)));
        }
        slots_[slot].key = key;
        ++used_;
        return slot;
    }

    std::size_t probe(std::uint32_t key) const
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hashed_slot(key, bits_);
        while (slots_[slot].key != no_packed_colour && slots_[slot].key != key) slot = (slot + 1) & mask;
        return slot;
    }

    // A key made at the shift before the last regrouping, at today's shift.
    std::uint32_t key_after_regrouping(std::uint32_t key) const
    {
        const int drop = shift_ - shift_before_;
        const std::uint32_t r = (key >> 16) >> drop, g = ((key >> 8) & 0xFF) >> drop, b = (key & 0xFF) >> drop;
        return r << 16 | g << 8 | b;
    }

    // A table eight times the size (fresh pages cost more than the rehashing), or, at
    // the size that holds 2^most_counted_bits groups, the same table at a coarser shift; the
    // groups carried over, merged where they meet.
    void regroup()
    {
        shift_before_ = shift_;
        std::vector<counted_group> old;
        old.reserve(used_);
        for (const counted_group& group : slots_)
            if (group.key != no_packed_colour) old.push_back(group);
        const int most_bits = most_counted_bits + 1;
        const bool grows = bits_ < most_bits;
        do {
            if (grows) {
                bits_ = std::min(most_bits, bits_ + 3);
                slots_.assign(std::size_t(1) << bits_, counted_group());
            } else {
                ++shift_;
                std::fill(slots_.begin(), slots_.end(), counted_group());
            }
            used_ = 0;
            for (const counted_group& group : old) {
                const std::uint32_t key = key_after_regrouping(group.key);
                const std::size_t slot = probe(key);
                counted_group& into = slots_[slot];
                if (into.key == no_packed_colour) {
                    into.key = key;
                    ++used_;
                }
                into.pixels += group.pixels;
                for (int c = 0; c < 3; ++c) into.sum[c] += group.sum[c];
            }
        } while (!grows && 2 * used_ > slots_.size());
        last_ = nowhere;
    }

    int bits_ = 12;
    int shift_ = 0;
    int shift_before_ = 0;
    std::vector<counted_group> slots_;
    std::size_t used_ = 0;
    std::size_t last_ = nowhere;
};

// The squared error left where every colour of a box takes the box's mean: the sum
// of its squares less its sum's square over its weight.
double squared_error(const weighed_colours& w, double squares)
{
    double held = 0;
    for (int c = 0; c < 3; ++c) held += w.sum[c] * w.sum[c];
    return std::max(0.0, squares - held / w.weight);
}

// A run of points cut by variance: [begin, end) of the points, their weight and sums,
// and the sum of each point's weight times its squared length.
struct variance_box {
    std::size_t begin = 0, end = 0;
    weighed_colours colours;
    double squares = 0;
    bool splittable = true;
};

int channel_bin(double value) { return std::min(255, std::max(0, static_cast<int>(value))); }

variance_box box_of(const std::vector<colour_point>& points, std::size_t begin, std::size_t end)
{
    variance_box box;
    box.begin = begin;
    box.end = end;
    for (std::size_t i = begin; i < end; ++i) {
        const colour_point& p = points[i];
        box.colours.add(p.colours);
        for (int c = 0; c < 3; ++c) box.squares += p.colours.weight * p.mean[c] * p.mean[c];
    }
    box.splittable = end - begin > 1;
    return box;
}

// Splits `box` in two across the channel and place that leave the least squared
// error; false, with the box marked, where its points cannot be told apart.
bool split_box(std::vector<colour_point>& points, variance_box& box, variance_box& second)
{
    double best = -1;
    int best_channel = -1, best_bin = 0;
    for (int channel = 0; channel < 3; ++channel) {
        weighed_colours bins[256];
        for (std::size_t i = box.begin; i < box.end; ++i) bins[channel_bin(points[i].mean[channel])].add(points[i].colours);
        weighed_colours left;
        for (int bin = 0; bin < 255; ++bin) {
            left.add(bins[bin]);
            const double right_weight = box.colours.weight - left.weight;
            if (left.weight <= 0 || right_weight <= 0) continue;
            double left_held = 0, right_held = 0;
            for (int c = 0; c < 3; ++c) {
                left_held += left.sum[c] * left.sum[c];
                const double right_sum = box.colours.sum[c] - left.sum[c];
                right_held += right_sum * right_sum;
            }
            // The error left is the box's squares less this: the larger, the better.
            const double held = left_held / left.weight + right_held / right_weight;
            if (held > best) {
                best = held;
                best_channel = channel;
                best_bin = bin;
            }
        }
    }
    if (best_channel < 0) {
        box.splittable = false;
        return false;
    }
    const auto middle = std::partition(points.begin() + box.begin, points.begin() + box.end,
                                       [&](const colour_point& p) { return channel_bin(p.mean[best_channel]) <= best_bin; });
    const std::size_t cut = static_cast<std::size_t>(middle - points.begin());
    const std::size_t end = box.end;
    box = box_of(points, box.begin, cut);
    second = box_of(points, cut, end);
    return true;
}

} // namespace

std::vector<weighed_colours> cut_by_variance(std::vector<colour_point>& points, std::size_t boxes)
{
    std::vector<variance_box> cut{box_of(points, 0, points.size())};
    while (cut.size() < boxes) {
        std::size_t worst = cut.size();
        double worst_error = 0;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            if (!cut[i].splittable) continue;
            const double error = squared_error(cut[i].colours, cut[i].squares);
            if (worst == cut.size() || error > worst_error) {
                worst = i;
                worst_error = error;
            }
        }
        if (worst == cut.size()) break;
        variance_box second;
        if (split_box(points, cut[worst], second)) cut.push_back(second);
    }
    std::vector<weighed_colours> groups;
    groups.reserve(cut.size());
    for (const variance_box& box : cut) groups.push_back(box.colours);
    return groups;
}

namespace {

// The cost of merging two groups by Ward's rule.
double merge_cost(const weighed_colours& a, const weighed_colours& b)
{
    double distance = 0;
    for (int c = 0; c < 3; ++c) {
        const double d = a.mean(c) - b.mean(c);
        distance += d * d;
    }
    return a.weight * b.weight / (a.weight + b.weight) * distance;
}

// Merges that cost within this share of each other count as costing the same
// (rounding apart).
constexpr double merge_cost_tie = 1e-9;

} // namespace

// Each group remembers its cheapest partner; a merge leaves every other group's
// partner as cheap as it was (Ward's rule never makes a merged group nearer to a third
// than the nearer of its parts), so only the groups whose partner merged look again.
std::vector<weighed_colours> merge_nearest(std::vector<weighed_colours> groups, std::size_t count)
{
    const std::size_t n = groups.size();
    std::vector<char> alive(n, 1);
    std::vector<std::size_t> partner(n, n);
    std::vector<double> cost(n, std::numeric_limits<double>::infinity());
    const auto look = [&](std::size_t i) {
        partner[i] = n;
        cost[i] = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || !alive[j]) continue;
            const double c = merge_cost(groups[i], groups[j]);
            if (c < cost[i]) {
                cost[i] = c;
                partner[i] = j;
            }
        }
    };
    // Of merges that cost the same (a grid of colours a level apart), the one whose
    // cost falls on the channels that have lost least so far: so no channel takes
    // them all.
    double lost[3] = {0, 0, 0};
    const auto lost_on = [&](std::size_t i, double* channels) {
        const weighed_colours &a = groups[i], &b = groups[partner[i]];
        const double scale = a.weight * b.weight / (a.weight + b.weight);
        double weighed = 0;
        for (int c = 0; c < 3; ++c) {
            const double d = a.mean(c) - b.mean(c);
            channels[c] = scale * d * d;
            weighed += lost[c] * channels[c];
        }
        return weighed;
    };
    for (std::size_t i = 0; i < n; ++i) look(i);
    for (std::size_t left = n; left > count; --left) {
        std::size_t i = n;
        double channels[3];
        for (std::size_t k = 0; k < n; ++k) {
            if (!alive[k] || partner[k] == n) continue;
            if (i == n || cost[k] < cost[i] * (1 - merge_cost_tie))
                i = k;
            else if (cost[k] <= cost[i] * (1 + merge_cost_tie) && lost_on(k, channels) < lost_on(i, channels))
                i = k;
        }
        if (i == n) break;
        lost_on(i, channels);
        for (int c = 0; c < 3; ++c) lost[c] += channels[c];
        const std::size_t j = partner[i];
        groups[i].add(groups[j]);
        alive[j] = 0;
        for (std::size_t k = 0; k < n; ++k)
            if (alive[k] && (k == i || partner[k] == i || partner[k] == j)) look(k);
    }
    std::vector<weighed_colours> merged;
    for (std::size_t i = 0; i < n; ++i)
        if (alive[i]) merged.push_back(groups[i]);
    return merged;
}

namespace {

// The groups cut and merged from: a few times the palette's colours, so that the
// merging has choices to make and its pairwise looks stay cheap.
constexpr std::size_t groups_per_palette_colour = 4;

// Rounds of moving each colour to its nearest entry and each entry to its colours'
// mean; they end sooner where no entry moves. The first few gain the most.
constexpr int most_refining_rounds = 2;

} // namespace

palette_sweep::palette_sweep(const std::vector<palette_colour>& palette) : entries_(palette.size())
{
    for (std::size_t e = 0; e < palette.size(); ++e)
        entries_[e] = {palette[e].r + palette[e].g + palette[e].b, palette[e].r, palette[e].g, palette[e].b, e};
    std::sort(entries_.begin(), entries_.end(), [](const entry& a, const entry& b) { return a.sum < b.sum; });
}

std::size_t palette_sweep::nearest(const palette_colour& colour) const
{
    const int sum = colour.r + colour.g + colour.b;
    const auto start = std::lower_bound(entries_.begin(), entries_.end(), sum,
                                        [](const entry& e, int value) { return e.sum < value; });
    int best_distance = std::numeric_limits<int>::max();
    std::size_t best = entries_.size();
    const auto look = [&](const entry& e) {
        const int apart = e.sum - sum;
        if (apart * apart > 3 * static_cast<long long>(best_distance)) return false;
        const int dr = e.r - colour.r, dg = e.g - colour.g, db = e.b - colour.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance || (distance == best_distance && e.index < best)) {
            best_distance = distance;
            best = e.index;
        }
        return true;
    };
    for (auto e = start; e != entries_.end() && look(*e); ++e) {
    }
    for (auto e = start; e != entries_.begin() && look(*(e - 1)); --e) {
    }
    return best;
}

namespace {

std::vector<palette_colour> colours_of_groups(const std::vector<weighed_colours>& groups)
{
    std::vector<palette_colour> palette;
    for (const weighed_colours& group : groups) {
        const palette_colour colour = group.rounded();
        if (std::find(palette.begin(), palette.end(), colour) == palette.end()) palette.push_back(colour);
    }
    return palette;
}

} // namespace

// Heckbert's median cut: the box whose colours span the widest range in a channel is
// split at its pixels' median along that channel, until there are `boxes` boxes or no
// box holds two colours. Colours of equal value in that channel are ordered by the
// next channels, so that the cut is repeatable. The boxes hold the points' indices,
// sorted as numbers that hold a colour's channels in that order.
std::vector<weighed_colours> median_cut(const std::vector<colour_point>& points, std::size_t boxes)
{
    struct median_box {
        std::size_t begin, end;
        double range[3];
    };
    std::vector<std::uint32_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    const auto box_of_points = [&](std::size_t begin, std::size_t end) {
        median_box box{begin, end, {0, 0, 0}};
        for (int c = 0; c < 3; ++c) {
            double low = 256, high = -1;
            for (std::size_t i = begin; i < end; ++i) {
                low = std::min(low, points[order[i]].mean[c]);
                high = std::max(high, points[order[i]].mean[c]);
            }
            box.range[c] = high - low;
        }
        return box;
    };
    std::vector<median_box> cut{box_of_points(0, points.size())};
    std::vector<std::uint64_t> keyed;
    while (cut.size() < boxes) {
        std::size_t widest = cut.size();
        int channel = 0;
        for (std::size_t b = 0; b < cut.size(); ++b)
            for (int c = 0; c < 3; ++c)
                if (cut[b].end - cut[b].begin > 1 && cut[b].range[c] > 0 &&
                    (widest == cut.size() || cut[b].range[c] > cut[widest].range[channel])) {
                    widest = b;
                    channel = c;
                }
        if (widest == cut.size()) break;
        const std::size_t begin = cut[widest].begin, end = cut[widest].end;
        keyed.clear();
        for (std::size_t i = begin; i < end; ++i) {
            const palette_colour own = points[order[i]].colours.rounded();
            const std::uint64_t value[3] = {own.r, own.g, own.b};
            const std::uint64_t key = value[channel] << 16 | value[(channel + 1) % 3] << 8 | value[(channel + 2) % 3];
            keyed.push_back(key << 32 | order[i]);
        }
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = begin; i < end; ++i) order[i] = static_cast<std::uint32_t>(keyed[i - begin]);
        double total = 0, below = 0;
        for (std::size_t i = begin; i < end; ++i) total += points[order[i]].colours.weight;
        std::size_t at = begin;
        while (at + 1 < end && 2 * (below + points[order[at]].colours.weight) <= total)
            below += points[order[at++]].colours.weight;
        at = std::max(at, begin + 1);
        cut[widest] = box_of_points(begin, at);
        cut.push_back(box_of_points(at, end));
    }
    std::vector<weighed_colours> groups;
    groups.reserve(cut.size());
    for (const median_box& box : cut) {
        weighed_colours group;
        for (std::size_t i = box.begin; i < box.end; ++i) group.add(points[order[i]].colours);
        groups.push_back(group);
    }
    return groups;
}

namespace {

// What a palette loses on the points, each taking its nearest entry: per channel, the
// mean absolute difference over the pixels.
struct channel_losses {
    double mean[3] = {0, 0, 0};

    // No channel loses more than in `other` (rounding apart).
    bool within(const channel_losses& other) const
    {
        for (int c = 0; c < 3; ++c)
            if (mean[c] > other.mean[c] * (1 + 1e-12) + 1e-12) return false;
        return true;
    }
};

channel_losses losses_of(const std::vector<colour_point>& points, const std::vector<palette_colour>& palette)
{
    channel_losses losses;
    double pixels = 0;
    palette_sweep sweep(palette);
    for (const colour_point& p : points) {
        const palette_colour& entry = palette[sweep.nearest(p.colours.rounded())];
        const unsigned char held[3] = {entry.r, entry.g, entry.b};
        for (int c = 0; c < 3; ++c) losses.mean[c] += p.colours.weight * std::abs(p.mean[c] - held[c]);
        pixels += p.colours.weight;
    }
    for (int c = 0; c < 3; ++c) losses.mean[c] /= pixels;
    return losses;
}

} // namespace

std::vector<palette_colour> refined(const std::vector<colour_point>& points, std::vector<palette_colour> palette)
{
    for (int round = 0; round < most_refining_rounds; ++round) {
        std::vector<weighed_colours> moved(palette.size());
        palette_sweep sweep(palette);
        for (const colour_point& p : points) moved[sweep.nearest(p.colours.rounded())].add(p.colours);
        std::vector<weighed_colours> kept;
        for (const weighed_colours& group : moved)
            if (group.weight > 0) kept.push_back(group);
        std::vector<palette_colour> next = colours_of_groups(kept);
        if (next == palette) break;
        palette = std::move(next);
    }
    return palette;
}

counted_colours colours_counted(const palette_pixels& pixels)
{
    colour_group_table table;
    for (std::size_t i = 0; i < pixels.count; ++i)
        if (!pixels.transparent(i)) table.add(pixels.rgb + 3 * i);
    return {table.groups(), table.shift()};
}

} // namespace detail

used_colours colours_used(const palette_pixels& pixels, std::size_t most)
{
    used_colours used;
    int bits = 4;
    while ((std::size_t(1) << bits) < 4 * most + 4) ++bits;
    std::vector<std::uint32_t> table(std::size_t(1) << bits, no_packed_colour);
    const std::size_t mask = table.size() - 1;
    std::uint32_t last = no_packed_colour;
    for (std::size_t i = 0; i < pixels.count; ++i) {
        const unsigned char* rgb = pixels.rgb + 3 * i;
        if (pixels.transparent(i)) {
            used.transparent = true;
            if (!pixels.masked || rgb[0] != pixels.mask.r || rgb[1] != pixels.mask.g || rgb[2] != pixels.mask.b)
                used.transparent_by_alpha = true;
            continue;
        }
        const std::uint32_t colour = packed_colour(rgb);
        if (colour == last || !used.fits) continue;
        last = colour;
        std::size_t slot = hashed_slot(colour, bits);
        while (table[slot] != no_packed_colour && table[slot] != colour) slot = (slot + 1) & mask;
        if (table[slot] == colour) continue;
        if (used.colours.size() == most) {
            used.fits = false;
            continue;
        }
        table[slot] = colour;
        used.colours.push_back({rgb[0], rgb[1], rgb[2]});
    }
    return used;
}

std::vector<palette_colour> reduced_palette(const palette_pixels& pixels, std::size_t colours)
{
    using namespace detail;
    const counted_colours table = colours_counted(pixels);
    const std::vector<counted_group>& counted = table.groups;
    if (counted.empty()) return {};
    std::vector<colour_point> points(counted.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        colour_point& p = points[i];
        p.colours.weight = counted[i].pixels;
        for (int c = 0; c < 3; ++c) {
            p.colours.sum[c] = static_cast<double>(counted[i].sum[c]);
            p.mean[c] = p.colours.mean(c);
        }
    }
    if (table.shift == 0 && points.size() <= colours) {
        std::vector<weighed_colours> own;
        for (const colour_point& p : points) own.push_back(p.colours);
        return colours_of_groups(own);
    }
    // A median cut is the yardstick: the palette made is kept only where no channel
    // loses more than with it. Else the median cut, refined where that too keeps
    // every channel within it.
    const std::vector<palette_colour> median = colours_of_groups(median_cut(points, colours));
    const channel_losses median_losses = losses_of(points, median);
    std::vector<weighed_colours> groups;
    if (points.size() > groups_per_palette_colour * colours) {
        groups = cut_by_variance(points, groups_per_palette_colour * colours);
    } else {
        for (const colour_point& p : points) groups.push_back(p.colours);
    }
    groups = merge_nearest(std::move(groups), colours);
    std::vector<palette_colour> palette = refined(points, colours_of_groups(groups));
    if (losses_of(points, palette).within(median_losses)) return palette;
    palette = refined(points, median);
    if (losses_of(points, palette).within(median_losses)) return palette;
    return median;
}

nearest_palette_entry::nearest_palette_entry(const std::vector<palette_colour>& palette)
    : palette_(palette),
      block_start_(std::size_t(1) << 15, unlisted),
      block_count_(std::size_t(1) << 15, 0),
      remembered_colour_(std::size_t(1) << remembered_bits, no_packed_colour),
      remembered_entry_(std::size_t(1) << remembered_bits, 0)
{
}

std::size_t nearest_palette_entry::of(const unsigned char* rgb)
{
    const std::uint32_t colour = packed_colour(rgb);
    const std::size_t slot = hashed_slot(colour, remembered_bits);
    if (remembered_colour_[slot] != colour) {
        remembered_colour_[slot] = colour;
        remembered_entry_[slot] = static_cast<unsigned char>(looked_up(rgb));
    }
    return remembered_entry_[slot];
}

std::size_t nearest_palette_entry::looked_up(const unsigned char* rgb)
{
    const std::size_t block = std::size_t(rgb[0] >> 3) << 10 | std::size_t(rgb[1] >> 3) << 5 | (rgb[2] >> 3);
    if (block_start_[block] == unlisted) list_block(block);
    const std::size_t start = block_start_[block];
    std::size_t best = candidates_[start];
    int best_distance = std::numeric_limits<int>::max();
    for (std::size_t k = start; k < start + block_count_[block]; ++k) {
        // The candidates come nearest the block first: none after this one can be nearer.
        if (candidate_bound_[k] > best_distance) break;
        const palette_colour& p = palette_[candidates_[k]];
        const int dr = p.r - rgb[0], dg = p.g - rgb[1], db = p.b - rgb[2];
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance || (distance == best_distance && candidates_[k] < best)) {
            best_distance = distance;
            best = candidates_[k];
        }
    }
    return best;
}

void nearest_palette_entry::list_block(std::size_t block)
{
    const int low[3] = {int(block >> 10) << 3, int((block >> 5) & 31) << 3, int(block & 31) << 3};
    // An entry may be nearest a colour of the block only where its nearest point of the
    // block is no farther than some entry's farthest.
    std::vector<std::pair<int, std::size_t>> listed(palette_.size());
    int bound = std::numeric_limits<int>::max();
    for (std::size_t e = 0; e < palette_.size(); ++e) {
        const int value[3] = {palette_[e].r, palette_[e].g, palette_[e].b};
        int near = 0, far = 0;
        for (int c = 0; c < 3; ++c) {
            const int high = low[c] + 7;
            const int outside = value[c] < low[c] ? low[c] - value[c] : value[c] > high ? value[c] - high : 0;
            const int farthest = std::max(std::abs(value[c] - low[c]), std::abs(value[c] - high));
            near += outside * outside;
            far += farthest * farthest;
        }
        listed[e] = {near, e};
        bound = std::min(bound, far);
    }
    listed.erase(std::remove_if(listed.begin(), listed.end(), [bound](const auto& l) { return l.first > bound; }),
                 listed.end());
    std::sort(listed.begin(), listed.end());
    block_start_[block] = static_cast<std::uint32_t>(candidates_.size());
    for (const auto& [near, e] : listed) {
        candidates_.push_back(static_cast<unsigned char>(e));
        candidate_bound_.push_back(near);
    }
    block_count_[block] = static_cast<std::uint16_t>(listed.size());
}

} // namespace pelarn
