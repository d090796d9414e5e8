#include "models/skeleton/joint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "core/geometry.h"
#include "core/name_rule.h"
#include "io/document_serializer.h"
#include "models/skeleton/skeleton.h"
#include "util/error.h"

namespace pelarn {

namespace {

constexpr const char* joint_default_name_prefix = "joint id";

// The distance from the point to the bones from `at` to each child position, or to
// `at` itself when there is none.
float joint_distance_to_bones(const vector& at, const vector* children, std::size_t count, const vector& point)
{
    if (count == 0) return (point - at).length();
    float best = FLT_MAX;
    for (std::size_t k = 0; k < count; ++k) best = std::min(best, distance_to_segment(at, children[k], point));
    return best;
}

} // namespace

joint::joint(skeleton& owner) : owner_(&owner), id_(owner.next_joint_id())
{
    set_default_name();
}

joint::joint(skeleton& owner, const vector& position) : joint(owner)
{
    transform_.translation = position;
}

joint::joint(const joint& source) : boost::noncopyable(), owner_(source.owner_), id_(source.id_)
{
    copy_from(source, nullptr, false);
}

joint::joint(skeleton& owner, const joint& source, bool new_ids)
    : owner_(&owner), id_(new_ids ? owner.next_joint_id() : source.id_)
{
    copy_from(source, &owner, new_ids);
    set_default_name();
}

joint::joint(skeleton* owner, int id) : owner_(owner), id_(id) {}

joint::~joint()
{
    delete_subtree();
}

void joint::delete_subtree()
{
    // One list of the whole subtree, each joint cut loose and deleted with nothing
    // below it: deleting child by child would keep every child's world place (a walk
    // up to the root each) and nest one destructor call per level.
    const std::vector<joint*> below = descendants();
    for (joint* d : below) {
        d->children_.clear();
        d->parent_ = nullptr;
        d->owner_ = nullptr;
    }
    children_.clear();
    for (joint* d : below) delete d;
}

void joint::clear_owners()
{
    owner_ = nullptr;
    for (joint* d : descendants()) d->owner_ = nullptr;
}

void joint::set_name(const std::string& name)
{
    check_name(name);
    name_ = name;
}

void joint::set_default_name()
{
    name_ = joint_default_name_prefix + std::to_string(id_);
}

// --- queries ---

int joint::depth() const
{
    int n = 0;
    for (const joint* p = parent_; p; p = p->parent_) ++n;
    return n;
}

bool joint::is_descendant_of(const joint* other) const
{
    for (const joint* p = parent_; p; p = p->parent_) {
        if (p == other) return true;
    }
    return false;
}

bool joint::is_ancestor_of(const joint* other) const
{
    return other && other->is_descendant_of(this);
}

trs_transform joint::total_transform() const
{
    // From the root down, in the order a parent's total takes its child's transform.
    const std::vector<joint*> above = ancestors();
    if (above.empty()) return transform_;
    trs_transform t = above.front()->transform_;
    for (std::size_t i = 1; i < above.size(); ++i) t *= above[i]->transform_;
    t *= transform_;
    return t;
}

matrix joint::total_matrix() const
{
    return total_transform().matrix();
}

quaternion joint::total_rotation() const
{
    const std::vector<joint*> above = ancestors();
    if (above.empty()) return transform_.rotation;
    quaternion r = above.front()->transform_.rotation;
    for (std::size_t i = 1; i < above.size(); ++i) r = r * above[i]->transform_.rotation;
    return r * transform_.rotation;
}

vector joint::pos() const
{
    return total_transform().translation;
}

std::vector<joint*> joint::ancestors() const
{
    std::vector<joint*> list;
    for (joint* p = parent_; p; p = p->parent_) list.push_back(p);
    std::reverse(list.begin(), list.end());
    return list;
}

std::vector<joint*> joint::descendants() const
{
    std::vector<joint*> list;
    // An explicit stack: deep chains of joints must not exhaust the call stack.
    std::vector<const joint*> stack{this};
    while (!stack.empty()) {
        const joint* j = stack.back();
        stack.pop_back();
        if (j != this) list.push_back(const_cast<joint*>(j));
        for (auto c = j->children_.rbegin(); c != j->children_.rend(); ++c) stack.push_back(*c);
    }
    return list;
}

float joint::distance_from(const vector& point) const
{
    std::vector<vector> ends;
    ends.reserve(children_.size());
    for (const joint* c : children_) ends.push_back(c->pos());
    return joint_distance_to_bones(pos(), ends.data(), ends.size(), point);
}

bool joint::same_structure(const joint& other) const
{
    std::vector<std::pair<const joint*, const joint*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->id_ != b->id_ || a->children_.size() != b->children_.size()) return false;
        for (std::size_t i = a->children_.size(); i-- > 0;) pending.emplace_back(a->children_[i], b->children_[i]);
    }
    return true;
}

const trs_transform& joint_totals::of(const joint& j)
{
    // The joints whose totals are still missing, from j up to below the nearest
    // ancestor that has one (or up to the root).
    std::vector<const joint*> missing;
    const trs_transform* above = nullptr;
    for (const joint* p = &j; p; p = p->parent()) {
        const auto found = totals_.find(p);
        if (found != totals_.end()) {
            above = &found->second;
            break;
        }
        missing.push_back(p);
    }
    // The map's nodes stay where they are as it grows, so `above` stays valid.
    for (auto m = missing.rbegin(); m != missing.rend(); ++m) {
        trs_transform t;
        if (above) {
            t = *above;
            t *= local_(**m);
        } else {
            t = local_(**m);
        }
        above = &totals_.emplace(*m, t).first->second;
    }
    return *above;
}

joint_bones::joint_bones(const std::vector<joint*>& joints)
{
    joint_totals totals([](const joint& j) { return j.transform(); });
    positions_.reserve(joints.size());
    first_child_.reserve(joints.size() + 1);
    first_child_.push_back(0);
    for (const joint* j : joints) {
        positions_.push_back(totals.of(*j).translation);
        for (const joint* c : j->children()) child_positions_.push_back(totals.of(*c).translation);
        first_child_.push_back(child_positions_.size());
    }
}

float joint_bones::distance_from(std::size_t i, const vector& point) const
{
    return joint_distance_to_bones(positions_[i], child_positions_.data() + first_child_[i],
                                   first_child_[i + 1] - first_child_[i], point);
}

// --- tree changes ---

void joint::check_not_bound(const char* message) const
{
    if (owner_ && owner_->is_bound()) PELARN_THROW(std::logic_error, message);
}

void joint::add_child(joint* child, bool fix_position)
{
    check_can_link(child);
    if (is_descendant_of(child)) PELARN_THROW(std::invalid_argument, "this joint is a descendant of the given one");

    if (fix_position) {
        // The child has no parent yet, so its own transform is its global one.
        child->transform_.translation = total_matrix().get_inverted() * child->transform_.translation;
        child->transform_.rotation = total_rotation().get_inverted() * child->transform_.rotation;
    }
    child->parent_ = this;
    children_.push_back(child);
}

void joint::link_child(joint* child)
{
    check_can_link(child);
    child->parent_ = this;
    children_.push_back(child);
}

void joint::check_can_link(const joint* child) const
{
    check_not_bound("the owner skeleton has been already bound to a skin object, so no more joint can be added");
    if (!child) PELARN_THROW(std::invalid_argument, "null joint");
    if (child == this) PELARN_THROW(std::invalid_argument, "same joint");
    if (child->owner_ != owner_) PELARN_THROW(std::invalid_argument, "a joint of different skeleton is given");
    if (child->parent_) PELARN_THROW(std::invalid_argument, "already has a parent");
}

void joint::remove_child(joint* child, bool fix_position)
{
    check_not_bound("the owner skeleton has been already bound to a skin object, so cannot remove a joint");
    const auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end()) PELARN_THROW(std::invalid_argument, "not a child of this joint");

    if (fix_position) {
        const vector p = child->pos();
        const quaternion r = child->total_rotation();
        child->parent_ = nullptr;
        child->transform_.translation = p;
        child->transform_.rotation = r;
    } else {
        child->parent_ = nullptr;
    }
    children_.erase(std::find(children_.begin(), children_.end(), child));
}

void joint::delete_child(joint* child)
{
    remove_child(child, true);
    delete child;
}

void joint::delete_children()
{
    const std::vector<joint*> list = children_;
    for (joint* c : list) delete_child(c);
}

void joint::delete_selected_descendants()
{
    // Walked in pre-order with a stack of its own; a selected joint's subtree is not
    // searched. Each joint deletes its selected children after its other children
    // have been searched, as the nested walk did.
    struct visit {
        joint* j;
        bool searched;
    };
    std::vector<visit> pending{{this, false}};
    while (!pending.empty()) {
        const visit v = pending.back();
        pending.pop_back();
        if (v.searched) {
            std::vector<joint*> doomed;
            for (joint* c : v.j->children_) {
                if (c->select_) doomed.push_back(c);
            }
            for (joint* c : doomed) v.j->delete_child(c);
            continue;
        }
        pending.push_back({v.j, true});
        for (auto c = v.j->children_.rbegin(); c != v.j->children_.rend(); ++c) {
            if (!(*c)->select_) pending.push_back({*c, false});
        }
    }
}

void joint::copy_tree_transforms(const joint& source, bool check_structure)
{
    if (check_structure && !same_structure(source))
        PELARN_THROW(std::invalid_argument, "the source tree doesn't have the same structure");
    std::vector<std::pair<joint*, const joint*>> pending{{this, &source}};
    while (!pending.empty()) {
        const auto [to, from] = pending.back();
        pending.pop_back();
        to->select_ = from->select_;
        to->name_ = from->name_;
        to->flexibility_ = from->flexibility_;
        to->transform_ = from->transform_;
        for (std::size_t i = to->children_.size(); i-- > 0;) pending.emplace_back(to->children_[i], from->children_[i]);
    }
}

void joint::copy_from(const joint& source, skeleton* into, bool new_ids)
{
    delete_children();
    // The copies are made in pre-order (so new ids count in that order) from a list
    // of their own, not by nested constructors: a chain of joints can be far deeper
    // than the call stack.
    struct pending_copy {
        joint* parent;
        const joint* source;
    };
    std::vector<pending_copy> pending;
    const auto take_fields = [](joint* to, const joint& from) {
        to->select_ = from.select_;
        to->name_ = from.name_;
        to->flexibility_ = from.flexibility_;
        to->transform_ = from.transform_;
    };
    const auto queue_children = [&pending](joint* parent, const joint& from) {
        for (auto c = from.children_.rbegin(); c != from.children_.rend(); ++c) pending.push_back({parent, *c});
    };
    take_fields(this, source);
    queue_children(this, source);
    try {
        while (!pending.empty()) {
            const pending_copy next = pending.back();
            pending.pop_back();
            // Its subtree takes the owner of its sources, which is this joint's.
            auto* copy = into ? new joint(into, new_ids ? into->next_joint_id() : next.source->id_)
                              : new joint(owner_, next.source->id_);
            copy->parent_ = next.parent;
            next.parent->children_.push_back(copy);
            take_fields(copy, *next.source);
            if (into) copy->set_default_name();
            queue_children(copy, *next.source);
        }
    } catch (...) {
        // The id counter can overflow halfway down the copy; the copies made so far go.
        delete_subtree();
        throw;
    }
}

void joint::serialize(document_serializer& s)
{
    if (s.is_serializing()) {
        s.write_property("id", id_);
        s.write_property("name", name_);
        s.write_property("parent_id", parent_ ? parent_->id_ : -1);
        s.write_property("transform", transform_);
        s.write_property("flexibility", flexibility_);
    } else {
        id_ = s.read_property("id", id_);
        name_ = s.read_property("name", name_);
        const trs_transform read_transform = s.read_property("transform", transform_);
        const float read_flexibility = s.read_property("flexibility", flexibility_);
        // Every position below this joint, and every skin bound to it, is computed
        // from these numbers.
        if (!is_finite(read_transform)) PELARN_THROW(std::runtime_error, "invalid joint transform");
        if (!std::isfinite(read_flexibility)) PELARN_THROW(std::runtime_error, "invalid joint flexibility");
        transform_ = read_transform;
        flexibility_ = read_flexibility;
    }
}

} // namespace pelarn
