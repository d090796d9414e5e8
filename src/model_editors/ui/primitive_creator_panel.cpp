/*
 * Builds the controls for a new primitive: a row of shape pictures, the edit mode, the position
 * and size vectors, and three division counts. The controls are bound to properties of the
 * creator, so a change goes there and "Create" passes none of these values along. The shape
 * buttons come from a constant table and the division rows from a local one, each built in a loop.
 */
#include "model_editors/ui/primitive_creator_panel.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/number_property_box.h"
#include "controls/property_sizer.h"
#include "controls/radio_property_buttons.h"
#include "controls/tool_property_buttons.h"
#include "controls/vector_property_box.h"
#include "models/model_icon.h"

namespace pelarn {

namespace primitive_creator_panel_detail {

// Kept out of the class, since just the event table and the constructor below use it; the two must
// agree or the click finds no handler.
constexpr int create_id = 0;

// Both pointers refer to string literals, so an entry owns nothing.
struct type_button {
    const char* file;
    const char* help;
};

// The position in this table becomes the item id, so the order has to match primitive_type.
// wxTRANSLATE merely marks the text for the message catalogue; the translation is looked up when
// the panel is built.
const type_button type_buttons[] = {
    {"rect.png", wxTRANSLATE("Rectangle")},    {"box.png", wxTRANSLATE("Box")},
    {"circle.png", wxTRANSLATE("Circle")},     {"sphere.png", wxTRANSLATE("Sphere")},
    {"cylinder.png", wxTRANSLATE("Cylinder")}, {"corn.png", wxTRANSLATE("Corn")},
    {"ring.png", wxTRANSLATE("Ring")},
};

// The button picture from the resources; a blank one of the usual size when the file
// is missing or unreadable.
wxBitmap type_bitmap(const char* file)
{
    const wxImage image = load_model_icon(file);
    if (image.IsOk()) return wxBitmap(image);
    wxImage blank(24, 24);
    // A new wxImage starts out black, so it is filled with white to give a blank button.
    blank.SetRGB(wxRect(0, 0, 24, 24), 255, 255, 255);
    return wxBitmap(blank);
}

using division_box = number_property_box<primitive_creator, int>;

} // namespace primitive_creator_panel_detail

wxBEGIN_EVENT_TABLE(primitive_creator_panel, wxPanel)
    EVT_BUTTON(primitive_creator_panel_detail::create_id, primitive_creator_panel::on_create)
wxEND_EVENT_TABLE()

primitive_creator_panel::primitive_creator_panel(wxWindow* parent) : property_panel<primitive_creator>(parent)
{
    using namespace primitive_creator_panel_detail;
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Primitive"));
    auto* rows = new property_sizer(this, 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);

    auto* types = new tool_property_buttons<primitive_creator, pelarn::primitive_type>(
        this, &primitive_creator::primitive_type, &primitive_creator::set_primitive_type, "primitive_type");
    // For i = 3 the item gets the id 3, the picture sphere.png and the translated help text
    // "Sphere". The visible label stays empty, so the help text is what names the shape.
    for (int i = 0; i < static_cast<int>(std::size(type_buttons)); ++i)
        types->add_radio_item(i, wxEmptyString, type_bitmap(type_buttons[i].file),
                              wxGetTranslation(wxString::FromUTF8(type_buttons[i].help)));
    // Has to follow the loop: the best size depends on the items that have been added.
    types->SetSize(types->GetBestSize());
    // The row of types stands under its label: beside the labels of the rows below, it
    // would be wider than the pane of the default layout.
    box->Add(new wxStaticText(this, wxID_ANY, _("Type:"), wxDefaultPosition, wxDefaultSize, 0, wxT("staticText")),
             0, wxLEFT | wxRIGHT | wxTOP, 2);
    box->Add(types, 0, wxALL, 2);

    // The order of these labels ties them to the values of primitive_setting_mode.
    wxArrayString modes;
    modes.Add(_("Position"));
    modes.Add(_("Size"));
    modes.Add(_("Division"));
    // The modes, the vectors and the division counts stand one under the other: side by
    // side they too are wider than that pane.
    rows->add(_("Edit mode:"), new radio_property_buttons<primitive_creator, primitive_setting_mode>(
                                    this, true, wxEmptyString, modes, &primitive_creator::setting_mode,
                                    &primitive_creator::set_setting_mode, "setting_mode"));
    rows->add(_("Position:"), new vector_property_box<primitive_creator>(
                                   this, &primitive_creator::pos, &primitive_creator::set_pos, "pos", false));
    rows->add(_("Size:"), new vector_property_box<primitive_creator>(this, &primitive_creator::size,
                                                                     &primitive_creator::set_size, "size", false));

    auto* divisions = new wxBoxSizer(wxVERTICAL);
    // Holds what differs between the three rows. The setters take const int&, and the pointer type
    // must match that signature exactly.
    struct division_field {
        const char* label;
        int (primitive_creator::*get)() const;
        void (primitive_creator::*set)(const int&);
        const char* name;
    };
    // The first string is the visible label, which is not translated; the last is the property
    // name handed to the box with its getter and setter.
    const division_field fields[] = {{"X", &primitive_creator::divx, &primitive_creator::set_divx, "divx"},
                                     {"Y", &primitive_creator::divy, &primitive_creator::set_divy, "divy"},
                                     {"Z", &primitive_creator::divz, &primitive_creator::set_divz, "divz"}};
    for (const division_field& f : fields) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(f.label), wxDefaultPosition, wxDefaultSize, 0,
                                  wxT("staticText")),
                 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 2);
        // Takes the getter and setter as member pointers from the table, so a fourth count would
        // need just one more entry.
        auto* number = new division_box(this, false, f.get, f.set, f.name);
        // GTK entries need their natural height; 18 pixels would clip the digits.
        number->SetMinSize(wxSize(60, number->GetBestSize().y));
        // The share of 1 lets the number box take the width left beside its label; wxEXPAND on the
        // row below gives the row that full width.
        row->Add(number, 1, wxTOP | wxBOTTOM, 2);
        divisions->Add(row, 0, wxEXPAND, 0);
    }
    rows->add_sizer(_("Division:"), divisions);

    buttons->Add(new wxButton(this, create_id, _("Create"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("button")),
                 0, wxALL, 2);
    box->Add(rows, 0, 0, 0);
    box->Add(buttons, 0, 0, 0);
    SetSizerAndFit(box);
}

void primitive_creator_panel::on_create(wxCommandEvent&)
{
    // With no target the click is ignored.
    if (primitive_creator* creator = target()) creator->create_primitive(true, true, true);
}

} // namespace pelarn
