// What one display pass of a model view is known to have left in each pixel, so that
// points and lines that cannot change any pixel are not handed to the renderer at all.
//
// The rule it keeps: a primitive is left out only when drawing it would change no
// colour, depth or stencil value. Two facts make that decidable without reading back:
// - Every primitive of a pass is stencil-tested "layer <= stored" and replaces the
//   stored value with its layer, so stored values never grow during a pass. A map of
//   upper bounds, lowered under the pixels of points, stays true whatever else is
//   drawn; a primitive whose every pixel is bounded below its layer fails the stencil
//   test everywhere and writes nothing.
// - A point of odd size drawn without depth test or blending writes its colour and
//   layer into a square of whole pixels around the pixel its centre falls in. A point
//   whose every pixel was last written by points of the same colour and layer, with
//   nothing else drawn since, writes what is already there.
//
// The choices that are not obvious: positions within `boundary_margin` of a pixel edge
// or near the edge of the view volume are never relied on (rounding of the renderer
// could put their square one pixel over); such a point is drawn and the pixels it may
// touch are forgotten. A line may touch any pixel whose centre lies within
// `line_reach` pixels of its end points' box, which covers the renderer's line rules
// with room to spare; a polygon touches only pixels whose centre is inside it, so
// inside its corners' box (widened by `area_margin` against rounding). Everything is
// in window pixels, y up, as GL counts them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarn {

class drawn_pixel_coverage {
public:
    // Fractions of a pixel.
    static constexpr float boundary_margin = 1.0f / 32.0f;
    static constexpr float line_reach = 1.5f;
    static constexpr float area_margin = 1.0f / 16.0f;
    // Lines and polygons whose box of pixels is larger are drawn without looking.
    static constexpr int max_box_pixels = 64;

    // Nothing known: every primitive is to be drawn.
    bool active() const { return width_ > 0; }
    // After a clear of a width x height window: the stencil holds 255 everywhere and no
    // pixel is known to hold a point's colour.
    void reset(int width, int height);
    // Back to knowing nothing (a pass that draws somewhere else).
    void deactivate() { width_ = height_ = 0; }

    // Something not tracked was drawn: no pixel is known to hold a point's colour any
    // more. (Stencil bounds stay true.)
    void forget_colors() { ++stamp_; }
    // The colour (RGBA), size and layer of the points that follow; a change starts a new
    // run, whose points never count as covering pixels written by an earlier run.
    void set_point_state(const float color[4], int size, int layer);

    // A point of the current run whose centre is at window position (x, y), inside
    // the view volume when `inside` is true. Returns false when drawing it would change
    // nothing; otherwise records what it leaves behind and returns true.
    bool add_point(float x, float y, bool inside);
    // False when a line of width 1 between these window positions, in `layer`, fails
    // the stencil test at every pixel it may touch.
    bool line_reaches(float ax, float ay, float bx, float by, int layer) const;
    // False when a polygon with corners inside this box of window positions, in
    // `layer`, fails the stencil test at every pixel whose centre lies in the box; then
    // `highest` is the highest stencil bound among those pixels.
    bool area_reaches(float x0, float y0, float x1, float y1, int layer, int& highest) const;

    // Testing: the known upper bound of the stencil value at a pixel.
    int stencil_bound(int x, int y) const { return stencil_bound_[index(x, y)]; }

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
    // The first and last pixel of the square of `size` around `centre`; false when the
    // centre is too near a pixel edge to be sure which pixels those are.
    static bool sure_span(float centre, int size, int& first, int& last);
    // Forgets the colours of every pixel a point of `size` at (x, y) may touch.
    void forget_around(float x, float y, int size);

    int width_ = 0;
    int height_ = 0;
    // The state of the current run of points.
    float color_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int size_ = 1;
    int layer_ = 255;
    bool run_known_ = false;
    // The run that last wrote each pixel's colour; 0 for none known.
    std::uint32_t stamp_ = 1;
    std::vector<std::uint32_t> owner_;
    std::vector<std::uint8_t> stencil_bound_;
};

} // namespace pelarn
