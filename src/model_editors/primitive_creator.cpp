/*
 * Keeps the settings of a primitive, shows them as wire lines and a handle, and builds a mesh from
 * them on request. Drags on the handle go through the property setters, whose change events bring
 * the redraw and the switch of handle kind. The preview is computed from the settings alone,
 * separately from the mesh factories, so a change to the geometry of one must be matched in the
 * other. Creation builds the mesh first and opens the history group only afterwards.
 */
#include "model_editors/primitive_creator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <wx/intl.h>

#include "core/consecutive_name.h"
#include "core/document.h"
#include "core/history.h"
#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/model_selection_operations.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_TYPE(primitive_creator)

namespace primitive_creator_detail {

constexpr float two_pi = 6.2831855f;
constexpr float half_turn = 3.1415927f;

// The wire preview of a shape of the creator's settings; all arithmetic in float.
class preview {
public:
    // h_ holds the half extents, which serve as the distance from centre to side in the flat and
    // box shapes and as radii in the round ones.
    preview(model_view_drawing& d, const vector& pos, const vector& size, int divx, int divy, int divz)
        : d_(d), p_(pos), size_(size), h_(size * 0.5f), divx_(divx), divy_(divy), divz_(divz)
    {
    }

    void rectangle()
    {
        const float x0 = p_.x - h_.x, x1 = p_.x + h_.x, z0 = p_.z - h_.z, z1 = p_.z + h_.z;
        d_.begin(model_view_drawing::lines);
        for (int i = 0; i <= divx_; ++i) {
            const float x = x0 + i * size_.x / divx_;
            segment(vector(x, p_.y, z0), vector(x, p_.y, z1));
        }
        for (int k = 0; k <= divz_; ++k) {
            const float z = z0 + k * size_.z / divz_;
            segment(vector(x0, p_.y, z), vector(x1, p_.y, z));
        }
        d_.end();
    }

    // The position is the centre of the box. Each axis contributes the outlines of its sections,
    // end faces included, so together they form the grid on all six sides without lines through
    // the inside.
    void box()
    {
        const vector lo = p_ - h_, hi = p_ + h_;
        d_.begin(model_view_drawing::lines);
        for (int i = 0; i <= divx_; ++i) {
            const float x = lo.x + i * size_.x / divx_;
            outline([x](float a, float b) { return vector(x, a, b); }, lo.y, hi.y, lo.z, hi.z);
        }
        for (int j = 0; j <= divy_; ++j) {
            const float y = lo.y + j * size_.y / divy_;
            // Here a runs over z and b over x, so the ranges are passed in that order too.
            // Swapping only one of the two would distort a box whose x and z sizes differ.
            outline([y](float a, float b) { return vector(b, y, a); }, lo.z, hi.z, lo.x, hi.x);
        }
        for (int k = 0; k <= divz_; ++k) {
            const float z = lo.z + k * size_.z / divz_;
            outline([z](float a, float b) { return vector(a, b, z); }, lo.x, hi.x, lo.y, hi.y);
        }
        d_.end();
    }

    // Draws divz_ concentric rings, the last one being the rim, and divx_ spokes to the centre.
    // The height is a parameter because the cylinder uses this for both of its caps.
    void circle(float y)
    {
        for (int i = 1; i <= divz_; ++i) {
            const float f = static_cast<float>(i) / divz_;
            ring(y, f * h_.x, f * h_.z);
        }
        d_.begin(model_view_drawing::lines);
        for (int j = 0; j < divx_; ++j) segment(rim_point(j, y, h_.x, h_.z), vector(p_.x, y, p_.z));
        d_.end();
    }

    void sphere()
    {
        // The poles are left out, since a ring there would shrink to a point. With 8 divisions
        // this gives 7 rings, the fourth being the equator; with 1 division there are none.
        for (int i = 1; i < divy_; ++i) {
            const float phi = i * half_turn / divy_;
            ring(p_.y + h_.y * std::cos(phi), h_.x * std::sin(phi), h_.z * std::sin(phi));
        }
        for (int j = 0; j < divx_; ++j) {
            const float theta = angle(j);
            d_.begin(model_view_drawing::line_strip);
            // Each strip runs from the top pole (k = 0) to the bottom one (k = divy_), so it has
            // one vertex more than there are divisions.
            for (int k = 0; k <= divy_; ++k) {
                const float phi = k * half_turn / divy_;
                d_.vertex(vector(p_.x + h_.x * std::sin(theta) * std::sin(phi), p_.y + h_.y * std::cos(phi),
                                 p_.z + h_.z * std::cos(theta) * std::sin(phi)));
            }
            d_.end();
        }
    }

    void cylinder()
    {
        circle(p_.y + h_.y);
        circle(p_.y - h_.y);
        const float y0 = p_.y - h_.y, y1 = p_.y + h_.y;
        // The caps already draw the rings at both ends, so only those between are added: 4
        // divisions give 3 rings, at a quarter, half and three quarters of the height.
        for (int i = 1; i < divy_; ++i) ring(y0 + i * size_.y / divy_, h_.x, h_.z);
        d_.begin(model_view_drawing::lines);
        for (int j = 0; j < divx_; ++j) segment(rim_point(j, y0, h_.x, h_.z), rim_point(j, y1, h_.x, h_.z));
        d_.end();
    }

    // The position is the centre of the base, not of the body: the apex stands the full height
    // above it.
    void corn()
    {
        circle(p_.y);
        const vector apex(p_.x, p_.y + size_.y, p_.z);
        for (int i = 1; i < divy_; ++i) {
            // f grows from the apex downwards, as the radius does. With a size of 1000 and 8
            // divisions, ring 2 lies 750 above the base with a radius of 125.
            const float f = static_cast<float>(i) / divy_;
            ring(p_.y + size_.y - i * size_.y / divy_, f * h_.x, f * h_.z);
        }
        d_.begin(model_view_drawing::lines);
        for (int j = 0; j < divx_; ++j) segment(apex, rim_point(j, p_.y, h_.x, h_.z));
        d_.end();
    }

    void ring_shape()
    {
        // Half the height is the radius of the tube, while h_.x and h_.z reach to the tube's
        // centre line. The shape is therefore wider than size_ by the tube radius on each side:
        // with 1000 on all axes the outer radius is 500 + 500 = 1000 and the inner one 0.
        const float r = h_.y;
        for (int i = 0; i < divy_; ++i) {
            const float psi = i * two_pi / divy_;
            ring(p_.y + r * std::sin(psi), h_.x + r * std::cos(psi), h_.z + r * std::cos(psi));
        }
        for (int j = 0; j < divx_; ++j) {
            const float theta = angle(j);
            d_.begin(model_view_drawing::line_loop);
            // The section is closed by the line loop, so k stops before divy_; a vertex at divy_
            // would repeat the first.
            for (int k = 0; k < divy_; ++k) {
                const float psi = k * two_pi / divy_;
                d_.vertex(vector(p_.x + (h_.x + r * std::cos(psi)) * std::sin(theta), p_.y + r * std::sin(psi),
                                 p_.z + (h_.z + r * std::cos(psi)) * std::cos(theta)));
            }
            d_.end();
        }
    }

private:
    // Angle 0 points along +z and a quarter turn along +x, because the callers take the sine for x
    // and the cosine for z.
    float angle(int j) const { return j * two_pi / divx_; }

    vector rim_point(int j, float y, float a, float b) const
    {
        const float theta = angle(j);
        return vector(p_.x + a * std::sin(theta), y, p_.z + b * std::cos(theta));
    }

    void ring(float y, float a, float b)
    {
        d_.begin(model_view_drawing::line_loop);
        for (int j = 0; j < divx_; ++j) d_.vertex(rim_point(j, y, a, b));
        d_.end();
    }

    void segment(const vector& a, const vector& b)
    {
        d_.vertex(a);
        d_.vertex(b);
    }

    // The four sides of a section: (a0..a1) x (b0..b1) through `at`.
    template <class At>
    void outline(At at, float a0, float a1, float b0, float b1)
    {
        segment(at(a0, b0), at(a0, b1));
        segment(at(a1, b0), at(a1, b1));
        segment(at(a0, b0), at(a1, b0));
        segment(at(a0, b1), at(a1, b1));
    }

    model_view_drawing& d_;
    vector p_;
    vector size_;
    vector h_;
    int divx_, divy_, divz_;
};

// The handle kind that goes with a setting mode.
int handle_kind_of(primitive_setting_mode mode)
{
    switch (mode) {
    case primitive_setting_mode::size: return xyz_handle::cube_tips;
    case primitive_setting_mode::division: return xyz_handle::sphere_tips;
    default: return xyz_handle::cone_tips;
    }
}

// v with only the component of the picked world axis; v itself for the centre.
vector along_part(const vector& v, int part)
{
    switch (part) {
    case xyz_handle::x_part: return vector(v.x, 0.0f, 0.0f);
    case xyz_handle::y_part: return vector(0.0f, v.y, 0.0f);
    case xyz_handle::z_part: return vector(0.0f, 0.0f, v.z);
    default: return v;
    }
}

} // namespace primitive_creator_detail

primitive_creator::primitive_creator()
{
    // The editor listens to its own changes, so a setter called from a drag or from elsewhere has
    // the same effect. The connection is the last member and so is destroyed first, before the
    // state that the callback uses.
    own_connection_ = property_changed.connect([this](const property_event_args& e) { on_property_changed(e); });
}

int primitive_creator::clamp_division(int n)
{
    // The lower bound also protects the preview, which divides by these counts.
    return std::clamp(n, min_division, max_division);
}

wxString primitive_creator::title() const
{
    return _("Primitive");
}

wxString primitive_creator::help_text() const
{
    switch (setting_mode_) {
    case primitive_setting_mode::position: return _("LeftDrag: Move position.");
    case primitive_setting_mode::size: return _("LeftDrag: Resize.");
    case primitive_setting_mode::division: return _("LeftDrag: Change division resolution.");
    }
    return wxString();
}

void primitive_creator::next_mode()
{
    // Cycles position, size, division and back to position; the 3 must match the number of modes.
    set_setting_mode(static_cast<primitive_setting_mode>((static_cast<int>(setting_mode_) + 1) % 3));
}

void primitive_creator::on_property_changed(const property_event_args& e)
{
    static const char* const shown[] = {"pos", "size", "divx", "divy", "divz", "primitive_type", "setting_mode"};
    if (std::any_of(std::begin(shown), std::end(shown), [&e](const char* n) { return e.matches(n); }))
        refresh_views_later();
    // A new setting mode is also announced as "mode", and the handle takes the tips that belong to
    // it.
    if (!e.matches("setting_mode")) return;
    property_changed(property_event_args(static_cast<model_editor*>(this), "mode"));
    const int kind = primitive_creator_detail::handle_kind_of(setting_mode_);
    if (handle_.kind() != kind) handle_.set_kind(kind);
}

void primitive_creator::on_drag(model_view& view)
{
    using namespace primitive_creator_detail;
    // Drags that did not start on the handle leave the settings alone.
    if (view.pressed_object() != &handle_) return;
    const int part = view.pressed_element();
    const int step = view.tracker().step_amount();
    switch (setting_mode_) {
    case primitive_setting_mode::position: {
        const vector v = view.drag_step_vector(pos_, model_editor_manager::instance().snapping());
        set_pos(pos_ + along_part(v, part));
        break;
    }
    case primitive_setting_mode::size: {
        // Snapping applies to moves only; a resize follows the pointer freely.
        const vector v = view.drag_step_vector(pos_, false);
        // A length has no sign, so the direction of the step decides between growing and
        // shrinking.
        const float l = step < 0 ? -v.length() : v.length();
        vector s = size_;
        if (part == xyz_handle::x_part) {
            s.x += l;
        } else if (part == xyz_handle::y_part) {
            s.y += l;
        } else if (part == xyz_handle::z_part) {
            s.z += l;
        } else {
            const float length = size_.length();
            // Relative to a size of 0 there is no uniform resize.
            if (!std::isfinite(length) || length == 0.0f) return;
            // Scales all three sides by one factor, which keeps the proportions. A size of 1000 on
            // each axis has a length of about 1732, so a step of 173.2 gives the factor 1.1 and
            // sides of 1100.
            s = size_ * (1.0f + l / length);
        }
        set_size(s);
        break;
    }
    case primitive_setting_mode::division: {
        // Each call counts as one step whatever its distance or direction, and the fifth one
        // changes the count by one in its own direction. The counter is not reset at a press, so
        // leftover steps carry over into the next drag.
        if (++step_counter_ < steps_per_division) return;
        step_counter_ = 0;
        const int d = step < 0 ? -1 : 1;
        auto next = [d](int n) { return std::max(n + d, 0); };
        if (part == xyz_handle::x_part || part == xyz_handle::center_part) set_divx(next(divx_));
        if (part == xyz_handle::y_part || part == xyz_handle::center_part) set_divy(next(divy_));
        if (part == xyz_handle::z_part || part == xyz_handle::center_part) set_divz(next(divz_));
        break;
    }
    }
}

void primitive_creator::draw_preview(model_view_drawing& d)
{
    primitive_creator_detail::preview shape(d, pos_, size_, divx_, divy_, divz_);
    switch (primitive_type_) {
    case pelarn::primitive_type::rectangle: shape.rectangle(); break;
    case pelarn::primitive_type::box: shape.box(); break;
    case pelarn::primitive_type::circle: shape.circle(pos_.y); break;
    case pelarn::primitive_type::sphere: shape.sphere(); break;
    case pelarn::primitive_type::cylinder: shape.cylinder(); break;
    case pelarn::primitive_type::corn: shape.corn(); break;
    case pelarn::primitive_type::ring: shape.ring_shape(); break;
    }
}

void primitive_creator::draw(model_view_drawing& d)
{
    d.set_color(editor_drawing_color());
    // The preview is drawn without a depth test; the test is switched on again for the handle.
    d.enable_depth_test(false);
    d.set_layer(model_view_drawing::face_layer);
    // The preview is no pick target: only the handle is.
    d.set_drawn_element(nullptr, -1);
    draw_preview(d);
    // Hiding the handle leaves the preview visible.
    if (!model_view::handle_shown()) return;
    d.enable_depth_test(true);
    d.set_layer(model_view_drawing::handle_layer);
    // The handle keeps its own copy of the position, which is brought up to date here and in the
    // hit test.
    if (handle_.position() != pos_) handle_.set_position(pos_);
    handle_.draw(d);
}

bool primitive_creator::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part,
                                        int& layer, float& depth)
{
    // Set here as well, so that the test does not depend on a draw having happened since the last
    // change of pos_.
    handle_.set_position(pos_);
    return hit_test_shown_handle(handle_, x, y, range, view, handle, part, layer, depth);
}

polygon_mesh* primitive_creator::create_primitive(bool add_to_document, bool insert_into_tree, bool select)
{
    std::unique_ptr<polygon_mesh> mesh;
    switch (primitive_type_) {
    case pelarn::primitive_type::rectangle: mesh = new_rectangle_mesh(pos_, size_, divx_, divz_); break;
    case pelarn::primitive_type::box: mesh = new_box_mesh(pos_, size_, divx_, divy_, divz_); break;
    case pelarn::primitive_type::circle: mesh = new_circle_mesh(pos_, size_, divx_, divz_); break;
    case pelarn::primitive_type::sphere: mesh = new_sphere_mesh(pos_, size_, divx_, divy_); break;
    case pelarn::primitive_type::cylinder: mesh = new_cylinder_mesh(pos_, size_, divx_, divy_, divz_); break;
    case pelarn::primitive_type::corn: mesh = new_corn_mesh(pos_, size_, divx_, divy_, divz_); break;
    case pelarn::primitive_type::ring: mesh = new_ring_mesh(pos_, size_, divx_, divy_); break;
    default: PELARN_THROW(std::runtime_error, "invalid primitive type");
    }
    // The mesh already exists here, so a bad type or a failing factory leaves no group behind.
    history_grouping_scope group("create primitive");
    polygon_mesh* m = mesh.get();
    // Ownership passes to the document. m stays usable below, and the release at the end then
    // finds an empty pointer and does nothing.
    if (add_to_document) document::instance().add_data(mesh.release());
    if (insert_into_tree) {
        m->set_name(make_consecutive_name("obj", model::all()));
        // The mesh becomes the next sibling of the main selection; where that has no parent, it
        // becomes its first child instead.
        model* main = model::main_selection();
        if (model* parent = main->parent())
            parent->insert_child(parent->child_index_of(main) + 1, m);
        else
            main->insert_child(0, m);
        if (select) select_only_model(m);
    } else if (select) {
        m->set_select(true);
    }
    // Outside the document the caller owns the mesh.
    mesh.release();
    return m;
}

} // namespace pelarn
