// The script accessor of one joint of a joint tree (`py_joint_tree`): a copyable
// value that names the joint and its tree.
//
// Rule: every member except the liveness and identity ones reaches the joint through
// `real_joint`, which raises std::logic_error once the tree has announced the joint's
// deletion. Changes are plain stores into the tree: no undo record and no event;
// they reach the document only through `skeleton.edit`. Each copy registers itself
// with the tree, so every copy dies with the joint.
#pragma once
#include <cstddef>

namespace pelarn {
class joint;
}

namespace pelarn::py {

class py_joint_tree;

class joint_proxy {
public:
    joint_proxy(joint* j, py_joint_tree* tree);
    joint_proxy(const joint_proxy& other);
    joint_proxy& operator=(const joint_proxy& other);
    ~joint_proxy();

    // std::logic_error "the real joint of the proxy has been deleted" once dead.
    joint& real_joint() const;
    py_joint_tree& tree() const;
    bool is_alive() const { return joint_ != nullptr; }
    const joint* held() const { return joint_; }
    std::size_t hash() const { return reinterpret_cast<std::size_t>(joint_); }

    // Called by the tree when the joint is about to go, or the tree itself.
    void kill();

private:
    void attach();
    void detach();

    joint* joint_;
    py_joint_tree* tree_;
};

inline bool operator==(const joint_proxy& a, const joint_proxy& b) { return a.held() == b.held(); }
inline bool operator!=(const joint_proxy& a, const joint_proxy& b) { return a.held() != b.held(); }

} // namespace pelarn::py
