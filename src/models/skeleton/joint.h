// One node of a skeleton's joint forest: a bone pivot with an id unique in its
// skeleton, a name, a selection flag, a transform relative to its parent (to the
// world for a root), the flexibility with which inverse kinematics turns it, and the
// child joints it owns.
//
// A joint is not a document item and keeps no undo of its own: every operation here
// changes the joint at once and fires nothing. The skeleton brackets joint changes in
// its joint edit, which snapshots the whole forest for undo and raises the events.
//
// Global values (position, total transform) are world coordinates: the skeleton's
// model matrix never applies to joints; the skeleton moves its joints itself when
// its matrix changes.
#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/noncopyable.hpp>

#include "core/matrix.h"
#include "core/quaternion.h"
#include "core/trs_transform.h"
#include "core/vector.h"

namespace pelarn {

class document_serializer;
class skeleton;

class joint : private boost::noncopyable {
public:
    // How set_pos reaches its target on a joint with a parent.
    enum pos_setting_type {
        // changes the joint's own translation
        translate = 0,
        // turns the parent and scales it uniformly so that the bone length fits
        rotate_scale = 1,
        // turns the parent and stretches the joint's own translation to fit
        rotate_translate = 2,
    };

    // A new joint of the skeleton with the skeleton's next id and the default name.
    explicit joint(skeleton& owner);
    joint(skeleton& owner, const vector& position);
    // The deep copy: same owner, id, name, selection, flexibility and transform, and a
    // copy of the subtree in which every joint keeps its id and name. Used for the
    // undo snapshots.
    explicit joint(const joint& source);
    // A copy of the source's subtree placed into `owner`, every copy with a new id
    // when `new_ids`, else with its source's id, and the default name.
    joint(skeleton& owner, const joint& source, bool new_ids);
    // Destroys the subtree. The caller detaches the joint from its parent first.
    virtual ~joint();

    // --- fields; direct writes check and fire nothing ---
    int id() const { return id_; }
    const std::string& name() const { return name_; }
    // std::invalid_argument for a name that breaks the name rule (core/name_rule.h).
    void set_name(const std::string& name);
    bool select() const { return select_; }
    void set_select(bool select) { select_ = select; }
    float flexibility() const { return flexibility_; }
    void set_flexibility(float flexibility) { flexibility_ = flexibility; }
    const trs_transform& transform() const { return transform_; }
    void set_transform(const trs_transform& t) { transform_ = t; }
    joint* parent() const { return parent_; }
    const std::vector<joint*>& children() const { return children_; }
    skeleton* owner() const { return owner_; }
    void set_default_name();

    // --- queries ---
    int child_count() const { return static_cast<int>(children_.size()); }
    int depth() const;
    // `other` is one of this joint's ancestors.
    bool is_descendant_of(const joint* other) const;
    // This joint is one of `other`'s ancestors.
    bool is_ancestor_of(const joint* other) const;
    trs_transform total_transform() const;
    matrix total_matrix() const;
    quaternion total_rotation() const;
    vector pos() const;
    // Root first, parent last.
    std::vector<joint*> ancestors() const;
    // Depth-first pre-order.
    std::vector<joint*> descendants() const;
    // The distance from a world point to the joint's bones (to the joint itself when
    // it has no child).
    float distance_from(const vector& point) const;
    // Same id, same child count, and children pairwise of the same structure.
    bool same_structure(const joint& other) const;

    // --- tree changes (refused while the owner skeleton is bound to a skin) ---
    // With fix_position the child keeps its world place; otherwise its transform
    // stays and it moves with its new parent.
    void add_child(joint* child, bool fix_position);
    // add_child without fix_position and without the walk up from this joint that
    // makes sure it is not below `child`: for a caller that has checked that for a
    // whole forest at once (a reader linking thousands of joints).
    void link_child(joint* child);
    // Hands the child to the caller; with fix_position it stays where it was as a
    // new root.
    void remove_child(joint* child, bool fix_position);
    void delete_child(joint* child);
    void delete_children();
    // Deletes every selected descendant with its whole subtree; the search does not
    // go below a selected joint.
    void delete_selected_descendants();
    // Copies select, name, flexibility and transform down two trees of the same
    // structure; ids and links stay.
    void copy_tree_transforms(const joint& source, bool check_structure);

    // --- placing by global points (joint_positioning.cpp) ---
    void set_pos(const vector& target, pos_setting_type setting);
    // Turns up to `depth` ancestors (all for a negative depth), each by its
    // flexibility, until the joint is within ik_distance_threshold of the target.
    void move_by_ik(const vector& target, int depth);
    // Turns the joint so that its local z axis points at the child (at all children
    // for a negative index) without moving the children.
    void face_child(int index);
    void face_children();

    // Reads or writes "id", "name", "parent_id", "transform", "flexibility". The
    // "parent_id" read here is dropped: the skeleton reads it to link the tree.
    void serialize(document_serializer& s);

    // An end this near the target counts as reached.
    static constexpr float ik_distance_threshold = 0.01f;
    static constexpr int ik_max_passes = 100;

private:
    // A bare joint with the given owner and id, for the copies of copy_from.
    joint(skeleton* owner, int id);
    // Places deep copies of the source's children below this joint.
    void copy_from(const joint& source, skeleton* into, bool new_ids);
    // Deletes every joint below this one; they see no owner and no parent on the way.
    void delete_subtree();
    void check_not_bound(const char* message) const;
    // Every check of add_child but the one for a cycle.
    void check_can_link(const joint* child) const;
    // Turns the joint so that its local z axis points along d (in its own scaled
    // frame), keeping the children in place.
    void turn_towards(vector d);
    void clear_owners();

    skeleton* owner_;
    int id_;
    bool select_ = false;
    std::string name_;
    float flexibility_ = 1.0f;
    trs_transform transform_;
    std::vector<joint*> children_;
    joint* parent_ = nullptr;
};

// The total transforms of many joints of one tree, each composed once: asking joint by
// joint with total_transform walks up to the root every time, which makes a deep chain
// cost the square of its depth. A total is composed root first, exactly as
// total_transform composes it, from the local transform `local` gives each joint (the
// joint's own, or another pose such as a skin's transforms at binding), and kept for
// the joints below. `local` may throw; the totals composed before stay valid.
class joint_totals {
public:
    using local_transform = std::function<trs_transform(const joint&)>;

    explicit joint_totals(local_transform local) : local_(std::move(local)) {}
    const trs_transform& of(const joint& j);

private:
    local_transform local_;
    std::unordered_map<const joint*, trs_transform> totals_;
};

// The bones of a list of joints at their present pose, every joint placed once: the
// distance from a point to joint i's bones, as joint::distance_from gives it, without
// a walk up to the root for the joint and each child at every point (binding a mesh
// asks it for every joint at every vertex).
class joint_bones {
public:
    explicit joint_bones(const std::vector<joint*>& joints);
    std::size_t size() const { return positions_.size(); }
    float distance_from(std::size_t i, const vector& point) const;

private:
    std::vector<vector> positions_;
    // The children of joint i are child_positions_[first_child_[i]] up to
    // first_child_[i + 1].
    std::vector<std::size_t> first_child_;
    std::vector<vector> child_positions_;
};

} // namespace pelarn
