/*
 * Holds the painting target and turns a drag into weight changes on the meshes. The target changes
 * through set_target alone, which the tree listener and the skeleton listener also call, so the
 * highlight, the meshes and the property listeners hear of the same skeleton and joint. A stroke
 * takes its meshes in on_drag_begin, and on_drag then hands them one segment of the pointer's path
 * after another. Both refresh brush_ from the editor's properties first, because the meshes see
 * the tool only through that brush.
 */
#include "model_editors/skin_weight_painter.h"

#include <wx/intl.h>

#include "model_editors/handle_editing.h"
#include "models/model.h"
#include "models/model_view_camera.h"
#include "models/skeleton/skeleton.h"
#include "models/skin_weight_paintable.h"
#include "models/view/model_view.h"

namespace pelarn {

PELARN_REGISTER_TYPE(skin_weight_painter)

skin_weight_painter::skin_weight_painter() : brush_(*this)
{
    // Needs the removed skeleton to be alive still while the event runs: the test asks it for its
    // ancestors, and set_target then clears its highlight.
    tree_connection_ = model::tree_changed.connect([this](const collection_changed_args<model*>& e) {
        if (!target_skeleton_) return;
        for (const auto& change : e.changes()) {
            if (!change.is_removal()) continue;
            // A model removed with its parent is not reported itself: the removal of
            // any model above the skeleton takes it out of the tree as well.
            if (change.item == target_skeleton_ || target_skeleton_->is_descendant_of(change.item)) {
                // target_skeleton_ is null after this call, so the loop must stop here; another
                // removal in the same event would call is_descendant_of on null.
                set_target(nullptr, -1);
                return;
            }
        }
    });
}

skin_weight_painter::~skin_weight_painter()
{
    // The closers reach the brush, a member: they run before it goes.
    if (stroking()) {
        // An exception that left the destructor would end the program, so a failing closer is
        // swallowed here.
        try {
            end_stroke();
        } catch (...) {
        }
    }
}

wxString skin_weight_painter::title() const
{
    return _("Skin weight paint");
}

wxString skin_weight_painter::help_text() const
{
    return _("LeftDrag: Paint skin weights.");
}

// Walks all models and lets the cast pick out the paintable ones. A null skeleton with joint -1
// tells them that no joint is painted.
void skin_weight_painter::announce_current_joint(pelarn::skeleton* s, int joint_id)
{
    for (model* m : model::all()) {
        if (auto* p = dynamic_cast<skin_weight_paintable*>(m)) p->set_current_joint(s, joint_id);
    }
}

// Stores the new pair before it touches a highlight or sends an event, so a listener that reads
// the target back gets the new skeleton and joint together. The old values are kept in locals for
// the events.
void skin_weight_painter::set_target(pelarn::skeleton* s, int joint_id)
{
    const bool skeleton_changed = s != target_skeleton_;
    const bool joint_changed = joint_id != target_joint_id_;
    if (skeleton_changed) skeleton_connection_.disconnect();
    pelarn::skeleton* const old_skeleton = target_skeleton_;
    const int old_joint = target_joint_id_;
    target_skeleton_ = s;
    // A joint means nothing without its skeleton: set_target(nullptr, 5) stores -1.
    target_joint_id_ = s ? joint_id : -1;
    if (skeleton_changed) {
        if (s) {
            skeleton_connection_ =
                s->property_changed.connect([this](const property_event_args& e) { on_skeleton_property_changed(e); });
        }
        // Only a change of skeleton clears the old highlight; within one skeleton the next step
        // simply overwrites the joint.
        if (old_skeleton && old_skeleton->highlighted_joint_id() != -1) old_skeleton->set_highlighted_joint_id(-1);
    }
    if (s && s->highlighted_joint_id() != target_joint_id_) s->set_highlighted_joint_id(target_joint_id_);
    announce_current_joint(target_skeleton_, target_joint_id_);
    // With a new skeleton the joint is announced even when its number is the same, since joint 3
    // of another skeleton is another joint.
    if (skeleton_changed) {
        property_changed(property_event_args(static_cast<model_editor*>(this), "target_skeleton", old_skeleton,
                                             target_skeleton_));
        property_changed(
            property_event_args(static_cast<model_editor*>(this), "target_joint_id", old_joint, target_joint_id_));
    } else if (joint_changed && old_joint != target_joint_id_) {
        // Compares the stored id, not the argument: with no skeleton set, set_target(nullptr, 5)
        // asks for 5 but leaves -1, and no event is sent.
        property_changed(
            property_event_args(static_cast<model_editor*>(this), "target_joint_id", old_joint, target_joint_id_));
    }
    refresh_views_later();
}

void skin_weight_painter::on_skeleton_property_changed(const property_event_args& e)
{
    // The skeleton's joints changed: the id may name another joint now, or none.
    if (e.matches("element_structure")) set_target(target_skeleton_, -1);
}

// Sends the kept target out again, because deactivate cleared it on the meshes and the skeleton.
void skin_weight_painter::activate()
{
    announce_current_joint(target_skeleton_, target_joint_id_);
    if (target_skeleton_) target_skeleton_->set_highlighted_joint_id(target_joint_id_);
}

// Withdraws the joint from the meshes and the skeleton but keeps target_skeleton_ and
// target_joint_id_, from which activate restores both.
void skin_weight_painter::deactivate()
{
    announce_current_joint(nullptr, -1);
    if (target_skeleton_ && target_skeleton_->highlighted_joint_id() != -1)
        target_skeleton_->set_highlighted_joint_id(-1);
}

double skin_weight_painter::brush_weight(double x, double y) const
{
    // A step without pointer movement paints nothing.
    if (previous_point() == current_point()) return 0.0;
    // The mesh-side rule on the painter's own segment and size, whatever the brush
    // record held at its last update.
    skin_weight_brush segment;
    segment.brush_size = static_cast<float>(brush_size());
    segment.start_at(previous_point().x, previous_point().y);
    segment.move_to(current_point().x, current_point().y);
    // Uses a plain brush because brush_ overrides brush_weight to call this method; asking brush_
    // in the ordinary way would recurse without end. With a brush size of 20, a point 5 pixels off
    // the segment gets 1 - 5/20 = 0.75.
    return segment.skin_weight_brush::brush_weight(x, y);
}

// Copies the settings anew for each step, so a density or joint changed during a stroke counts
// from the next step on.
void skin_weight_painter::update_brush()
{
    brush_.paint_type = paint_type_;
    brush_.density = density_;
    brush_.target_joint_id = target_joint_id_;
    brush_.brush_size = static_cast<float>(brush_size());
    brush_.start_at(previous_point().x, previous_point().y);
    brush_.move_to(current_point().x, current_point().y);
}

skin_weight_paint_args skin_weight_painter::make_args(model_view& view)
{
    skin_weight_paint_args args(brush_, view);
    const model_view_camera* camera = view.camera();
    // The camera pointer may be null and is followed only when this flag is set; the eye fields
    // are filled only in that case.
    args.hide_back = model_view::hide_back() && view.is_perspective() && camera;
    if (args.hide_back) {
        args.eye = camera->pos();
        args.view_direction = camera->eye_dir();
        args.orthogonal = camera->orthogonal();
    }
    return args;
}

void skin_weight_painter::on_drag_begin(model_view& view)
{
    if (!element_mode()) return;
    paint_editor_base::on_drag_begin(view);
    if (resizing()) return;
    update_brush();
    // begin_paint reads brush_, so the update above must come first. The returned list fixes the
    // meshes of this stroke, and a later change of selection does not alter it.
    targets_ = begin_stroke<skin_weight_paintable>(
        "skin weight paint", [this](skin_weight_paintable& p) { p.begin_paint(brush_); },
        [this](skin_weight_paintable& p) { p.end_paint(brush_); });
}

void skin_weight_painter::on_drag(model_view& view)
{
    if (!element_mode()) return;
    paint_editor_base::on_drag(view);
    // targets_ still holds the last stroke's pointers after that stroke has ended; the stroking()
    // test keeps a drag that began no stroke from using them.
    if (resizing() || !stroking()) return;
    update_brush();
    const skin_weight_paint_args args = make_args(view);
    for (skin_weight_paintable* p : targets_) p->paint_weights(args);
}

} // namespace pelarn
