// The skeleton's faces towards the model view and the editing tools: drawing,
// picking, deleting, moving, adding and linking joints, the knife, composing and
// dividing, following the model's transform and orienting joints. Every change runs
// inside one joint edit, so it is one undo step; the faces that would change the
// hierarchy of a bound skeleton show a message instead and change nothing.
#include <cfloat>
#include <map>
#include <stdexcept>
#include <vector>

#include <boost/any.hpp>

#include <wx/translation.h>

#include "core/geometry.h"
#include "core/history.h"
#include "core/model_view_drawing.h"
#include "models/light_drawing.h"
#include "models/model_drawing_colors.h"
#include "models/model_edit_mode.h"
#include "models/model_view_message.h"
#include "models/model_view_services.h"
#include "models/mover.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "util/error.h"

namespace pelarn {

namespace skeleton_editing_detail {

constexpr int joint_circle_divisions = 32;
constexpr int bone_divisions = 4;
constexpr float axis_line_width = 2.0f;
// A moved joint this near its parent keeps its start position under fix_bone_length.
constexpr float min_bone_direction = 1e-7f;

constexpr const char* bound_delete_message =
    wxTRANSLATE("Joints cannot be deleted when its owner skeleton is bound to skins.");
constexpr const char* bound_add_message =
    wxTRANSLATE("To add a new joint to the skeleton you need to unbind all skins bound to this skeleton");
constexpr const char* sequential_knife_message = wxTRANSLATE("Cannot apply sequential knife to a skeleton");
constexpr const char* bound_divide_message = wxTRANSLATE("Skin bound skeleton cannot be divided");

// The figure of a bone: a square pyramid from the parent's sphere to the child's.
matrix bone_matrix(const vector& from, const vector& direction, float length, float size)
{
    // Leaves one size free at both ends: for length 10 and size 2 the figure is stretched to 6
    // along y and shifted by 2, so it runs from 2 to 8. The shift has to come before the turn, so
    // that it follows the bone's direction, and the move to the parent's position comes last.
    matrix b;
    b.scale(vector::x_dir(), size * 0.5f);
    b.scale(vector::y_dir(), length - 2.0f * size);
    b.scale(vector::z_dir(), size * 0.5f);
    b.translate(vector(0.0f, size, 0.0f));
    b.transform_of(vector::y_dir(), direction);
    b.translate(from);
    return b;
}

} // namespace skeleton_editing_detail

// Has to be asked before a joint edit is opened, so that a refused action leaves neither an undo
// step nor an event behind.
bool skeleton::refuse_when_bound(const char* message) const
{
    if (!is_bound()) return false;
    show_model_view_message(message);
    return true;
}

// --- drawing and picking ---

void skeleton::draw(model_view_drawing& d)
{
    using namespace skeleton_editing_detail;
    // When this is false, both colours stay the same and selected joints do not stand out. The
    // same holds in models mode; only the element modes tell the two apart.
    const bool selected = ancestor_select();
    color_t<float> selected_joint = unselected_model_color();
    color_t<float> unselected_joint = selected_joint;
    if (selected) {
        const bool element_mode = model_edit_mode::current() != model_edit_mode::models;
        selected_joint = element_mode ? selected_element_color() : selected_model_color();
        unselected_joint = element_mode ? unselected_element_color() : selected_model_color();
    }
    const color_t<float> editor = editor_drawing_color();
    const color_t<float> axis_colors[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const vector axes[3] = {vector::x_dir(), vector::y_dir(), vector::z_dir()};
    const float size = draw_joint_size_;

    // Joints show through whatever stands in front of them.
    d.enable_depth_test(false);
    d.set_layer(model_view_drawing::line_layer);
    const std::vector<trs_transform> totals = total_transforms();
    for (std::size_t i = 0; i < joint_list_.size(); ++i) {
        const joint* j = joint_list_[i];
        // The sphere, the axes and the bones down to the children are all drawn under this joint's
        // id, just as hit_test answers a hit on a bone with its upper joint.
        d.set_drawn_element(this, j->id());
        const color_t<float> colour =
            j->id() == highlighted_joint_id_ ? editor : (j->select() ? selected_joint : unselected_joint);
        d.set_color(colour);
        // The joint's rotation and world position, without its scale.
        matrix frame = totals[i].matrix();
        frame.normalize_columns();
        matrix sphere;
        sphere.equally_scale(size);
        draw_light_bulb(d, frame * sphere, joint_circle_divisions);

        const vector p = totals[i].translation;
        for (const joint* c : j->children()) {
            // Composed from the parent's total, which spares a search for the child's place in
            // totals.
            trs_transform child = totals[i];
            child *= c->transform();
            const vector to_child = child.translation - p;
            const float length = to_child.length();
            // A child on the joint itself gives the bone no direction to point in.
            if (length == 0.0f) continue;
            draw_circle(d, bone_matrix(p, to_child / length, length, size), bone_divisions);
        }

        d.set_line_width(axis_line_width);
        d.begin(model_view_drawing::lines);
        for (int a = 0; a < 3; ++a) {
            if (selected) d.set_color(axis_colors[a]);
            d.vertex(p);
            d.vertex(frame * (axes[a] * size));
        }
        d.end();
        d.set_line_width(1.0f);
    }
}

bool skeleton::hit_test(const screen_point& point, int range, int, model_view& view, int* element_id, int* layer,
                        float* depth)
{
    // Spheres and bones compete through the same best depth, and on equal depth the one found
    // first stays. The three outputs may be null, and they are left untouched when nothing is hit.
    float best_depth = FLT_MAX;
    int best_id = -1;
    const std::vector<trs_transform> totals = total_transforms();
    for (std::size_t i = 0; i < joint_list_.size(); ++i) {
        const joint* j = joint_list_[i];
        const vector p = totals[i].translation;
        // The joint's world size is turned into pixels at its own position, so the target follows
        // the size drawn there. The given range widens only the spheres; a bone is tested with
        // half the radius.
        const float radius = model_view_services::world_to_pixels(view, draw_joint_size_, p);
        float hit_depth = 0.0f;
        if (model_view_services::hit_test_point(view, point, static_cast<int>(range + radius), p, &hit_depth) &&
            hit_depth < best_depth) {
            best_depth = hit_depth;
            best_id = j->id();
        }
        for (const joint* c : j->children()) {
            trs_transform child = totals[i];
            child *= c->transform();
            const vector to_child = child.translation - p;
            const float length = to_child.length();
            if (length == 0.0f) continue;
            // Ends one joint size before the child, which leaves the child's sphere to the child:
            // with length 10 and size 2 the factor is 0.8 and the segment ends at 8.
            const vector end = p + to_child * ((length - draw_joint_size_) / length);
            if (model_view_services::hit_test_segment(view, point, static_cast<int>(radius * 0.5f), p, end,
                                                      &hit_depth) &&
                hit_depth < best_depth) {
                best_depth = hit_depth;
                best_id = j->id();
            }
        }
    }
    if (best_id < 0) return false;
    if (element_id) *element_id = best_id;
    if (layer) *layer = model_view_drawing::point_layer;
    if (depth) *depth = best_depth;
    return true;
}

// --- deleting ---

void skeleton::delete_selected_elements()
{
    using namespace skeleton_editing_detail;
    if (refuse_when_bound(bound_delete_message)) return;
    skeleton_elements edit(*this);
    // Unselected joints under selected parents become roots where they stand.
    for (joint* j : edit.joints()) {
        // In a chain A, B, C with only B selected, C is detached and becomes a root, while A keeps
        // its place. Without this, C would go together with B.
        joint* parent = j->parent();
        if (parent && parent->select() && !j->select()) {
            parent->remove_child(j, true);
            edit.add_root(j);
        }
    }
    // Has to run after the detaching: by now each joint below a selected one is selected too, so a
    // selected root can go with its whole tree. An unselected root stays and loses only the
    // selected joints further down.
    for (joint* r : edit.roots()) {
        if (r->select())
            edit.remove_root(r);
        else
            r->delete_selected_descendants();
    }
}

// --- moving ---

void skeleton::begin_move()
{
    // The edit stays open over any number of move_elements calls until end_move, so a whole drag
    // is one undo step. The start positions are kept by id, and each call measures from them, so
    // rounding does not add up during the drag.
    begin_joint_edit();
    move_start_positions_.clear();
    for (const joint* j : joint_list_) move_start_positions_[j->id()] = j->pos();
}

void skeleton::move_elements(mover& m, bool selected_only)
{
    using namespace skeleton_editing_detail;
    const matrix global = globalization_matrix();
    const matrix local = localization_matrix();
    const joint::pos_setting_type setting = rotate_joints_in_moving_ ? joint::rotate_translate : joint::translate;
    for (joint* j : joint_list_) {
        if (selected_only && !j->select()) continue;
        const vector start = move_start_positions_[j->id()];
        // The mover works in the model's local coordinates while joints are placed in world
        // coordinates, so the start goes in through the localization matrix and the result comes
        // back through the globalization matrix.
        vector target = global * m.moved_position(local * start);
        joint* parent = j->parent();
        if (fix_bone_length_ && parent) {
            // Keeps the bone's length from the start of the drag and takes only the direction from
            // the target: with a bone of 5 and a target 10 away the factor is 0.5. The parent's
            // present position is right here, because parents precede their children in the list
            // and have already been moved.
            const float bone = (start - move_start_positions_[parent->id()]).length();
            const vector from_parent = target - parent->pos();
            const float reach = from_parent.length();
            target = reach < min_bone_direction ? start : parent->pos() + from_parent * (bone / reach);
        }
        j->set_pos(target, setting);
        if (fix_child_joints_ && selected_only) {
            // Children are placed relative to their parent, so moving a joint carries its subtree;
            // this puts the unselected descendants back at their starts. Selected ones are left to
            // their own turn in the outer loop. Only a child without siblings may use the rotating
            // setting.
            for (joint* c : j->descendants()) {
                if (c->select()) continue;
                const joint::pos_setting_type child_setting =
                    c->parent()->child_count() == 1 ? setting : joint::translate;
                c->set_pos(move_start_positions_[c->id()], child_setting);
            }
        }
    }
    // The joint edit is already open, so this only deforms. During the drag just the position
    // event is raised; the recorded close in end_move raises the others as well.
    deform_skins();
    raise_property_changed("element_position");
}

void skeleton::end_move()
{
    move_start_positions_.clear();
    end_joint_edit(true);
}

// --- adding and linking joints ---

bool skeleton::add_vertex(const vector& position, model_view&, bool, bool)
{
    using namespace skeleton_editing_detail;
    if (refuse_when_bound(bound_add_message)) return false;
    skeleton_elements edit(*this);
    joint* added = new joint(*this, position);
    try {
        if (last_joint_) {
            last_joint_->add_child(added, true);
            // The joint turns towards its first child only. With more children it keeps its
            // direction, as turning to the newest would point it away from the first.
            if (last_joint_->child_count() == 1) last_joint_->face_child(0);
        } else {
            edit.add_root(added);
        }
    } catch (...) {
        // A joint that has no parent yet belongs to nobody and is freed here; once it is linked,
        // its tree owns it.
        if (!added->parent()) delete added;
        throw;
    }
    // The next joint added continues the chain from this one. When the edit closes, the rebuilt
    // list already holds the new joint, so the check for a stale last_joint_ lets it stand.
    last_joint_ = added;
    return true;
}

bool skeleton::link_vertex(int joint_id, model_view&, bool, bool)
{
    using namespace skeleton_editing_detail;
    if (refuse_when_bound(bound_add_message)) return false;
    joint* found = find_joint(joint_id);
    if (!found) return false;
    // Only a root can be linked, and neither last_joint_ itself nor the root above it, which would
    // close a ring. In the other cases no edit is opened, and the call merely picks the joint from
    // which the next one continues.
    if (!found->parent() && last_joint_ && !last_joint_->is_descendant_of(found) && found != last_joint_) {
        skeleton_elements edit(*this);
        last_joint_->add_child(found, true);
        if (last_joint_->child_count() == 1) last_joint_->face_child(0);
    }
    last_joint_ = found;
    return true;
}

int skeleton::last_vertex() const
{
    return last_joint_ ? last_joint_->id() : -1;
}

void skeleton::end_linking()
{
    last_joint_ = nullptr;
}

// --- knife ---

void skeleton::apply_sequential_knife(model_view&, int, const screen_point&)
{
    show_model_view_message(skeleton_editing_detail::sequential_knife_message);
}

void skeleton::apply_drag_knife(model_view& view, const std::vector<screen_point>& path)
{
    using namespace skeleton_editing_detail;
    if (refuse_when_bound(bound_add_message)) return;
    // A copy of the list from before the cuts, so that joints inserted by this stroke are not
    // visited and cut again.
    const std::vector<joint*> bones = joint_list_;
    skeleton_elements edit(*this);
    // A stroke that crosses no bone leaves no undo step; the first cut turns recording on.
    edit.set_record(false);
    for (joint* j : bones) {
        joint* parent = j->parent();
        if (!parent) continue;
        const vector from = parent->pos();
        const vector to = j->pos();
        const screen_point a = model_view_services::window_position(view, from);
        const screen_point b = model_view_services::window_position(view, to);
        // Written as i + 1 so that an empty path ends the loop at once, where size() - 1 would
        // wrap around to a huge number.
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            screen_point crossing;
            float t = 0.0f;
            if (!intersect_segments_2d(a, b, path[i], path[i + 1], crossing, t)) continue;
            // The fraction found along the bone on the screen is applied to its world positions:
            // between x = 0 and x = 8, t = 0.25 puts the new joint at x = 2.
            joint* inserted = new joint(*this, from * (1.0f - t) + to * t);
            // The lower joint is detached first, as a joint has only one parent. The order
            // afterwards is parent, inserted, j.
            parent->remove_child(j, true);
            parent->add_child(inserted, true);
            inserted->add_child(j, true);
            inserted->face_children();
            edit.set_record(true);
            // One cut per bone and stroke: once a joint sits in between, from and to no longer
            // describe a single bone.
            break;
        }
    }
}

// --- composing and dividing ---

bool skeleton::can_compose(composable_model* other)
{
    // The cast gives null both for a null pointer and for another kind of model, so either one is
    // answered with false.
    auto* partner = dynamic_cast<skeleton*>(other);
    return partner && !partner->is_bound() && !is_bound();
}

void skeleton::compose(composable_model* other)
{
    auto* partner = dynamic_cast<skeleton*>(other);
    if (!partner) PELARN_THROW(std::invalid_argument, "composition failed");
    if (is_bound()) PELARN_THROW(std::logic_error, "skin bound skeleton cannot be composed");
    skeleton_elements edit(*this);
    for (const joint* r : partner->roots_) {
        // The partner's joints are copied, so the partner keeps its own. The copy constructor
        // passes false at this place to keep the ids, but here they may already be in use, and
        // joint_by_id_ finds only one joint for each id.
        joint* copy = new joint(*this, *r, true);
        try {
            edit.add_root(copy);
        } catch (...) {
            delete copy;
            throw;
        }
    }
}

model* skeleton::divide()
{
    using namespace skeleton_editing_detail;
    if (refuse_when_bound(bound_divide_message)) return nullptr;
    // Copied before anything is deleted, so the part still has the joints that this skeleton is
    // about to lose. On success the caller takes it over.
    auto* part = new skeleton(*this);
    try {
        delete_selected_elements();
        // The part deletes what this skeleton keeps. With A selected and B not, the inversion
        // selects B, B is deleted, and the second inversion selects A again.
        part->invert_element_selection(point_elements);
        part->delete_selected_elements();
        part->invert_element_selection(point_elements);
    } catch (...) {
        delete part;
        throw;
    }
    return part;
}

// --- following the model's transform, orienting ---

void skeleton::on_property_changed(property_event_args e)
{
    if (e.name() != "globalize_matrix" && !e.is_all()) return;
    // In undo and redo the joints come back from their own record, so moving them here as well
    // would apply the change twice.
    if (history::instance().is_undoing_or_redoing() || suppress_globalize_) return;
    if (!e.has_old_value() || !e.has_new_value()) return;
    // Given a pointer, any_cast answers null instead of throwing when the value has another type,
    // and the event is then ignored.
    const matrix* old_global = boost::any_cast<matrix>(&e.old_value());
    const matrix* new_global = boost::any_cast<matrix>(&e.new_value());
    if (!old_global || !new_global) return;
    // Takes a world point out of the old matrix and into the new one: a shift of 2 replaced by a
    // shift of 5 gives a shift of 3, so a joint at x = 10 goes to 13.
    const matrix change = *new_global * old_global->get_inverted();

    // Read before any joint moves. Moving a parent carries its children, so a position read later
    // would already hold part of the change and receive it again.
    std::vector<vector> positions;
    positions.reserve(joint_list_.size());
    for (const joint* j : joint_list_) positions.push_back(j->pos());
    // An edit opened by begin_edit has already opened the joint edit, and begin_joint_edit throws
    // on a second opening.
    const bool opened = !is_being_edited();
    if (opened) begin_joint_edit();
    try {
        for (std::size_t i = 0; i < joint_list_.size(); ++i)
            joint_list_[i]->set_pos(change * positions[i], joint::rotate_translate);
        deform_skins();
    } catch (...) {
        // Closed as recorded even on failure, so that the joints moved up to then can still be
        // undone.
        if (opened) end_joint_edit(true);
        throw;
    }
    if (opened) end_joint_edit(true);
}

void skeleton::orient_joints(bool selected_only)
{
    // Inside an edit that is already open, the record is left to whoever opened it.
    const bool opened = !editing_;
    if (opened) begin_joint_edit();
    try {
        // Parents come first in the list, so a joint is turned only after those above it have
        // their final direction.
        for (joint* j : joint_list_) {
            if (!selected_only || j->select()) j->face_children();
        }
    } catch (...) {
        if (opened) end_joint_edit(true);
        throw;
    }
    if (opened) end_joint_edit(true);
}

} // namespace pelarn
