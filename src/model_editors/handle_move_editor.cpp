/*
 * Gives move editors a handle that sits at a point and turns a drag into a new place for that
 * point. The centred variant keeps its own centre: a change of selection invalidates it through
 * follower_, and it is settled before drawing and at deactivation. A Ctrl drag moves the centre
 * itself, with begin_center_drag storing the start that drag_center measures from.
 */
#include "model_editors/handle_move_editor.h"

#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/model_selection_operations.h"

namespace pelarn {

handle_move_editor::handle_move_editor(int handle_kind, const char* point_name)
    : handle_(handle_kind), point_name_(point_name)
{
    // The signal is static and so reports changes of any model. An editor that is not current
    // ignores them; the centred one takes its centre afresh in activate.
    model_connection_ = model::model_property_changed.connect([this](const property_event_args& e) {
        if (model_editor_manager::instance().current() == this) on_current_model_property_changed(e);
    });
}

void handle_move_editor::take_shared_handle_matrix()
{
    load_shared_handle_matrix(handle_);
}

void handle_move_editor::deactivate()
{
    // The point as the selection left it while the editor was current.
    follower_.settle();
    store_shared_handle_matrix(handle_);
}

void handle_move_editor::on_right_click(model_view& view)
{
    popup_handle_menu(handle_, view);
}

void handle_move_editor::on_handle_menu(model_view&, int id)
{
    handle_.on_menu(id);
}

void handle_move_editor::draw_handle_at(model_view_drawing& d, const vector& p)
{
    if (!model_view::handle_shown()) return;
    d.enable_depth_test(true);
    d.enable_lighting(true);
    if (handle_.position() != p) handle_.set_position(p);
    handle_.draw(d);
}

bool handle_move_editor::hit_test_handle_at(const vector& p, int x, int y, int range, model_view& view,
                                            object*& handle, int& part, int& layer, float& depth)
{
    // A pick can come before the new point was ever drawn, so the handle is placed here as well.
    handle_.set_position(p);
    return hit_test_shown_handle(handle_, x, y, range, view, handle, part, layer, depth);
}

vector handle_move_editor::dragged_point(const model_view& view, const vector& start) const
{
    // Snapping is applied first and the handle's constraint last. A start of (1, 0, 0) with a
    // final v of (2, 0, 0) gives (3, 0, 0).
    vector v = view.drag_vector(start, model_editor_manager::instance().snapping());
    if (pressed_handle(view, handle_)) v = handle_.constrain(v, view.pressed_element());
    return start + v;
}

centered_move_editor::centered_move_editor(int handle_kind) : handle_move_editor(handle_kind, "center")
{
    // A typed centre moves the handle at once; a centre worked out for a drawing pass
    // is drawn by that pass.
    own_connection_ = property_changed.connect([this](const property_event_args& e) {
        if (e.matches("center") && !follower_.settling_for_drawing()) refresh_views_later();
    });
}

void centered_move_editor::activate()
{
    set_center(selection_center());
    take_shared_handle_matrix();
}

void centered_move_editor::draw(model_view_drawing& d)
{
    // Drawn whether anything is selected or not: the centre is the editor's own.
    follower_.settle_for_drawing();
    draw_handle_at(d, point_);
}

bool centered_move_editor::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part,
                                           int& layer, float& depth)
{
    return hit_test_handle_at(center(), x, y, range, view, handle, part, layer, depth);
}

bool centered_move_editor::begin_center_drag(const model_view& view)
{
    // Ctrl must be the only modifier: Ctrl+Shift gives 3 and is refused. The result tells the
    // caller whether this drag belongs to the centre.
    if (press_code(view) != ctrl_only_code) return false;
    center_at_drag_start_ = center();
    return true;
}

bool centered_move_editor::drag_center(const model_view& view)
{
    if (press_code(view) != ctrl_only_code) return false;
    // Measured from the stored start, since the vector covers the whole drag. With steps of 2 and
    // then 5 the centre ends 5 away; adding to the moving centre would make it 7.
    set_center(dragged_point(view, center_at_drag_start_));
    return true;
}

void centered_move_editor::on_current_model_property_changed(const property_event_args& e)
{
    // Moving or turning the selection does not move the centre; choosing another does.
    if (e.matches("select") || e.matches("element_selection")) follower_.invalidate();
}

void centered_move_editor::take_selection_point()
{
    set_center(selection_center());
}

} // namespace pelarn
