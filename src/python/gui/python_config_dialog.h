// The script panel's modal "Python setting" dialog: the indentation of the script
// tabs and the text every new tab starts with, built from two choices of import
// lines for the modules pelarn and pelarn.gui.
//
// The choices are set from the current settings, which are changed only by OK;
// "Default" only moves the choices. Whatever else an auto-inserted string held (one
// written into the configuration file by hand, say) is replaced on OK by what the
// two choices give.
#pragma once
#include <wx/dialog.h>

class wxChoice;

namespace pelarn::py {

class python_panel;

class python_config_dialog : public wxDialog {
public:
    explicit python_config_dialog(python_panel* panel);
    ~python_config_dialog() override;

    wxChoice* indent_choice() const { return indent_choice_; }
    wxChoice* module_choice() const { return module_choice_; }
    wxChoice* gui_module_choice() const { return gui_module_choice_; }

private:
    void on_ok(wxCommandEvent& event);
    void on_default(wxCommandEvent& event);

    wxChoice* indent_choice_ = nullptr;
    wxChoice* module_choice_ = nullptr;
    wxChoice* gui_module_choice_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn::py
