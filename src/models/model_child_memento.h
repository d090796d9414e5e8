// The undo record of linking a model below a parent or unlinking it.
#pragma once
#include <string>

#include "core/matrix.h"
#include "core/memento.h"

namespace pelarn {

class model;

class model_child_memento : public memento {
public:
    // Made right after the change: `inserted` tells whether the child is under the
    // parent now, `matrix_before` is the child's local matrix before the change (its
    // current one is the matrix after it).
    model_child_memento(model* child, model* parent, int index, bool inserted, const matrix& matrix_before);

    // Undo and redo are the same toggle; owns nothing.
    void undo() override { toggle(); }
    void redo() override { toggle(); }
    std::string description() const override;

private:
    void toggle();

    model* child_;
    model* parent_;
    int index_;
    bool is_inserted_;
    bool was_insertion_;
    // The child's local matrix in each state. Relinking converts the matrix between
    // the parent's space and global space, which is exact only up to rounding; these
    // put back the very values of the recorded change, so redo after undo reproduces
    // the tree bit for bit.
    matrix linked_matrix_;
    matrix free_matrix_;
};

} // namespace pelarn
