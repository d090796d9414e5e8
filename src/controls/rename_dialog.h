// Asks for a new name of a list item or tree node; opens with the old name selected.
#pragma once
#include <string>

#include <wx/dialog.h>

#include "controls/given_field_text.h"

class wxTextCtrl;
class wxInitDialogEvent;

namespace pelarn {

class rename_dialog : public wxDialog {
public:
    explicit rename_dialog(wxWindow* parent);

    std::string name() const;
    void set_name(const std::string& name);

    // OK takes only a name every document can carry: a refused one (a pasted U+FFFE,
    // say) is told in an error box and the dialog stays open with it.
    bool Validate() override;

private:
    void on_init_dialog(wxInitDialogEvent& event);

    wxTextCtrl* name_field_ = nullptr;
    // A name longer than the field holds comes back whole while unchanged.
    given_field_text given_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
