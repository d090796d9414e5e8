/*
 * Undo and redo share one toggle, which links or unlinks the child through the parent's own
 * operations and then flips the recorded state, so each call must find the tree as the previous
 * toggle left it.
 */
#include "models/model_child_memento.h"

#include "models/model.h"

namespace pelarn {

model_child_memento::model_child_memento(model* child, model* parent, int index, bool inserted,
                                         const matrix& matrix_before)
    : child_(child), parent_(parent), index_(index), is_inserted_(inserted), was_insertion_(inserted),
      linked_matrix_(inserted ? child->transform_matrix() : matrix_before),
      free_matrix_(inserted ? matrix_before : child->transform_matrix())
{
}

void model_child_memento::toggle()
{
    if (is_inserted_) {
        parent_->remove_child(child_);
        // Must follow remove_child, which writes a converted matrix of its own that this one
        // replaces.
        child_->apply_transform_matrix(free_matrix_);
    } else {
        parent_->insert_child(index_, child_);
        child_->apply_transform_matrix(linked_matrix_);
    }
    is_inserted_ = !is_inserted_;
}

std::string model_child_memento::description() const
{
    return std::string(was_insertion_ ? "insert to the model tree id:" : "remove from the model tree id:") +
           std::to_string(child_->id());
}

} // namespace pelarn
