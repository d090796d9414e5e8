#include "model_editors/merge_editor.h"

#include <wx/event.h>
#include <wx/intl.h>

#include "core/history.h"
#include "models/element_mergeable.h"
#include "models/model.h"

namespace pelarn {

PELARN_REGISTER_TYPE(merge_editor)

wxString merge_editor::title() const
{
    return _("Merge");
}

wxString merge_editor::help_text() const
{
    return _("RightClick or Space Key: Merge selected points.");
}

void merge_editor::on_key_down(model_view&, wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (code == WXK_RETURN || code == WXK_SPACE) merge();
}

void merge_editor::merge()
{
    const history_grouping_scope group("merge");
    // A copy: merging changes the models, not which of them are selected, but the list
    // is walked while they fire their events.
    const std::vector<model*> targets = model::selections_with_descendants();
    for (model* m : targets)
        if (auto* mergeable = dynamic_cast<element_mergeable*>(m)) mergeable->merge_selected();
}

void merge_editor::merge_near_points()
{
    const history_grouping_scope group("merge_near_points");
    const std::vector<model*> targets = model::selections_with_descendants();
    for (model* m : targets)
        if (auto* mergeable = dynamic_cast<element_mergeable*>(m)) mergeable->merge_near(neighbor_threshold_, true);
}

} // namespace pelarn
