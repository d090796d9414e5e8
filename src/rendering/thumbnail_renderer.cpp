/*
 * Renders one material at a time on a shared sphere with a renderer of its own, and registers
 * itself as the function the materials call for their pictures. The first render applies the fixed
 * settings; later ones change only the image size, the sphere's material and the scene.
 * Installation creates one program-wide instance, which has to stay alive for as long as the
 * registered function can be called.
 */
#include "rendering/thumbnail_renderer.h"

#include <exception>

#include "core/camera_state.h"
#include "materials/material_thumbnail.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/thumbnail_sphere.h"

namespace pelarn {

namespace {

const color_t<float> sky_colour(1.0f, 1.0f, 1.0f);
const color_t<float> ground_colour(0.5f, 0.5f, 0.5f);

std::unique_ptr<thumbnail_renderer>& installed()
{
    static std::unique_ptr<thumbnail_renderer> instance;
    return instance;
}

} // namespace

thumbnail_renderer::thumbnail_renderer() : renderer_(std::make_unique<pelarn_renderer>()) {}

thumbnail_renderer::~thumbnail_renderer() = default;

void thumbnail_renderer::prepare_once()
{
    if (prepared_)
        return;
    prepared_ = true;
    renderer_->set_anti_alias(anti_alias);
    renderer_->set_show_back(false);
    camera_state& camera = renderer_->default_camera().state();
    const vector position(camera_x, camera_y, camera_z);
    if (!(camera.pos == position))
        camera.pos = position;
    renderer_->back().set_above_color(sky_colour);
    renderer_->back().set_below_color(ground_colour);
}

wxImage thumbnail_renderer::render(const rendering_material& material, int width, int height)
{
    prepare_once();
    // Every thumbnail has the size it asks for.
    if (renderer_->image_width() != width || renderer_->image_height() != height)
        renderer_->resize_image(width, height);
    wxImage result;
    try {
        renderer_->set_camera(nullptr);
        thumbnail_sphere::instance().add_to(*renderer_, &material);
        // When the run reports failure the scene is cleared here, and the image is still converted
        // as it stands.
        if (!renderer_->render_now())
            renderer_->clear_scene();
        renderer_->image().to_image(result);
    } catch (const std::exception&) {
        // The run has already ended and released the sphere; the picture stays black.
        renderer_->clear_scene();
        // Replaces whatever was converted so far; wxImage zeroes the pixels of a new image, hence
        // black.
        result = wxImage(width, height);
    }
    return result;
}

void thumbnail_renderer::install()
{
    // A repeated call keeps the existing instance and only registers it again.
    if (!installed())
        installed() = std::make_unique<thumbnail_renderer>();
    thumbnail_renderer* instance = installed().get();
    // The function holds a plain pointer and does not keep the instance alive.
    set_material_thumbnail_renderer(
        [instance](const rendering_material& material, int width, int height) {
            return instance->render(material, width, height);
        });
    set_material_thumbnails_on_demand(true);
}

void thumbnail_renderer::uninstall()
{
    // The materials let go of the function before the instance is deleted, since its captured
    // pointer would dangle otherwise.
    set_material_thumbnails_on_demand(false);
    set_material_thumbnail_renderer({});
    installed().reset();
}

} // namespace pelarn
