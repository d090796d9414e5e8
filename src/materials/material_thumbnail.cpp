/*
 * Keeps one render function and one flag for the whole program; the flag is only stored here, and
 * rendering ignores it.
 */
#include "materials/material_thumbnail.h"

namespace pelarn {

namespace {
material_thumbnail_renderer& installed_renderer()
{
    // Built on first use, so it exists even for a call made during static initialization.
    static material_thumbnail_renderer renderer;
    return renderer;
}

bool thumbnails_on_demand = false;
} // namespace

void set_material_thumbnail_renderer(material_thumbnail_renderer renderer)
{
    installed_renderer() = std::move(renderer);
}

wxImage render_material_thumbnail(const rendering_material& material, int width, int height)
{
    const material_thumbnail_renderer& renderer = installed_renderer();
    // Calling an empty boost::function throws, hence the test first.
    return renderer.empty() ? wxImage(width, height) : renderer(material, width, height);
}

void set_material_thumbnails_on_demand(bool on_demand)
{
    thumbnails_on_demand = on_demand;
}

bool material_thumbnails_on_demand()
{
    return thumbnails_on_demand;
}

} // namespace pelarn
