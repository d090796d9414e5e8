// The operations that the user interface and the scripts apply to whole models and to
// the selected models: copy, delete, compose, divide, move in the tree and reset the
// matrices. Each operation that changes the document runs inside one named history
// group, closed also when it fails part-way, so it is one undo step.
#pragma once
#include <vector>

namespace pelarn {

class model;

// A copy of m and of its whole subtree, added to the document but not linked below
// any parent; every copy stands where its source stands.
model* copy_subtree(model* m);
// Copies m's subtree and links the copy right after m under m's parent.
model* copy_model(model* m);
// Copies every selected model that has no selected ancestor, deselecting each source
// and selecting each copy; the root is skipped.
void copy_selected_models();

// Unlinks m and its descendants (the deepest last first, m last) and takes them out of
// the document; the undo records own them from then on.
void delete_model(model* m);
// Deletes every selected model that has no selected ancestor; the root is skipped.
void delete_selected_models();

// Composes every other model of the list into the first; false, with nothing changed,
// when the first has no composable face or refuses a partner. Then deletes the
// partners.
bool compose_models(const std::vector<model*>& models);
// Composes the selected models into the first of them in depth-first order.
bool compose_selected_models();

// Splits m's selected elements off into a new model linked right after m; null when m
// has no dividable face or nothing can be divided.
model* divide_model(model* m);
void divide_selected_models();

// Moves m to position `index` under `parent`, counting positions as they are before
// the move; m keeps its place in global space.
void move_model(model* m, model* parent, int index);
// Moves the models in list order, so they end up next to each other from `index` on.
void move_models(const std::vector<model*>& models, model* parent, int index);

// Resets the matrix of every selected model that has no selected ancestor.
void reset_matrix_of_selections();

} // namespace pelarn
