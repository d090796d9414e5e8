// The on-screen manipulator of the dragging UV tools: a small square at `position`
// with one part pointing along +u and one along +v. Parts are numbered 0 (centre),
// 1 (u part) and 2 (v part); the number reaches the tool in the click entries of a
// press, and a drag of part 1 or 2 is held to its axis (`constrain_to_part`).
//
// Its geometry is given in handle units of 80 pixels and converted with the view's
// scale at every use, so it keeps its size on screen whatever the zoom. The owning
// tool writes `position` and `shape` directly; the handle fires no events.
#pragma once
#include <array>
#include <vector>

#include "core/object.h"
#include "core/screen_point.h"
#include "core/uv.h"

namespace pelarn {

class uv_view;
class uv_view_click_info;
class uv_view_drawing;

class uv_handle : public object {
public:
    static constexpr int center_part = 0;
    static constexpr int u_part = 1;
    static constexpr int v_part = 2;
    // The look of parts 1 and 2.
    static constexpr int arrow_shape = 0;
    static constexpr int circle_shape = 1;
    static constexpr int square_shape = 2;
    static constexpr float unit_pixels = 80.0f;
    // A part is hit within the pick range plus this many pixels of its centroid.
    static constexpr int hit_margin = 12;

    uv_handle() = default;
    uv_handle(const uv_handle&) = delete;
    uv_handle& operator=(const uv_handle&) = delete;

    uv position;
    int shape = arrow_shape;

    // The centre, u part and v part as uv point lists, in drawing order.
    std::array<std::vector<uv>, 3> parts(const uv_view& view) const;
    void draw(uv_view_drawing& drawing);
    // The first part (in the order 0, 1, 2) whose centroid lies within range + 12
    // pixels; fills the entry with this handle, layer 0 and the part, frozen.
    bool hit_test(const screen_point& point, int range, const uv_view& view, uv_view_click_info& entry);

    static uv constrain_to_part(const uv& vector, int part);
};

} // namespace pelarn
