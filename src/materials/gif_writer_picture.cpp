/*
 * Turns a picture into one whose pixels, palette and mask agree for the GIF writer. It counts the
 * opaque pixels' colours, picks a palette (the picture's own, the colours used, or a reduced one),
 * adds a transparent entry if needed, and then either sets the palette on the picture as it stands
 * or writes a new picture pixel by pixel. The pixel data and alpha are borrowed from the picture
 * throughout, so it is replaced only as the last step.
 */
#include "materials/gif_writer_picture.h"

#include <algorithm>
#include <new>
#include <vector>

#include <wx/image.h>
#include <wx/palette.h>

#include "materials/colour_reduction.h"
#include "materials/picture_decoder_protocol.h"

namespace pelarn {

namespace {

bool holds_colour(const std::vector<palette_colour>& palette, const palette_colour& colour)
{
    return std::find(palette.begin(), palette.end(), colour) != palette.end();
}

// `preferred` where no entry of `palette` (of at most 255 colours) holds it, else the
// first of magenta and the colours a step bluer from it that none holds.
palette_colour colour_of_no_entry(const std::vector<palette_colour>& palette, const palette_colour& preferred)
{
    if (!holds_colour(palette, preferred)) return preferred;
    // Ends by step 255 at the latest: the 256 candidates differ in blue, and at most 255 entries
    // can hold them. With (255, 0, 255) and (255, 0, 254) taken, step 2 gives (255, 0, 253).
    for (int step = 0;; ++step) {
        const palette_colour candidate{255, 0, static_cast<unsigned char>(255 - step)};
        if (!holds_colour(palette, candidate)) return candidate;
    }
}

std::vector<palette_colour> colours_of_palette(const wxPalette& palette)
{
    std::vector<palette_colour> colours(static_cast<std::size_t>(std::max(0, palette.GetColoursCount())));
    for (std::size_t i = 0; i < colours.size(); ++i)
        palette.GetRGB(static_cast<int>(i), &colours[i].r, &colours[i].g, &colours[i].b);
    return colours;
}

wxPalette toolkit_palette(const std::vector<palette_colour>& colours)
{
    std::vector<unsigned char> red(colours.size()), green(colours.size()), blue(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        red[i] = colours[i].r;
        green[i] = colours[i].g;
        blue[i] = colours[i].b;
    }
    return wxPalette(static_cast<int>(colours.size()), red.data(), green.data(), blue.data());
}

} // namespace

void fit_for_gif_writer(wxImage& picture)
{
    palette_pixels pixels;
    pixels.rgb = picture.GetData();
    pixels.count = std::size_t(picture.GetWidth()) * picture.GetHeight();
    pixels.alpha = picture.HasAlpha() ? picture.GetAlpha() : nullptr;
    pixels.masked = picture.HasMask();
    pixels.mask = {picture.GetMaskRed(), picture.GetMaskGreen(), picture.GetMaskBlue()};
    const used_colours used = colours_used(pixels, most_palette_colours);
    // 256 opaque colours fit by themselves, but beside a transparent pixel only 255 do, so the
    // same 256 are then reduced.
    const std::size_t room = used.transparent ? most_palette_colours - 1 : most_palette_colours;
    const bool fits = used.fits && used.colours.size() <= room;

    // The palette it came with holds every opaque pixel's colour (what a reading
    // keeps is checked so): kept where the transparent entry has room in it.
    std::vector<palette_colour> palette;
    bool transparent_entry_held = false;
    if (fits && picture.HasPalette()) {
        palette = colours_of_palette(picture.GetPalette());
        // The mask colour's entry can serve as the transparent one because a pixel of that colour
        // counts as transparent, so no opaque pixel needs it.
        transparent_entry_held = used.transparent && pixels.masked && holds_colour(palette, pixels.mask);
        // A full palette without the mask colour cannot take one more entry; clearing it makes the
        // next step use the colours counted instead.
        if (used.transparent && !transparent_entry_held && palette.size() >= most_palette_colours) palette.clear();
    }
    if (palette.empty()) palette = fits ? used.colours : reduced_palette(pixels, room);
    palette_colour transparent_colour = pixels.mask;
    if (used.transparent && !transparent_entry_held) {
        transparent_colour = colour_of_no_entry(palette, pixels.masked ? pixels.mask : palette_colour{255, 0, 255});
        palette.push_back(transparent_colour);
    }

    // Its own pixels serve where they are the palette's colours and only the mask
    // colour's are transparent.
    if (fits && !used.transparent_by_alpha) {
        // The mask needs no change where a pixel is transparent: either the palette held its
        // colour already, or that colour was free and has just been added.
        picture.SetPalette(toolkit_palette(palette));
        // A mask that no pixel holds is dropped, as its colour may have no entry in the palette.
        if (!used.transparent) picture.SetMask(false);
        return;
    }
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    wxImage written(width, height, false);
    if (!written.IsOk()) throw std::bad_alloc();
    // The added transparent entry is left out of the search, else an opaque pixel nearest to it
    // would turn transparent.
    const std::size_t opaque_entries = palette.size() - (used.transparent && !transparent_entry_held ? 1 : 0);
    nearest_palette_entry nearest(std::vector<palette_colour>(palette.begin(), palette.begin() + opaque_entries));
    unsigned char* to = written.GetData();
    const unsigned char* last = nullptr;
    std::size_t last_entry = 0;
    std::vector<std::size_t> taken(palette.size(), 0);
    for (std::size_t i = 0; i < pixels.count; ++i, to += 3) {
        const unsigned char* from = pixels.rgb + 3 * i;
        if (pixels.transparent(i)) {
            to[0] = transparent_colour.r;
            to[1] = transparent_colour.g;
            to[2] = transparent_colour.b;
            // The pixel just written is the transparent colour, so the next opaque pixel must not
            // copy it as a repeat.
            last = nullptr;
            continue;
        }
        if (last && from[0] == last[0] && from[1] == last[1] && from[2] == last[2]) {
            // A run of equal pixels repeats the three bytes written before it and skips the
            // look-up; last_entry still names their entry for the count below.
            std::copy(to - 3, to, to);
        } else if (fits) {
            std::copy(from, from + 3, to);
        } else {
            last_entry = nearest.of(from);
            to[0] = palette[last_entry].r;
            to[1] = palette[last_entry].g;
            to[2] = palette[last_entry].b;
        }
        ++taken[last_entry];
        last = from;
    }
    // The writer looks each pixel's colour up entry by entry from the first: the
    // colours most pixels take come first (the transparent entry stays last).
    if (!fits) {
        // Pixels hold colours and not indices, so entries can move without touching the pixels.
        // Counts of 5, 90 and 40 give the order 1, 2, 0; equal counts keep their order.
        std::vector<std::size_t> order(opaque_entries);
        for (std::size_t e = 0; e < order.size(); ++e) order[e] = e;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return taken[a] > taken[b]; });
        std::vector<palette_colour> ordered;
        for (const std::size_t e : order) ordered.push_back(palette[e]);
        std::copy(ordered.begin(), ordered.end(), palette.begin());
    }
    written.SetPalette(toolkit_palette(palette));
    if (used.transparent) written.SetMaskColour(transparent_colour.r, transparent_colour.g, transparent_colour.b);
    if (picture.HasOption(wxIMAGE_OPTION_GIF_COMMENT))
        written.SetOption(wxIMAGE_OPTION_GIF_COMMENT, picture.GetOption(wxIMAGE_OPTION_GIF_COMMENT));
    picture = written;
}

} // namespace pelarn
