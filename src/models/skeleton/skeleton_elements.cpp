/*
 * Holds a skeleton's joint edit open for as long as the object lives or until clear is called. The
 * stored pointer doubles as the open flag: while it is set, lookups and root changes reach the
 * skeleton through checked(), and once clear has nulled it they throw std::logic_error. Root
 * changes run all their checks before touching the list, so a refused call leaves it as it was.
 */
#include "models/skeleton/skeleton_elements.h"

#include <algorithm>
#include <stdexcept>

#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "util/error.h"

namespace pelarn {

skeleton_elements::skeleton_elements(skeleton& s) : skeleton_(&s)
{
    s.begin_joint_edit();
}

skeleton_elements::~skeleton_elements()
{
    try {
        clear();
    } catch (...) {
        // A destructor cannot pass the failure on; the edit is closed either way.
    }
}

void skeleton_elements::clear()
{
    if (!skeleton_) return;
    skeleton* s = skeleton_;
    // Nulled before the edit is ended: should end_joint_edit throw, a later clear, such as the
    // destructor's, returns early instead of ending the same edit twice.
    skeleton_ = nullptr;
    s->end_joint_edit(record_);
}

skeleton& skeleton_elements::checked() const
{
    if (!skeleton_) PELARN_THROW(std::logic_error, "cleared!");
    return *skeleton_;
}

std::vector<joint*> skeleton_elements::joints() const
{
    return checked().joints();
}

std::vector<joint*> skeleton_elements::roots() const
{
    return checked().roots();
}

joint* skeleton_elements::find_joint(int joint_id) const
{
    return checked().find_joint(joint_id);
}

void skeleton_elements::add_root(joint* j)
{
    skeleton& s = checked();
    if (s.is_bound())
        PELARN_THROW(std::logic_error,
                     "the owner skeleton has been already bound to a skin object, so no more joint can be added");
    if (!j) PELARN_THROW(std::invalid_argument, "null joint");
    if (j->parent()) PELARN_THROW(std::invalid_argument, "not a root joint");
    // A joint listed twice would leave a dangling entry once remove_root had erased one of them
    // and deleted the joint.
    if (std::find(s.roots_.begin(), s.roots_.end(), j) != s.roots_.end())
        PELARN_THROW(std::invalid_argument, "already added root");
    s.roots_.push_back(j);
}

void skeleton_elements::remove_root(joint* j)
{
    skeleton& s = checked();
    if (s.is_bound())
        PELARN_THROW(std::logic_error,
                     "the owner skeleton has been already bound to a skin object, so cannot remove a joint");
    if (!j) PELARN_THROW(std::invalid_argument, "null joint");
    if (j->parent()) PELARN_THROW(std::invalid_argument, "not a root joint");
    const auto found = std::find(s.roots_.begin(), s.roots_.end(), j);
    if (found == s.roots_.end()) PELARN_THROW(std::invalid_argument, "unknwon roots element");
    s.roots_.erase(found);
    // The joint list keeps the removed joints until the edit ends; last_joint must not.
    if (s.last_joint_ && (s.last_joint_ == j || s.last_joint_->is_descendant_of(j))) s.last_joint_ = nullptr;
    delete j;
}

} // namespace pelarn
