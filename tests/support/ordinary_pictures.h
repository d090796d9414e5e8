// Whole, small picture files of the forms users meet whose reading keeps something
// beside the pixels (a colour map, a file's samples), written byte by byte where the
// toolkit cannot write that form: colour-mapped TGAs, TIFFs of any samples, PNGs of
// 1, 2 or 4-bit palettes or grey with alpha.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "support/picture_headers.h"

namespace pelarn::test {

// An uncompressed colour-mapped TGA of w x h pixels with 8-bit indices into a map of
// `entries` colours of 24 bits, its rows from the top; pixel i takes entry
// (i * 37 + 5) modulo the first 256 entries, which an 8-bit index reaches.
inline std::string colour_mapped_tga(std::uint32_t w, std::uint32_t h, std::uint32_t entries)
{
    std::string s = picture_bytes({0, 1, 1}) + le16(0) + le16(entries) + picture_bytes({24}) + le16(0) + le16(0) +
                    le16(w) + le16(h) + picture_bytes({8, 0x20});
    for (std::uint32_t i = 0; i < entries; ++i)
        s += picture_bytes({int(i * 7 & 255), int(i * 13 & 255), int((i * 31 + i / 256) & 255)});
    const std::uint32_t reached = entries < 256 ? entries : 256;
    for (std::uint32_t i = 0; i < w * h; ++i) s.push_back(static_cast<char>((i * 37 + 5) % reached));
    return s;
}

// A little-endian, uncompressed TIFF of one strip: w x h pixels of `samples` samples
// of `bits` bits each, `photometric` as libtiff numbers it (1 grey, 2 RGB, 5 CMYK),
// with an extra sample of unassociated alpha where `alpha`; `pixels` is the strip.
inline std::string tiff_file(std::uint32_t w, std::uint32_t h, int samples, int bits, int photometric,
                             const std::string& pixels, bool alpha = false)
{
    struct entry {
        int tag, type;
        std::uint32_t count, value;
    };
    const std::uint32_t entries = alpha ? 11 : 10;
    const std::uint32_t bits_at = 8 + 2 + 12 * entries + 4;
    const std::uint32_t pixels_at = bits_at + 2 * samples;
    const std::vector<entry> fields = {
        {256, 4, 1, w}, {257, 4, 1, h}, {258, 3, std::uint32_t(samples), 0}, {259, 3, 1, 1},
        {262, 3, 1, std::uint32_t(photometric)}, {273, 4, 1, pixels_at}, {277, 3, 1, std::uint32_t(samples)},
        {278, 4, 1, h}, {279, 4, 1, std::uint32_t(pixels.size())}, {284, 3, 1, 1}, {338, 3, 1, 2}};
    std::string s = "II" + le16(42) + le32(8) + le16(entries);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const entry& e = fields[i];
        s += le16(e.tag) + le16(e.type) + le32(e.count);
        if (e.tag == 258)
            s += samples <= 2 ? le16(bits) + le16(samples == 2 ? bits : 0) : le32(bits_at);
        else
            s += e.type == 3 ? le16(e.value) + le16(0) : le32(e.value);
    }
    s += le32(0);
    for (int i = 0; i < samples; ++i) s += le16(bits);
    return s + pixels;
}

// A PNG of w x h pixels of colour type `colour_type` and `depth` bits a sample, its
// rows `rows` as they are stored (each without its filter byte, which is 0), with
// the palette `palette` (three bytes a colour) where it is not empty.
inline std::string png_file(std::uint32_t w, std::uint32_t h, int depth, int colour_type,
                            const std::vector<std::string>& rows, const std::string& palette = std::string())
{
    const auto chunk = [](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(0);
    };
    std::string raw;
    for (const std::string& row : rows) raw += '\0' + row;
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);
    std::string png = picture_bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) +
                      chunk("IHDR", be32(w) + be32(h) + picture_bytes({depth, colour_type, 0, 0, 0}));
    if (!palette.empty()) png += chunk("PLTE", palette);
    return png_with_whole_checksums(png + chunk("IDAT", packed) + chunk("IEND", std::string()));
}

// A palette PNG of w x h pixels whose indices of `depth` bits run through all
// 2^depth colours of its palette.
inline std::string palette_png(std::uint32_t w, std::uint32_t h, int depth)
{
    const int colours = 1 << depth;
    std::string palette;
    for (int i = 0; i < colours; ++i) palette += picture_bytes({(i * 67) & 255, 255 - i * 15, (i * 29 + 40) & 255});
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::string row((w * depth + 7) / 8, '\0');
        for (std::uint32_t x = 0; x < w; ++x) {
            const int index = static_cast<int>((x + 3 * y) % colours);
            const std::uint32_t bit = x * depth;
            row[bit / 8] = static_cast<char>(row[bit / 8] | index << (8 - depth - bit % 8));
        }
        rows.push_back(row);
    }
    return png_file(w, h, depth, 3, rows, palette);
}

// A masked icon (or, where `cursor`, a cursor with its hot spot at (1, 2)) of w x h
// pixels with `depth` (4 or 8) bits of palette index each, as icon editors write them:
// a palette of `colours` distinct colours (at most 2^depth), the colour bitmap, then
// its AND mask, both from the bottom row up, each row padded to 4 bytes. Pixel (x, y)
// takes entry (3x + 5y) modulo `used` (all `colours` where 0), and is transparent where
// (x + 2y) % 5 == 0, or nowhere where not `transparent` (an icon whose mask is all clear).
inline std::string masked_icon(bool cursor, std::uint32_t w, std::uint32_t h, int depth, std::uint32_t colours,
                               bool transparent = true, std::uint32_t used = 0)
{
    if (used == 0) used = colours;
    const std::uint32_t row = (w * depth + 31) / 32 * 4;
    const std::uint32_t mask_row = (w + 31) / 32 * 4;
    std::string dib = le32(40) + le32(w) + le32(2 * h) + le16(1) + le16(depth) + le32(0) +
                      le32((row + mask_row) * h) + le32(0) + le32(0) + le32(colours) + le32(0);
    for (std::uint32_t i = 0; i < colours; ++i)
        dib += picture_bytes({int((i * 29 + 40) & 255), int((255 - i * 15) & 255), int((i * 67) & 255), 0});
    std::string pixels, mask;
    for (std::uint32_t y = h; y-- > 0;) {
        std::string bits(row, '\0'), masked(mask_row, '\0');
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t entry = (3 * x + 5 * y) % used;
            const std::uint32_t bit = x * depth;
            bits[bit / 8] = static_cast<char>(bits[bit / 8] | entry << (8 - depth - bit % 8));
            if (transparent && (x + 2 * y) % 5 == 0) masked[x / 8] = static_cast<char>(masked[x / 8] | 0x80 >> (x % 8));
        }
        pixels += bits;
        mask += masked;
    }
    dib += pixels + mask;
    return le16(0) + le16(cursor ? 2 : 1) + le16(1) +
           picture_bytes({int(w), int(h), colours < 256 ? int(colours) : 0, 0}) + le16(1) +
           le16(cursor ? 2 : depth) + le32(static_cast<std::uint32_t>(dib.size())) + le32(6 + 16) + dib;
}

} // namespace pelarn::test
