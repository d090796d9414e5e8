// A rectangular image of pixels of type T, row-major and top row first: pixel (x, y)
// is element x + y * width. The renderer keeps its colour, depth and normal images in
// these; the colour image and the depth image derive from it, so the destructor is
// virtual.
#pragma once
#include <algorithm>
#include <climits>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include <wx/gdicmn.h>

#include "util/error.h"

namespace pelarn {

// The largest width and height the renderer renders, and so the largest image the
// file readers accept: a size line or data window above it is refused before
// anything is allocated.
constexpr int max_image_dimension = 10000;

template <class T>
class pixel_buffer {
public:
    pixel_buffer() = default;
    pixel_buffer(int w, int h) { resize(w, h); }
    pixel_buffer(int w, int h, const T& value)
    {
        resize(w, h);
        fill(value);
    }
    pixel_buffer(const pixel_buffer&) = default;
    pixel_buffer& operator=(const pixel_buffer&) = default;
    virtual ~pixel_buffer() = default;

    int width() const { return width_; }
    int height() const { return height_; }
    int pixel_count() const { return width_ * height_; }
    wxRect rect() const { return wxRect(0, 0, width_, height_); }
    bool has_pixels() const { return !pixels_.empty(); }

    // The caller keeps x in [0, width) and y in [0, height).
    T& at(int x, int y) { return pixels_[index(x, y)]; }
    const T& at(int x, int y) const { return pixels_[index(x, y)]; }

    // The pixels in buffer order, for the file writers and readers.
    T* data() { return pixels_.data(); }
    const T* data() const { return pixels_.data(); }

    // Drops the old content, also when the size is unchanged: every pixel becomes T().
    void resize(int w, int h)
    {
        const std::size_t count = checked_count(w, h);
        // A buffer of the same count is cleared in place: a new one beside the old
        // would hold both for a moment (an open resizes every image to its size).
        if (count == pixels_.size())
            std::fill(pixels_.begin(), pixels_.end(), T());
        else
            std::vector<T>(count).swap(pixels_);
        width_ = w;
        height_ = h;
    }

    void clear() { resize(0, 0); }

    // Exchanges pictures without copying pixels.
    void swap(pixel_buffer& other) noexcept
    {
        pixels_.swap(other.pixels_);
        std::swap(width_, other.width_);
        std::swap(height_, other.height_);
    }

    // Resizes and keeps the picture by bilinear resampling, without a half-pixel
    // offset: new pixel (i, j) samples the old image at (i * sx, j * sy).
    void scale(int w, int h)
    {
        checked_count(w, h);
        if (w == width_ && h == height_) return;
        if (w == 0 || h == 0) {
            resize(0, 0);
            return;
        }
        if (!has_pixels()) {
            resize(w, h);
            return;
        }
        const float sx = static_cast<float>(width_) / static_cast<float>(w);
        const float sy = static_cast<float>(height_) / static_cast<float>(h);
        std::vector<T> scaled;
        scaled.reserve(checked_count(w, h));
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) scaled.push_back(bilinear(static_cast<float>(i) * sx, static_cast<float>(j) * sy));
        }
        pixels_.swap(scaled);
        width_ = w;
        height_ = h;
    }

    // An empty rectangle (width or height 0 or less) stands for the whole buffer;
    // any other is clipped to it.
    void fill(const T& value, const wxRect& area = wxRect())
    {
        const wxRect r = is_empty(area) ? rect() : clip(area);
        for (int y = r.y; y < r.y + r.height; ++y) {
            std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(index(r.x, y)), r.width, value);
        }
    }

    // The rectangle cut to (0, 0, width, height); never negative in size.
    wxRect clip(const wxRect& r) const
    {
        const int x0 = std::min(std::max(r.x, 0), width_);
        const int y0 = std::min(std::max(r.y, 0), height_);
        const int x1 = std::min(std::max(saturated_sum(r.x, r.width), x0), width_);
        const int y1 = std::min(std::max(saturated_sum(r.y, r.height), y0), height_);
        return wxRect(x0, y0, x1 - x0, y1 - y0);
    }

    // The value at real pixel coordinates (x, y >= 0), interpolated between the four
    // neighbouring pixels; the last column and row repeat beyond the edge. The buffer
    // must have pixels.
    T bilinear(float x, float y) const
    {
        // Coordinates a hair past the last pixel (float rounding in scale) stay inside.
        const int ix = std::min(std::max(static_cast<int>(x), 0), width_ - 1);
        const int iy = std::min(std::max(static_cast<int>(y), 0), height_ - 1);
        const int ix1 = ix + 1 == width_ ? ix : ix + 1;
        const int iy1 = iy + 1 == height_ ? iy : iy + 1;
        const float fx = x - static_cast<float>(ix);
        const float fy = y - static_cast<float>(iy);
        const T top = at(ix, iy) * (1.0f - fx) + at(ix1, iy) * fx;
        const T bottom = at(ix, iy1) * (1.0f - fx) + at(ix1, iy1) * fx;
        return top * (1.0f - fy) + bottom * fy;
    }

    // The discrete Laplacian at (x, y): the eight neighbours minus eight times the
    // centre; neighbours outside the buffer repeat the nearest edge pixel.
    T laplacian(int x, int y) const
    {
        constexpr float centre_weight = -8.0f;
        T sum = T();
        for (int dy = -1; dy <= 1; ++dy) {
            const int sy = std::min(std::max(y + dy, 0), height_ - 1);
            for (int dx = -1; dx <= 1; ++dx) {
                const int sx = std::min(std::max(x + dx, 0), width_ - 1);
                const float weight = (dx == 0 && dy == 0) ? centre_weight : 1.0f;
                sum = sum + at(sx, sy) * weight;
            }
        }
        return sum;
    }

    // Copies the block `source_area` of `source` to `destination_area` of this buffer.
    // Empty rectangles stand for the whole buffer; the block is the smaller of the two
    // rectangles after clipping each to its own buffer, placed at their corners. Whole
    // onto whole between equal sizes is an exact copy.
    void copy_from(const pixel_buffer& source, const wxRect& destination_area, const wxRect& source_area)
    {
        if (&source == this) {
            // Overlapping blocks of one buffer must read the pixels as they were.
            const pixel_buffer original(source);
            copy_from(original, destination_area, source_area);
            return;
        }
        const wxRect d = is_empty(destination_area) ? rect() : clip(destination_area);
        const wxRect s = is_empty(source_area) ? source.rect() : source.clip(source_area);
        if (d == rect() && s == source.rect() && width_ == source.width_ && height_ == source.height_) {
            *this = source;
            return;
        }
        const int cw = std::min(d.width, s.width);
        const int ch = std::min(d.height, s.height);
        for (int r = 0; r < ch; ++r) {
            const T* from = source.pixels_.data() + source.index(s.x, s.y + r);
            std::copy(from, from + cw, pixels_.data() + index(d.x, d.y + r));
        }
    }

private:
    static bool is_empty(const wxRect& r) { return r.width <= 0 || r.height <= 0; }

    static int saturated_sum(int a, int b)
    {
        const long long sum = static_cast<long long>(a) + b;
        return static_cast<int>(std::min<long long>(std::max<long long>(sum, INT_MIN), INT_MAX));
    }

    // The element count of a w x h buffer. Indices and the pixel count are ints, so
    // a buffer whose count does not fit one is refused rather than wrapped.
    static std::size_t checked_count(int w, int h)
    {
        if (w < 0 || h < 0) PELARN_THROW(std::invalid_argument, "negative size");
        if (w != 0 && h > INT_MAX / w) PELARN_THROW(std::overflow_error, "too many pixels");
        return static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    }

    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<T> pixels_;
};

} // namespace pelarn
