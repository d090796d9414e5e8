// Every vertex of a mesh taken to the window of one model view once: its window
// pixel and its depth. The mesh's picking and region selection test the same vertex
// from several edges and faces, so they project each vertex only once.
//
// A vertex that has no window pixel is not `placed`: one behind the eye of a
// perspective camera (which would come out mirrored) or one whose projection is
// not finite. Far vertices are clamped to the int range and stay placed.
#pragma once
#include <vector>

#include "core/matrix.h"
#include "core/screen_point.h"
#include "models/mesh_records.h"

namespace pelarn {

class model_view;

class mesh_window_points {
public:
    // `globalization` takes the vertices' local positions to global ones.
    mesh_window_points(const std::vector<vertex>& vertices, const matrix& globalization, const model_view& view);

    bool placed(int i) const { return placed_[i] != 0; }
    const screen_point& window(int i) const { return window_[i]; }
    float depth(int i) const { return depth_[i]; }

private:
    std::vector<screen_point> window_;
    std::vector<float> depth_;
    std::vector<char> placed_;
};

} // namespace pelarn
