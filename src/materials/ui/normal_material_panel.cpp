/*
 * Edits one normal material: property boxes built from a table for its colours and amounts, and
 * below them its texture layers with a tool bar, a thumbnail list and a panel for one layer.
 * set_target switches all of it to another material and connects to that material's layer list.
 * From then on the tool bar commands only change the layer list, and its signals bring the layer
 * panel up to date. The commands do nothing without a target, and each runs in one history group.
 */
#include "materials/ui/normal_material_panel.h"

#include <memory>
#include <stdexcept>

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/color_property_box.h"
#include "controls/slider_number_property_box.h"
#include "controls/tool_bar.h"
#include "controls/tool_bar_item.h"
#include "core/document.h"
#include "core/history.h"
#include "materials/texture_source.h"
#include "materials/ui/choose_texture_source_dialog.h"
#include "materials/ui/texture_panel.h"
#include "models/ui/model_ui_support.h"

namespace pelarn {

namespace normal_material_panel_detail {

using nm = normal_material;
using color_getter = color_t<float> (nm::*)() const;
using color_setter = void (nm::*)(const color_t<float>&);
using amount_getter = float (nm::*)() const;
using amount_setter = void (nm::*)(const float&);

// One row of the "Material" box: a label, a colour box (or an empty cell), and a
// slider box over its ends.
struct material_row {
    // Kept untranslated: wxTRANSLATE only marks the text for the message catalogue, and the
    // constructor translates it when the panel is built.
    const char* label;
    // Null for a row without a colour. The getter and setter are then null too, but the
    // constructor tests only this name, so the three must be set or left out together.
    const char* color_name;
    color_getter color_get;
    color_setter color_set;
    const char* amount_name;
    amount_getter amount_get;
    amount_setter amount_set;
    // Upper end of the slider, whose lower end is 0 in every row.
    float slider_max;
};

// The order here is the order on screen. "Sharpness:", for example, has no colour, so it gives a
// label, an empty cell and a slider from 0 to 50.
const material_row material_rows[] = {
    {wxTRANSLATE("Diffuse:"), "diffuse_color", &nm::diffuse_color, &nm::set_diffuse_color, "diffuse", &nm::diffuse,
     &nm::set_diffuse, 1},
    {wxTRANSLATE("Specular:"), "specular_color", &nm::specular_color, &nm::set_specular_color, "specular",
     &nm::specular, &nm::set_specular, 1},
    {wxTRANSLATE("Sharpness:"), nullptr, nullptr, nullptr, "specular_sharpness", &nm::specular_sharpness,
     &nm::set_specular_sharpness, 50},
    {wxTRANSLATE("Reflection:"), "reflection_color", &nm::reflection_color, &nm::set_reflection_color, "reflection",
     &nm::reflection, &nm::set_reflection, 1},
    {wxTRANSLATE("Transparency:"), "transparency_color", &nm::transparency_color, &nm::set_transparency_color,
     "transparency", &nm::transparency, &nm::set_transparency, 1},
    {wxTRANSLATE("Refraction:"), nullptr, nullptr, nullptr, "refraction", &nm::refraction, &nm::set_refraction, 3},
    {wxTRANSLATE("Radiation:"), "radiance_color", &nm::radiance_color, &nm::set_radiance_color, "radiance",
     &nm::radiance, &nm::set_radiance, 1},
    {wxTRANSLATE("Back light:"), "backlight_color", &nm::backlight_color, &nm::set_backlight_color, "backlight",
     &nm::backlight, &nm::set_backlight, 1},
};

constexpr int tool_size = 24;

} // namespace normal_material_panel_detail

normal_material_panel::normal_material_panel(wxWindow* parent) : property_panel<normal_material>(parent)
{
    namespace d = normal_material_panel_detail;
    // Cells fill from left to right in three columns, and each pass of the loop adds exactly
    // three, so the eight table rows make eight grid rows.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    auto* material_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Material"));
    for (const d::material_row& row : d::material_rows) {
        grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(row.label), wxDefaultPosition, wxDefaultSize, 0,
                                   wxT("staticText")),
                  0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 2);
        // A row without a colour still has to fill the middle cell; otherwise its slider and
        // everything after it would move one column to the left.
        if (row.color_name)
            grid->Add(new color_property_box<d::nm, color_t<float>>(this, row.color_get, row.color_set, row.color_name),
                      0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        else
            grid->Add(1, 1, 0, wxALL, 2);
        grid->Add(new slider_number_property_box<d::nm, float>(this, row.amount_get, row.amount_set, row.amount_name,
                                                               0.0f, row.slider_max),
                  0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }

    auto* texture_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Texture"));
    tools_ = new tool_bar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, wxT("tool_bar"));
    tools_->add_item(new_texture_id, _("New"), model_ui_bitmap("create_texture.png", d::tool_size),
                     _("Create new texture"), tool_bar_item::normal);
    tools_->add_item(copy_texture_id, _("Copy"), model_ui_bitmap("copy_texture.png", d::tool_size), _("Copy texture"),
                     tool_bar_item::normal);
    tools_->add_item(delete_texture_id, _("Delete"), model_ui_bitmap("delete.png", d::tool_size), _("Delete texture"),
                     tool_bar_item::normal);
    textures_ = new texture_list_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxVSCROLL | wxHSCROLL | wxSIMPLE_BORDER, wxT("thumbnail_list_box"));
    textures_->SetMinSize(wxSize(200, 100));
    layer_panel_ = new texture_panel(this);

    auto* layers = new wxBoxSizer(wxVERTICAL);
    layers->Add(textures_, 1, wxEXPAND | wxALL, 2);
    layers->Add(layer_panel_, 0, wxALL, 2);
    texture_box->Add(tools_, 0, wxEXPAND | wxALL, 2);
    texture_box->Add(layers, 1, wxEXPAND | wxALL, 2);
    material_box->Add(grid, 0, wxALL, 2);
    material_box->Add(texture_box, 1, wxEXPAND | wxALL, 2);
    SetSizer(material_box, true);

    // Bound to an id range, so copy_texture_id must lie between new_texture_id and
    // delete_texture_id to arrive here.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& e) {
            // Errors are shown here so that they do not travel on into the wxWidgets event loop.
            try {
                if (e.GetId() == new_texture_id) new_texture();
                if (e.GetId() == copy_texture_id) copy_textures();
                if (e.GetId() == delete_texture_id) delete_textures();
            } catch (const std::exception& error) {
                show_model_error(error);
            }
        },
        new_texture_id, delete_texture_id);
}

// The callbacks capture this panel and use its child windows, while the layer list belongs to the
// material and can outlive the panel, so both are cut first.
normal_material_panel::~normal_material_panel()
{
    textures_connection_.disconnect();
    layers_connection_.disconnect();
}

// The base class takes the new target first, because show_first_selected_layer reads it back
// through target(). The connections to the previous material's layers are cut before new ones are
// made, so that changes in a material no longer shown cannot alter this panel. A null target
// empties the layer list and the layer panel.
void normal_material_panel::set_target(normal_material* m)
{
    property_panel<normal_material>::set_target(m);
    textures_connection_.disconnect();
    layers_connection_.disconnect();
    if (!m) {
        textures_->set_list(nullptr);
        layer_panel_->set_target(nullptr);
        return;
    }
    normal_material::texture_list& layers = m->textures();
    textures_->set_list(&layers);
    // Other property changes of a layer, such as its name, leave the layer panel on the layer it
    // shows.
    textures_connection_ = layers.element_property_changed.connect([this](const property_event_args& e) {
        if (e.matches("select")) show_first_selected_layer();
    });
    // Layers leave the list by Delete and by undo of New or Copy: the layer panel
    // must not keep one.
    layers_connection_ =
        layers.collection_changed.connect([this](const collection_changed_args<texture*>&) { show_first_selected_layer(); });
    // The connections report only later changes, so the present selection is shown once by hand.
    show_first_selected_layer();
}

// With several layers selected the first one is shown; with none, or without a material, the layer
// panel gets null.
void normal_material_panel::show_first_selected_layer()
{
    normal_material* m = target();
    layer_panel_->set_target(m ? m->textures().first_selected() : nullptr);
}

void normal_material_panel::new_texture()
{
    normal_material* m = target();
    if (!m) return;
    // Declared outside the block because the dialog is destroyed at its end. The pointer comes
    // from the document's source list, not from the dialog, so it is still good afterwards.
    texture_source* source = nullptr;
    {
        choose_texture_source_dialog dialog(wxGetTopLevelParent(this));
        dialog.CentreOnParent();
        if (dialog.ShowModal() != wxID_OK) return;
        source = dialog.selected_source();
    }
    // OK with nothing selected ends here like Cancel, before the history group opens, so neither
    // adds a layer.
    if (!source) return;
    const history_grouping_scope group("add a texture to a material");
    auto layer = std::make_unique<texture>();
    // The layer enters the document before it gets its source and name, so those changes also fall
    // inside the group and are undone with it. As in creating a material, the unique_ptr releases
    // it only once add_data has succeeded.
    document::instance().add_data(layer.get());
    texture* t = layer.release();
    t->set_source(source);
    t->set_name(source->name());
    m->textures().push_back(t);
    // Selecting the new layer also brings it up in the layer panel, through the "select"
    // connection made in set_target.
    m->textures().select_only(t);
}

void normal_material_panel::copy_textures()
{
    normal_material* m = target();
    if (!m) return;
    const history_grouping_scope group("copy texures in a material");
    // Covers the whole selection, though the layer panel shows only its first layer.
    m->textures().copy_selected();
}

void normal_material_panel::delete_textures()
{
    normal_material* m = target();
    if (!m) return;
    const history_grouping_scope group("delete textures in a material");
    // When the layers leave the list, collection_changed moves the layer panel to the first layer
    // still selected, or empties it, so it does not go on editing a deleted one.
    m->textures().delete_selected();
}

} // namespace pelarn
