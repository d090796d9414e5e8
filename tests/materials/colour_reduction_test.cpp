// The colour reduction's steps, each against what it promises and against a reference
// of its own: the counted groups against the colours grouped directly, the variance cut
// and the merges against a search over every choice, the rounds against the fixed
// point they end at, the nearest-entry searches against a look at every entry. A step
// that breaks its promise still gives a palette, often one the median cut beside it
// stands in for: so each step is looked at by itself.
#include "materials/colour_reduction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace pelarn::test {
namespace {

using detail::colour_point;
using detail::weighed_colours;

using colour = std::array<int, 3>;

colour_point point_of(const colour& c, double weight)
{
    colour_point p;
    p.colours.weight = weight;
    for (int k = 0; k < 3; ++k) {
        p.colours.sum[k] = weight * c[k];
        p.mean[k] = c[k];
    }
    return p;
}

// `count` distinct colours at random, each on 1 to 50 pixels.
std::vector<colour_point> random_points(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255), weight(1, 50);
    std::map<colour, int> chosen;
    while (static_cast<int>(chosen.size()) < count) chosen[{level(random), level(random), level(random)}] = weight(random);
    std::vector<colour_point> points;
    for (const auto& [c, w] : chosen) points.push_back(point_of(c, w));
    return points;
}

// The squared error of a box's points about their mean, summed point by point.
double box_error(const std::vector<colour_point>& box)
{
    weighed_colours all;
    for (const colour_point& p : box) all.add(p.colours);
    double error = 0;
    for (const colour_point& p : box)
        for (int c = 0; c < 3; ++c) error += p.colours.weight * (p.mean[c] - all.mean(c)) * (p.mean[c] - all.mean(c));
    return error;
}

// A box's weight and sums, rounded to a thousandth so that sums added in another order
// compare equal.
using box_key = std::array<long long, 4>;
box_key key_of(const weighed_colours& w)
{
    const auto thousandths = [](double v) { return static_cast<long long>(v * 1000 + 0.5); };
    return {thousandths(w.weight), thousandths(w.sum[0]), thousandths(w.sum[1]), thousandths(w.sum[2])};
}

std::vector<box_key> keys_of(const std::vector<weighed_colours>& groups)
{
    std::vector<box_key> keys;
    for (const weighed_colours& g : groups) keys.push_back(key_of(g));
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The boxes a variance cut makes, found by trying every choice: each time the box of
// the largest error (summed point by point) is cut where the two halves' errors add up
// least, over every channel and every place between two of its points' levels.
std::vector<weighed_colours> cut_by_trying_every_place(const std::vector<colour_point>& points, std::size_t boxes)
{
    std::vector<std::vector<colour_point>> cut{points};
    while (cut.size() < boxes) {
        std::size_t worst = cut.size();
        for (std::size_t b = 0; b < cut.size(); ++b)
            if (cut[b].size() > 1 && (worst == cut.size() || box_error(cut[b]) > box_error(cut[worst]))) worst = b;
        if (worst == cut.size()) break;
        double best = std::numeric_limits<double>::infinity();
        std::vector<colour_point> best_low, best_high;
        for (int c = 0; c < 3; ++c)
            for (int place = 0; place < 255; ++place) {
                std::vector<colour_point> low, high;
                for (const colour_point& p : cut[worst]) (p.mean[c] <= place ? low : high).push_back(p);
                if (low.empty() || high.empty()) continue;
                const double error = box_error(low) + box_error(high);
                if (error < best) {
                    best = error;
                    best_low = low;
                    best_high = high;
                }
            }
        cut[worst] = best_low;
        cut.push_back(best_high);
    }
    std::vector<weighed_colours> groups;
    for (const auto& box : cut) {
        weighed_colours g;
        for (const colour_point& p : box) g.add(p.colours);
        groups.push_back(g);
    }
    return groups;
}

struct variance_cut_case {
    unsigned seed;
    int points;
    std::size_t boxes;
};

TEST(colour_reduction_steps, the_variance_cut_splits_the_box_of_most_error_where_it_leaves_least)
{
    // One cut alone, then enough that boxes of unlike weights compete for the next cut.
    const variance_cut_case cases[] = {{1, 40, 2}, {2, 60, 7}, {3, 150, 24}};
    for (const variance_cut_case& c : cases) {
        std::vector<colour_point> points = random_points(c.seed, c.points);
        const std::vector<weighed_colours> expected = cut_by_trying_every_place(points, c.boxes);
        const std::vector<weighed_colours> cut = detail::cut_by_variance(points, c.boxes);
        EXPECT_EQ(keys_of(cut), keys_of(expected)) << "seed " << c.seed;
    }
}

// The cost of merging two groups as the squared error the merge adds, from their sums.
double error_added(const weighed_colours& a, const weighed_colours& b)
{
    weighed_colours both = a;
    both.add(b);
    double added = 0;
    for (int c = 0; c < 3; ++c)
        added += a.sum[c] * a.sum[c] / a.weight + b.sum[c] * b.sum[c] / b.weight - both.sum[c] * both.sum[c] / both.weight;
    return added;
}

TEST(colour_reduction_steps, merges_take_the_pair_that_adds_least_error_each_time)
{
    for (const unsigned seed : {4u, 5u}) {
        std::vector<weighed_colours> groups;
        for (const colour_point& p : random_points(seed, 40)) groups.push_back(p.colours);
        std::vector<weighed_colours> expected = groups;
        while (expected.size() > 12) {
            std::size_t a = 0, b = 1;
            for (std::size_t i = 0; i < expected.size(); ++i)
                for (std::size_t j = i + 1; j < expected.size(); ++j)
                    if (error_added(expected[i], expected[j]) < error_added(expected[a], expected[b])) a = i, b = j;
            expected[a].add(expected[b]);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(b));
        }
        EXPECT_EQ(keys_of(detail::merge_nearest(groups, 12)), keys_of(expected)) << "seed " << seed;
    }
}

// What the points lose on each channel where each takes its group's mean, from the
// groups' sums: the points' sum of squares less each group's sum squared over its weight.
std::array<double, 3> channel_losses(const std::vector<colour_point>& points, const std::vector<weighed_colours>& groups)
{
    std::array<double, 3> lost{0, 0, 0};
    for (const colour_point& p : points)
        for (int c = 0; c < 3; ++c) lost[c] += p.colours.weight * p.mean[c] * p.mean[c];
    for (const weighed_colours& g : groups)
        for (int c = 0; c < 3; ++c) lost[c] -= g.sum[c] * g.sum[c] / g.weight;
    return lost;
}

TEST(colour_reduction_steps, merges_that_cost_the_same_fall_on_each_channel_in_turn)
{
    // Two pairs a level apart along each channel, far from each other, on a pixel
    // each: every merge of a pair costs the same. Three merges, one per channel.
    std::vector<colour_point> points;
    for (int channel = 0; channel < 3; ++channel)
        for (int pair = 0; pair < 2; ++pair) {
            colour c{40 + 120 * pair, 40 + 60 * channel, 200 - 80 * pair};
            points.push_back(point_of(c, 1));
            ++c[channel];
            points.push_back(point_of(c, 1));
        }
    std::vector<weighed_colours> groups;
    for (const colour_point& p : points) groups.push_back(p.colours);
    const std::vector<weighed_colours> merged = detail::merge_nearest(groups, groups.size() - 3);
    const std::array<double, 3> lost = channel_losses(points, merged);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(lost[c], 0.5, 1e-9) << "channel " << c;
}

TEST(colour_reduction_steps, the_median_cut_leaves_no_box_empty)
{
    // One colour on more than half the pixels, the lowest on the widest channel: the
    // first median falls before every point, and the box below it holds that colour.
    std::vector<colour_point> points{point_of({0, 100, 100}, 100)};
    for (int r = 10; r <= 250; r += 10) points.push_back(point_of({r, 100 + r % 3, 100}, 1));
    const std::vector<weighed_colours> boxes = detail::median_cut(points, 8);
    EXPECT_EQ(boxes.size(), 8u);
    double weight = 0;
    for (const weighed_colours& box : boxes) {
        EXPECT_GT(box.weight, 0);
        weight += box.weight;
    }
    EXPECT_EQ(weight, 125);
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const weighed_colours& b) {
        return b.weight == 100 && b.rounded() == palette_colour{0, 100, 100};
    })) << "the heaviest colour a box of its own";
}

// The entry nearest a colour by looking at every entry, the first of equals.
std::size_t nearest_of_all(const std::vector<palette_colour>& palette, const colour& c)
{
    std::size_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (std::size_t e = 0; e < palette.size(); ++e) {
        const int dr = palette[e].r - c[0], dg = palette[e].g - c[1], db = palette[e].b - c[2];
        if (dr * dr + dg * dg + db * db < best_distance) best_distance = dr * dr + dg * dg + db * db, best = e;
    }
    return best;
}

TEST(colour_reduction_steps, refining_ends_with_each_entry_the_mean_of_the_points_nearest_it)
{
    struct refining_case {
        const char* name;
        std::vector<colour_point> points;
        std::vector<palette_colour> start;
    };
    const refining_case cases[] = {
        {"an_entry_off_its_points", {point_of({0, 0, 0}, 1), point_of({10, 0, 0}, 1), point_of({100, 0, 0}, 1)},
         {{0, 0, 0}, {100, 0, 0}}},
        {"an_entry_no_point_takes",
         {point_of({20, 30, 40}, 3), point_of({24, 30, 40}, 1), point_of({200, 10, 10}, 2), point_of({210, 14, 10}, 2)},
         {{20, 30, 40}, {200, 10, 10}, {255, 255, 255}}},
    };
    for (const refining_case& c : cases) {
        const std::vector<palette_colour> palette = detail::refined(c.points, c.start);
        std::vector<weighed_colours> taken(palette.size());
        for (const colour_point& p : c.points)
            taken[nearest_of_all(palette, {int(p.mean[0]), int(p.mean[1]), int(p.mean[2])})].add(p.colours);
        for (std::size_t e = 0; e < palette.size(); ++e) {
            ASSERT_GT(taken[e].weight, 0) << c.name << ": entry " << e << " takes no point";
            EXPECT_EQ(palette[e], taken[e].rounded()) << c.name << ": entry " << e << " is not its points' mean";
        }
    }
}

struct nearest_case {
    const char* name;
    std::vector<palette_colour> palette;
    std::vector<colour> colours;
};

std::vector<palette_colour> random_palette(unsigned seed, int entries, int low, int high)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(low, high);
    std::vector<palette_colour> palette;
    for (int e = 0; e < entries; ++e)
        palette.push_back({static_cast<unsigned char>(level(random)), static_cast<unsigned char>(level(random)),
                           static_cast<unsigned char>(level(random))});
    return palette;
}

std::vector<colour> random_colours(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255);
    std::vector<colour> colours;
    for (int i = 0; i < count; ++i) colours.push_back({level(random), level(random), level(random)});
    return colours;
}

std::vector<nearest_case> nearest_cases()
{
    // A lattice 50 levels a step and the colours 5 levels a step: many colours lie as
    // near two or more entries.
    std::vector<palette_colour> lattice;
    for (int r = 0; r < 256; r += 50)
        for (int g = 0; g < 256; g += 50)
            for (int b = 0; b < 256; b += 50)
                lattice.push_back({static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)});
    std::vector<colour> between;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) between.push_back({r, g, b});
    std::vector<colour> corner_block;
    for (int r = 0; r < 16; ++r)
        for (int g = 0; g < 16; ++g)
            for (int b = 0; b < 16; ++b) corner_block.push_back({r, g, b});
    std::vector<palette_colour> doubled = random_palette(9, 40, 0, 255);
    doubled.insert(doubled.end(), doubled.begin(), doubled.end());
    std::reverse(doubled.begin(), doubled.end());
    return {
        {"full_palette", random_palette(6, 256, 0, 255), random_colours(1, 20000)},
        {"few_entries", random_palette(7, 5, 0, 255), random_colours(2, 5000)},
        {"entries_crowded_in_a_corner", random_palette(8, 200, 90, 130), random_colours(3, 20000)},
        {"entries_twice", doubled, random_colours(4, 5000)},
        {"lattice", lattice, between},
        // As near the corner 7, 7, 7 of its block of colours as the entry inside the
        // block, that corner the first entry's nearest point of the block.
        {"an_entry_outside_a_block_as_near_its_corner", {{14, 14, 14}, {0, 0, 0}}, corner_block},
    };
}

TEST(colour_reduction_steps, every_colour_is_given_its_nearest_entry)
{
    for (const nearest_case& c : nearest_cases()) {
        detail::palette_sweep sweep(c.palette);
        nearest_palette_entry lookup(c.palette);
        std::size_t sweep_wrong = 0, lookup_wrong = 0;
        for (const colour& k : c.colours) {
            const std::size_t expected = nearest_of_all(c.palette, k);
            const palette_colour asked{static_cast<unsigned char>(k[0]), static_cast<unsigned char>(k[1]),
                                       static_cast<unsigned char>(k[2])};
            const unsigned char rgb[3] = {asked.r, asked.g, asked.b};
            sweep_wrong += sweep.nearest(asked) != expected;
            lookup_wrong += lookup.of(rgb) != expected;
        }
        EXPECT_EQ(sweep_wrong, 0u) << c.name << ": colours the sweep gives another entry";
        EXPECT_EQ(lookup_wrong, 0u) << c.name << ": colours the look-up gives another entry";
    }
}

// The groups `rgb`'s colours fall into at `shift`, counted directly.
std::map<std::uint32_t, detail::counted_group> grouped_at(const std::vector<unsigned char>& rgb, int shift)
{
    std::map<std::uint32_t, detail::counted_group> groups;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        const std::uint32_t key = std::uint32_t(rgb[i] >> shift) << 16 | (rgb[i + 1] >> shift) << 8 | rgb[i + 2] >> shift;
        detail::counted_group& g = groups[key];
        g.key = key;
        ++g.pixels;
        for (int c = 0; c < 3; ++c) g.sum[c] += rgb[i + c];
    }
    return groups;
}

struct counted_picture {
    const char* name;
    std::vector<unsigned char> (*make)();
};

constexpr std::size_t most_groups = std::size_t(1) << most_counted_bits;

// Colour i of 2^17 + 1 distinct colours: red from the top bits, green the next eight,
// blue the lowest one; the one past 2^17 is blue 2.
colour consecutive_colour(std::size_t i)
{
    return i == most_groups ? colour{0, 0, 2} : colour{int(i >> 9), int(i >> 1 & 255), int(i & 1)};
}

std::vector<unsigned char> pixels_of(const std::vector<colour>& colours)
{
    std::vector<unsigned char> rgb;
    for (const colour& c : colours)
        for (int k = 0; k < 3; ++k) rgb.push_back(static_cast<unsigned char>(c[k]));
    return rgb;
}

// The smallest pictures that count coarser are of 2^17 + 1 pixels, each of its own
// colour: the group that would make the table more than half full comes with the last.
std::vector<counted_picture> counted_pictures()
{
    return {
        {"few_colours",
         [] {
             std::vector<colour> colours;
             for (int i = 0; i < 3000; ++i) colours.push_back({i % 37 * 7, i % 11, 250 - i % 5});
             return pixels_of(colours);
         }},
        {"two_to_the_17_colours",
         [] {
             std::vector<colour> colours;
             for (std::size_t i = 0; i < most_groups; ++i) colours.push_back(consecutive_colour(i));
             return pixels_of(colours);
         }},
        {"one_colour_more",
         [] {
             std::vector<colour> colours;
             for (std::size_t i = 0; i <= most_groups; ++i) colours.push_back(consecutive_colour(i));
             return pixels_of(colours);
         }},
        {"one_colour_more_shuffled",
         [] {
             std::vector<colour> colours;
             for (std::size_t i = 0; i <= most_groups; ++i) colours.push_back(consecutive_colour(i));
             std::shuffle(colours.begin(), colours.end(), std::mt19937(5));
             return pixels_of(colours);
         }},
        // Colours seen before coming again once the groups are coarser.
        {"one_colour_more_and_some_again",
         [] {
             std::vector<colour> colours;
             for (std::size_t i = 0; i <= most_groups; ++i) colours.push_back(consecutive_colour(i));
             for (std::size_t i = 0; i < 1000; ++i) colours.push_back(consecutive_colour(i * 97));
             return pixels_of(colours);
         }},
        // Even levels only: a bit coarser still leaves as many, so two bits at once.
        {"one_colour_more_of_even_levels",
         [] {
             std::vector<colour> colours;
             for (int i = 0; i <= int(most_groups); ++i) colours.push_back({2 * (i >> 14), 2 * (i >> 7 & 127), 2 * (i & 127)});
             std::shuffle(colours.begin(), colours.end(), std::mt19937(6));
             return pixels_of(colours);
         }},
    };
}

TEST(colour_reduction_steps, colours_are_counted_at_the_finest_shift_that_keeps_the_groups_within_bound)
{
    for (const counted_picture& c : counted_pictures()) {
        const std::vector<unsigned char> rgb = c.make();
        int shift = 0;
        while (grouped_at(rgb, shift).size() > most_groups) ++shift;
        palette_pixels pixels;
        pixels.rgb = rgb.data();
        pixels.count = rgb.size() / 3;
        const detail::counted_colours counted = detail::colours_counted(pixels);
        EXPECT_EQ(counted.shift, shift) << c.name;
        std::map<std::uint32_t, detail::counted_group> got;
        for (const detail::counted_group& g : counted.groups) got[g.key] = g;
        const std::map<std::uint32_t, detail::counted_group> expected = grouped_at(rgb, counted.shift);
        ASSERT_EQ(got.size(), expected.size()) << c.name;
        std::size_t differ = 0;
        for (auto a = got.cbegin(), b = expected.cbegin(); a != got.cend(); ++a, ++b)
            differ += a->first != b->first || a->second.pixels != b->second.pixels ||
                      !std::equal(a->second.sum, a->second.sum + 3, b->second.sum);
        EXPECT_EQ(differ, 0u) << c.name << ": groups counted otherwise than the colours fall";
    }
}

} // namespace
} // namespace pelarn::test
