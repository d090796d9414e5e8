/*
 * Ties a proxy's registration with its tree to its two pointers. Construction and assignment
 * register it, destruction unregisters it, and `kill` clears both pointers so that later access
 * raises.
 */
#include "python/joint_proxy.h"

#include <stdexcept>

#include "models/skeleton/joint.h"
#include "python/py_joint_tree.h"
#include "python/script_guards.h"
#include "util/error.h"

namespace pelarn::py {

// Without a joint the tree is dropped too, so an empty proxy is never registered.
joint_proxy::joint_proxy(joint* j, py_joint_tree* tree) : joint_(j), tree_(j ? tree : nullptr) { attach(); }

joint_proxy::joint_proxy(const joint_proxy& other) : joint_(other.joint_), tree_(other.tree_) { attach(); }

joint_proxy& joint_proxy::operator=(const joint_proxy& other)
{
    if (this != &other) {
        // The old tree must forget this address before `tree_` is overwritten.
        detach();
        joint_ = other.joint_;
        tree_ = other.tree_;
        attach();
    }
    return *this;
}

joint_proxy::~joint_proxy() { detach(); }

void joint_proxy::attach()
{
    if (tree_) tree_->add_proxy(this);
}

void joint_proxy::detach()
{
    if (tree_) tree_->remove_proxy(this);
}

void joint_proxy::kill()
{
    joint_ = nullptr;
    tree_ = nullptr;
}

joint& joint_proxy::real_joint() const
{
    require_script_thread();
    if (!joint_) PELARN_THROW(std::logic_error, "the real joint of the proxy has been deleted");
    return *joint_;
}

py_joint_tree& joint_proxy::tree() const
{
    real_joint();
    return *tree_;
}

} // namespace pelarn::py
