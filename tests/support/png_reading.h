// A PNG file read by libpng directly, with none of the program's or the toolkit's
// reading in between: what the tests compare a written PNG with, so that a writer and
// a reader sharing a fault cannot agree on it. The pixels come out as RGBA, 8 bits a
// sample, whatever the file's colour type (palette entries and tRNS expanded, opaque
// where the file has no alpha), beside the colour type and palette the file holds.
#pragma once
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/image.h>

namespace pelarn::test {

// What the PNG tests write: `w` x `h` pixels of colour `colour(i)` (0xRRGGBB) for
// pixel i; alpha `alpha(i)` where given.
inline wxImage colour_picture(int w, int h, const std::function<unsigned long(int)>& colour,
                              const std::function<int(int)>& alpha = nullptr)
{
    wxImage picture(w, h, false);
    if (alpha) picture.SetAlpha();
    for (int i = 0; i < w * h; ++i) {
        const unsigned long c = colour(i);
        picture.SetRGB(i % w, i / w, c >> 16 & 255, c >> 8 & 255, c & 255);
        if (alpha) picture.SetAlpha(i % w, i / w, static_cast<unsigned char>(alpha(i)));
    }
    return picture;
}

struct png_reading {
    // Empty where the whole file was read; else libpng's complaint.
    std::string error;
    int colour_type = -1;
    // Entries of the PLTE chunk; 0 where there is none.
    int palette_entries = 0;
    unsigned width = 0;
    unsigned height = 0;
    // Four bytes a pixel, row after row.
    std::vector<unsigned char> rgba;
};

namespace png_reading_detail {

struct source {
    const std::string* bytes;
    std::size_t at = 0;
    png_reading* reading;
};

extern "C" inline void read_bytes(png_structp png, png_bytep out, png_size_t size)
{
    auto& from = *static_cast<source*>(png_get_io_ptr(png));
    if (size > from.bytes->size() - from.at) png_error(png, "the file ends early");
    std::memcpy(out, from.bytes->data() + from.at, size);
    from.at += size;
}

extern "C" [[noreturn]] inline void complain(png_structp png, png_const_charp message)
{
    static_cast<source*>(png_get_error_ptr(png))->reading->error = message ? message : "libpng failed";
    png_longjmp(png, 1);
}

extern "C" inline void ignore_warning(png_structp, png_const_charp) {}

// Reads into `reading`; the caller owns `png` and `info`. Nothing here holds anything
// a jump out of libpng would leak.
inline void read_into(png_structp png, png_infop info, source& from, std::vector<png_bytep>& rows)
{
    png_reading& reading = *from.reading;
    if (setjmp(png_jmpbuf(png))) return;
    png_set_read_fn(png, &from, read_bytes);
    png_read_info(png, info);
    reading.width = png_get_image_width(png, info);
    reading.height = png_get_image_height(png, info);
    reading.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &reading.palette_entries) != PNG_INFO_PLTE) reading.palette_entries = 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!(reading.colour_type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(reading.width) * 4) png_error(png, "rows of an unexpected size");
    reading.rgba.assign(std::size_t(reading.width) * reading.height * 4, 0);
    rows.resize(reading.height);
    for (unsigned y = 0; y < reading.height; ++y) rows[y] = &reading.rgba[std::size_t(y) * reading.width * 4];
    png_read_image(png, rows.data());
    // The chunks after the pixels too, each one's checksum checked.
    png_read_end(png, nullptr);
    if (from.at != from.bytes->size()) png_error(png, "bytes follow the end of the file");
}

} // namespace png_reading_detail

inline png_reading read_png_bytes(const std::string& bytes)
{
    png_reading reading;
    png_reading_detail::source from{&bytes, 0, &reading};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &from, png_reading_detail::complain,
                                             png_reading_detail::ignore_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        reading.error = "libpng could not start";
        return reading;
    }
    std::vector<png_bytep> rows;
    png_reading_detail::read_into(png, info, from, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!reading.error.empty()) reading.rgba.clear();
    return reading;
}

} // namespace pelarn::test
