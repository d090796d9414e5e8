#include "model_editors/scale_editor.h"

#include <wx/intl.h>

#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/model_selection_operations.h"

namespace pelarn {

PELARN_REGISTER_TYPE(scale_editor)

scale_editor::scale_editor()
{
    own_connection_ = property_changed.connect([this](const property_event_args& e) { on_property_changed(e); });
    model_connection_ = model::model_property_changed.connect(
        [this](const property_event_args& e) { on_model_property_changed(e); });
}

wxString scale_editor::title() const
{
    return _("Scale");
}

wxString scale_editor::help_text() const
{
    return _("LeftDrag: Scale.  Ctrl+Left-Drag: Move scaling center.  Ctrl+Alt+LeftDrag: Rotate handle.");
}

void scale_editor::activate()
{
    set_center(selection_center());
    load_shared_handle_matrix(handle_);
}

void scale_editor::deactivate()
{
    store_shared_handle_matrix(handle_);
}

void scale_editor::on_right_click(model_view& view)
{
    popup_handle_menu(handle_, view);
}

void scale_editor::on_handle_menu(model_view&, int id)
{
    handle_.on_menu(id);
}

void scale_editor::on_drag_begin(model_view& view)
{
    const int code = press_code(view);
    if (code == ctrl_only_code) {
        center_at_drag_start_ = center_;
        return;
    }
    if (code == ctrl_alt_code) {
        handle_.begin_drag();
        return;
    }
    set_ratio(1.0f);
    begin_transform();
}

void scale_editor::on_drag(model_view& view)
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
    const float ratio = static_cast<float>(view.tracker().drag_amount()) / pixels_per_ratio + 1.0f;
    const vector d = handle_.drag_axis(view);
    const int part = view.pressed_element();
    const bool on_axis = pressed_handle(view, handle_) && part >= xyz_handle::x_part && part <= xyz_handle::z_part;
    set_equally_scaling(!on_axis);
    set_ratio(ratio);
    set_dir(d);
    scale();
}

void scale_editor::on_drag_end(model_view&)
{
    // Outside a transform (a centre move, a handle turn) this does nothing.
    end_transform();
}

matrix scale_editor::scaling() const
{
    matrix t;
    if (equally_scaling_)
        t.equally_scale_at(ratio_, center_);
    else
        t.scale_at(dir_.get_normalized(), ratio_, center_);
    return t;
}

void scale_editor::scale()
{
    const matrix t = scaling();
    if (transform_mode() == edit_mode::models && !t.is_regular()) return;
    apply_transform(t);
}

void scale_editor::draw(model_view_drawing& d)
{
    if (!model_view::handle_shown()) return;
    d.enable_depth_test(true);
    d.enable_lighting(true);
    if (handle_.position() != center_) handle_.set_position(center_);
    handle_.draw(d);
}

bool scale_editor::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part,
                                   int& layer, float& depth)
{
    handle_.set_position(center_);
    return hit_test_shown_handle(handle_, x, y, range, view, handle, part, layer, depth);
}

void scale_editor::on_property_changed(const property_event_args& e)
{
    if (e.matches("center")) refresh_views_later();
}

void scale_editor::on_model_property_changed(const property_event_args& e)
{
    if (model_editor_manager::instance().current() != this) return;
    if (e.matches("select") || e.matches("element_selection")) set_center(selection_center());
}

} // namespace pelarn
