/*
 * Creates the editing panels and hands them to the property containers, which show one for the
 * first selected element of their list. The container is also the parent window of its panels. A
 * new kind of material or texture source needs its own line here, under its class name.
 */
#include "materials/ui/material_property_panels.h"

#include "controls/property_panel_container.h"
#include "materials/ui/material_list_panel.h"
#include "materials/ui/normal_material_panel.h"
#include "materials/ui/proc_texture_panels.h"
#include "materials/ui/texture_image_panel.h"
#include "materials/ui/texture_source_list_panel.h"

namespace pelarn {

void add_material_panels(material_list_panel& panel)
{
    // The container exists once the list panel's constructor has run finish_layout, so this must
    // not be called from earlier in that constructor.
    property_panel_container& c = *panel.property_container();
    c.add_panel(new normal_material_panel(&c), "normal_material", false, false);
}

void add_texture_source_panels(texture_source_list_panel& panel)
{
    property_panel_container& c = *panel.property_container();
    c.add_panel(new texture_image_panel(&c), "texture_image", false, false);
    c.add_panel(new check_texture_panel(&c), "check_texture", false, false);
    c.add_panel(new dot_texture_panel(&c), "dot_texture", false, false);
    c.add_panel(new lattice_texture_panel(&c), "lattice_texture", false, false);
    c.add_panel(new marble_texture_panel(&c), "marble_texture", false, false);
    c.add_panel(new noise_texture_panel(&c), "noise_texture", false, false);
    c.add_panel(new windy_texture_panel(&c), "windy_texture", false, false);
    c.add_panel(new wrinkled_texture_panel(&c), "wrinkled_texture", false, false);
}

} // namespace pelarn
