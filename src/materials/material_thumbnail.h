// The picture of a material: a render of the material on a sphere, made by the
// renderer. The renderer installs the function that makes it; until then a
// material's thumbnail is a blank picture of the asked size.
#pragma once
#include <boost/function.hpp>
#include <wx/image.h>

namespace pelarn {

class rendering_material;

// The size of every material thumbnail.
constexpr int material_thumbnail_size = 20;

using material_thumbnail_renderer = boost::function<wxImage(const rendering_material&, int width, int height)>;

// An empty function removes the renderer again.
void set_material_thumbnail_renderer(material_thumbnail_renderer renderer);

// Runs on the GUI thread, synchronously.
wxImage render_material_thumbnail(const rendering_material& material, int width, int height);

} // namespace pelarn
