// What a decoder's answer carries beside a picture's pixels: what the toolkit's
// reading kept for its writers (picture_decoder_protocol.h says how it crosses, and
// the rule of what the writers honour, which is kept here once).
#include "materials/picture_decoder_protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <wx/image.h>
#include <wx/imagbmp.h>
#include <wx/imaggif.h>
#include <wx/imagtiff.h>
#include <wx/palette.h>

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

// A colour of three bytes as one number.
std::uint32_t colour_key(const unsigned char* rgb) { return std::uint32_t(rgb[0]) << 16 | rgb[1] << 8 | rgb[2]; }

// True where every pixel of `picture` has one of the `count` colours of `rgb`, three
// bytes each. A palette picture's pixels come in runs of one colour: a run costs one
// look-up. (An 8192 x 8192 picture of 256 colours takes about 80 ms, a look-up table
// of the colours instead of their sorted list no less: the pixels' reading costs it.)
bool pixels_within(const wxImage& picture, const unsigned char* rgb, std::size_t count)
{
    std::vector<std::uint32_t> colours(count);
    for (std::size_t i = 0; i < count; ++i) colours[i] = colour_key(rgb + 3 * i);
    std::sort(colours.begin(), colours.end());
    const unsigned char* pixel = picture.GetData();
    const unsigned char* const end = pixel + std::size_t(picture.GetWidth()) * picture.GetHeight() * 3;
    std::uint32_t last = 1u << 24;  // no colour
    for (; pixel < end; pixel += 3) {
        const std::uint32_t colour = colour_key(pixel);
        if (colour == last) continue;
        if (!std::binary_search(colours.begin(), colours.end(), colour)) return false;
        last = colour;
    }
    return true;
}

// The palette of `picture` its writers honour, three bytes a colour; empty for none.
std::string honoured_palette(const wxImage& picture)
{
    std::string colours;
    if (!picture.HasPalette()) return colours;
    const wxPalette& palette = picture.GetPalette();
    const int count = std::min<int>(palette.GetColoursCount(), most_palette_colours);
    for (int i = 0; i < count; ++i) {
        unsigned char rgb[3] = {0, 0, 0};
        palette.GetRGB(i, &rgb[0], &rgb[1], &rgb[2]);
        colours.append(reinterpret_cast<const char*>(rgb), 3);
    }
    if (!pixels_within(picture, reinterpret_cast<const unsigned char*>(colours.data()), colours.size() / 3))
        colours.clear();
    return colours;
}

// What keepings_of keeps, and whether that is all `picture` holds of its palette and
// the kept options.
picture_keepings honoured_keepings(const wxImage& picture, bool& whole)
{
    picture_keepings kept;
    kept.bytes = honoured_palette(picture);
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

picture_keepings keepings_of(const wxImage& picture)
{
    bool whole = false;
    return honoured_keepings(picture, whole);
}

bool keep_beside_pixels(const char* bytes, std::size_t palette_colours, std::size_t options_size, wxImage& picture,
                        std::string& fault)
{
    if (palette_colours > most_palette_colours) {
        fault = refusal_of_answer("the palette holds " + count_text(palette_colours) + " colours, more than the " +
                                  count_text(most_palette_colours) + " a writer indexes");
        return false;
    }
    if (options_size > most_option_bytes) {
        fault = refusal_of_answer("its options take " + count_text(options_size) + " bytes, more than " +
                                  count_text(most_option_bytes));
        return false;
    }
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
    if (palette_colours > 0 && !pixels_within(picture, colours, palette_colours)) {
        fault = refusal_of_answer("the palette lacks a colour of the pixels");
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
    const picture_keepings kept = honoured_keepings(picture, whole);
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
    keep_beside_pixels(kept.bytes.data(), kept.palette_colours, kept.bytes.size() - kept.palette_colours * 3u, bare,
                       unused);
    return bare;
}

} // namespace pelarn
