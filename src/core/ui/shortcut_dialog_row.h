// One command's row on a page of the shortcut dialog: the command's user text, the
// Ctrl, Shift and Alt check boxes and a key box that holds one key name. Typing in the
// key box replaces its key (an unacceptable key such as Space empties it); the
// modifiers are ticked by hand, never taken from the key press.
//
// The row remembers the binding it was last filled with and whether the user changed
// it since, so that OK can keep the manager's own binding for every row nobody
// touched, even a key the box cannot show or read back.
//
// A page of a hundred rows would make six hundred native widgets, which the toolkit
// takes about half a second to make and draw: a row made with a size is an empty
// panel of that size that keeps its key and modifiers by itself, and makes its
// widgets when asked for them (make_widgets, any box accessor, or when it takes the
// focus). The page asks for the rows that scroll into view.
#pragma once
#include <optional>
#include <utility>

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>
#include <wx/panel.h>

#include "commands/command.h"
#include "core/shortcut_keys.h"

class wxCheckBox;
class wxTextCtrl;

namespace pelarn {

class shortcut_manager;

class shortcut_dialog_row : public wxPanel {
public:
    // Makes the row with its widgets.
    shortcut_dialog_row(wxWindow* parent, shortcut_manager* manager, const command& command);
    // Makes an empty row of `size` (the size of a row with widgets) whose widgets wait
    // for make_widgets.
    shortcut_dialog_row(wxWindow* parent, shortcut_manager* manager, const command& command, const wxSize& size);

    // Makes the text, check and key boxes, showing the row's key, if not there yet.
    void make_widgets();
    bool has_widgets() const { return key_ != nullptr; }

    const pelarn::command& command() const { return command_; }
    // (keycode, modifiers) the row holds now; keycode 0 when it holds no key.
    std::pair<int, int> current_key() const;
    // Fills the row with the set's key of its command (or empties it); fires nothing
    // and forgets earlier edits.
    void show_key(const shortcut_key_set& keys);
    // The binding shown by the last show_key, when there was one.
    const std::optional<shortcut_key>& shown_key() const { return shown_; }
    bool edited() const { return edited_; }

    // The boxes, made first when the row has none yet.
    wxTextCtrl* key_box();
    wxCheckBox* ctrl_box();
    wxCheckBox* shift_box();
    wxCheckBox* alt_box();

    // Fired when the user changes the row; the argument is the row.
    boost::signals2::signal<void(const boost::any&)> changed;

    // Public so tests drive them with synthetic events.
    void on_char(wxKeyEvent& event);
    void on_check(wxCommandEvent& event);

private:
    void fire_changed();
    void on_focus(wxFocusEvent& event);

    shortcut_manager* manager_;
    pelarn::command command_;
    wxTextCtrl* text_ = nullptr;
    wxTextCtrl* key_ = nullptr;
    wxCheckBox* ctrl_ = nullptr;
    wxCheckBox* shift_ = nullptr;
    wxCheckBox* alt_ = nullptr;
    // The key text and modifier bits while the row has no widgets; the widgets hold
    // them once made.
    wxString key_text_;
    int modifiers_ = 0;
    std::optional<shortcut_key> shown_;
    bool edited_ = false;

    wxDECLARE_EVENT_TABLE();
};

// The key code of a key name as `key_code_to_text` gives it; 0 for a text that names
// no key ("F0", "F25", the empty text).
int key_text_to_code(const wxString& text);

} // namespace pelarn
