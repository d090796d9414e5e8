/*
 * Holds copies of a skeleton's joints as a list of owned roots, with a table from each joint to
 * its accessors. Deletion runs through delete_joint() or clear(), which both kill the accessors of
 * a whole subtree before its memory goes. A watch on the skeleton calls clear() when the skeleton
 * leaves.
 */
#include "python/py_joint_tree.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "python/joint_proxy.h"
#include "python/script_guards.h"
#include "util/error.h"

namespace pelarn::py {

py_joint_tree::py_joint_tree(skeleton& owner) : owner_(nullptr)
{
    try {
        for (const joint* root : owner.roots()) {
            // The unique_ptr frees the copy if push_back() throws; ownership passes to the list
            // only afterwards.
            std::unique_ptr<joint> copy(new joint(*root));
            roots_.push_back(copy.get());
            copy.release();
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the roots copied so far are
        // deleted here.
        clear();
        throw;
    }
    // Set last, so the callback cannot reach a half-built tree.
    owner_ = document_item_watch(&owner, [this] { clear(); });
}

py_joint_tree::~py_joint_tree()
{
    // The watch is dropped first so that its callback cannot start a second clear() during
    // destruction.
    owner_ = document_item_watch(nullptr);
    clear();
    // Accessors of joints the tree never announced (there should be none) die too.
    const auto left = proxies_;
    proxies_.clear();
    for (const auto& entry : left) entry.second->kill();
}

skeleton* py_joint_tree::owner() const { return static_cast<skeleton*>(owner_.item()); }

std::vector<joint*> py_joint_tree::all() const
{
    std::vector<joint*> result;
    for (joint* root : roots_) {
        result.push_back(root);
        const std::vector<joint*> below = root->descendants();
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}

bool py_joint_tree::contains_root(const joint* j) const
{
    return std::find(roots_.begin(), roots_.end(), j) != roots_.end();
}

skeleton& py_joint_tree::checked_owner() const
{
    require_script_thread();
    skeleton* const s = owner();
    if (!s) PELARN_THROW(std::logic_error, "the owner skeleton of this joint_tree has been deleted");
    if (s->is_bound()) PELARN_THROW(std::logic_error, "the owner skeleton is bound to skins");
    return *s;
}

void py_joint_tree::append_root(joint* j)
{
    checked_owner();
    roots_.push_back(j);
}

void py_joint_tree::detach_root(joint* j)
{
    checked_owner();
    const auto found = std::find(roots_.begin(), roots_.end(), j);
    if (found == roots_.end()) PELARN_THROW(std::invalid_argument, "unknown joint");
    roots_.erase(found);
}

void py_joint_tree::delete_joint(joint* j)
{
    joint* const parent = j->parent();
    // Detaching checks the owner and may throw, so it comes before any accessor is killed.
    if (!parent) detach_root(j);
    for (const joint* d : j->descendants()) announce(d);
    announce(j);
    if (parent)
        parent->delete_child(j);
    else
        delete j;
}

void py_joint_tree::add_proxy(joint_proxy* p) { proxies_.emplace(p->held(), p); }

void py_joint_tree::remove_proxy(joint_proxy* p)
{
    // Several accessors can share one joint, so the entry is matched by accessor too. The accessor
    // must still hold the joint it was added under.
    const auto range = proxies_.equal_range(p->held());
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == p) {
            proxies_.erase(it);
            return;
        }
    }
}

void py_joint_tree::announce(const joint* j)
{
    const auto range = proxies_.equal_range(j);
    std::vector<joint_proxy*> dying;
    for (auto it = range.first; it != range.second; ++it) dying.push_back(it->second);
    // The entries leave the table before kill() runs, so the loop does not depend on table
    // iterators.
    proxies_.erase(range.first, range.second);
    for (joint_proxy* p : dying) p->kill();
}

void py_joint_tree::clear()
{
    // The list is emptied first, so nothing called during the deletions finds a dying root in it.
    const std::vector<joint*> roots = roots_;
    roots_.clear();
    for (joint* root : roots) {
        for (const joint* d : root->descendants()) announce(d);
        announce(root);
        delete root;
    }
}

} // namespace pelarn::py
