// The toolkit's choice dialogs with their list kept at its least: the toolkit gives
// the list a vertical scroll bar always but sizes it by three rows, less than the
// bar needs, and GTK then printed a critical as it first laid out a list of three
// choices or fewer. Every choice dialog of the program is one of these.
#pragma once
#include <wx/choicdlg.h>

namespace pelarn {

// Gives the list its least size as its minimum; called as the dialog is made,
// before it is fitted around its sizer.
wxListBoxBase* kept_at_least(wxListBoxBase* list);

template <class Dialog>
class choice_dialog_at_least : public Dialog {
public:
    choice_dialog_at_least(wxWindow* parent, const wxString& message, const wxString& caption,
                           const wxArrayString& choices)
    {
        // Made in two steps so that the dialog's own list maker is the one below.
        this->Create(parent, message, caption, choices);
    }

protected:
    wxListBoxBase* CreateList(int n, const wxString* choices, long style) override
    {
        return kept_at_least(Dialog::CreateList(n, choices, style));
    }
};

using single_choice_dialog = choice_dialog_at_least<wxSingleChoiceDialog>;
using multi_choice_dialog = choice_dialog_at_least<wxMultiChoiceDialog>;

} // namespace pelarn
