#include "model_editors/rotation_editor.h"

#include <cmath>

#include <wx/intl.h>

#include "core/angle.h"
#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/model_selection_operations.h"

namespace pelarn {

PELARN_REGISTER_TYPE(rotation_editor)

namespace rotation_editor_detail {

bool is_finite(const vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace rotation_editor_detail

rotation_editor::rotation_editor()
{
    own_connection_ = property_changed.connect([this](const property_event_args& e) { on_property_changed(e); });
    model_connection_ = model::model_property_changed.connect(
        [this](const property_event_args& e) { on_model_property_changed(e); });
}

wxString rotation_editor::title() const
{
    return _("Rotation");
}

wxString rotation_editor::help_text() const
{
    return _("LeftDrag: Rotate around the handle. Ctrl+LeftDrag: Move rotation center.  Shift+LeftDrag: Rotate by 15 "
             "degrees unit.  Ctrl+Alt+LeftDrag: Rotate handle.");
}

void rotation_editor::activate()
{
    set_center(selection_center());
    load_shared_handle_matrix(handle_);
}

void rotation_editor::deactivate()
{
    store_shared_handle_matrix(handle_);
}

void rotation_editor::on_right_click(model_view& view)
{
    popup_handle_menu(handle_, view);
}

void rotation_editor::on_handle_menu(model_view&, int id)
{
    handle_.on_menu(id);
}

void rotation_editor::on_drag_begin(model_view& view)
{
    const int code = press_code(view);
    if (code == ctrl_only_code) {
        center_at_drag_start_ = center_;
        return;
    }
    handle_.begin_drag();
    if (code == ctrl_alt_code) return;
    set_angle(0.0f);
    set_axis(handle_.drag_axis(view));
    begin_transform();
}

void rotation_editor::on_drag(model_view& view)
{
    if (!pressed_handle_or_model(view, handle_)) return;
    const int code = press_code(view);
    if (code == ctrl_only_code) {
        vector v = view.drag_vector(center_at_drag_start_, model_editor_manager::instance().snapping());
        if (pressed_handle(view, handle_)) v = handle_.constrain(v, view.pressed_element());
        set_center(center_at_drag_start_ + v);
        return;
    }
    if (code == ctrl_alt_code) {
        handle_.rotate_by_drag(view);
        return;
    }
    float a = static_cast<float>(view.tracker().drag_amount());
    if (view.held_modifiers() & mouse_drag_tracker::shift_key) a = round_to_15_degrees(a);
    set_angle(a);
    rotate();
}

void rotation_editor::on_drag_end(model_view&)
{
    // Outside a transform (a centre move, a handle turn) this does nothing.
    end_transform();
}

bool rotation_editor::rotation_defined() const
{
    using rotation_editor_detail::is_finite;
    return is_finite(axis_) && std::isfinite(axis_.length()) && axis_.length() > 0.0f && std::isfinite(angle_) &&
           is_finite(center_);
}

void rotation_editor::rotate()
{
    if (!rotation_defined()) return;
    matrix t;
    t.rotate_at(axis_.get_normalized(), angle_, center_);
    apply_transform(t);
    if (rotate_with_handle_) handle_.set_matrix(t * handle_.saved_matrix());
}

void rotation_editor::draw(model_view_drawing& d)
{
    if (!model_view::handle_shown()) return;
    d.enable_depth_test(true);
    d.enable_lighting(true);
    if (handle_.position() != center_) handle_.set_position(center_);
    handle_.draw(d);
}

bool rotation_editor::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part,
                                      int& layer, float& depth)
{
    handle_.set_position(center_);
    return hit_test_shown_handle(handle_, x, y, range, view, handle, part, layer, depth);
}

void rotation_editor::on_property_changed(const property_event_args& e)
{
    if (e.matches("center")) refresh_views_later();
}

void rotation_editor::on_model_property_changed(const property_event_args& e)
{
    if (model_editor_manager::instance().current() != this) return;
    if (e.matches("select") || e.matches("element_selection")) set_center(selection_center());
}

} // namespace pelarn
