// Registers the property panels of materials and texture sources in the containers
// of the "Materials" and "Textures" dock windows, under the class names of the
// objects they edit.
#pragma once

namespace pelarn {

class material_list_panel;
class texture_source_list_panel;

// The normal material panel under "normal_material".
void add_material_panels(material_list_panel& panel);
// The texture image panel under "texture_image", then the seven procedural panels.
void add_texture_source_panels(texture_source_list_panel& panel);

} // namespace pelarn
