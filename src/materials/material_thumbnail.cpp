#include "materials/material_thumbnail.h"

namespace pelarn {

namespace {
material_thumbnail_renderer& installed_renderer()
{
    static material_thumbnail_renderer renderer;
    return renderer;
}
} // namespace

void set_material_thumbnail_renderer(material_thumbnail_renderer renderer)
{
    installed_renderer() = std::move(renderer);
}

wxImage render_material_thumbnail(const rendering_material& material, int width, int height)
{
    const material_thumbnail_renderer& renderer = installed_renderer();
    return renderer.empty() ? wxImage(width, height) : renderer(material, width, height);
}

} // namespace pelarn
