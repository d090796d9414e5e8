// The colours of a picture's pixels for a format that indexes a palette (a GIF): the
// colours themselves where they fit, else a palette of fewer made to lose little.
//
// Colours are counted at their full 8 bits. A reduction weighs each colour by its
// pixels and makes the palette whose colours, each pixel taking its nearest, leave the
// least squared error: the nearest colours merge first (Ward's rule: merging two
// groups costs the weights' harmonic half times their means' squared distance), so
// that a picture of a few colours too many loses a level in one of them, not a whole
// picture's worth. A picture of many colours is first cut into a few more groups
// than the palette holds, each cut where it leaves the least variance (a median cut
// splits at the median, which serves worse), and the groups merge from there; a
// few rounds of moving each colour to its nearest entry and each entry to its
// colours' mean (k-means) end it.
//
// The least squared error overall may still lose more on one channel than a median
// cut would (a channel of little spread beside wide ones, a grid of colours a level
// apart): a median cut of the same colours (Heckbert's, colours equal in the cut
// channel ordered by the next channels) is made beside it, and the palette is kept
// only where its mean error on every channel is no more than the median cut's; else
// the median cut refined by the same rounds where that holds, else the median cut
// itself. So a reduction never loses more on a channel than a median cut.
//
// A table that grows past 2^most_counted_bits groups counts colours a bit coarser
// per channel, each group keeping its colours' exact mean, so its memory has a bound
// (8 MB); there the errors compared are those of the groups' means. No dithering: a
// pixel given its nearest entry already has the least error it can, and scattering
// it only adds to the mean error.
//
// Every allocation is a standard container's: a shortage throws std::bad_alloc and
// leaves nothing behind.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarn {

struct palette_colour {
    unsigned char r = 0, g = 0, b = 0;
    bool operator==(const palette_colour& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const palette_colour& o) const { return !(*this == o); }
};

// The pixels a palette is made for: `count` pixels of three bytes from `rgb`, less
// the transparent ones: those whose `alpha`, where given, is below half (a one-bit
// transparency keeps what is more opaque than not), and those of the mask colour
// where `masked`.
struct palette_pixels {
    const unsigned char* rgb = nullptr;
    std::size_t count = 0;
    const unsigned char* alpha = nullptr;
    bool masked = false;
    palette_colour mask;

    bool transparent(std::size_t i) const
    {
        const unsigned char* p = rgb + 3 * i;
        return (alpha && alpha[i] < 128) || (masked && p[0] == mask.r && p[1] == mask.g && p[2] == mask.b);
    }
};

// What the opaque pixels hold: their colours in the order they first come, where at
// most `most` (else `colours` is cut short and `fits` false), and whether any pixel
// is transparent, and whether any is so by its alpha alone.
struct used_colours {
    std::vector<palette_colour> colours;
    bool fits = true;
    bool transparent = false;
    bool transparent_by_alpha = false;
};
used_colours colours_used(const palette_pixels& pixels, std::size_t most);

// The most colour groups a reduction counts before it counts coarser: 2^most_counted_bits.
constexpr int most_counted_bits = 17;

// A palette of at most `colours` (1 to 256) colours for the opaque pixels of
// `pixels`, as the opening comment says; the pixels' own colours where they are not
// more. Repeatable: the same pixels give the same palette.
std::vector<palette_colour> reduced_palette(const palette_pixels& pixels, std::size_t colours);

// The entry of a palette (of at most 256 colours) nearest a colour by squared distance,
// the first of equals. Each of the 32,768 blocks of 8 x 8 x 8 colours keeps, once a
// colour in it is asked for, the few entries that may be nearest something in it,
// nearest the block first, so that a look-up ends at the first entry farther from the
// block than the best found is from the colour. The answers for the colours asked
// last are kept in a small table (a colour's slot by its hash, the last asked
// keeping it): a picture asks for each of its colours many times.
class nearest_palette_entry {
public:
    explicit nearest_palette_entry(const std::vector<palette_colour>& palette);
    std::size_t of(const unsigned char* rgb);

private:
    static constexpr std::uint32_t unlisted = 0xFFFFFFFFu;
    static constexpr int remembered_bits = 16;
    void list_block(std::size_t block);
    std::size_t looked_up(const unsigned char* rgb);
    std::vector<palette_colour> palette_;
    std::vector<std::uint32_t> block_start_;
    std::vector<std::uint16_t> block_count_;
    std::vector<unsigned char> candidates_;
    // Each candidate's squared distance from its block.
    std::vector<int> candidate_bound_;
    // The colours asked last (0xFFFFFFFF: none) and their entries.
    std::vector<std::uint32_t> remembered_colour_;
    std::vector<unsigned char> remembered_entry_;
};

// The reduction's steps, each with the promise its tests hold it to. Only the
// reduction itself calls them.
namespace detail {

// Colours counted together: those whose channels agree but for their lowest `shift`
// bits, with their pixels and the sums of their channels (`key`: the colour at that
// shift, red in the high byte).
struct counted_group {
    std::uint32_t key = 0xFFFFFFFFu;
    std::uint32_t pixels = 0;
    std::uint64_t sum[3] = {0, 0, 0};
};

// The opaque pixels' colours as the reduction counts them: exact (shift 0) up to
// 2^most_counted_bits groups, else each channel's lowest `shift` bits dropped, the
// fewest that keep the groups within that bound, in no particular order.
struct counted_colours {
    std::vector<counted_group> groups;
    int shift = 0;
};
counted_colours colours_counted(const palette_pixels& pixels);

// A group of colours as the reduction weighs it: its pixels and the sums of their
// channels, so that groups merge by adding.
struct weighed_colours {
    double weight = 0;
    double sum[3] = {0, 0, 0};
    double mean(int c) const { return sum[c] / weight; }
    void add(const weighed_colours& o)
    {
        weight += o.weight;
        for (int c = 0; c < 3; ++c) sum[c] += o.sum[c];
    }
    palette_colour rounded() const
    {
        const auto channel = [this](int c) {
            return static_cast<unsigned char>(std::min(255.0, std::max(0.0, std::floor(mean(c) + 0.5))));
        };
        return {channel(0), channel(1), channel(2)};
    }
};

// A counted group and its mean.
struct colour_point {
    weighed_colours colours;
    double mean[3] = {0, 0, 0};
};

// `points` (reordered) cut into at most `boxes` boxes, each time the box of the
// largest squared error cut in two across the channel and place that leave the least.
std::vector<weighed_colours> cut_by_variance(std::vector<colour_point>& points, std::size_t boxes);

// `groups` merged, each time the pair that costs least by Ward's rule (of pairs that
// cost the same, the one whose cost falls on the channels that lost least so far),
// until at most `count` are left.
std::vector<weighed_colours> merge_nearest(std::vector<weighed_colours> groups, std::size_t count);

// Heckbert's median cut of `points` into at most `boxes` boxes, none empty.
std::vector<weighed_colours> median_cut(const std::vector<colour_point>& points, std::size_t boxes);

// `palette` after rounds of moving each point to its nearest entry and each entry to
// its points' mean, until no entry moves or the rounds run out.
std::vector<palette_colour> refined(const std::vector<colour_point>& points, std::vector<palette_colour> palette);

// The entry of a palette nearest a colour, the first of equals, for the groups the
// rounds move and measure: cheaper than listing the blocks of nearest_palette_entry
// (a picture of noise touches them all). The entries are held in the order of their
// channels' sum, and the search goes out both ways from the colour's sum until the
// sums alone are farther apart than the best found: a sum's difference d means a
// squared distance of at least d * d / 3.
class palette_sweep {
public:
    explicit palette_sweep(const std::vector<palette_colour>& palette);
    std::size_t nearest(const palette_colour& colour) const;

private:
    struct entry {
        int sum, r, g, b;
        std::size_t index;
    };
    std::vector<entry> entries_;
};

} // namespace detail

} // namespace pelarn
