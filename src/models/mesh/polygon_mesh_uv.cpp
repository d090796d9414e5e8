// The texture-coordinate facets of a polygon mesh: every face corner owns its uv and
// its uv selection (there are no shared uv vertices). The UV view selects, draws and
// picks the corners, the UV editors move them, the mapping editor projects them and
// detaching pulls selected corners apart.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "models/model_drawing_colors.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/selection_region.h"
#include "models/tools/uv_mapper.h"
#include "models/tools/uv_mover.h"
#include "models/view/model_view.h"
#include "models/view/uv_view.h"
#include "models/view/uv_view_click_info.h"
#include "models/view/uv_view_drawing.h"
#include "util/error.h"

namespace pelarn {

namespace {

// The faces the view shows: all, or only the selected ones.
bool mesh_uv_face_shown(const face& f, const uv_view* view)
{
    return f.select || !view || !view->hide_unselected_faces();
}

// The mean of a face's real corner uvs.
uv mesh_face_uv_center(const face& f)
{
    uv sum;
    for (int k = 0; k < f.angle_count; ++k) sum += f.uv_list[k];
    return uv(sum.u / f.angle_count, sum.v / f.angle_count);
}

} // namespace

void polygon_mesh::select_uv(int uv_id, bool value)
{
    if (!is_uv_id(uv_id)) PELARN_THROW(std::invalid_argument, "not an uv id of this mesh");
    const int offset = uv_id - this->uv_id(0, 0);
    faces_[offset / 4].set_uv_selected(offset % 4, value);
    raise_property_changed("uv_selection");
}

bool polygon_mesh::is_uv_selected(int uv_id) const
{
    if (!is_uv_id(uv_id)) PELARN_THROW(std::invalid_argument, "not an uv id of this mesh");
    return uv_point_of_id(uv_id).select;
}

void polygon_mesh::select_all_uvs(bool value)
{
    for (face& f : faces_) {
        for (int k = 0; k < f.angle_count; ++k) f.set_uv_selected(k, value);
    }
    raise_property_changed("uv_selection");
}

void polygon_mesh::select_uvs_in_region(const selection_region& region, uv_view& view, bool value)
{
    bool any = false;
    for (face& f : faces_) {
        if (!mesh_uv_face_shown(f, &view)) continue;
        for (int k = 0; k < f.angle_count; ++k) {
            // A uv that is not finite has no pixel and lies in no region.
            screen_point pixel;
            if (!view.uv_to_pixel(f.uv_list[k], pixel) || !region.contains(pixel)) continue;
            f.set_uv_selected(k, value);
            any = true;
        }
    }
    if (any) raise_property_changed("uv_selection");
}

uv polygon_mesh::uv_selection_center(bool selected_only, int& count) const
{
    uv sum;
    count = 0;
    for (const face& f : faces_) {
        for (int k = 0; k < f.angle_count; ++k) {
            if (selected_only && !f.uv_selected(k)) continue;
            sum += f.uv_list[k];
            ++count;
        }
    }
    if (count == 0) return uv();
    return uv(sum.u / count, sum.v / count);
}

void polygon_mesh::draw_uvs(uv_view_drawing& d)
{
    const color_t<float> selected = selected_element_color();
    const color_t<float> unselected = unselected_element_color();
    const uv_view* view = d.view();

    d.set_layer(uv_view_drawing::point_layer);
    d.set_point_size(3.0f);
    d.begin(uv_view_drawing::points);
    for (int i = 0; i < face_count(); ++i) {
        const face& f = faces_[i];
        if (!mesh_uv_face_shown(f, view)) continue;
        for (int k = 0; k < f.angle_count; ++k) {
            d.set_color(f.uv_selected(k) ? selected : unselected);
            if (d.is_picking()) d.set_drawn_object(this, uv_id(i, k));
            d.vertex(f.uv_list[k]);
        }
    }
    d.end();
    if (d.is_picking()) d.set_drawn_object(nullptr, 0);

    d.set_layer(uv_view_drawing::line_layer);
    d.set_line_width(1.0f);
    d.set_color(unselected);
    d.begin(uv_view_drawing::lines);
    for (const face& f : faces_) {
        if (!mesh_uv_face_shown(f, view)) continue;
        for (int k = 0; k < f.angle_count; ++k) {
            d.vertex(f.uv_list[k]);
            d.vertex(f.uv_list[(k + 1) % f.angle_count]);
        }
    }
    d.end();
}

bool polygon_mesh::hit_test_uv(const screen_point& point, int range, uv_view& view, uv_view_click_info& hits)
{
    hits.reset(this, uv_view_drawing::point_layer);
    const int r = model_view::effective_range(range);
    for (int i = 0; i < face_count(); ++i) {
        const face& f = faces_[i];
        if (!mesh_uv_face_shown(f, &view)) continue;
        for (int k = 0; k < f.angle_count; ++k) {
            if (view.is_within_pixels(point, r, f.uv_list[k])) hits.add_id(uv_id(i, k));
        }
    }
    return !hits.ids().empty();
}

void polygon_mesh::begin_uv_move()
{
    begin_edit();
    uv_move_records_.clear();
    uv_move_records_.reserve(faces_.size() * 4);
    for (const face& f : faces_) {
        for (int k = 0; k < 4; ++k) uv_move_records_.push_back(f.uv_point_at(k));
    }
}

void polygon_mesh::move_uvs(const uv_mover& mover, bool selected_only)
{
    // Only the faces that begin_uv_move saw have saved corners.
    const std::size_t n = std::min(faces_.size(), uv_move_records_.size() / 4);
    for (std::size_t i = 0; i < n; ++i) {
        face& f = faces_[i];
        for (int k = 0; k < f.angle_count; ++k) {
            const uv_point& start = uv_move_records_[4 * i + k];
            if (selected_only && !start.select) continue;
            // A mover that gives no finite uv (a degenerate scale, a NaN from a
            // script) leaves the uv where it is rather than poisoning it.
            const uv moved = mover.moved(start.uv);
            if (std::isfinite(moved.u) && std::isfinite(moved.v)) f.uv_list[k] = moved;
        }
    }
    update_positions();
    raise_property_changed("uv_position");
}

void polygon_mesh::end_uv_move()
{
    uv_move_records_.clear();
    uv_move_records_.shrink_to_fit();
    end_edit(true);
}

void polygon_mesh::map_uv(const uv_mapper& mapper)
{
    // A projector without an inverse has no uv to give.
    if (!mapper.is_regular()) return;
    begin_edit();
    const matrix g = globalization_matrix();
    bool any = false;
    for (face& f : faces_) {
        if (!f.select) continue;
        any = true;
        for (int k = 0; k < f.angle_count; ++k) f.uv_list[k] = mapper.map(g * vertices_[f.vertex_indices[k]].pos);
    }
    end_edit(any);
}

void polygon_mesh::detach_uv()
{
    polygon_mesh_elements edit(this);
    for (face& f : edit.faces()) {
        const uv c = mesh_face_uv_center(f);
        for (int k = 0; k < f.angle_count; ++k) {
            uv& t = f.uv_list[k];
            if (f.uv_selected(k)) t = uv((3.0f * t.u + c.u) / 4.0f, (3.0f * t.v + c.v) / 4.0f);
        }
    }
}

} // namespace pelarn
