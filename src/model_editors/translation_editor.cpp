#include "model_editors/translation_editor.h"

#include <wx/intl.h>

#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/model_selection_operations.h"

namespace pelarn {

PELARN_REGISTER_TYPE(translation_editor)

translation_editor::translation_editor()
{
    model_connection_ = model::model_property_changed.connect(
        [this](const property_event_args& e) { on_model_property_changed(e); });
}

wxString translation_editor::title() const
{
    return _("Translation");
}

wxString translation_editor::help_text() const
{
    return _("LeftDrag: Translate. Ctrl+Alt+LeftDrag: Rotate handle.");
}

void translation_editor::activate()
{
    set_pos(selection_center());
    load_shared_handle_matrix(handle_);
}

void translation_editor::deactivate()
{
    store_shared_handle_matrix(handle_);
}

void translation_editor::on_right_click(model_view& view)
{
    popup_handle_menu(handle_, view);
}

void translation_editor::on_handle_menu(model_view&, int id)
{
    handle_.on_menu(id);
}

void translation_editor::on_drag_begin(model_view& view)
{
    if (press_code(view) == ctrl_alt_code) {
        handle_.begin_drag();
        return;
    }
    set_move(vector());
    begin_transform();
}

void translation_editor::on_drag(model_view& view)
{
    if (!pressed_handle_or_model(view, handle_)) return;
    if (press_code(view) == ctrl_alt_code) {
        handle_.rotate_by_drag(view);
        return;
    }
    vector v = view.drag_vector(pos_, model_editor_manager::instance().snapping());
    if (pressed_handle(view, handle_)) v = handle_.constrain(v, view.pressed_element());
    set_move(v);
    translate();
}

void translation_editor::on_drag_end(model_view&)
{
    // Outside a transform (a handle turn) this does nothing.
    end_transform();
}

void translation_editor::translate()
{
    matrix t;
    t.translate(move_);
    apply_transform(t);
    set_pos(selection_center());
}

void translation_editor::translate_to_pos()
{
    set_move(pos_ - selection_center());
    translate();
}

void translation_editor::draw(model_view_drawing& d)
{
    if (!model_view::handle_shown()) return;
    d.enable_depth_test(true);
    d.enable_lighting(true);
    int count = 0;
    const vector centre = selection_center_and_count(count);
    if (centre != handle_.position()) handle_.set_position(centre);
    if (count != 0) handle_.draw(d);
}

bool translation_editor::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part,
                                         int& layer, float& depth)
{
    int count = 0;
    const vector centre = selection_center_and_count(count);
    if (count == 0) return false;
    handle_.set_position(centre);
    return hit_test_shown_handle(handle_, x, y, range, view, handle, part, layer, depth);
}

void translation_editor::on_model_property_changed(const property_event_args& e)
{
    if (model_editor_manager::instance().current() != this) return;
    if (e.matches("transform_matrix") || e.matches("element_position") || e.matches("element_selection"))
        set_pos(selection_center());
}

} // namespace pelarn
