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

// Whether a material whose look changes renders its thumbnail at once (false, the
// default) or marks it out of date and renders it when it is next asked for (true).
// The window program renders on demand: there only a list that shows a material asks
// for its thumbnail, so a file of thousands of materials renders those in sight and
// not all of them, once per load instead of once per change.
void set_material_thumbnails_on_demand(bool on_demand);
bool material_thumbnails_on_demand();

} // namespace pelarn
