/*
 * Applies element operations to the selected models and their descendants, and averages their
 * centres according to the edit mode. Each loop walks a list built before it starts, in which a
 * selected model below another selected one appears only once.
 */
#include "models/model_selection_operations.h"

#include <stdexcept>

#include "core/history.h"
#include "models/model.h"
#include "models/model_edit_mode.h"
#include "util/error.h"

namespace pelarn {

void select_all_elements_of_selections(bool value, int element_kinds)
{
    for (model* m : model::selections_with_descendants()) m->select_all_elements(value, element_kinds);
}

void invert_element_selection_of_selections(int element_kinds)
{
    for (model* m : model::selections_with_descendants()) m->invert_element_selection(element_kinds);
}

void delete_selected_elements_of_selections()
{
    history_grouping_scope group("delete selected elements");
    for (model* m : model::selections_with_descendants()) m->delete_selected_elements();
}

void select_only_model(model* m)
{
    if (!m) PELARN_THROW(std::invalid_argument, "null model");
    // Selecting m before clearing the others avoids an in-between state with nothing selected.
    m->set_select(true);
    for (model* other : model::all()) {
        if (other != m) other->set_select(false);
    }
}

vector center_of_selections(bool elements, int& count)
{
    vector sum;
    count = 0;
    for (model* m : model::selections_with_descendants()) {
        int n = 0;
        const vector c = m->selection_center(elements, &n);
        // Weights each centre by its item count: centres at 0 and 4 with counts 1 and 3 sum to 12,
        // and 12 / 4 gives 3.
        sum += c * static_cast<float>(n);
        count += n;
    }
    // With no items counted, the sum is returned undivided.
    if (count != 0) sum = sum / static_cast<float>(count);
    return sum;
}

vector selection_center_and_count(int& count)
{
    switch (model_edit_mode::current()) {
    case model_edit_mode::models:
        return center_of_selections(false, count);
    case model_edit_mode::elements:
        return center_of_selections(true, count);
    default:
        PELARN_THROW(std::logic_error, "unknown edit mode");
    }
}

vector selection_center()
{
    int count = 0;
    return selection_center_and_count(count);
}

} // namespace pelarn
