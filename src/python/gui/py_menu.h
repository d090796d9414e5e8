// The menus that scripts may add items to, and the items they add.
//
// The main window makes its six named top-level menus as `py_menu`; a script's item
// is a `py_menu_item` that announces a pick through its `clicked` signal. The
// scripting layer connects the script's callable there and hands it the item.
#pragma once
#include <boost/signals2/signal.hpp>
#include <wx/menu.h>

namespace pelarn {

class py_menu_item;

class py_menu : public wxMenu {
public:
    py_menu();
    ~py_menu() override;

    // The first item with the id among this menu's items and its sub-menus' items,
    // when it is a script item; null otherwise.
    py_menu_item* find_script_item(int id) const;

private:
    // Pop-up menus deliver their picks to the menu itself.
    void on_menu(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

class py_menu_item : public wxMenuItem {
public:
    py_menu_item(wxMenu* parent, int id, const wxString& text, wxItemKind kind, wxMenu* sub_menu);
    ~py_menu_item() override;

    boost::signals2::signal<void(py_menu_item&)> clicked;
};

// The script item with the id in the menu bar (first match), or null.
py_menu_item* find_script_menu_item(const wxMenuBar& bar, int id);

} // namespace pelarn
