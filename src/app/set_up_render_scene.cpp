/*
 * Hands the registered renderer its input in one pass: model geometry first, then the lights, then
 * the head-light direction and the camera. One visibility test, built from the renderer's own
 * setting, filters both loops, so a light under a hidden ancestor is left out just as a mesh is.
 */
#include "app/set_up_render_scene.h"

#include <stdexcept>
#include <vector>

#include "models/camera_view_camera.h"
#include "models/default_model_view_light.h"
#include "models/ancestor_visibility.h"
#include "models/model.h"
#include "models/model_view_camera.h"
#include "models/renderable_model.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/rendering_camera.h"
#include "rendering/rendering_light.h"
#include "util/error.h"

namespace pelarn {

void set_up_render_scene(bool all_models)
{
    pelarn_renderer* renderer = find_renderer();
    if (!renderer) PELARN_THROW(std::logic_error, "no renderer registered");
    const bool visible_only = renderer->exclude_invisible_models();
    ancestor_visibility shown;
    // With the setting off, the test ends at its first operand and passes every model without
    // consulting `shown`.
    const auto rendered = [visible_only, &shown](const model* m) { return !visible_only || shown(m); };

    const std::vector<model*> models = all_models ? model::all() : model::selections_with_descendants();
    for (model* m : models) {
        if (!rendered(m)) continue;
        if (auto* r = dynamic_cast<renderable_model*>(m)) r->build_render_data(*renderer);
    }
    for (model* m : model::all()) {
        if (!rendered(m)) continue;
        auto* light = dynamic_cast<rendering_light*>(m);
        if (light && light->is_used_in_rendering()) renderer->add_light(light);
    }

    // The head-light's direction is kept in view coordinates: it follows the viewer.
    model_view_camera* camera = camera_view_camera::get();
    // The inverse view matrix turns the view-space direction into world space; a direction has no
    // position, so only the linear part applies.
    vector direction = camera->inverse_view_matrix().linear_transform(default_model_view_light::instance()->direction());
    direction.normalize();
    renderer->default_light().set_direction(direction);
    renderer->set_camera(dynamic_cast<rendering_camera*>(camera));
}

} // namespace pelarn
