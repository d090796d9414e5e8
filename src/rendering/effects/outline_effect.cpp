/*
 * Draws lines by blending a colour over pixels where the depth or normal buffer bends sharply.
 * `apply` adds both Laplacians into one edge measure, scales it by the line weight, clamps it and
 * uses it times the line alpha as opacity. The depth part is first divided by a share of the
 * scene's diagonal. Setters and `reset` announce each change through `change_property`;
 * `serialize` fires the events itself after loading.
 */
#include "rendering/effects/outline_effect.h"

#include <cmath>

#include <wx/intl.h>

#include "io/document_serializer.h"
#include "rendering/bounding_box_measures.h"
#include "rendering/effects/change_property.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/rendering_image_accessor.h"

namespace pelarn {

PELARN_REGISTER_TYPE(outline_effect)

void outline_effect::set_use_outline(const bool& value)
{
    change_property(this, property_changed, use_outline_, value, "use_outline");
}

void outline_effect::set_line_weight(const float& value)
{
    change_property(this, property_changed, line_weight_, value, "line_weight");
}

void outline_effect::set_line_color(const color_t<float>& value)
{
    change_property(this, property_changed, line_color_, value, "line_color");
}

void outline_effect::set_line_alpha(const float& value)
{
    change_property(this, property_changed, line_alpha_, value, "line_alpha");
}

void outline_effect::reset()
{
    set_use_outline(false);
    set_line_weight(default_line_weight);
    set_line_color(color_t<float>::black());
    set_line_alpha(default_line_alpha);
}

void outline_effect::apply(rendering_image_accessor& accessor, const pelarn_renderer& renderer)
{
    if (!use_outline_) return;
    // Before any render the scene has no size (a zero box): depth steps then cannot
    // be judged and only the normals draw lines.
    const float depth_scale = box_diagonal(renderer.bounding_box()) / depth_scale_divisor;
    // Guards the division below against a zero scale and rejects an infinite or NaN one.
    const bool use_depth = depth_scale > 0.0f && std::isfinite(depth_scale);
    const wxRect area = processed_area(accessor);
    const pelarn::depth_buffer& depths = accessor.depths();
    const pixel_buffer<vector>& normals = accessor.normals();
    for (int i = 0; i < area.height; ++i) {
        for (int j = 0; j < area.width; ++j) {
            const int x = area.x + j;
            const int y = area.y + i;
            // The Laplacian's sign depends on the side of the step, so its size alone counts. A
            // diagonal of 500 gives a scale of 50, and a Laplacian of -10 then counts as 0.2.
            const float depth_step = use_depth ? std::fabs(depths.laplacian(x, y)) / depth_scale : 0.0f;
            const float edge = (normals.laplacian(x, y).length() + depth_step) * line_weight_;
            // The clamp keeps the opacity from exceeding the line alpha. A normal part of 0.6 and
            // a depth part of 0.2 at weight 0.5 give 0.4, and alpha 0.7 makes that 0.28.
            const float strength = edge < 0.0f ? 0.0f : (edge > 1.0f ? 1.0f : edge);
            const float a = strength * line_alpha_;
            color_t<float>& c = accessor.pixel(x, y);
            c = line_color_ * a + c * (1.0f - a);
        }
    }
}

wxString outline_effect::label() const
{
    return wxGetTranslation("Outline");
}

void outline_effect::serialize(document_serializer& s)
{
    s.property("use_outline", use_outline_, bool(use_outline_));
    s.property("line_weight", line_weight_, float(line_weight_));
    s.property("line_color", line_color_, color_t<float>(line_color_));
    s.property("line_alpha", line_alpha_, float(line_alpha_));
    if (s.is_deserializing()) fire_all_changed(this, property_changed);
}

} // namespace pelarn
