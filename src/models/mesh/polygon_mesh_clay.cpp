// How the clay brushes sculpt a polygon mesh: one edit per stroke; each step moves the
// visible vertices under the brush along a direction fixed at the stroke's start (the
// normal, towards the viewer, a given direction, or towards the mean of the edge
// neighbours) by the brush weight at the vertex's window position.
//
// Without `accumulate` a stroke is a stamp: a vertex ends at its start position plus
// its strongest weight of the stroke, so sweeping over it again moves it no further.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/geometry.h"
#include "models/model_view_camera.h"
#include "models/polygon_mesh.h"
#include "models/tools/clay_args.h"
#include "models/view/model_view.h"
#include "util/error.h"

namespace pelarn {

void polygon_mesh::begin_clay(const clay_args& args)
{
    begin_edit();
    clay_records_.assign(vertices_.size(), clay_record());
    const matrix g = globalization_matrix();
    for (std::size_t i = 0; i < vertices_.size(); ++i) clay_records_[i].start = g * vertices_[i].pos;
    if (args.clay_type() == clay_type::along_normal) {
        for (std::size_t i = 0; i < vertices_.size(); ++i)
            clay_records_[i].dir = g.linear_transform(vertices_[i].normal).get_normalized();
    } else if (args.clay_type() == clay_type::smoothing) {
        update_smoothing_directions();
    }
}

void polygon_mesh::update_smoothing_directions()
{
    std::vector<vector> sums(vertices_.size());
    std::vector<int> counts(vertices_.size(), 0);
    for (const edge& e : edges_) {
        const int a = e.vertex_indices[0], b = e.vertex_indices[1];
        sums[a] += vertices_[b].pos;
        sums[b] += vertices_[a].pos;
        ++counts[a];
        ++counts[b];
    }
    const matrix g = globalization_matrix();
    const std::size_t n = std::min(vertices_.size(), clay_records_.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The full offset to the neighbours' mean, not normalised.
        if (counts[i] > 0)
            clay_records_[i].dir = g.linear_transform(sums[i] / static_cast<float>(counts[i]) - vertices_[i].pos);
    }
}

void polygon_mesh::apply_clay(const clay_args& args)
{
    const clay_type type = args.clay_type();
    const bool accumulate = args.accumulate();
    const bool select_only = args.select_only();
    const vector given = args.dir().get_normalized();
    const model_view& view = args.view();
    const vector eye_dir = view.view_direction();
    const matrix to_window = view.projection_view_matrix();
    const matrix to_eye = view.view_matrix();
    const bool divides = view.divides_by_depth();
    const matrix g = globalization_matrix();
    const matrix l = localization_matrix();
    const bool back_test = model_view::hide_back() && view.is_perspective();
    if (back_test) update_back_vertices(*view.camera());

    const std::size_t n = std::min(vertices_.size(), clay_records_.size());
    for (std::size_t i = 0; i < n; ++i) {
        vertex& v = vertices_[i];
        clay_record& record = clay_records_[i];
        if (v.fix || (select_only && !v.select)) continue;
        if (!v.is_visible(back_test)) continue;
        const vector base = accumulate ? g * v.pos : record.start;
        // A point behind a perspective eye would project mirrored under the brush.
        if (divides && !(-(to_eye * base).z > 0.0f)) continue;
        const vector projected = to_window * base;
        screen_point window;
        if (!to_screen_point(projected.x, projected.y, window)) continue;
        float w = args.weight(window);
        if (type == clay_type::smoothing) w *= 0.5f;
        if (!accumulate && record.weight > std::fabs(w)) continue;
        record.weight = std::fabs(w);
        vector d;
        switch (type) {
        case clay_type::along_normal:
        case clay_type::smoothing: d = record.dir; break;
        case clay_type::along_eye: d = -eye_dir; break;
        case clay_type::along_dir: d = given; break;
        default: PELARN_THROW(std::logic_error, "invalid clay type");
        }
        v.pos = l * (base + w * d);
    }
    if (type == clay_type::smoothing && accumulate) update_smoothing_directions();
    update_positions();
    raise_property_changed("element_position");
}

void polygon_mesh::end_clay()
{
    clay_records_.clear();
    clay_records_.shrink_to_fit();
    end_edit(true);
}

} // namespace pelarn
