/*
 * Keeps a projector matrix that the user moves, turns or scales by dragging, and maps the selected
 * models' texture coordinates through it. A drag saves the projector at its start and rebuilds it
 * from that copy at each step; nothing is written to the models until apply_mapping runs. The
 * handle has no placement of its own: it is set from the projector before a drag, a drawing or a
 * hit test uses it. Property changes come back through a connection the editor makes to its own
 * signal, which keeps the handle's kind and the views in step.
 */
#include "model_editors/uv_map_editor.h"

#include <cmath>

#include <wx/intl.h>

#include "core/angle.h"
#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/uv_mappable.h"
#include "models/view/model_view.h"

namespace pelarn {

PELARN_REGISTER_TYPE(uv_map_editor)

namespace uv_map_editor_detail {

// Shared by the setter and the drag, so that both keep projector_ invertible. The determinant is
// tested as well as the elements, because finite elements can still multiply to a value that
// overflows.
bool usable_projector(const matrix& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.data()[i])) return false;
    return m.is_regular() && std::isfinite(m.determinant());
}

constexpr int circle_points = 32;

float circle_angle(int j)
{
    // The angle is in radians, as std::cos and std::sin take it: j = 8 gives 8 * 2 * pi / 32 = pi
    // / 2. Callers stop at j = 31, and the line loop closes the circle.
    return static_cast<float>(j) * 2.0f * pi / static_cast<float>(circle_points);
}

} // namespace uv_map_editor_detail

// The mode number doubles as the handle's tip kind: translate (0) shows cones, rotate (1) spheres
// and scale (2) cubes. The two sets of constants must stay aligned.
uv_map_editor::uv_map_editor() : handle_(static_cast<int>(uv_map_setting_mode::translate))
{
    own_connection_ = property_changed.connect([this](const property_event_args& e) {
        if (e.matches("setting_mode")) {
            handle_.set_kind(static_cast<int>(setting_mode_));
            // Raised from inside the handler of the same signal. It ends after one level, since
            // "mode" is not among the names tested here.
            property_changed(property_event_args(static_cast<model_editor*>(this), "mode"));
        }
        // The uv range is left out because draw() uses only the projector and the map type, so a
        // new range changes nothing on screen.
        if (e.matches("map_type") || e.matches("setting_mode") || e.matches("projector_matrix"))
            refresh_views_later();
    });
}

matrix uv_map_editor::default_projector()
{
    // The outline's corners at -1 and 1 land at -500 and 500, so the start square is 1000 units
    // wide, centred on the origin in the xy plane.
    matrix m;
    m.equally_scale(default_projector_scale);
    return m;
}

wxString uv_map_editor::title() const
{
    return _("UV mapping");
}

wxString uv_map_editor::help_text() const
{
    switch (setting_mode_) {
    case uv_map_setting_mode::translate: return _("LeftDrag: Move projection plane.");
    case uv_map_setting_mode::rotate: return _("LeftDrag: Rotate projection plane.");
    case uv_map_setting_mode::scale: return _("LeftDrag: Scale projection plane.");
    }
    return wxString();
}

void uv_map_editor::set_projector_matrix(const matrix& m)
{
    if (!uv_map_editor_detail::usable_projector(m)) return;
    set_property(projector_, m, "projector_matrix");
}

void uv_map_editor::next_mode()
{
    // The remainder wraps the last mode to the first: scale is 2, and (2 + 1) % 3 = 0 is
    // translate.
    set_setting_mode(static_cast<uv_map_setting_mode>((static_cast<int>(setting_mode_) + 1) % 3));
}

uv_mapper uv_map_editor::make_mapper() const
{
    return uv_mapper(map_type_, projector_, uv_min_, uv_max_);
}

void uv_map_editor::apply_mapping()
{
    // Built once before the loop, so all models are mapped with the same settings. Models that are
    // not uv_mappable are passed over.
    const uv_mapper mapper = make_mapper();
    for (model* m : model::selections_with_descendants()) {
        if (auto* target = dynamic_cast<uv_mappable*>(m)) target->map_uv(mapper);
    }
}

void uv_map_editor::reset_projector()
{
    set_projector_matrix(default_projector());
}

void uv_map_editor::place_handle()
{
    handle_.set_matrix(projector_);
    // Set separately because the handle's set_matrix keeps only the orientation and drops the
    // translation.
    handle_.set_position(projector_.column_vector(3));
}

void uv_map_editor::on_drag_begin(model_view&)
{
    saved_projector_ = projector_;
    place_handle();
}

void uv_map_editor::on_drag(model_view& view)
{
    // Each step starts from the projector saved at the press and applies the whole drag so far.
    // Rounding does not pile up, and dragging back to the start point restores the projector.
    const matrix& s = saved_projector_;
    matrix a = s;
    a.normalize_columns();
    const vector origin = a.column_vector(3);
    // Stays -1 when the press was not on the handle. Parts 0 to 2 are axes and 3 is the centre,
    // which moves freely like a press elsewhere.
    int part = -1;
    if (pressed_handle(view, handle_)) part = view.pressed_element();
    const bool on_axis = part >= xyz_handle::x_part && part <= xyz_handle::z_part;
    const screen_point& p0 = view.tracker().start;
    const screen_point& p1 = view.tracker().current;
    // Rightward movement adds and a growing y subtracts: from (100, 100) to (130, 80), q is 30 -
    // (-20) = 50. Rotation takes this as its angle, scaling as a percentage.
    const float q = static_cast<float>((p1.x - p0.x) - (p1.y - p0.y));
    matrix moved = s;
    switch (setting_mode_) {
    case uv_map_setting_mode::translate: {
        vector d = view.drag_vector(origin, model_editor_manager::instance().snapping());
        if (part >= 0) d = handle_.constrain(d, part);
        moved.translate(d);
        break;
    }
    case uv_map_setting_mode::rotate: {
        const vector axis = on_axis ? a.column_vector(part) : view.view_direction();
        moved.rotate_at(axis, q, origin);
        break;
    }
    case uv_map_setting_mode::scale: {
        // q = 50 gives a factor of 1.5 and q = -50 gives 0.5. At q = -100 the factor is 0, which
        // the check below the switch turns away; beyond that it is negative and mirrors the
        // projector.
        const float f = q / 100.0f + 1.0f;
        if (on_axis)
            moved.scale_at(a.column_vector(part), f, origin);
        else
            moved.equally_scale_at(f, origin);
        break;
    }
    default: return;
    }
    // A step through a singular projector (a scale through 0) keeps the last
    // regular one: it has no inverse to map with.
    if (!uv_map_editor_detail::usable_projector(moved)) return;
    // Assigned directly, not through the setter, so the step raises no property event and must ask
    // for the refresh itself.
    projector_ = moved;
    refresh_views_later();
}

void uv_map_editor::draw(model_view_drawing& d)
{
    using uv_map_editor_detail::circle_angle;
    using uv_map_editor_detail::circle_points;
    // The shapes below are given in the projector's unit frame; this matrix carries them into the
    // scene.
    d.set_matrix(projector_);
    d.set_layer(model_view_drawing::editor_layer);
    d.set_color(editor_drawing_color());
    d.enable_lighting(false);
    d.set_drawn_element(nullptr, -1);
    switch (map_type_) {
    case uv_map_type::plane:
        d.begin(model_view_drawing::line_loop);
        d.vertex(vector(-1.0f, -1.0f, 0.0f));
        d.vertex(vector(1.0f, -1.0f, 0.0f));
        d.vertex(vector(1.0f, 1.0f, 0.0f));
        d.vertex(vector(-1.0f, 1.0f, 0.0f));
        d.end();
        break;
    case uv_map_type::cylinder:
        for (float y : {1.0f, -1.0f}) {
            d.begin(model_view_drawing::line_loop);
            for (int j = 0; j < circle_points; ++j)
                d.vertex(vector(std::cos(circle_angle(j)), y, std::sin(circle_angle(j))));
            d.end();
        }
        d.begin(model_view_drawing::lines);
        // Four vertical edges, a quarter turn apart, join the two circles. The points are read in
        // pairs, so their order matters.
        for (const vector& v : {vector(0, 1, 1), vector(0, -1, 1), vector(1, 1, 0), vector(1, -1, 0), vector(0, 1, -1),
                                vector(0, -1, -1), vector(-1, 1, 0), vector(-1, -1, 0)})
            d.vertex(v);
        d.end();
        break;
    case uv_map_type::sphere:
        for (int ring = 0; ring < 3; ++ring) {
            d.begin(model_view_drawing::line_loop);
            for (int j = 0; j < circle_points; ++j) {
                const float c = std::cos(circle_angle(j)), s = std::sin(circle_angle(j));
                // Three unit circles stand for the sphere, one in each coordinate plane: z = 0,
                // then x = 0, then y = 0.
                d.vertex(ring == 0 ? vector(c, s, 0.0f) : ring == 1 ? vector(0.0f, c, s) : vector(s, 0.0f, c));
            }
            d.end();
        }
        break;
    }
    if (model_view::handle_shown()) {
        d.set_matrix(matrix());
        d.enable_depth_test(true);
        d.enable_lighting(true);
        place_handle();
        handle_.draw(d);
    }
}

bool uv_map_editor::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part,
                                    int& layer, float& depth)
{
    // The projector may have changed since the last drawing, so the handle is placed again before
    // it is tested.
    place_handle();
    return hit_test_shown_handle(handle_, x, y, range, view, handle, part, layer, depth);
}

} // namespace pelarn
