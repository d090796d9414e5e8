/*
 * Turns key presses into commands and keeps the menu labels in step with the keys. A press is
 * offered to the managers from the focused window upwards; each looks in its current set, then in
 * its second keys, then in its children, and the first match is run by name. Two static registries
 * tie this together, one from windows to managers and one between menu items and commands. A
 * manager enters and leaves the first by its constructor and destructor, while menu items have to
 * be removed by a call before they are destroyed.
 */
#include "commands/shortcut_manager.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/menuitem.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "commands/command_manager.h"
#include "util/error.h"

namespace pelarn {

namespace {

// The map does not own the managers. Being a function-local static, it is built on first use, so
// it is ready however early a manager is constructed.
std::map<wxWindow*, shortcut_manager*>& shortcut_window_map()
{
    static std::map<wxWindow*, shortcut_manager*> map;
    return map;
}

// Both maps hold the same pairs and have to change together: by_item gives an item its command,
// by_command lets a command have only one item.
struct shortcut_menu_registry {
    std::map<wxMenuItem*, std::string> by_item;
    std::map<std::string, wxMenuItem*> by_command;
};

shortcut_menu_registry& shortcut_menu_items()
{
    static shortcut_menu_registry registry;
    return registry;
}

// A set changes key by key (the shortcut dialog clears a set and adds every key
// back): the labels are rewritten once, when the event loop next runs. Without an
// application (no event loop, no menus to show) they are rewritten at once.
void refresh_menu_labels_soon()
{
    static bool pending = false;
    // A rewrite that is already queued reads the key sets when it runs, so it will see this change
    // too. Without registered items there is nothing to rewrite.
    if (pending || shortcut_menu_items().by_item.empty()) return;
    if (!wxTheApp) {
        shortcut_manager::update_menu_labels();
        return;
    }
    pending = true;
    wxTheApp->CallAfter([] {
        // Cleared before the rewrite, so a change made from here on queues a new one.
        pending = false;
        shortcut_manager::update_menu_labels();
    });
}

bool shortcut_mouse_button_down()
{
    const wxMouseState state = wxGetMouseState();
    return state.LeftIsDown() || state.MiddleIsDown() || state.RightIsDown();
}

} // namespace

shortcut_manager::shortcut_manager(wxWindow* owner) { shortcut_window_map()[owner] = this; }

shortcut_manager::~shortcut_manager()
{
    auto& map = shortcut_window_map();
    // Compares the manager, not the window: if a later manager has taken over the same window, the
    // entry points to that one and stays.
    for (auto it = map.begin(); it != map.end();) it = it->second == this ? map.erase(it) : std::next(it);
}

void shortcut_manager::add_shortcut(const std::string& command, int keycode, int modifiers)
{
    // A refused binding leaves the set as it was, so the labels need no rewrite.
    if (current_.add(shortcut_key{keycode, modifiers, command})) refresh_menu_labels_soon();
}

void shortcut_manager::add_second_key(const std::string& command, int keycode, int modifiers)
{
    // No label refresh here: labels are built from the current sets alone, so a second key does
    // not appear in a menu.
    second_keys_.add(shortcut_key{keycode, modifiers, command});
}

void shortcut_manager::clear()
{
    if (current_.empty()) return;
    current_.clear();
    refresh_menu_labels_soon();
}

void shortcut_manager::store_defaults() { defaults_ = current_; }

void shortcut_manager::load_config(const std::string& path)
{
    try {
        current_ = read_shortcut_keys_file(path);
    } catch (const std::exception&) {
        // The first start has no file, and a damaged one must not cost the user the
        // keys: the built-in ones stay.
        current_ = defaults_;
    }
    // Runs after both outcomes, since falling back to the defaults changes the current set as
    // well.
    refresh_menu_labels_soon();
}

void shortcut_manager::save_config(const std::string& path) const { write_shortcut_keys_file(current_, path); }

void shortcut_manager::add_child(shortcut_manager* child)
{
    if (!child) throw std::logic_error("null shortcut");
    if (std::find(children_.begin(), children_.end(), child) != children_.end())
        throw std::logic_error("already added shortcut");
    // Only the pointer is kept, so the child has to outlive the last key lookup made through this
    // manager.
    children_.push_back(child);
}

int shortcut_manager::modifiers_of(const wxKeyEvent& event)
{
    return (event.MetaDown() ? shortcut_meta : 0) | (event.ShiftDown() ? shortcut_shift : 0) |
           (event.AltDown() ? shortcut_alt : 0) | (event.ControlDown() ? shortcut_ctrl : 0);
}

bool shortcut_manager::process_key_event(wxKeyEvent& event)
{
    // A copy: the command may clear or replace this very table.
    const std::string* command = command_for_key(event);
    const std::optional<std::string> name = command ? std::optional<std::string>(*command) : std::nullopt;
    if (name) command_manager::instance().exec(*name);
    // Skipping lets wxWidgets pass an unknown key on to further handlers; a key that was found is
    // used up whatever exec did with it.
    event.Skip(!name);
    return bool(name);
}

const std::string* shortcut_manager::command_for_key(const wxKeyEvent& event) const
{
    // 0 already means a key without modifiers, so a held mouse button needs a value of its own.
    return find_own_or_children(event, shortcut_mouse_button_down() ? -1 : modifiers_of(event));
}

// modifiers -1: a mouse button is held, no table is looked at.
const std::string* shortcut_manager::find_own_or_children(const wxKeyEvent& event, int modifiers) const
{
    if (modifiers >= 0) {
        const std::string* command = current_.find(event.GetKeyCode(), modifiers);
        if (!command) command = second_keys_.find(event.GetKeyCode(), modifiers);
        if (command) return command;
    }
    // The -1 goes down as well, which keeps the children silent too. Children must not lead back
    // to this manager, or the recursion would not end.
    for (const shortcut_manager* child : children_)
        if (const std::string* command = child->find_own_or_children(event, modifiers)) return command;
    return nullptr;
}

shortcut_manager* shortcut_manager::find_manager(wxWindow* window)
{
    const auto& map = shortcut_window_map();
    const auto it = map.find(window);
    return it == map.end() ? nullptr : it->second;
}

void shortcut_manager::add_menu_item(wxMenuItem* item, const std::string& command)
{
    if (!item) PELARN_THROW(std::invalid_argument, "null menu item");
    auto& registry = shortcut_menu_items();
    if (registry.by_item.count(item)) PELARN_THROW(std::invalid_argument, "already added menu item");
    // An item turned away here stays unknown to the registry: its label is left alone, and
    // removing it later does nothing.
    if (registry.by_command.count(command)) return;
    registry.by_item.emplace(item, command);
    registry.by_command.emplace(command, item);
}

void shortcut_manager::remove_menu_item(wxMenuItem* item)
{
    auto& registry = shortcut_menu_items();
    const auto it = registry.by_item.find(item);
    if (it == registry.by_item.end()) return;
    // it->second is the key for this lookup, so the by_item entry has to be erased last.
    const auto by_command = registry.by_command.find(it->second);
    if (by_command != registry.by_command.end() && by_command->second == item)
        registry.by_command.erase(by_command);
    registry.by_item.erase(it);
}

void shortcut_manager::update_menu_labels()
{
    for (const auto& [item, command] : shortcut_menu_items().by_item) {
        wxString text = item->GetItemLabel();
        // Cuts off the old key first: "Save\tCtrl+S" becomes "Save" before a key is added, so
        // repeated runs do not pile up keys.
        const int tab = text.Find('\t', true);
        if (tab != wxNOT_FOUND) text.Truncate(static_cast<std::size_t>(tab));
        const shortcut_key* key = nullptr;
        if (!command.empty()) {
            // The first manager that binds the command supplies the key; the map is sorted by
            // window pointer, not by focus or nesting.
            for (const auto& [window, manager] : shortcut_window_map()) {
                if ((key = manager->current_keys().find_command(command))) break;
            }
        }
        if (key) {
            text << wxT('\t');
            // The order of the names is fixed here, not by the bit values: modifiers 6 (2 + 4)
            // with the key Z give "Ctrl+Shift+Z".
            if (key->modifiers & 2) text << wxT("Ctrl+");
            if (key->modifiers & 4) text << wxT("Shift+");
            if (key->modifiers & 1) text << wxT("Alt+");
            text << key_code_to_text(key->keycode);
        }
        // Unchanged labels are not set again, which spares the menu needless updates.
        if (text != item->GetItemLabel()) item->SetItemLabel(text);
    }
}

std::vector<shortcut_manager*> shortcut_managers_for_focus()
{
    wxWindow* w = wxWindow::FindFocus();
    if (!w) {
        std::vector<shortcut_manager*> out;
        wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        if (shortcut_manager* m = shortcut_manager::find_manager(top)) out.push_back(m);
        return out;
    }
    return shortcut_managers_from(w);
}

std::vector<shortcut_manager*> shortcut_managers_from(wxWindow* window)
{
    std::vector<shortcut_manager*> out;
    for (wxWindow* w = window; w; w = w->GetParent()) {
        if (shortcut_manager* m = shortcut_manager::find_manager(w)) out.push_back(m);
        // Tested after the dialog's own manager was added, so its keys still work while those of
        // its parents are left out.
        if (wxDynamicCast(w, wxDialog)) break;
    }
    return out;
}

bool dispatch_shortcut_key(wxKeyEvent& event)
{
    for (shortcut_manager* m : shortcut_managers_for_focus())
        if (m->process_key_event(event)) return true;
    return false;
}

std::optional<std::string> shortcut_command_from(wxWindow* window, const wxKeyEvent& event)
{
    // Returns a copy of the name, because the pointer leads into a key set that may change
    // afterwards.
    for (const shortcut_manager* m : window ? shortcut_managers_from(window) : shortcut_managers_for_focus())
        if (const std::string* command = m->command_for_key(event)) return *command;
    return std::nullopt;
}

wxString key_code_to_text(int keycode)
{
    // The function key codes are consecutive: WXK_F5 lies 4 above WXK_F1 and gives "F5".
    if (keycode >= WXK_F1 && keycode <= WXK_F24) return wxString::Format("F%d", keycode - WXK_F1 + 1);
    // Delete (127) and Backspace (8) lie below 256, so they must come before the character range,
    // which would give them an empty text.
    if (keycode == WXK_DELETE) return "DEL";
    if (keycode == WXK_BACK) return "BS";
    if (keycode >= 0 && keycode < 256) {
        const char c = static_cast<char>(keycode);
        if (c >= 'a' && c <= 'z') return wxString(static_cast<char>(c - 'a' + 'A'));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return wxString(c);
        // Other codes below 256, such as the space bar, give an empty text, while unnamed codes
        // from 256 up end as "Key" and their number.
        return wxString();
    }
    switch (keycode) {
    case WXK_LEFT: return "Left";
    case WXK_RIGHT: return "Right";
    case WXK_UP: return "Up";
    case WXK_DOWN: return "Down";
    case WXK_HOME: return "Home";
    case WXK_END: return "End";
    case WXK_PAGEUP: return "PageUp";
    case WXK_PAGEDOWN: return "PageDown";
    case WXK_INSERT: return "Insert";
    default: break;
    }
    if (keycode >= WXK_NUMPAD0 && keycode <= WXK_NUMPAD9) return wxString::Format("Num%d", keycode - WXK_NUMPAD0);
    return wxString::Format("Key%d", keycode);
}

} // namespace pelarn
