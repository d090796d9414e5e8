// The undo record of one joint edit of a skeleton: a deep copy of the forest as it
// was when the edit began. Undo and redo are one exchange of the skeleton's roots
// with the held ones, so the joint objects themselves move between the skeleton and
// the record.
#pragma once
#include <string>
#include <vector>

#include "core/memento.h"

namespace pelarn {

class joint;
class skeleton;

class skeleton_elements_memento : public memento {
public:
    // Copies every root of the skeleton with its subtree.
    explicit skeleton_elements_memento(skeleton& s);
    ~skeleton_elements_memento() override;

    void undo() override { exchange(); }
    void redo() override { exchange(); }
    std::string description() const override;

    const std::vector<joint*>& roots() const { return roots_; }
    bool structure_changed() const { return structure_changed_; }
    void set_structure_changed(bool changed) { structure_changed_ = changed; }

private:
    void exchange();

    skeleton* skeleton_;
    // Owned, each with its subtree.
    std::vector<joint*> roots_;
    bool structure_changed_ = true;
};

} // namespace pelarn
