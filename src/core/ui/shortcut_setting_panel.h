// One page of the shortcut dialog: every command of the command manager, grouped by
// category, as rows of keys for one window's shortcut manager, and the list of keys
// that more than one row would share.
//
// The rule it keeps when it writes back (apply): nothing the page does not show is
// lost. Bindings of commands without a row (added after the page was built, keys of
// scripts) stay, and a row the user did not edit keeps the manager's binding exactly,
// also a key the box cannot read back. Of two rows on one key the first in display
// order gets it, which the collision list warns of; the list follows every refill.
//
// A page makes its rows only when they are first asked for: the dialog asks when
// the page is first selected, so a dialog draws its first page without waiting for
// the others. Until then the page has nothing the user changed, and writing it back
// leaves its manager as it is. Of the rows, only those in view and a little around
// them have their widgets (five for each command); the others are empty panels of a
// row's size that keep their keys, and make their widgets as they scroll into view.
#pragma once
#include <vector>

#include <wx/panel.h>

#include "core/shortcut_keys.h"

class wxScrolledWindow;
class wxTextCtrl;

namespace pelarn {

class shortcut_dialog_row;
class shortcut_manager;

class shortcut_setting_panel : public wxPanel {
public:
    shortcut_setting_panel(wxWindow* notebook, shortcut_manager* manager);

    shortcut_manager* manager() const { return manager_; }
    // Makes the rows if they are not there yet.
    const std::vector<shortcut_dialog_row*>& rows();
    bool has_rows() const { return rows_made_; }
    void make_rows();
    // Gives the rows in view, and a quarter of a screen above and below, their widgets.
    void make_rows_in_view();
    wxTextCtrl* collision_text() const { return collisions_; }

    // Replaces the manager's current set with the rows' keys (see the rule above).
    void apply();
    void show_current_keys();
    void show_default_keys();
    void update_collisions();

private:
    void show_keys(const shortcut_key_set& keys);

    shortcut_manager* manager_;
    wxScrolledWindow* scrolled_ = nullptr;
    std::vector<shortcut_dialog_row*> rows_;
    bool rows_made_ = false;
    wxTextCtrl* collisions_ = nullptr;
};

} // namespace pelarn
