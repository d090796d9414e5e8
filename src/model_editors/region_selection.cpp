/*
 * Hands the region to each visible model among the selected ones and their descendants, which then
 * picks its own elements; outside element mode, or while the selection is kept, nothing happens.
 */
#include "model_editors/region_selection.h"

#include "model_editors/model_editor_manager.h"
#include "models/ancestor_visibility.h"
#include "models/model.h"

namespace pelarn {

void select_in_region(model_view& view, const selection_region& region, bool value)
{
    const model_editor_manager& manager = model_editor_manager::instance();
    if (manager.edit_mode() != edit_mode::elements || manager.keeps_selection()) return;
    ancestor_visibility shown;
    for (model* m : model::selections_with_descendants())
        if (shown(m)) m->select_elements_in_region(region, view, value, manager.selectable_element());
}

} // namespace pelarn
