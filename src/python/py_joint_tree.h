// The working copy of a skeleton's joint forest that scripts edit freely and then
// hand back to the skeleton (`skeleton.edit`). Its joints belong to no document: they
// name the skeleton as their owner, so new joints take ids from its counter, but the
// skeleton does not know them.
//
// Rule: the tree owns its roots and through them every joint; the accessors of its
// joints (`joint_proxy`) never own anything. Before a joint is deleted the tree tells
// every accessor of it and of its descendants, which are dead from then on. The
// tree is cleared (all joints deleted, every accessor dead) when its owner skeleton
// leaves the document and when the tree itself goes; an undo that brings the
// skeleton back does not give the tree its owner again.
//
// The accessors are kept in a table of the tree rather than as slots of a signal:
// many accessors of one joint die in one announcement, and a Boost signal whose slots
// are cut during its own emission reads freed memory.
#pragma once
#include <unordered_map>
#include <vector>

#include "python/document_item_watch.h"

namespace pelarn {
class joint;
class skeleton;
}

namespace pelarn::py {

class joint_proxy;

class py_joint_tree {
public:
    // Plain copies of the skeleton's roots (same ids, names and transforms).
    explicit py_joint_tree(skeleton& owner);
    py_joint_tree(const py_joint_tree&) = delete;
    py_joint_tree& operator=(const py_joint_tree&) = delete;
    ~py_joint_tree();

    // Null once the owner has left the document.
    skeleton* owner() const;
    const std::vector<joint*>& roots() const { return roots_; }
    // Each root followed by its descendants, depth first.
    std::vector<joint*> all() const;
    bool contains_root(const joint* j) const;

    // Done before every change of the roots: std::logic_error when the owner has
    // gone or is bound to skins; returns the owner.
    skeleton& checked_owner() const;
    void append_root(joint* j);
    // Takes a root out of the list; the caller owns it then.
    void detach_root(joint* j);
    // Announces the joint's subtree and deletes it; a root leaves the list first.
    void delete_joint(joint* j);

    void add_proxy(joint_proxy* p);
    void remove_proxy(joint_proxy* p);

private:
    // Every accessor of `j` becomes dead.
    void announce(const joint* j);
    void clear();

    std::vector<joint*> roots_;
    std::unordered_multimap<const joint*, joint_proxy*> proxies_;
    // Last: its slot clears the tree, so it goes first.
    document_item_watch owner_;
};

} // namespace pelarn::py
