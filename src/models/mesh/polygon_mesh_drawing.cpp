// How a polygon mesh draws itself into one pass of a model view: faces in the face
// layers with their materials, and in element editing its points and lines, with the
// picking names of the elements in a picking pass.
#include <wx/image.h>

#include "core/model_view_drawing.h"
#include "models/inner_mesh.h"
#include "models/mesh/face_material_state.h"
#include "models/model_drawing_colors.h"
#include "models/model_icon.h"
#include "models/model_view_camera.h"
#include "models/polygon_mesh.h"
#include "models/view/model_view.h"

namespace pelarn {

namespace {

// The view a context draws into; a context without a view draws as into a fresh
// axis view (faces not rendered, wireframe shown, no back test).
const model_view& mesh_drawing_view(const model_view_drawing& d)
{
    if (d.view()) return *d.view();
    static const model_view fallback;
    return fallback;
}

// Back vertices count as hidden only in perspective views with hide_back on.
bool mesh_drawing_strict(const model_view_drawing& d)
{
    return mesh_drawing_view(d).is_perspective() && model_view::hide_back();
}

} // namespace

wxImage polygon_mesh::icon() const
{
    static const wxImage image = load_model_icon("polygon_mesh.png");
    return image;
}

void polygon_mesh::draw(model_view_drawing& d)
{
    const model_view& view = mesh_drawing_view(d);
    if (view.is_perspective() && model_view::hide_back()) update_back_vertices(*view.camera());
    // Everything below is given in local coordinates.
    d.set_matrix(globalization_matrix());
    const bool target = is_element_edit_target(*this);
    if (d.is_picking()) {
        // Picking names the mesh's own faces, never those of the display mesh.
        draw_faces(d, false, vertices_, faces_);
    } else if (view.face_rendered()) {
        if (skin_table_.has_joint(current_joint_)) {
            // While weights are painted, faces show the current joint's weights.
            draw_skin_weights(d);
        } else if (inner_mesh_->has_elements()) {
            // Drawn twice: the layer-4 pixels of the selection stay on top of the
            // display mesh drawn in layer 5.
            if (target) draw_faces(d, true, vertices_, faces_);
            draw_faces(d, false, inner_mesh_->vertices(), inner_mesh_->faces());
        } else {
            draw_faces(d, false, vertices_, faces_);
        }
    } else if (target) {
        draw_faces(d, true, vertices_, faces_);
    }
    if (view.face_rendered() && !view.wire_shown()) return;
    // Without the depth test the vertex visibility keeps far points from showing.
    d.enable_depth_test(false);
    if (target) draw_points(d);
    draw_lines(d);
}

void polygon_mesh::draw_faces(model_view_drawing& d, bool selected_only, const std::vector<vertex>& vertices,
                              const std::vector<face>& faces)
{
    if (faces.empty()) return;
    const bool textured = model_view::texture_shown();
    const bool smooth = model_view::smooth_mode();
    const bool strict = mesh_drawing_strict(d);
    const bool highlighting = is_element_edit_target(*this);
    face_material_state materials;
    d.enable_lighting(true);
    d.enable_texture(textured);
    d.set_layer(selected_only ? model_view_drawing::face_layer : model_view_drawing::plane_layer);
    for (int corners = 3; corners <= 4; ++corners) {
        d.begin(corners == 3 ? model_view_drawing::triangles : model_view_drawing::quads);
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const face& f = faces[i];
            if (f.angle_count != corners || (selected_only && !f.select) || !f.is_visible(vertices, strict))
                continue;
            if (d.is_picking()) d.set_drawn_element(this, face_id(static_cast<int>(i)));
            if (!smooth) d.normal(f.normal);
            materials.apply(d, f.material, highlighting && f.select, textured);
            for (int k = 0; k < corners; ++k) {
                if (textured) d.tex_coord(f.uv_list[k].uv);
                if (smooth) d.normal(f.vertex_normals[k]);
                d.vertex(vertices[f.vertex_indices[k]].pos);
            }
        }
        d.end();
    }
    d.enable_lighting(false);
    d.enable_texture(false);
    d.set_blend(model_view_drawing::blend_one, model_view_drawing::blend_zero);
}

void polygon_mesh::draw_skin_weights(model_view_drawing& d)
{
    if (faces_.empty() || !skin_table_.has_joint(current_joint_)) return;
    const std::vector<float>& weights = skin_table_.weights(current_joint_);
    d.enable_lighting(false);
    d.enable_texture(false);
    d.set_layer(model_view_drawing::plane_layer);
    // Every face is shaded: no visibility test and no picking names.
    for (int corners = 3; corners <= 4; ++corners) {
        d.begin(corners == 3 ? model_view_drawing::triangles : model_view_drawing::quads);
        for (const face& f : faces_) {
            if (f.angle_count != corners) continue;
            for (int k = 0; k < corners; ++k) {
                const int vi = f.vertex_indices[k];
                // A table shorter than the vertices (never, once bound) shades black.
                const float w = vi < static_cast<int>(weights.size()) ? weights[vi] : 0.0f;
                d.set_color(color_t<float>(w, w, w));
                d.vertex(vertices_[vi].pos);
            }
        }
        d.end();
    }
}

void polygon_mesh::draw_points(model_view_drawing& d)
{
    if (vertices_.empty()) return;
    const bool strict = mesh_drawing_strict(d);
    // Colour classes, by precedence: a fixed vertex that is selected shows as selected.
    const color_t<float> colors[] = {selected_element_color(), editor_drawing_color(), unselected_element_color()};
    d.set_layer(model_view_drawing::point_layer);
    d.set_point_size(3.0f);
    d.enable_lighting(false);
    d.begin(model_view_drawing::points);
    int last_class = -1;
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        const vertex& v = vertices_[i];
        if (!v.is_visible(strict)) continue;
        const int color_class = v.select ? 0 : (v.fix ? 1 : 2);
        if (color_class != last_class) {
            d.set_color(colors[color_class]);
            last_class = color_class;
        }
        if (d.is_picking()) d.set_drawn_element(this, static_cast<int>(i));
        d.vertex(v.pos);
    }
    d.end();
}

void polygon_mesh::draw_lines(model_view_drawing& d)
{
    if (edges_.empty()) return;
    const bool strict = mesh_drawing_strict(d);
    const bool per_element = is_element_edit_target(*this);
    const color_t<float> selected = selected_element_color();
    const color_t<float> unselected = unselected_element_color();
    d.set_layer(model_view_drawing::line_layer);
    d.set_line_width(1.0f);
    d.enable_lighting(false);
    if (!per_element) d.set_color(ancestor_select() ? selected_model_color() : unselected_model_color());
    d.begin(model_view_drawing::lines);
    bool first = true;
    bool last_select = false;
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const edge& e = edges_[i];
        if (!e.is_visible(vertices_, strict)) continue;
        if (per_element && (first || e.select != last_select)) {
            d.set_color(e.select ? selected : unselected);
            last_select = e.select;
        }
        first = false;
        if (d.is_picking()) d.set_drawn_element(this, edge_id(static_cast<int>(i)));
        d.vertex(vertices_[e.vertex_indices[0]].pos);
        d.vertex(vertices_[e.vertex_indices[1]].pos);
    }
    d.end();
}

} // namespace pelarn
