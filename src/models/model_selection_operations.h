// The operations on the elements of the selected models and on which models are
// selected: select, invert and delete elements, select one model alone, and the centre
// of the selection that the editing tools work around.
#pragma once
#include "core/vector.h"

namespace pelarn {

class model;

// On each selected model and each descendant of one; nothing is recorded.
void select_all_elements_of_selections(bool value, int element_kinds);
void invert_element_selection_of_selections(int element_kinds);
// One history group "delete selected elements".
void delete_selected_elements_of_selections();

// Selects m and deselects every other model of the tree; nothing is recorded.
void select_only_model(model* m);

// The mean of the selected models' centres (with elements: of their selected
// elements), weighted by how many items each centre stands for; `count` receives the
// total. The zero vector when nothing is counted.
vector center_of_selections(bool elements, int& count);
// `center_of_selections` of the models in model edit mode, of their elements in
// element edit mode; std::logic_error "unknown edit mode" for any other mode.
vector selection_center();
vector selection_center_and_count(int& count);

} // namespace pelarn
