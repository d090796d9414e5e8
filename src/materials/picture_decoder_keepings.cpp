// What a decoder's answer carries beside a picture's pixels: what the toolkit's
// reading kept for its writers (picture_decoder_protocol.h says how it crosses).
#include "materials/picture_decoder_protocol.h"

#include <algorithm>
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

} // namespace

picture_keepings keepings_of(const wxImage& picture)
{
    picture_keepings kept;
    if (picture.HasPalette()) {
        const wxPalette& palette = picture.GetPalette();
        const int colours = std::min<int>(palette.GetColoursCount(), most_palette_colours);
        for (int i = 0; i < colours; ++i) {
            unsigned char rgb[3] = {0, 0, 0};
            palette.GetRGB(i, &rgb[0], &rgb[1], &rgb[2]);
            kept.bytes.append(reinterpret_cast<const char*>(rgb), 3);
        }
        kept.palette_colours = static_cast<std::uint16_t>(colours);
    }
    const std::size_t palette_bytes = kept.bytes.size();
    for (const wxString& name : kept_options()) {
        if (!picture.HasOption(name)) continue;
        // The text outlives its bytes: the toolkit's conversion may keep them in it.
        const wxString text = picture.GetOption(name);
        const wxScopedCharBuffer value = text.utf8_str();
        const std::size_t size = name.size() + 1 + value.length() + 1;
        // A value holding a zero byte could not be told from its end.
        if (std::strlen(value.data()) != value.length()) continue;
        if (kept.bytes.size() - palette_bytes + size > most_option_bytes) continue;
        kept.bytes.append(name.utf8_str().data()).push_back('\0');
        kept.bytes.append(value.data(), value.length()).push_back('\0');
    }
    return kept;
}

namespace {

// A name from a decoder's answer as a refusal shows it: on one line, and not too
// long to read.
std::string shown_name(const char* name, std::size_t size)
{
    std::string shown(name, std::min<std::size_t>(size, 64));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return size > shown.size() ? shown + "..." : shown;
}

} // namespace

bool keep_beside_pixels(const char* bytes, std::size_t palette_colours, std::size_t options_size, wxImage& picture,
                        std::string& fault)
{
    if (palette_colours > most_palette_colours) {
        fault = refusal_of_answer("the palette holds " + count_text(palette_colours) + " colours");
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
        options.emplace_back(name, wxString::FromUTF8(name_end + 1, value_end - name_end - 1));
        at = value_end + 1;
    }
    if (palette_colours > 0) {
        std::vector<unsigned char> red(palette_colours), green(palette_colours), blue(palette_colours);
        for (std::size_t i = 0; i < palette_colours; ++i) {
            red[i] = static_cast<unsigned char>(bytes[3 * i]);
            green[i] = static_cast<unsigned char>(bytes[3 * i + 1]);
            blue[i] = static_cast<unsigned char>(bytes[3 * i + 2]);
        }
        picture.SetPalette(wxPalette(static_cast<int>(palette_colours), red.data(), green.data(), blue.data()));
    }
    for (const auto& [name, value] : options) picture.SetOption(name, value);
    return true;
}

} // namespace pelarn
