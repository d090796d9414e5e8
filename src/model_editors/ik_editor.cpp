/*
 * Moves a joint towards a target point by having it solve inverse kinematics over a limited number
 * of ancestors. The listener set up in the constructor keeps current_pos_ on the selected joint
 * while this editor is current. on_drag_begin opens a history group and the skeleton's joint edit,
 * on_drag moves the target and solves, and close_drag ends the edit and the group in reverse
 * order. open_skeleton_ ties these together: it is set only between a successful begin and its
 * close, and move_joint, which opens and closes by itself, never touches it.
 */
#include "model_editors/ik_editor.h"

#include <wx/intl.h>

#include "core/history.h"
#include "core/model_view_drawing.h"
#include "model_editors/closing_steps.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"

namespace pelarn {

PELARN_REGISTER_TYPE(ik_editor)

namespace ik_editor_detail {

bool in_element_mode()
{
    return model_editor_manager::instance().edit_mode() == edit_mode::elements;
}

} // namespace ik_editor_detail

ik_editor::ik_editor() : handle_(xyz_handle::cone_tips)
{
    model_connection_ = model::model_property_changed.connect([this](const property_event_args& e) {
        // The signal is shared by the models, so an editor that is not current must ignore it;
        // activate reads the joint's position afresh.
        if (model_editor_manager::instance().current() != this) return;
        if (!e.matches("transform_matrix") && !e.matches("element_position") && !e.matches("element_selection"))
            return;
        if (const joint* j = find_target_joint()) set_current_pos(j->pos());
    });
}

ik_editor::~ik_editor()
{
    if (open_skeleton_) {
        // Destruction in mid-drag still has to end the edit and the group. An exception leaving a
        // destructor would terminate the program, so it is swallowed.
        try {
            close_drag();
        } catch (...) {
        }
    }
}

wxString ik_editor::title() const
{
    return _("Inverse kinematics");
}

wxString ik_editor::help_text() const
{
    return _("LeftDrag: Move a joint by inverse kinematics.  Ctrl+Alt+LeftDrag: Rotate handle.");
}

void ik_editor::set_ancestor_depth(const int& depth)
{
    set_property(ancestor_depth_, depth < 1 ? 1 : depth, "ancestor_depth");
}

joint* ik_editor::find_target_joint()
{
    for (model* m : model::all()) {
        if (auto* s = dynamic_cast<skeleton*>(m)) {
            if (joint* j = s->first_selected_joint()) return j;
        }
    }
    return nullptr;
}

void ik_editor::activate()
{
    if (const joint* j = find_target_joint()) set_current_pos(j->pos());
    load_shared_handle_matrix(handle_);
}

void ik_editor::deactivate()
{
    store_shared_handle_matrix(handle_);
}

void ik_editor::on_right_click(model_view& view)
{
    popup_handle_menu(handle_, view);
}

void ik_editor::on_handle_menu(model_view&, int id)
{
    handle_.on_menu(id);
}

void ik_editor::on_drag_begin(model_view& view)
{
    if (!ik_editor_detail::in_element_mode()) return;
    if (press_code(view) == ctrl_alt_code) {
        handle_.begin_drag();
        return;
    }
    // A begin without its release (a lost one) closes the old drag first.
    if (open_skeleton_) close_drag();
    joint* j = find_target_joint();
    if (!j) return;
    skeleton* s = j->owner();
    set_start_pos(j->pos());
    history::instance().begin_grouping("inverse kinematics");
    try {
        // If this throws, open_skeleton_ is still null and close_drag would do nothing, so the
        // group opened above has to be ended here.
        s->begin_joint_edit();
    } catch (...) {
        history::instance().end_grouping();
        throw;
    }
    open_skeleton_ = s;
    dragged_joint_id_ = j->id();
}

void ik_editor::on_drag(model_view& view)
{
    if (!ik_editor_detail::in_element_mode()) return;
    if (press_code(view) == ctrl_alt_code) {
        handle_.rotate_by_drag(view);
        return;
    }
    // Only the joint whose skeleton this drag opened moves.
    if (!open_skeleton_) return;
    joint* j = open_skeleton_->find_joint(dragged_joint_id_);
    if (!j) return;
    if (!pressed_handle_or_model(view, handle_)) return;
    // The offset is added to the start position, not to the last target, so steps do not add up:
    // from x = 2, an offset of 3 gives 5 and a following offset of 4 gives 6. It also keeps the
    // drag independent of the listener, which may have put current_pos_ back on the joint.
    vector d = view.drag_vector(start_pos_, model_editor_manager::instance().snapping());
    if (pressed_handle(view, handle_)) d = handle_.constrain(d, view.pressed_element());
    set_current_pos(start_pos_ + d);
    j->move_by_ik(current_pos_, ancestor_depth_);
    open_skeleton_->deform_skins();
    open_skeleton_->raise_element_events(false, false);
}

void ik_editor::on_drag_end(model_view&)
{
    // Whatever the mode, the keys or the selection are now: what the begin opened
    // closes.
    close_drag();
}

void ik_editor::close_drag()
{
    skeleton* s = open_skeleton_;
    if (!s) return;
    // Cleared before the closing steps run, so a second call, or one after a failed step, finds
    // nothing left to close.
    open_skeleton_ = nullptr;
    dragged_joint_id_ = -1;
    closing_steps closing;
    closing.run([s] { s->end_joint_edit(true); });
    closing.run([] { history::instance().end_grouping(); });
    closing.finish();
}

void ik_editor::move_joint()
{
    if (!ik_editor_detail::in_element_mode()) return;
    joint* j = find_target_joint();
    if (!j) return;
    skeleton* s = j->owner();
    history::instance().begin_grouping("inverse kinematics");
    closing_steps closing;
    // Tells a failed begin from a failed solve: the joint edit is ended only if it was opened,
    // while the group is ended either way.
    bool editing = false;
    closing.run([&] {
        s->begin_joint_edit();
        editing = true;
        // The edit took its copy; the joint is the live one still, looked up anew.
        if (joint* live = s->find_joint(j->id())) live->move_by_ik(current_pos_, ancestor_depth_);
    });
    if (editing) closing.run([s] { s->end_joint_edit(true); });
    closing.run([] { history::instance().end_grouping(); });
    closing.finish();
}

void ik_editor::draw(model_view_drawing& d)
{
    if (!ik_editor_detail::in_element_mode() || !model_view::handle_shown() || !find_target_joint()) return;
    d.enable_depth_test(true);
    d.enable_lighting(true);
    handle_.set_position(current_pos_);
    handle_.draw(d);
}

bool ik_editor::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                                float& depth)
{
    // Picking may come before any drawing at the present target, so the handle is placed here as
    // well as in draw.
    handle_.set_position(current_pos_);
    return hit_test_shown_handle(handle_, x, y, range, view, handle, part, layer, depth);
}

} // namespace pelarn
