// A high-dynamic-range colour image in linear float RGB: the renderer's picture and
// the background's environment image. Files are chosen by the lower-cased extension
// of their name: "exr" is OpenEXR (half-float RGBA), "hdr" Radiance RGBE, anything
// else an 8-bit format of wxImage.
#pragma once
#include <cstdint>
#include <string>

#include "core/color.h"
#include "rendering/pixel_buffer.h"
#include "util/image_file_header.h"

class wxImage;

namespace pelarn {

class tone_curve;

class hdri : public pixel_buffer<color_t<float>> {
public:
    hdri() = default;
    hdri(int w, int h) : pixel_buffer(w, h) {}
    hdri(int w, int h, const color_t<float>& value) : pixel_buffer(w, h, value) {}

    // Failures throw. A file that cannot be opened or identified leaves the image as
    // it was; so does a failed 8-bit load. An OpenEXR reading error leaves it empty;
    // a Radiance pixel error leaves it resized and partly read.
    void load(const std::string& file_name);
    // `quality` (JPEG) and `curve` apply to 8-bit formats only; a negative quality
    // keeps the format's default. Existing files are replaced only by a complete new
    // file, so a failed save leaves them as they were.
    void save(const std::string& file_name, int quality = -1, const tone_curve* curve = nullptr) const;

    // 8-bit RGB, each channel truncated from c * 255 and clamped to 0..255, without
    // gamma. An empty image gives an image that is not Ok.
    void to_image(wxImage& image) const;
    // Channels become byte / 255; alpha is ignored; an image that is not Ok gives 0 x 0.
    void from_image(const wxImage& image);

    void apply_tone_curve(const tone_curve& curve);

    void load_exr(const std::string& file_name);
    void save_exr(const std::string& file_name) const;
    void load_hdr(const std::string& file_name);
    void save_hdr(const std::string& file_name) const;

private:
    void load_image(const std::string& file_name);
    void save_image(const std::string& file_name, int quality, const tone_curve* curve) const;
};

// The most pixels a picture read into an hdri or a script's image may hold: an
// environment map of 8192 x 4096, the size such maps are commonly made at (400 MB of
// float colours). A small file that claims more is refused before it costs that much.
constexpr std::uint64_t most_picture_pixels = 8192ull * 4096ull;
// What a picture read into an hdri or a script's image may hold: 10000 pixels a side
// (the pixel buffer's limit) and most_picture_pixels in all, `bytes_per_pixel` each in
// memory while it is read.
picture_size_limit hdri_picture_limit(std::uint32_t bytes_per_pixel);

// The 8-bit road of `load` and `save`, shared with the scripts' images.
// Reads a picture of any format the image library knows. A file above the
// renderer's size limit, or one whose decoded pixels (`bytes_per_pixel` each) would
// not fit in memory, is refused before it is decoded; any failure throws
// std::runtime_error `failure`, followed by ": " and the reason where one is known.
wxImage load_picture(const std::string& file_name, std::uint32_t bytes_per_pixel, const std::string& failure);
// Writes `picture` in the format of the file name's extension, with `quality` (JPEG)
// when it is not negative: the program's one picture writer. The writers read the
// caller's pixels where they lie (picture_view_for_writers); a GIF is written from a
// palette of the colours its pixels use, reduced to one where they are too many, its
// transparent pixels kept (gif_writer_picture.h); a PNG through libpng with the
// program's own error handling, straight into the new file (png_writer_picture.h).
// The file is replaced only by a complete new one. A picture without data, an
// unknown extension, a format the toolkit only reads, a failed write or a shortage of
// memory ("not enough memory to save the picture") throws std::runtime_error
// `failure` followed by ": " and the reason, the writer's own complaint where it logs
// one.
void save_picture(const wxImage& picture, const std::string& file_name, int quality, const std::string& failure);

} // namespace pelarn
