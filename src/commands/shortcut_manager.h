// The shortcut keys of one window: a table from a key with its modifiers to a command
// name, run through the command manager. Key presses reach the managers of the
// focused window and its parents in turn (`shortcut_managers_for_focus`); the first
// that knows the key runs its command. A manager may pass keys on to child managers,
// so panels without keys of their own reach the keys of the window they serve.
//
// Rules it keeps: no key runs while a mouse button is held; a key bound to a command
// name nobody registered still counts as handled, so managers further along are not
// asked; the focus walk stops at a dialog, so keys typed into a modal dialog never run
// the main window's save, open, undo or redo behind it (floating dock frames are no
// dialogs and still reach the main window).
//
// The table file: see core/shortcut_keys.h. Loading falls back to the built-in keys
// on any failure; saving replaces the file atomically and reports failure by
// exception.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "core/shortcut_keys.h"

class wxMenuItem;
class wxWindow;

namespace pelarn {

class shortcut_manager : public wxEvtHandler {
public:
    // Registers the manager for `owner`, replacing an earlier one of that window.
    explicit shortcut_manager(wxWindow* owner);
    shortcut_manager(const shortcut_manager&) = delete;
    shortcut_manager& operator=(const shortcut_manager&) = delete;
    ~shortcut_manager() override;

    // The first binding of a command or a key wins; a clash changes nothing.
    void add_shortcut(const std::string& command, int keycode, int modifiers);
    void clear();
    // A customary second key of a command (Ctrl+Y beside Ctrl+Shift+Z for redo): a set
    // keeps one key per command, so such keys live beside it. They answer after the
    // current set, so any key the user binds there wins; they are neither saved nor
    // edited in the shortcut dialog.
    void add_second_key(const std::string& command, int keycode, int modifiers);
    const shortcut_key_set& second_keys() const { return second_keys_; }
    // The default set becomes a copy of the current one.
    void store_defaults();
    const shortcut_key_set& current_keys() const { return current_; }
    const shortcut_key_set& default_keys() const { return defaults_; }

    // Replaces the current set from the file, or with the default set when the file is
    // missing or is no well-formed XML.
    void load_config(const std::string& path);
    // Writes the current set; std::runtime_error when it could not be written (the
    // old file stays).
    void save_config(const std::string& path) const;

    // Not owned; std::logic_error "null shortcut" / "already added shortcut".
    void add_child(shortcut_manager* child);

    // Runs the command of the event's key here or in a child; sets the event's skip flag
    // to the opposite of the result.
    bool process_key_event(wxKeyEvent& event);
    // The command the event's key runs here or in a child, without running it; null
    // when none knows the key or a mouse button is held.
    const std::string* command_for_key(const wxKeyEvent& event) const;

    static shortcut_manager* find_manager(wxWindow* window);
    // Registers the menu item that runs `command`; std::invalid_argument "null menu
    // item" / "already added menu item". A second item for a command is not recorded.
    static void add_menu_item(wxMenuItem* item, const std::string& command);
    // Forgets the item (its menu is going away); unknown items are ignored.
    static void remove_menu_item(wxMenuItem* item);
    // Rewrites the label of every registered item whose command has a key to show
    // that key after a tab ("Save\tCtrl+S"); items without a key show their text only.
    static void update_menu_labels();

    // The modifier bits of a key event: Alt 1, Ctrl 2, Shift 4, Meta 8.
    static int modifiers_of(const wxKeyEvent& event);

private:
    const std::string* find_own_or_children(const wxKeyEvent& event, int modifiers) const;

    shortcut_key_set current_;
    shortcut_key_set defaults_;
    shortcut_key_set second_keys_;
    std::vector<shortcut_manager*> children_;
};

// The managers to ask for a key press: those of the focused window and its parents up
// to the first dialog or top window; without a focus, the application's top window's.
std::vector<shortcut_manager*> shortcut_managers_for_focus();
// The same walk from a given window.
std::vector<shortcut_manager*> shortcut_managers_from(wxWindow* window);

// Asks the managers for the focus in turn; true when one ran the key.
bool dispatch_shortcut_key(wxKeyEvent& event);
// The command the first manager from the window (the one a key was pressed in, or
// the focus when it is null) that knows the key would run; nothing when none does.
std::optional<std::string> shortcut_command_from(wxWindow* window, const wxKeyEvent& event);

// The key's name: "F1".."F24", "DEL", "BS", a letter (upper case) or digit, the
// names of the navigation keys; empty for other codes.
wxString key_code_to_text(int keycode);

} // namespace pelarn
