// What a decoder's answer carries beside a picture's pixels: what the toolkit's
// reading kept for its writers (picture_decoder_protocol.h says how it crosses, and
// the rule of what the writers honour, which is kept here once).
#include "materials/picture_decoder_protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <wx/image.h>
#include <wx/imagbmp.h>
#include <wx/imaggif.h>
#include <wx/imagtiff.h>
#include <wx/palette.h>

#include <unistd.h>

#include "util/system_memory.h"

namespace pelarn {

namespace {

// The options the toolkit's readers set on a picture, and its writers read.
const std::vector<wxString>& kept_options()
{
    static const std::vector<wxString> names = {
        wxIMAGE_OPTION_RESOLUTIONX,        wxIMAGE_OPTION_RESOLUTIONY,          wxIMAGE_OPTION_RESOLUTIONUNIT,
        wxIMAGE_OPTION_ORIGINAL_WIDTH,     wxIMAGE_OPTION_ORIGINAL_HEIGHT,      wxIMAGE_OPTION_GIF_COMMENT,
        wxIMAGE_OPTION_CUR_HOTSPOT_X,      wxIMAGE_OPTION_CUR_HOTSPOT_Y,        wxIMAGE_OPTION_TIFF_BITSPERSAMPLE,
        wxIMAGE_OPTION_TIFF_SAMPLESPERPIXEL, wxIMAGE_OPTION_TIFF_COMPRESSION, wxIMAGE_OPTION_TIFF_PHOTOMETRIC,
    };
    return names;
}

// libtiff's numbers for what the TIFF writer is told (tiff.h is not the program's to
// include): red, green and blue samples; and the compressions it writes losslessly
// for 8-bit samples: none, LZW, Adobe's and the older Deflate, PackBits.
constexpr long tiff_photometric_rgb = 2;
constexpr long tiff_lossless_compressions[] = {1, 5, 8, 32946, 32773};

// True where `text` is a whole decimal number, its value into `number`.
bool number_of(const wxString& text, long& number)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    if (bytes.length() == 0) return false;
    char* end = nullptr;
    errno = 0;
    number = std::strtol(bytes.data(), &end, 10);
    return errno == 0 && end == bytes.data() + bytes.length();
}

// A name from a decoder's answer as a refusal shows it: on one line, and not too
// long to read.
std::string shown_name(const char* name, std::size_t size)
{
    std::string shown(name, std::min<std::size_t>(size, 64));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return size > shown.size() ? shown + "..." : shown;
}

// Empty where the writers honour option `name` of `value` with pixels that have alpha
// or not; else why they do not.
std::string option_fault(const wxString& name, const wxString& value, bool alpha)
{
    const bool resolution_unit = name == wxIMAGE_OPTION_RESOLUTIONUNIT;
    const bool samples = name == wxIMAGE_OPTION_TIFF_SAMPLESPERPIXEL;
    const bool bits = name == wxIMAGE_OPTION_TIFF_BITSPERSAMPLE;
    const bool photometric = name == wxIMAGE_OPTION_TIFF_PHOTOMETRIC;
    const bool compression = name == wxIMAGE_OPTION_TIFF_COMPRESSION;
    if (!resolution_unit && !samples && !bits && !photometric && !compression) return std::string();
    long number = 0;
    const bool numeric = number_of(value, number);
    const auto is_one_of = [&](std::initializer_list<long> values) {
        return numeric && std::find(values.begin(), values.end(), number) != values.end();
    };
    bool honoured = false;
    std::string described;
    if (resolution_unit) {
        honoured = is_one_of({wxIMAGE_RESOLUTION_NONE, wxIMAGE_RESOLUTION_INCHES, wxIMAGE_RESOLUTION_CM});
        described = "a resolution unit the writers do not know";
    } else if (samples) {
        honoured = is_one_of({alpha ? 4 : 3});
        described = std::string("not the samples of red, green and blue") + (alpha ? " and alpha" : "");
    } else if (bits) {
        honoured = is_one_of({8});
        described = "not the 8 bits of each sample held";
    } else if (photometric) {
        honoured = is_one_of({tiff_photometric_rgb});
        described = "not red, green and blue samples";
    } else {
        honoured = numeric && std::find(std::begin(tiff_lossless_compressions), std::end(tiff_lossless_compressions),
                                        number) != std::end(tiff_lossless_compressions);
        described = "no lossless compression of 8-bit samples";
    }
    if (honoured) return std::string();
    const wxScopedCharBuffer shown = value.utf8_str();
    return "the option " + std::string(name.utf8_str().data()) + " " + shown_name(shown.data(), shown.length()) +
           ", " + described;
}

// A colour of three bytes as one number, its bytes in the order a load of them on this
// machine gives.
std::uint32_t colour_key(const unsigned char* rgb)
{
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        return std::uint32_t(rgb[2]) << 16 | rgb[1] << 8 | rgb[0];
    else
        return std::uint32_t(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
}

// The same of a pixel that another follows: one load of four bytes, the next pixel's
// first dropped, where three loads of a byte and their shifts cost the walk half again.
std::uint32_t followed_colour_key(const unsigned char* rgb)
{
    std::uint32_t four = 0;
    std::memcpy(&four, rgb, 4);
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        return four & 0xFFFFFF;
    else
        return four >> 8;
}

// No colour of three bytes.
constexpr std::uint32_t no_colour = 1u << 24;

// A palette's entries found by their colour: an open-addressed table of four slots
// an entry, so that a look-up mostly takes one probe, small enough to make for each
// picture (5 KB). Where two entries share a colour, the first is found.
class palette_entries {
public:
    palette_entries() { std::fill(std::begin(colours_), std::end(colours_), no_colour); }
    palette_entries(const unsigned char* rgb, std::size_t count) : palette_entries()
    {
        for (std::size_t i = 0; i < std::min(count, most_palette_colours); ++i)
            add(colour_key(rgb + 3 * i), static_cast<unsigned char>(i));
    }

    // Gives `colour` the entry `entry`, unless it has one. The table is sized for
    // most_palette_colours colours.
    void add(std::uint32_t colour, unsigned char entry)
    {
        std::uint32_t slot = slot_of(colour);
        while (colours_[slot] != no_colour && colours_[slot] != colour) slot = (slot + 1) % slots;
        if (colours_[slot] == colour) return;
        colours_[slot] = colour;
        entries_[slot] = entry;
    }

    // The entry of `colour`; -1 where the palette lacks it.
    int entry_of(std::uint32_t colour) const
    {
        for (std::uint32_t slot = slot_of(colour);; slot = (slot + 1) % slots) {
            if (colours_[slot] == colour) return entries_[slot];
            if (colours_[slot] == no_colour) return -1;
        }
    }

private:
    // The slot of a colour is the top bits of its Fibonacci hash.
    static constexpr int slot_bits = 10;
    static constexpr std::uint32_t slots = 1u << slot_bits;
    static_assert(slots >= 4 * most_palette_colours, "four slots an entry");
    static std::uint32_t slot_of(std::uint32_t colour) { return (colour * 0x9E3779B1u) >> (32 - slot_bits); }
    std::uint32_t colours_[slots];
    unsigned char entries_[slots] = {};
};

// How the pixels of a picture take the colours of its palette.
enum class palette_fit {
    // Each pixel takes one of its colours (and the sink, where given, took each one's
    // entry).
    entries,
    // Each pixel but those of the mask colour, which the palette lacks: the writers
    // make the mask colour an entry of its own.
    within_but_mask,
    // A pixel takes a colour it lacks: the GIF writer would write it as an entry past
    // the palette.
    outside,
};

// How the pixels of `picture` fit `palette`, each pixel's entry given to `sink` where
// there is one. A palette picture's pixels come in runs of one colour: a run costs one
// look-up. This is the one walk over the pixels the check takes, in the decoder, or in
// the program for a picture of its own; its entries go out a piece at a time, from a
// buffer that stays in the cache, never a fresh one of the picture's size.
palette_fit fit_of_pixels(const wxImage& picture, const palette_entries& palette, const palette_entry_sink& sink)
{
    const unsigned char mask_rgb[3] = {picture.GetMaskRed(), picture.GetMaskGreen(), picture.GetMaskBlue()};
    const std::uint32_t mask = picture.HasMask() ? colour_key(mask_rgb) : no_colour;
    bool mask_outside = false;
    bool sinking = static_cast<bool>(sink);
    unsigned char piece[16 << 10];
    const unsigned char* pixel = picture.GetData();
    const std::size_t pixels = std::size_t(picture.GetWidth()) * picture.GetHeight();
    std::uint32_t last = no_colour;
    unsigned char last_entry = 0;
    for (std::size_t start = 0; start < pixels; start += sizeof piece) {
        const std::size_t end = std::min(pixels, start + sizeof piece);
        for (std::size_t i = start; i < end; ++i, pixel += 3) {
            const std::uint32_t colour = i + 1 < pixels ? followed_colour_key(pixel) : colour_key(pixel);
            if (colour != last) {
                const int entry = palette.entry_of(colour);
                if (entry < 0 && colour != mask) return palette_fit::outside;
                if (entry < 0) mask_outside = true, sinking = false;
                last = colour;
                last_entry = static_cast<unsigned char>(entry < 0 ? 0 : entry);
            }
            piece[i - start] = last_entry;
        }
        if (sinking) sinking = sink(piece, end - start);
    }
    if (mask_outside) return palette_fit::within_but_mask;
    return sinking || !sink ? palette_fit::entries : palette_fit::within_but_mask;
}

// The palette of `picture` its writers honour, three bytes a colour; empty for none.
// Where `sink` is given, it takes each pixel's entry; `entries_taken` says whether it
// took them all.
std::string honoured_palette(const wxImage& picture, const palette_entry_sink& sink, bool& entries_taken)
{
    entries_taken = false;
    std::string colours;
    if (!picture.HasPalette()) return colours;
    const wxPalette& palette = picture.GetPalette();
    const int count = std::min<int>(palette.GetColoursCount(), most_palette_colours);
    for (int i = 0; i < count; ++i) {
        unsigned char rgb[3] = {0, 0, 0};
        palette.GetRGB(i, &rgb[0], &rgb[1], &rgb[2]);
        colours.append(reinterpret_cast<const char*>(rgb), 3);
    }
    const auto* rgb = reinterpret_cast<const unsigned char*>(colours.data());
    const palette_fit fit = fit_of_pixels(picture, palette_entries(rgb, colours.size() / 3), sink);
    if (fit == palette_fit::outside) colours.clear();
    entries_taken = sink && fit == palette_fit::entries;
    return colours;
}

// What keepings_of keeps, and whether that is all `picture` holds of its palette and
// the kept options.
picture_keepings honoured_keepings(const wxImage& picture, bool& whole, const palette_entry_sink& sink)
{
    picture_keepings kept;
    kept.bytes = honoured_palette(picture, sink, kept.pixels_as_entries);
    kept.palette_colours = static_cast<std::uint16_t>(kept.bytes.size() / 3);
    whole = picture.HasPalette() == (kept.palette_colours > 0) &&
            (kept.palette_colours == 0 || picture.GetPalette().GetColoursCount() == kept.palette_colours);
    const std::size_t palette_bytes = kept.bytes.size();
    const auto room = [&] { return most_option_bytes - (kept.bytes.size() - palette_bytes); };
    const auto keep = [&](const wxString& name, const char* value, std::size_t size) {
        kept.bytes.append(name.utf8_str().data()).push_back('\0');
        kept.bytes.append(value, size).push_back('\0');
    };
    // The comment, a text of any length, comes last, cut to the room the others left.
    for (const wxString& name : kept_options()) {
        if (!picture.HasOption(name) || name == wxIMAGE_OPTION_GIF_COMMENT) continue;
        // The text outlives its bytes: the toolkit's conversion may keep them in it.
        const wxString text = picture.GetOption(name);
        const wxScopedCharBuffer value = text.utf8_str();
        const std::size_t size = name.size() + 1 + value.length() + 1;
        // A value holding a zero byte could not be told from its end.
        const bool crosses = std::strlen(value.data()) == value.length() && size <= room();
        if (crosses && option_fault(name, text, picture.HasAlpha()).empty())
            keep(name, value.data(), value.length());
        else
            whole = false;
    }
    if (picture.HasOption(wxIMAGE_OPTION_GIF_COMMENT)) {
        const wxString text = picture.GetOption(wxIMAGE_OPTION_GIF_COMMENT);
        const wxScopedCharBuffer value = text.utf8_str();
        const wxString name = wxIMAGE_OPTION_GIF_COMMENT;
        const std::size_t head = name.size() + 2;
        std::size_t size = std::min(value.length(), room() > head ? room() - head : 0);
        // Cut between characters, not inside one's bytes.
        if (size < value.length())
            while (size > 0 && (static_cast<unsigned char>(value.data()[size]) & 0xC0) == 0x80) --size;
        const bool crosses = std::strlen(value.data()) == value.length() && room() > head;
        if (crosses) keep(name, value.data(), size);
        whole = whole && crosses && size == value.length();
    }
    return kept;
}

} // namespace

picture_keepings keepings_of(const wxImage& picture, const palette_entry_sink& entries)
{
    bool whole = false;
    return honoured_keepings(picture, whole, entries);
}

std::string keepings_size_fault(std::size_t palette_colours, std::size_t options_size)
{
    if (palette_colours > most_palette_colours)
        return refusal_of_answer("the palette holds " + count_text(palette_colours) + " colours, more than the " +
                                 count_text(most_palette_colours) + " a writer indexes");
    if (options_size > most_option_bytes)
        return refusal_of_answer("its options take " + count_text(options_size) + " bytes, more than " +
                                 count_text(most_option_bytes));
    return std::string();
}

std::string palette_lacking_fault() { return refusal_of_answer("the palette lacks a colour of the pixels"); }

bool colours_of_entries(const unsigned char* entries, std::size_t pixels, const unsigned char* palette,
                        std::size_t palette_colours, unsigned char* rgb)
{
    // Every entry a byte reaches has a colour, black past the palette: the walk reads
    // no colour it does not hold, and tells the entries past the palette at its end.
    // Each colour is written as four bytes, the fourth overwritten by the next pixel's
    // colour: one store a pixel.
    std::uint32_t colours[256] = {};
    for (std::size_t i = 0; i < std::min(palette_colours, most_palette_colours); ++i)
        std::memcpy(&colours[i], palette + 3 * i, 3);
    if (pixels == 0) return true;
    unsigned char highest = 0;
    for (std::size_t i = 0; i + 1 < pixels; ++i, rgb += 3) {
        const unsigned char entry = entries[i];
        highest = std::max(highest, entry);
        std::memcpy(rgb, &colours[entry], 4);
    }
    highest = std::max(highest, entries[pixels - 1]);
    std::memcpy(rgb, &colours[entries[pixels - 1]], 3);
    return std::size_t(highest) < palette_colours;
}

unsigned char* colours_of_entry_file(int file, std::size_t pixels, const unsigned char* palette,
                                     std::size_t palette_colours, bool& within)
{
    within = true;
    unsigned char* const rgb = static_cast<unsigned char*>(std::malloc(pixels * 3));
    if (!rgb) return nullptr;
    advise_huge_pages(rgb, pixels * 3);
    map_in_for_filling(rgb, pixels * 3);
    // The entries are read a piece at a time into a buffer that stays in the cache,
    // their colours made straight into the picture's.
    unsigned char piece[32 << 10];
    for (std::size_t done = 0; done < pixels;) {
        const ssize_t n = ::pread(file, piece, std::min(sizeof piece, pixels - done), static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        within = n <= 0 || colours_of_entries(piece, static_cast<std::size_t>(n), palette, palette_colours, rgb + 3 * done);
        if (n <= 0 || !within) {
            std::free(rgb);
            return nullptr;
        }
        done += static_cast<std::size_t>(n);
    }
    return rgb;
}

bool keep_beside_pixels(const char* bytes, std::size_t palette_colours, std::size_t options_size, wxImage& picture,
                        std::string& fault, bool pixels_of_palette)
{
    fault = keepings_size_fault(palette_colours, options_size);
    if (!fault.empty()) return false;
    std::vector<std::pair<wxString, wxString>> options;
    const char* at = bytes + palette_colours * 3;
    const char* const end = at + options_size;
    while (at < end) {
        const char* const name_end = static_cast<const char*>(std::memchr(at, '\0', end - at));
        const char* const value_end =
            name_end ? static_cast<const char*>(std::memchr(name_end + 1, '\0', end - name_end - 1)) : nullptr;
        if (!value_end) {
            fault = refusal_of_answer("an option is cut short: " + shown_name(at, (name_end ? name_end : end) - at));
            return false;
        }
        const wxString name = wxString::FromUTF8(at, name_end - at);
        const std::vector<wxString>& known = kept_options();
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            fault = refusal_of_answer("an option the readers do not set: " + shown_name(at, name_end - at));
            return false;
        }
        const wxString value = wxString::FromUTF8(name_end + 1, value_end - name_end - 1);
        const std::string dishonoured = option_fault(name, value, picture.HasAlpha());
        if (!dishonoured.empty()) {
            fault = refusal_of_answer("it sent " + dishonoured);
            return false;
        }
        options.emplace_back(name, value);
        at = value_end + 1;
    }
    const auto* colours = reinterpret_cast<const unsigned char*>(bytes);
    if (palette_colours > 0 && !pixels_of_palette &&
        fit_of_pixels(picture, palette_entries(colours, palette_colours), palette_entry_sink()) ==
            palette_fit::outside) {
        fault = palette_lacking_fault();
        return false;
    }
    fault.clear();
    if (palette_colours > 0) {
        std::vector<unsigned char> red(palette_colours), green(palette_colours), blue(palette_colours);
        for (std::size_t i = 0; i < palette_colours; ++i) {
            red[i] = colours[3 * i];
            green[i] = colours[3 * i + 1];
            blue[i] = colours[3 * i + 2];
        }
        picture.SetPalette(wxPalette(static_cast<int>(palette_colours), red.data(), green.data(), blue.data()));
    }
    for (const auto& [name, value] : options) picture.SetOption(name, value);
    return true;
}

wxImage picture_with_honoured_keepings(const wxImage& picture)
{
    if (!picture.IsOk()) return picture;
    bool whole = false;
    const picture_keepings kept = honoured_keepings(picture, whole, nullptr);
    if (whole) return picture;
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    const std::size_t pixels = std::size_t(width) * height;
    wxImage bare(width, height, false);
    if (!bare.IsOk()) return wxImage();
    std::memcpy(bare.GetData(), picture.GetData(), pixels * 3);
    if (picture.HasAlpha()) {
        bare.SetAlpha();
        std::memcpy(bare.GetAlpha(), picture.GetAlpha(), pixels);
    }
    if (picture.HasMask()) bare.SetMaskColour(picture.GetMaskRed(), picture.GetMaskGreen(), picture.GetMaskBlue());
    std::string unused;
    // The palette kept holds the pixels' colours: they were just walked.
    keep_beside_pixels(kept.bytes.data(), kept.palette_colours, kept.bytes.size() - kept.palette_colours * 3u, bare,
                       unused, true);
    return bare;
}

wxImage picture_view_for_writers(const wxImage& picture)
{
    if (!picture.IsOk()) return wxImage();
    bool whole = false;
    const picture_keepings kept = honoured_keepings(picture, whole, nullptr);
    // Static data: the view neither copies nor frees the caller's pixels.
    wxImage view(picture.GetWidth(), picture.GetHeight(), picture.GetData(), true);
    if (picture.HasAlpha()) view.SetAlpha(picture.GetAlpha(), true);
    if (picture.HasMask()) view.SetMaskColour(picture.GetMaskRed(), picture.GetMaskGreen(), picture.GetMaskBlue());
    std::string unused;
    // The palette kept holds the pixels' colours: they were just walked.
    keep_beside_pixels(kept.bytes.data(), kept.palette_colours, kept.bytes.size() - kept.palette_colours * 3u, view,
                       unused, true);
    return view;
}

} // namespace pelarn
