#include "models/skeleton/joint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "core/geometry.h"
#include "io/document_serializer.h"
#include "models/skeleton/skeleton.h"
#include "util/error.h"

namespace pelarn {

namespace {

constexpr const char* joint_default_name_prefix = "joint id";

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
    try {
        copy_from(source, nullptr, false);
    } catch (...) {
        clear_owners();
        delete_children();
        throw;
    }
}

joint::joint(skeleton& owner, const joint& source, bool new_ids)
    : owner_(&owner), id_(new_ids ? owner.next_joint_id() : source.id_)
{
    try {
        copy_from(source, &owner, new_ids);
    } catch (...) {
        // The id counter can overflow halfway down the copy; the copies made so far go.
        clear_owners();
        delete_children();
        throw;
    }
    set_default_name();
}

joint::~joint()
{
    // Without an owner no bound skeleton can refuse the detaching below.
    clear_owners();
    delete_children();
}

void joint::clear_owners()
{
    owner_ = nullptr;
    for (joint* d : descendants()) d->owner_ = nullptr;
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
    if (!parent_) return transform_;
    trs_transform t = parent_->total_transform();
    t *= transform_;
    return t;
}

matrix joint::total_matrix() const
{
    return total_transform().matrix();
}

quaternion joint::total_rotation() const
{
    if (!parent_) return transform_.rotation;
    return parent_->total_rotation() * transform_.rotation;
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
    const vector p = pos();
    if (children_.empty()) return (point - p).length();
    float best = FLT_MAX;
    for (const joint* c : children_) best = std::min(best, distance_to_segment(p, c->pos(), point));
    return best;
}

bool joint::same_structure(const joint& other) const
{
    if (id_ != other.id_ || children_.size() != other.children_.size()) return false;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (!children_[i]->same_structure(*other.children_[i])) return false;
    }
    return true;
}

// --- tree changes ---

void joint::check_not_bound(const char* message) const
{
    if (owner_ && owner_->is_bound()) PELARN_THROW(std::logic_error, message);
}

void joint::add_child(joint* child, bool fix_position)
{
    check_not_bound("the owner skeleton has been already bound to a skin object, so no more joint can be added");
    if (!child) PELARN_THROW(std::invalid_argument, "null joint");
    if (child == this) PELARN_THROW(std::invalid_argument, "same joint");
    if (child->owner_ != owner_) PELARN_THROW(std::invalid_argument, "a joint of different skeleton is given");
    if (child->parent_) PELARN_THROW(std::invalid_argument, "already has a parent");
    if (is_descendant_of(child)) PELARN_THROW(std::invalid_argument, "this joint is a descendant of the given one");

    if (fix_position) {
        // The child has no parent yet, so its own transform is its global one.
        child->transform_.translation = total_matrix().get_inverted() * child->transform_.translation;
        child->transform_.rotation = total_rotation().get_inverted() * child->transform_.rotation;
    }
    child->parent_ = this;
    children_.push_back(child);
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
    std::vector<joint*> doomed;
    for (joint* c : children_) {
        if (c->select_)
            doomed.push_back(c);
        else
            c->delete_selected_descendants();
    }
    for (joint* c : doomed) delete_child(c);
}

void joint::copy_tree_transforms(const joint& source, bool check_structure)
{
    if (check_structure && !same_structure(source))
        PELARN_THROW(std::invalid_argument, "the source tree doesn't have the same structure");
    select_ = source.select_;
    name_ = source.name_;
    flexibility_ = source.flexibility_;
    transform_ = source.transform_;
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->copy_tree_transforms(*source.children_[i], true);
}

void joint::copy_from(const joint& source, skeleton* into, bool new_ids)
{
    delete_children();
    select_ = source.select_;
    name_ = source.name_;
    flexibility_ = source.flexibility_;
    transform_ = source.transform_;
    for (const joint* c : source.children_) {
        joint* copy = nullptr;
        if (into) {
            copy = new joint(*into, *c, new_ids);
        } else {
            // Its subtree takes the owner of its sources, which is this joint's.
            copy = new joint(*c);
            copy->owner_ = owner_;
        }
        copy->parent_ = this;
        children_.push_back(copy);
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
