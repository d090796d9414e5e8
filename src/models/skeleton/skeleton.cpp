/*
 * Holds the core state of a skeleton: the owned joint trees, the flat list and id index derived
 * from them, the bound skins, and the bracket in which joints change. Lookups and selection read
 * the flat list, so update_joint_list has to follow a change to the trees. An edit goes from
 * begin_joint_edit, which copies the trees and opens the skins' edits, to a recorded
 * end_joint_edit, which rebuilds the list, compares the hierarchy with the copy, deforms the skins
 * and raises the events. Loading creates the joints first, links them by id, and reads the matrix
 * last.
 */
#include "models/skeleton/skeleton.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include <wx/image.h>

#include "core/history.h"
#include "io/document_serializer.h"
#include "models/model_icon.h"
#include "models/model_view_services.h"
#include "models/selection_region.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton_elements_memento.h"
#include "models/skin_model.h"
#include "util/error.h"
#include "util/scoped_flag.h"

namespace pelarn {

PELARN_REGISTER_TYPE(skeleton)

skeleton::skeleton()
{
    connect_listeners();
}

skeleton::skeleton(const skeleton& other)
    : model(other), draw_joint_size_(other.draw_joint_size_),
      rotate_joints_in_moving_(other.rotate_joints_in_moving_), fix_child_joints_(other.fix_child_joints_),
      fix_bone_length_(other.fix_bone_length_)
{
    // The copied joints keep their ids, so the copy's counter must start above the largest one:
    // ids 0, 3 and 7 give 8. Without joints, largest stays -1 and counting starts at 0.
    int largest = -1;
    try {
        for (const joint* r : other.roots_) {
            roots_.push_back(new joint(*this, *r, false));
            largest = std::max(largest, r->id());
            for (const joint* d : r->descendants()) largest = std::max(largest, d->id());
        }
    } catch (...) {
        // A constructor that throws never gets to its destructor, so the joints copied so far are
        // freed here.
        clear_joints();
        throw;
    }
    next_id_ = largest == INT_MAX ? INT_MAX : largest + 1;
    update_joint_list();
    connect_listeners();
}

skeleton::~skeleton()
{
    // Goes first, so that nothing raised while the skins let go reaches on_property_changed of a
    // skeleton being torn down.
    connections_.disconnect_all();
    // A skin still bound (possible for objects outside the document, whose removal
    // would have unbound it) must not keep pointing here.
    if (is_bound()) {
        history_suspend_scope quiet;
        // Works on a copy, because a skin that lets go has itself removed through
        // remove_bound_skin, which changes and sometimes packs bound_skins_.
        const std::vector<skin_model*> skins = bound_skins();
        for (skin_model* skin : skins) {
            try {
                skin->set_bound_skeleton(nullptr);
            } catch (...) {
                // A destructor cannot pass the failure on; the next skin still lets go.
            }
        }
    }
    // Set only when the skeleton goes while an edit is open; otherwise this deletes null.
    delete edit_memento_;
    clear_joints();
}

model* skeleton::clone() const
{
    return new skeleton(*this);
}

void skeleton::connect_listeners()
{
    connections_.add(connect_property_changed(this, &skeleton::on_property_changed));
}

void skeleton::reset_matrix()
{
    // While the flag is set, on_property_changed returns early. Without it the matrix change would
    // count as a move and carry the joints along.
    scoped_flag suppress(suppress_globalize_);
    model::reset_matrix();
}

// Every model edit is a joint edit as well, so joints moved by a matrix change inside it go into
// its one joint record.
void skeleton::begin_edit()
{
    model::begin_edit();
    begin_joint_edit();
}

void skeleton::end_edit()
{
    model::end_edit();
    end_joint_edit(true);
}

// --- joints ---

joint* skeleton::find_joint(int joint_id) const
{
    const auto found = joint_by_id_.find(joint_id);
    return found == joint_by_id_.end() ? nullptr : found->second;
}

joint* skeleton::first_selected_joint() const
{
    for (joint* j : joint_list_) {
        if (j->select()) return j;
    }
    return nullptr;
}

int skeleton::first_selected_joint_id() const
{
    const joint* j = first_selected_joint();
    return j ? j->id() : -1;
}

// INT_MAX itself is never handed out: it marks the counter as used up, so the increment cannot
// overflow. The copy constructor and read_joints stop the counter at the same value.
int skeleton::next_joint_id()
{
    if (next_id_ == INT_MAX) PELARN_THROW(std::overflow_error, "too many joint instantiation");
    return next_id_++;
}

// Deleting a root takes its subtree along, so only the roots are deleted; the list, the index and
// last_joint_ would dangle if they were kept. next_id_ stays as it is, so the ids of destroyed
// joints are not handed out again.
void skeleton::clear_joints()
{
    for (joint* r : roots_) delete r;
    roots_.clear();
    joint_list_.clear();
    joint_by_id_.clear();
    last_joint_ = nullptr;
}

void skeleton::update_joint_list()
{
    joint_list_.clear();
    for (joint* r : roots_) {
        joint_list_.push_back(r);
        const std::vector<joint*> below = r->descendants();
        joint_list_.insert(joint_list_.end(), below.begin(), below.end());
    }
    // The first joint of the list with an id is the one found by it.
    joint_by_id_.clear();
    joint_by_id_.reserve(joint_list_.size());
    for (joint* j : joint_list_) joint_by_id_.emplace(j->id(), j);
    drop_stale_last_joint();
}

// Compares addresses only and never looks into last_joint_, so it works even when that joint has
// already been deleted. The joint list must have been rebuilt before the call.
void skeleton::drop_stale_last_joint()
{
    if (last_joint_ && std::find(joint_list_.begin(), joint_list_.end(), last_joint_) == joint_list_.end())
        last_joint_ = nullptr;
}

// --- bound skins ---

std::vector<skin_model*> skeleton::bound_skins() const
{
    std::vector<skin_model*> skins;
    skins.reserve(bound_skin_places_.size());
    for (skin_model* skin : bound_skins_) {
        if (skin) skins.push_back(skin);
    }
    return skins;
}

// The skin must already name this skeleton as its own when it calls. The list's size before the
// push is the new entry's place; for a skin already listed, emplace changes nothing and the map
// keeps its first place.
void skeleton::add_bound_skin(skin_model* skin)
{
    if (!skin) PELARN_THROW(std::invalid_argument, "null skin");
    if (skin->bound_skeleton() != this) PELARN_THROW(std::invalid_argument, "not bound to this skeleton");
    if (!bound_skin_places_.emplace(skin, bound_skins_.size()).second) bound_skin_repeated_ = true;
    bound_skins_.push_back(skin);
}

// The entry is nulled rather than erased, so the places stored for the other skins stay valid. If
// a skin was listed twice, its next entry takes over: [A, B, A] becomes [null, B, A] and the place
// of A goes from 0 to 2, so A still counts as bound.
void skeleton::remove_bound_skin(skin_model* skin)
{
    const auto found = bound_skin_places_.find(skin);
    if (found == bound_skin_places_.end()) PELARN_THROW(std::invalid_argument, "not a skin model of this skeleton");
    const std::size_t place = found->second;
    bound_skins_[place] = nullptr;
    const auto later = bound_skin_repeated_ ? std::find(bound_skins_.begin() + place, bound_skins_.end(), skin)
                                            : bound_skins_.end();
    if (later != bound_skins_.end()) {
        found->second = static_cast<std::size_t>(later - bound_skins_.begin());
    } else {
        bound_skin_places_.erase(found);
    }
    while (!bound_skins_.empty() && !bound_skins_.back()) bound_skins_.pop_back();
    // Packing renumbers every place, so it waits until the entries exceed twice the bound skins.
    // With 2 skins left, 4 entries stay as they are, while 5 are packed down to 2.
    if (bound_skins_.size() <= 2 * bound_skin_places_.size()) return;
    bound_skins_ = bound_skins();
    bound_skin_places_.clear();
    for (std::size_t i = 0; i < bound_skins_.size(); ++i) bound_skin_places_.emplace(bound_skins_[i], i);
}

void skeleton::unbind_all_skins()
{
    history_grouping_scope group("unbind all skins");
    // Loops over the copy that bound_skins returns, since each call takes an entry out of the list
    // itself.
    for (skin_model* skin : bound_skins()) skin->set_bound_skeleton(nullptr);
}

// --- the joint edit ---

void skeleton::begin_joint_edit()
{
    if (editing_) PELARN_THROW(std::logic_error, "already being edited");
    // The snapshot comes first: when it fails, no edit is open.
    edit_memento_ = new skeleton_elements_memento(*this);
    editing_ = true;
    // The bound skins record their deformation beside the joints' record: one step.
    history& h = history::instance();
    // Kept in a member, as the same question may have another answer at the close, for instance
    // when the skins were unbound in between. During undo or redo the history is replaying its own
    // steps, so no group is opened.
    grouping_ = is_bound() && is_in_document() && !h.is_undoing_or_redoing();
    if (grouping_) h.begin_grouping("edit skeleton id:" + std::to_string(id()));
    for (skin_model* skin : bound_skins_) {
        if (skin) skin->begin_skin_edit();
    }
}

// With record false, the skins' edits and the group are closed and the snapshot is dropped, but
// the joints are not put back, the list is not rebuilt and no event is raised. With record true,
// the work below runs while editing_ is still set, so deform_skins does not open a second edit and
// listeners are called inside this one.
void skeleton::end_joint_edit(bool record)
{
    if (!editing_) PELARN_THROW(std::logic_error, "not begin edited");
    // Declared before close_all and so destroyed after it. It frees the snapshot on each path
    // where the history does not take it over.
    std::unique_ptr<skeleton_elements_memento> memento(edit_memento_);
    edit_memento_ = nullptr;

    // The skins' edits and the skeleton's own close on every path, so a failure
    // below leaves nothing open.
    struct closer {
        skeleton& s;
        ~closer()
        {
            for (skin_model* skin : s.bound_skins_) {
                if (!skin) continue;
                try {
                    skin->end_skin_edit();
                } catch (...) {
                    // Each skin closes its own edit; one failing must not keep the
                    // others open.
                }
            }
            s.editing_ = false;
            if (s.grouping_) {
                s.grouping_ = false;
                try {
                    history::instance().end_grouping();
                } catch (...) {
                    // Someone closed every group meanwhile; nothing is left to close.
                }
            }
        }
    } close_all{*this};

    if (!record) return;
    // A former root that now hangs below another joint belongs to that parent. Left in roots_, it
    // would be listed twice and deleted twice.
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](const joint* j) { return j->parent() != nullptr; }),
                 roots_.end());
    update_joint_list();
    const std::vector<joint*>& before = memento->roots();
    // The trees are compared in pairs, in the order of the roots, up to the first difference. A
    // different number of roots settles it at once, which also keeps the index within both lists.
    bool structure_changed = before.size() != roots_.size();
    for (std::size_t i = 0; !structure_changed && i < roots_.size(); ++i)
        structure_changed = !roots_[i]->same_structure(*before[i]);
    memento->set_structure_changed(structure_changed);
    // The release leaves the snapshot to the history. Outside the document nobody takes it, and
    // the reset below frees it before the skins deform.
    if (is_in_document()) history::instance().add(memento.release());
    memento.reset();
    deform_skins();
    raise_element_events(structure_changed, true);
}

void skeleton::deform_skins()
{
    // Inside an open edit only the deforming is done. On its own the call needs a bracket, so that
    // begin_skin_edit and end_skin_edit surround each skin's deform. It closes with false, since a
    // recorded close would deform the skins a second time.
    const bool opened = !editing_;
    if (opened) begin_joint_edit();
    try {
        for (skin_model* skin : bound_skins_) {
            if (skin) skin->deform();
        }
    } catch (...) {
        if (opened) end_joint_edit(false);
        throw;
    }
    if (opened) end_joint_edit(false);
}

void skeleton::raise_element_events(bool structure, bool property)
{
    raise_property_changed("element_position");
    if (property) raise_property_changed("element_property");
    if (structure) raise_property_changed("element_structure");
}

// --- elements ---

bool skeleton::has_elements() const
{
    return !joint_list_.empty();
}

namespace {

// Unlike find_joint, which answers null, this throws for an unknown id, so its callers can use the
// result at once and raise no event for a joint that is not there.
joint* skeleton_found_joint(const skeleton& s, int joint_id)
{
    joint* j = s.find_joint(joint_id);
    if (!j) PELARN_THROW(std::invalid_argument, "not a element of this joint");
    return j;
}

} // namespace

void skeleton::select_element(int joint_id, bool value)
{
    skeleton_found_joint(*this, joint_id)->set_select(value);
    raise_property_changed("element_selection");
}

bool skeleton::is_element_selected(int joint_id) const
{
    return skeleton_found_joint(*this, joint_id)->select();
}

void skeleton::select_all_elements(bool value, int element_kinds)
{
    // The kinds are a bit mask in which joints count as points. Without that bit the selection
    // stays and no event is raised.
    if (!(element_kinds & point_elements)) return;
    for (joint* j : joint_list_) j->set_select(value);
    raise_property_changed("element_selection");
}

std::vector<trs_transform> skeleton::total_transforms() const
{
    // The result runs parallel to joint_list_ and the callers pair the two by index, so the list
    // must not be rebuilt while a result is in use.
    joint_totals totals([](const joint& j) { return j.transform(); });
    std::vector<trs_transform> list;
    list.reserve(joint_list_.size());
    for (const joint* j : joint_list_) list.push_back(totals.of(*j));
    return list;
}

void skeleton::select_elements_in_region(const selection_region& region, model_view& view, bool value, int)
{
    const std::vector<trs_transform> totals = total_transforms();
    for (std::size_t i = 0; i < joint_list_.size(); ++i) {
        // Tests the joint's projected centre, not its drawn sphere. Joints outside the region keep
        // their selection, whatever value is.
        if (region.contains(model_view_services::window_position(view, totals[i].translation)))
            joint_list_[i]->set_select(value);
    }
    raise_property_changed("element_selection");
}

void skeleton::invert_element_selection(int element_kinds)
{
    if (!(element_kinds & point_elements)) return;
    for (joint* j : joint_list_) j->set_select(!j->select());
    raise_property_changed("element_selection");
}

vector skeleton::element_position(int joint_id) const
{
    return skeleton_found_joint(*this, joint_id)->pos();
}

vector skeleton::selection_center(bool selected_only, int* count) const
{
    vector sum;
    int n = 0;
    const std::vector<trs_transform> totals = total_transforms();
    for (std::size_t i = 0; i < joint_list_.size(); ++i) {
        if (selected_only && !joint_list_[i]->select()) continue;
        sum += totals[i].translation;
        ++n;
    }
    if (count) *count = n;
    // With no joint to average, the division by zero is skipped and the count reported is 0.
    return n > 0 ? sum / static_cast<float>(n) : vector();
}

pelarn::bounding_box skeleton::bounding_box() const
{
    pelarn::bounding_box box;
    if (joint_list_.empty()) return box;
    const std::vector<trs_transform> totals = total_transforms();
    // The box starts as a point at the first joint so that the origin is not drawn in: joints at x
    // = 5 and x = 8 give 5 to 8, not 0 to 8. Only the centres count, not the drawn size.
    const vector first = totals.front().translation;
    box = {first.x, first.y, first.z, first.x, first.y, first.z};
    for (const trs_transform& t : totals) box.add(t.translation);
    return box;
}

wxImage skeleton::icon() const
{
    // Loaded on the first call and kept. wxImage shares its pixel data by reference count, so
    // returning a copy is cheap.
    static const wxImage image = load_model_icon("skeleton.png");
    return image;
}

// --- properties ---

namespace {

// The skeleton's display and moving options: stored and announced, never recorded.
template <class T>
void skeleton_set_option(skeleton& s, T& member, const T& value, const char* name)
{
    // An unchanged value raises nothing. Otherwise the member changes before the event, so a
    // listener that asks the skeleton already sees the new value.
    if (member == value) return;
    const T old = member;
    member = value;
    s.raise_property_changed(name, boost::any(old), boost::any(value));
}

} // namespace

void skeleton::set_draw_joint_size(const float& size)
{
    skeleton_set_option(*this, draw_joint_size_, size, "draw_joint_size");
}

void skeleton::set_rotate_joints_in_moving(const bool& value)
{
    skeleton_set_option(*this, rotate_joints_in_moving_, value, "rotate_joints_in_moving");
}

void skeleton::set_fix_child_joints(const bool& value)
{
    skeleton_set_option(*this, fix_child_joints_, value, "fix_child_joints");
}

void skeleton::set_fix_bone_length(const bool& value)
{
    skeleton_set_option(*this, fix_bone_length_, value, "fix_bone_length");
}

void skeleton::set_highlighted_joint_id(int joint_id)
{
    highlighted_joint_id_ = joint_id;
}

// --- file form ---

void skeleton::serialize(document_serializer& s)
{
    s.property("draw_joint_size", draw_joint_size_, default_draw_joint_size);
    s.property("rotate_joints_in_moving", rotate_joints_in_moving_, rotate_joints_in_moving_);
    s.property("fix_child_joints", fix_child_joints_, fix_child_joints_);
    s.property("fix_bone_length", fix_bone_length_, fix_bone_length_);
    if (s.is_serializing())
        write_joints(s);
    else
        read_joints(s);
    // The joints were stored in world coordinates: reading the matrix must not move them.
    scoped_flag suppress(suppress_globalize_);
    model::serialize(s);
}

void skeleton::write_joints(document_serializer& s) const
{
    auto list = s.write_sub_object_list("joints");
    // The trees are written as one flat list. read_joints looks for parents only after all joints
    // are in, so linking does not depend on this order, but the order of the roots after loading
    // does.
    for (joint* j : joint_list_) {
        document_serializer item = list.add();
        j->serialize(item);
    }
}

void skeleton::link_read_joints(const std::vector<joint*>& read, const std::vector<int>& parent_ids,
                                const std::map<int, joint*>& by_id)
{
    // Each joint's place in `read`, and a union-find over the trees linked so far
    // that knows each tree's root: a link that would hang a joint below its own
    // descendant is found without walking up the tree (a walk per link makes a long
    // chain cost the square of its length).
    std::unordered_map<const joint*, std::size_t> place;
    place.reserve(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) place.emplace(read[i], i);
    std::vector<std::size_t> leader(read.size());
    std::vector<std::size_t> tree_root(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) leader[i] = tree_root[i] = i;
    const auto find = [&leader](std::size_t i) {
        std::size_t top = i;
        while (leader[top] != top) top = leader[top];
        // The second pass points each place on the way straight at the top, so later searches are
        // short: with leaders 0 to 1 to 2 to 3, find(0) leaves 0, 1 and 2 all pointing at 3.
        while (leader[i] != top) {
            const std::size_t next = leader[i];
            leader[i] = top;
            i = next;
        }
        return top;
    };
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto parent = by_id.find(parent_ids[i]);
        // A parent id of -1, or one that no joint carries, leaves the joint a root.
        if (parent == by_id.end()) continue;
        joint* p = parent->second;
        // A parent inside the tree that this joint heads would close a ring. If joint 0 names 1 as
        // its parent and 1 names 0, the first link puts 0 below 1; at the second, the tree of 0
        // has 1 as its root, so the link is refused.
        const std::size_t parent_tree = find(place.at(p));
        // The joint is still a root: its own link is the only one that gives it a parent.
        if (p == read[i] || tree_root[parent_tree] == i) {
            // add_child refuses it with its own message.
            p->add_child(read[i], false);
            continue;
        }
        p->link_child(read[i]);
        const std::size_t child_tree = find(i);
        // The parent's tree stays the leader, so tree_root needs no update: its root is also the
        // root of the joined tree.
        leader[child_tree] = parent_tree;
    }
}

void skeleton::read_joints(document_serializer& s)
{
    clear_joints();
    // Until every link is made, the joints are held by this list and not by roots_, so a failure
    // can free them here and leaves the skeleton empty.
    std::vector<joint*> read;
    try {
        std::vector<int> parent_ids;
        std::map<int, joint*> by_id;
        auto list = s.read_sub_object_list("joints");
        while (list.has_more()) {
            document_serializer item = list.next();
            read.push_back(new joint(*this));
            joint* j = read.back();
            j->serialize(item);
            // Ids name joints to their parents, to the skins' weight lists and to the
            // editors; -1 stands for "no joint" everywhere.
            if (j->id() < 0) PELARN_THROW(std::runtime_error, "invalid joint id " + std::to_string(j->id()));
            if (!by_id.emplace(j->id(), j).second)
                PELARN_THROW(std::runtime_error, "duplicate joint id " + std::to_string(j->id()));
            parent_ids.push_back(item.read_property("parent_id", -1));
            // Joints added later must not repeat an id that was read: reading id 4 moves the
            // counter to at least 5.
            if (j->id() >= next_id_) next_id_ = j->id() == INT_MAX ? INT_MAX : j->id() + 1;
        }
        link_read_joints(read, parent_ids, by_id);
    } catch (...) {
        // Each joint goes with the tree it was linked into by then; the roots are
        // found before any tree goes.
        std::vector<joint*> trees;
        for (joint* j : read) {
            if (!j->parent()) trees.push_back(j);
        }
        for (joint* r : trees) delete r;
        throw;
    }
    for (joint* j : read) {
        if (!j->parent()) roots_.push_back(j);
    }
    update_joint_list();
}

} // namespace pelarn
