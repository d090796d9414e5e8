// The panel of a normal material: its six colour-and-amount pairs and two single
// amounts, and the "Texture" box with the material's layers as thumbnails, a tool
// bar that adds, copies and deletes layers, and the embedded panel of the first
// selected layer.
//
// Rule: the embedded layer panel is given the first selected layer again on every
// change of the layer list and every selection change in it, so it never keeps a
// layer that has left the list (and that the history may free). The connections to
// the shown material's layer list are scoped members, cut whenever another material
// (or none) is shown and when the panel goes.
#pragma once
#include <boost/signals2/connection.hpp>

#include "controls/property_panel.h"
#include "materials/normal_material.h"
#include "materials/ui/thumbnail_list_box.h"

namespace pelarn {

class texture_panel;
class tool_bar;

class normal_material_panel : public property_panel<normal_material> {
public:
    enum : int { new_texture_id = 0, copy_texture_id = 1, delete_texture_id = 2 };
    using texture_list_box = thumbnail_list_box<normal_material::texture_list>;

    explicit normal_material_panel(wxWindow* parent);
    ~normal_material_panel() override;

    void set_target(normal_material* m) override;

    texture_list_box* texture_list() const { return textures_; }
    texture_panel* layer_panel() const { return layer_panel_; }
    tool_bar* texture_tools() const { return tools_; }

    // The texture tool bar's commands; each does nothing without a material.
    void new_texture();
    void copy_textures();
    void delete_textures();

private:
    void show_first_selected_layer();

    texture_list_box* textures_ = nullptr;
    texture_panel* layer_panel_ = nullptr;
    tool_bar* tools_ = nullptr;
    boost::signals2::scoped_connection textures_connection_, layers_connection_;
};

} // namespace pelarn
