/*
 * Turns drags and typed values into one translation matrix for the selection. Each move goes
 * through translate(), which applies "move" and then reads "pos" back from the selection. A drag
 * brackets its steps with begin_transform and end_transform; translate() opens no transform
 * itself, so other callers must do so first.
 */
#include "model_editors/translation_editor.h"

#include <wx/intl.h>

#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/model_selection_operations.h"

namespace pelarn {

PELARN_REGISTER_TYPE(translation_editor)

translation_editor::translation_editor() : handle_move_editor(xyz_handle::cone_tips, "pos") {}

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
    take_shared_handle_matrix();
}

void translation_editor::on_drag_begin(model_view& view)
{
    if (press_code(view) == ctrl_alt_code) {
        handle_.begin_drag();
        return;
    }
    // Clears the last action's vector before the new transform starts.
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
    const vector p = pos();
    // Subtracting the point leaves the displacement alone: from (10, 0, 0) dragged to (13, 0, 0),
    // "move" is (3, 0, 0).
    set_move(dragged_point(view, p) - p);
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
    // "pos" must be read before translate(), which overwrites it. With "pos" at (5, 0, 0) and the
    // centre at (2, 0, 0), "move" becomes (3, 0, 0).
    set_move(pos() - selection_center());
    translate();
}

void translation_editor::draw(model_view_drawing& d)
{
    int count = 0;
    const vector centre = selection_center_and_count(count);
    // With an empty selection there is nothing to move: no handle.
    if (count != 0) draw_handle_at(d, centre);
}

bool translation_editor::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part,
                                         int& layer, float& depth)
{
    int count = 0;
    // Tests at the same centre that draw uses, so the handle is picked where it is seen. With
    // nothing selected the output arguments stay untouched.
    const vector centre = selection_center_and_count(count);
    if (count == 0) return false;
    return hit_test_handle_at(centre, x, y, range, view, handle, part, layer, depth);
}

void translation_editor::on_current_model_property_changed(const property_event_args& e)
{
    // Only marks the point stale, so a run of such events costs no walk of the selection for each.
    if (e.matches("transform_matrix") || e.matches("element_position") || e.matches("element_selection"))
        follower_.invalidate();
}

void translation_editor::take_selection_point()
{
    set_pos(selection_center());
}

} // namespace pelarn
