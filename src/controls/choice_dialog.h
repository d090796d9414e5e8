// The toolkit's choice dialogs with their list kept at its least: the toolkit gives
// the list a vertical scroll bar always but sizes it by three rows, less than the
// bar needs, and GTK then printed a critical as it first laid out a list of three
// choices or fewer. Every choice dialog of the program is one of these.
#pragma once
#include <wx/choicdlg.h>

namespace pelarn {

class single_choice_dialog : public wxSingleChoiceDialog {
public:
    single_choice_dialog(wxWindow* parent, const wxString& message, const wxString& caption,
                         const wxArrayString& choices);

protected:
    wxListBoxBase* CreateList(int n, const wxString* choices, long style) override;
};

class multi_choice_dialog : public wxMultiChoiceDialog {
public:
    multi_choice_dialog(wxWindow* parent, const wxString& message, const wxString& caption,
                        const wxArrayString& choices);

protected:
    wxListBoxBase* CreateList(int n, const wxString* choices, long style) override;
};

} // namespace pelarn
