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

} // namespace pelarn
