/*
 * Runs the cycle shared by the joint editors: find a target, open an edit, apply transforms
 * computed from the saved one, and close. Selection events only mark the follower stale; the
 * search runs when a reader settles it, or directly from activate and begin_transform. Derived
 * editors read the saved transform and pass their result to apply_transform, which stores it,
 * deforms the skins and raises the events. open_skeleton_ is kept apart from target_skeleton_
 * because the selection can change the target while an edit is open.
 */
#include "model_editors/joint_editor_base.h"

#include "core/history.h"
#include "core/model_view_drawing.h"
#include "model_editors/closing_steps.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"

namespace pelarn {

joint_editor_base::joint_editor_base(int handle_kind) : handle_(handle_kind)
{
    model_connection_ = model::model_property_changed.connect([this](const property_event_args& e) {
        if (model_editor_manager::instance().current() != this) return;
        if (e.matches("select") || e.matches("element_selection")) {
            // The views draw the handle after the step; drawing looks the target up.
            if (!follower_.stale()) refresh_views_later();
            follower_.invalidate();
        }
    });
}

joint_editor_base::~joint_editor_base()
{
    if (open_skeleton_) {
        try {
            // Inside a destructor the virtual call runs this class's own end_transform, not an
            // override.
            end_transform();
        } catch (...) {
        }
    }
}

void joint_editor_base::activate()
{
    find_target();
}

void joint_editor_base::deactivate()
{
    // Once another editor is current the listener ignores selection events, so a pending search is
    // done now.
    follower_.settle();
}

void joint_editor_base::find_target()
{
    // The mark goes first: update_handle below reads the target through target_joint, which
    // settles the follower, and a mark still set would lead back into this search.
    follower_.drop();
    target_skeleton_ = nullptr;
    target_joint_id_ = -1;
    for (model* m : model::all()) {
        auto* s = dynamic_cast<pelarn::skeleton*>(m);
        if (!s || !m->ancestor_select()) continue;
        for (joint* j : s->joints()) {
            if (!j->select()) continue;
            target_skeleton_ = s;
            target_joint_id_ = j->id();
            update_handle();
            return;
        }
    }
}

joint* joint_editor_base::target_joint() const
{
    follower_.settle();
    return target_skeleton_ ? target_skeleton_->find_joint(target_joint_id_) : nullptr;
}

void joint_editor_base::update_handle()
{
    const joint* j = target_joint();
    if (!j) return;
    const matrix total = j->total_matrix();
    // Column 3 of the total matrix is the joint's position; the whole matrix then gives the handle
    // its orientation.
    handle_.set_position(total.column_vector(3));
    handle_.set_matrix(total);
}

void joint_editor_base::begin_transform()
{
    // A begin without its end (a lost release) closes the old transform first.
    if (open_skeleton_) end_transform();
    find_target();
    joint* j = target_joint();
    if (!j) return;
    // The group opens first so that it is the outer one: a bound skeleton opens a
    // group of its own inside, and the undo step carries the editor's title.
    history::instance().begin_grouping(std::string(title().utf8_str()));
    try {
        target_skeleton_->begin_joint_edit();
    } catch (...) {
        history::instance().end_grouping();
        throw;
    }
    open_skeleton_ = target_skeleton_;
    saved_transform_ = j->transform();
    saved_total_matrix_ = j->total_matrix();
}

void joint_editor_base::end_transform()
{
    pelarn::skeleton* s = open_skeleton_;
    if (!s) return;
    open_skeleton_ = nullptr;
    // Only the target joint's transform changes here: when it is back where it began,
    // the skeleton records nothing.
    const joint* j = s == target_skeleton() ? target_joint() : nullptr;
    // A press and release without movement compares equal and gives false. With no joint left to
    // compare, for instance when the target is now in another skeleton, the edit counts as changed
    // so that nothing goes unrecorded.
    const bool changed = !j || j->transform() != saved_transform_;
    closing_steps closing;
    closing.run([s, changed] { s->end_joint_edit(changed); });
    // Brings the handle up to date after steps that were applied with move_handle false.
    closing.run([this] { update_handle(); });
    closing.run([] { history::instance().end_grouping(); });
    closing.finish();
}

void joint_editor_base::on_drag_begin(model_view&)
{
    begin_transform();
}

void joint_editor_base::on_drag_end(model_view&)
{
    end_transform();
}

void joint_editor_base::apply_transform(const trs_transform& t, bool move_handle)
{
    joint* j = target_joint();
    if (!j) return;
    if (t != j->transform()) j->set_transform(t);
    if (move_handle) update_handle();
    target_skeleton_->deform_skins();
    target_skeleton_->raise_element_events(false, false);
}

float joint_editor_base::drag_pixels(const model_view& view)
{
    const screen_point& a = view.tracker().start;
    const screen_point& b = view.tracker().current;
    // Window y grows downwards, hence the subtraction: from (100, 100) to (130, 90) gives 30 -
    // (-10) = 40.
    return static_cast<float>((b.x - a.x) - (b.y - a.y));
}

void joint_editor_base::draw(model_view_drawing& d)
{
    follower_.settle();
    if (!model_view::handle_shown() || !target_skeleton_) return;
    d.enable_depth_test(true);
    d.enable_lighting(true);
    handle_.draw(d);
}

bool joint_editor_base::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part,
                                        int& layer, float& depth)
{
    follower_.settle();
    return hit_test_shown_handle(handle_, x, y, range, view, handle, part, layer, depth);
}

} // namespace pelarn
