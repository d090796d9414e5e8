// The scoped joint edit of a skeleton: constructing it opens the skeleton's joint
// edit, and its destructor (or clear) closes it, recording unless the record flag
// was turned off. An exception that leaves the scope still closes the edit with
// recording, so what changed before it becomes one undo step.
//
// add_root and remove_root change the skeleton's roots only; its joint list follows
// when the edit ends.
#pragma once
#include <vector>

namespace pelarn {

class joint;
class skeleton;

class skeleton_elements {
public:
    explicit skeleton_elements(skeleton& s);
    skeleton_elements(const skeleton_elements&) = delete;
    skeleton_elements& operator=(const skeleton_elements&) = delete;
    ~skeleton_elements();

    // Closes the edit; a second call does nothing.
    void clear();
    void set_record(bool record) { record_ = record; }
    bool record() const { return record_; }

    std::vector<joint*> joints() const;
    std::vector<joint*> roots() const;
    joint* find_joint(int joint_id) const;
    // Appends a parentless joint of the skeleton to its roots.
    void add_root(joint* j);
    // Takes a root out and destroys it with its subtree.
    void remove_root(joint* j);

private:
    skeleton& checked() const;

    skeleton* skeleton_;
    bool record_ = true;
};

} // namespace pelarn
