/*
 * Sets a list's minimum size from least_size and returns the list.
 */
#include "controls/choice_dialog.h"

#include <wx/listbox.h>

#include "controls/least_size.h"

namespace pelarn {

wxListBoxBase* kept_at_least(wxListBoxBase* list)
{
    list->SetMinSize(least_size(*list));
    return list;
}

} // namespace pelarn
