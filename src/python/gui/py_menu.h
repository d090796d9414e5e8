// The menus that scripts add items to, and the items they add.
//
// The main window makes its six named top-level menus as `py_menu` (each under its
// name, which `named` finds while the menu lives); a script's sub-menu is an unnamed
// `py_menu`. A script's item is a `py_menu_item` that announces a pick through its
// `clicked` signal; the scripting layer connects the script's callable there.
//
// Rules:
// - Accessors never own menus or items; both announce their end on `destroyed`, so
//   an accessor kept by a script (an exit handler, say, after the main window has
//   gone) refuses use instead of reaching freed memory.
// - An item lives until its menu is destroyed; nothing else removes it. A script run
//   again (a reload of the extension scripts) appends its items once more beside
//   the earlier ones, which keep working.
// - Item ids come from one counter that runs from 10001 to 20000 and wraps to 10000:
//   the range the main window routes to script items.
#pragma once
#include <string>

#include <boost/signals2/signal.hpp>
#include <wx/menu.h>

namespace pelarn {

class py_menu_item;

class py_menu : public wxMenu {
public:
    // A script's sub-menu.
    py_menu();
    // One of the main window's named menus.
    explicit py_menu(const std::string& name);
    ~py_menu() override;

    // The named menu while it lives; null otherwise.
    static py_menu* named(const std::string& name);

    // The first item with the id among this menu's items and its sub-menus' items,
    // when it is a script item; null otherwise.
    py_menu_item* find_script_item(int id) const;

    // Appends a script item with the next id (a separator takes the separator id).
    // `sub_menu`, when given, becomes the item's.
    py_menu_item* append_script_item(const wxString& label, wxItemKind kind, py_menu* sub_menu);

    // Fired when the menu is destroyed.
    boost::signals2::signal<void()> destroyed;

    // The id the next append takes (the counter is advanced first).
    static int advance_item_id();

private:
    // Pop-up menus deliver their picks to the menu itself.
    void on_menu(wxCommandEvent& event);

    std::string name_;

    wxDECLARE_EVENT_TABLE();
};

class py_menu_item : public wxMenuItem {
public:
    py_menu_item(wxMenu* parent, int id, const wxString& text, wxItemKind kind, wxMenu* sub_menu);
    ~py_menu_item() override;

    boost::signals2::signal<void(py_menu_item&)> clicked;
    // What a pick of the item does: `clicked`, unless the item is disabled (a pick
    // can still arrive as an event sent by other code).
    void pick();
    // Fired when the item is destroyed.
    boost::signals2::signal<void()> destroyed;
};

// The script item with the id in the menu bar (first match), or null.
py_menu_item* find_script_menu_item(const wxMenuBar& bar, int id);

} // namespace pelarn
