#include "python/gui/py_menu.h"

#include <wx/menuitem.h>

namespace pelarn {

wxBEGIN_EVENT_TABLE(py_menu, wxMenu)
    EVT_MENU(wxID_ANY, py_menu::on_menu)
wxEND_EVENT_TABLE()

py_menu::py_menu() : wxMenu(0) {}

py_menu::~py_menu() = default;

py_menu_item* py_menu::find_script_item(int id) const
{
    return dynamic_cast<py_menu_item*>(FindItem(id));
}

void py_menu::on_menu(wxCommandEvent& event)
{
    if (py_menu_item* item = find_script_item(event.GetId()))
        item->clicked(*item);
    else
        event.Skip();
}

py_menu_item::py_menu_item(wxMenu* parent, int id, const wxString& text, wxItemKind kind,
                           wxMenu* sub_menu)
    : wxMenuItem(parent, id, text, wxEmptyString, kind, sub_menu)
{
}

py_menu_item::~py_menu_item() = default;

py_menu_item* find_script_menu_item(const wxMenuBar& bar, int id)
{
    return dynamic_cast<py_menu_item*>(bar.FindItem(id));
}

} // namespace pelarn
