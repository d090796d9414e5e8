// The script panel's modeless "Find and Replace" dialog. It always works on the
// panel's current tab, searches without wrapping around the ends of the text, and
// keeps in each text box a history of the last 20 texts used, for as long as the
// program runs. Its close box only hides it, so texts and histories survive. It
// belongs to the panel on the screen too: when the panel goes out of sight (its tab
// is left, its dock window hidden) the dialog goes with it, and it comes back with
// the panel.
#pragma once
#include <wx/dialog.h>

class wxCheckBox;
class wxComboBox;

namespace pelarn::py {

class python_panel;

class python_search_dialog : public wxDialog {
public:
    explicit python_search_dialog(python_panel* panel);
    ~python_search_dialog() override;

    // The button ids.
    enum : int { id_search_box = 0, id_replace_box = 1, id_next = 2, id_previous = 3, id_replace = 4,
                 id_replace_all = 5, id_ignore_case = 6 };
    static constexpr unsigned history_size = 20;

    void find(bool forward);
    void replace(bool all);
    // Puts the box's text first in its list, unless the list holds it already.
    void add_to_history(wxComboBox* box);

    wxComboBox* search_box() const { return search_box_; }
    wxComboBox* replace_box() const { return replace_box_; }
    wxCheckBox* ignore_case_box() const { return ignore_case_box_; }

private:
    bool case_sensitive() const;
    // The tab shows the selection, the dialog keeps the keyboard.
    void show_found();

    void on_next(wxCommandEvent& event);
    void on_previous(wxCommandEvent& event);
    void on_replace(wxCommandEvent& event);
    void on_replace_all(wxCommandEvent& event);
    void on_close(wxCloseEvent& event);
    // Hides or shows the dialog again as the panel leaves or comes back into sight.
    void follow_panel();

    python_panel* panel_;
    wxComboBox* search_box_ = nullptr;
    wxComboBox* replace_box_ = nullptr;
    wxCheckBox* ignore_case_box_ = nullptr;
    // Hidden because the panel went out of sight, not closed.
    bool away_with_panel_ = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn::py
