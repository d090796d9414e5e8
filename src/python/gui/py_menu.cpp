/*
 * Keeps a registry from names to menus and carries picks to script items. A menu with a non-empty
 * name enters itself when constructed and its destructor withdraws its own entry. Appended items
 * draw their ids from one shared counter, and a pick goes from the menu event through the id
 * lookup to the item's `clicked` signal.
 */
#include "python/gui/py_menu.h"

#include <map>

#include <wx/menuitem.h>

namespace pelarn {

namespace py_menu_detail {

std::map<std::string, py_menu*>& named_menus()
{
    static std::map<std::string, py_menu*> menus;
    return menus;
}

int next_item_id = 10000;

} // namespace py_menu_detail

wxBEGIN_EVENT_TABLE(py_menu, wxMenu)
    EVT_MENU(wxID_ANY, py_menu::on_menu)
wxEND_EVENT_TABLE()

py_menu::py_menu() : wxMenu(0) {}

py_menu::py_menu(const std::string& name) : wxMenu(0), name_(name) { py_menu_detail::named_menus()[name] = this; }

py_menu::~py_menu()
{
    auto& named = py_menu_detail::named_menus();
    const auto found = named.find(name_);
    // A later menu of the same name takes over the entry: if B replaced A, destroying A must leave
    // B's pointer in place.
    if (!name_.empty() && found != named.end() && found->second == this) named.erase(found);
    destroyed();
}

py_menu* py_menu::named(const std::string& name)
{
    const auto& named = py_menu_detail::named_menus();
    const auto found = named.find(name);
    return found == named.end() ? nullptr : found->second;
}

py_menu_item* py_menu::find_script_item(int id) const { return dynamic_cast<py_menu_item*>(FindItem(id)); }

int py_menu::advance_item_id()
{
    int& id = py_menu_detail::next_item_id;
    id = id < 20000 ? id + 1 : 10000;
    return id;
}

py_menu_item* py_menu::append_script_item(const wxString& label, wxItemKind kind, py_menu* sub_menu)
{
    const int counted = advance_item_id();
    // A separator uses up a number too: after item 10001 and a separator, the next item gets
    // 10003.
    const int id = kind == wxITEM_SEPARATOR ? wxID_SEPARATOR : counted;
    auto* item = new py_menu_item(this, id, label, kind, sub_menu);
    Append(item);
    return item;
}

void py_menu::on_menu(wxCommandEvent& event)
{
    if (py_menu_item* item = find_script_item(event.GetId()))
        item->pick();
    else
        event.Skip();
}

py_menu_item::py_menu_item(wxMenu* parent, int id, const wxString& text, wxItemKind kind, wxMenu* sub_menu)
    : wxMenuItem(parent, id, text, wxEmptyString, kind, sub_menu)
{
}

void py_menu_item::pick()
{
    if (IsEnabled()) clicked(*this);
}

py_menu_item::~py_menu_item() { destroyed(); }

py_menu_item* find_script_menu_item(const wxMenuBar& bar, int id)
{
    return dynamic_cast<py_menu_item*>(bar.FindItem(id));
}

} // namespace pelarn
