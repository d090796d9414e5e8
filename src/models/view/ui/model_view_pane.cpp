/*
 * Builds a pane's header and view and keeps the two in step. A choice in the type list goes to the
 * view through on_type_choice, and a type change made elsewhere comes back through the property
 * signal. Tool and menu commands meet in on_tool, which changes the view, its camera or the
 * container's split, while on_update_ui reads the settings back for the check marks. Constructor
 * and destructor count the panes that share the split menu.
 */
#include "models/view/ui/model_view_pane.h"

#include <memory>

#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "controls/resource_bitmap.h"
#include "controls/tool_bar.h"
#include "core/ui/splitter_window.h"
#include "models/model_view_camera.h"
#include "models/view/ui/model_view_container.h"
#include "models/view/ui/model_view_window.h"

namespace pelarn {

namespace {

// One for the program, not one for each pane. The count goes up in the constructor and down in the
// destructor, where reaching zero frees the menu.
struct pane_split_menu_state {
    std::unique_ptr<wxMenu> menu;
    int panes = 0;
};

pane_split_menu_state& pane_split_menu() {
    static pane_split_menu_state s;
    return s;
}

// For the other types the perspective button has no effect and shows unchecked.
bool pane_shows_camera(const model_view& v)
{
    return v.type() == model_view_type::perspective || v.type() == model_view_type::camera;
}

} // namespace

wxBEGIN_EVENT_TABLE(model_view_pane, wxPanel)
    EVT_CHOICE(model_view_pane::type_choice_id, model_view_pane::on_type_choice)
    EVT_MENU(wxID_ANY, model_view_pane::on_tool)
    EVT_UPDATE_UI(wxID_ANY, model_view_pane::on_update_ui)
wxEND_EVENT_TABLE()

model_view_pane::model_view_pane(splitter_window* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    ++pane_split_menu().panes;
    view_ = new model_view_window(this);

    // The order must follow model_view_type: the list index is cast straight to the type and back,
    // so a label out of place would name the wrong view.
    const wxString types[] = {_("Left"), _("Right"), _("Bottom"), _("Top"),
                              _("Back"), _("Front"), _("Perspective"), _("Camera")};
    type_choice_ = new wxChoice(this, type_choice_id, wxDefaultPosition, wxSize(-1, 40), 8, types, 0,
                                wxDefaultValidator, "choice");
    type_choice_->SetSelection(static_cast<int>(view_->type()));

    tool_bar_ = new tool_bar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
    tool_bar_->add_check_item(face_rendered_id, _("Render faces"), resource_bitmap("render_faces.png"),
                              _("Render faces"));
    tool_bar_->add_check_item(wire_shown_id, _("Show wireframe"), resource_bitmap("wire.png"), _("Show wireframe"));
    tool_bar_->add_check_item(perspective_id, _("Perspective or orthogonal"), resource_bitmap("perspective.png"),
                              _("Switch perspective or orthogonal camera"));
    tool_bar_->add_item(split_setting_id, _("Split setting"), resource_bitmap("model_view_split_hv.png"),
                        _("Split setting"), tool_bar_item::normal);
    tool_bar_->add_item(center_on_selection_id, _("Set the view center to selections"),
                        resource_bitmap("camera.png"), _("Set the view center to selections"),
                        tool_bar_item::normal);

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->Add(type_choice_, 0);
    header->Add(tool_bar_, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(header, 0, wxEXPAND | wxALL, 1);
    column->Add(view_, 1, wxEXPAND);
    SetSizer(column);
    SetWindowStyleFlag((GetWindowStyleFlag() & ~wxBORDER_MASK) | wxBORDER_SIMPLE);
    view_connection_ = view_->property_changed.connect([this](const property_event_args& e) {
        on_view_property_changed(e);
    });
}

model_view_pane::~model_view_pane()
{
    view_connection_.disconnect();
    // The menu lives while any pane may show it.
    if (--pane_split_menu().panes == 0) pane_split_menu().menu.reset();
}

wxMenu* model_view_pane::split_menu()
{
    // A reference to the shared pointer, so the menu made below is kept for later calls from every
    // pane.
    std::unique_ptr<wxMenu>& menu = pane_split_menu().menu;
    if (!menu) {
        menu = std::make_unique<wxMenu>();
        menu->AppendSeparator();
        const struct {
            int id;
            wxString text;
            const char* picture;
        } items[] = {{one_view_id, _("One view"), "model_view_split_one.png"},
                     {split_both_id, _("Split horizontally and vertically"), "model_view_split_hv.png"},
                     {split_horizontally_id, _("Split horizontally"), "model_view_split_h.png"},
                     {split_vertically_id, _("Split vertically"), "model_view_split_v.png"}};
        for (const auto& i : items) {
            // The bitmap goes in before Append, since wxWidgets does not promise to show one set
            // later. Append hands the item to the menu, which deletes it.
            auto* item = new wxMenuItem(menu.get(), i.id, i.text);
            const wxBitmap picture = resource_bitmap(i.picture);
            if (picture.IsOk()) item->SetBitmap(picture);
            menu->Append(item);
        }
    }
    return menu.get();
}

void model_view_pane::on_type_choice(wxCommandEvent&)
{
    // GetSelection gives -1 when nothing is chosen, and that must not be cast to a type.
    const int index = type_choice_->GetSelection();
    if (index >= 0 && index <= static_cast<int>(model_view_type::camera))
        view_->set_type(static_cast<model_view_type>(index));
}

void model_view_pane::on_view_property_changed(const property_event_args& e)
{
    // SetSelection raises no choice event, so this does not run on_type_choice and set the type
    // again.
    if (e.matches("type")) type_choice_->SetSelection(static_cast<int>(view_->type()));
}

void model_view_pane::on_tool(wxCommandEvent& event)
{
    const bool checked = event.GetInt() != 0;
    switch (event.GetId()) {
    case face_rendered_id: view_->set_face_rendered(checked); break;
    case wire_shown_id: view_->set_wire_shown(checked); break;
    // Choosing an item sends its id to on_tool of the pane that opened the menu, so the shared
    // menu needs no record of its user.
    case split_setting_id: PopupMenu(split_menu()); break;
    case split_both_id:
    case split_vertically_id:
    case split_horizontally_id:
    case one_view_id: {
        const int id = event.GetId();
        // The pane sits in a splitter window inside the container; with other parents the command
        // does nothing.
        auto* container = GetParent() ? dynamic_cast<model_view_container*>(GetParent()->GetParent()) : nullptr;
        // The flags are horizontal, then vertical: "both" gives true and true, "horizontally" true
        // and false, "vertically" false and true, "one view" false and false.
        if (container)
            container->set_split_layout(id == split_both_id || id == split_horizontally_id,
                                        id == split_both_id || id == split_vertically_id, this);
        break;
    }
    case center_on_selection_id:
        view_->center_on_selection();
        model_view_window::refresh_model_views(false);
        break;
    case perspective_id:
        if (pane_shows_camera(*view_)) {
            // Checked means perspective, hence the negation, which on_update_ui mirrors.
            view_->camera()->set_orthogonal(!checked);
            view_->Refresh(true);
        }
        break;
    default: break;
    }
}

void model_view_pane::on_update_ui(wxUpdateUIEvent& event)
{
    switch (event.GetId()) {
    case face_rendered_id: event.Check(view_->face_rendered()); break;
    case wire_shown_id: event.Check(view_->wire_shown()); break;
    case perspective_id: event.Check(pane_shows_camera(*view_) && !view_->camera()->orthogonal()); break;
    default: break;
    }
}

} // namespace pelarn
