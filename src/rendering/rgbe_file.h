// Radiance RGBE pictures (".hdr"): the text header, the 4-byte RGBE pixel with its
// shared exponent, and flat or run-length encoded scanlines. Pixels are float RGB
// triples, row-major, top row first. The functions work on C streams and report
// failure by returning -1 after printing a diagnostic on the standard error stream;
// the stream is left where the failure happened.
#pragma once
#include <cstddef>
#include <cstdio>

namespace pelarn {

struct rgbe_header_info {
    // Which of the fields below the header held.
    static constexpr int valid_program_type = 1;
    static constexpr int valid_gamma = 2;
    static constexpr int valid_exposure = 4;

    int valid = 0;
    char program_type[16] = {};
    float gamma = 1.0f;
    float exposure = 1.0f;
};

// Scanlines narrower or wider than this are never run-length encoded.
constexpr int rgbe_min_rle_width = 8;
constexpr int rgbe_max_rle_width = 0x7fff;

// Without `info` the header names the program "RGBE".
int rgbe_write_header(std::FILE* stream, int width, int height, const rgbe_header_info* info);
// Accepts only the size line "-Y <height> +X <width>" (rows top down, columns left
// to right). The sizes are as written, possibly zero or negative; the caller bounds
// them before allocating.
int rgbe_read_header(std::FILE* stream, int* width, int* height, rgbe_header_info* info);

int rgbe_write_pixels(std::FILE* stream, const float* data, std::size_t pixel_count);
int rgbe_write_pixels_rle(std::FILE* stream, const float* data, int scanline_width, int scanline_count);
int rgbe_read_pixels(std::FILE* stream, float* data, std::size_t pixel_count);
// Reads either layout; `data` holds scanline_width * scanline_count pixels.
int rgbe_read_pixels_rle(std::FILE* stream, float* data, int scanline_width, int scanline_count);

// Channels that are negative or NaN encode as 0; channels too bright for the format
// saturate at its largest value.
void float_to_rgbe(unsigned char rgbe[4], float red, float green, float blue);
void rgbe_to_float(float* red, float* green, float* blue, const unsigned char rgbe[4]);

} // namespace pelarn
