#include "controls/choice_dialog.h"

#include <wx/listbox.h>

#include "controls/least_size.h"

namespace pelarn {

namespace {

// Called as the dialog is made, before it is fitted around its sizer.
wxListBoxBase* kept_at_least(wxListBoxBase* list)
{
    list->SetMinSize(least_size(*list));
    return list;
}

} // namespace

// Made in two steps so that the dialog's own list maker is the one below.
single_choice_dialog::single_choice_dialog(wxWindow* parent, const wxString& message, const wxString& caption,
                                           const wxArrayString& choices)
{
    Create(parent, message, caption, choices);
}

wxListBoxBase* single_choice_dialog::CreateList(int n, const wxString* choices, long style)
{
    return kept_at_least(wxSingleChoiceDialog::CreateList(n, choices, style));
}

multi_choice_dialog::multi_choice_dialog(wxWindow* parent, const wxString& message, const wxString& caption,
                                         const wxArrayString& choices)
{
    Create(parent, message, caption, choices);
}

wxListBoxBase* multi_choice_dialog::CreateList(int n, const wxString* choices, long style)
{
    return kept_at_least(wxMultiChoiceDialog::CreateList(n, choices, style));
}

} // namespace pelarn
