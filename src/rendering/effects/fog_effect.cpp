/*
 * Blends the colours of the processed area toward the fog colour by depth. `apply` gets each
 * pixel's weight from `kept_share` and publishes its position in atomics, from which
 * `progress_text` works out the count. The constructor and `reset` go through the setters, so they
 * take the same path as an edit, whereas `serialize` hands the fields over directly and has to
 * announce the changes itself.
 */
#include "rendering/effects/fog_effect.h"

#include <wx/intl.h>

#include "io/document_serializer.h"
#include "rendering/effects/change_property.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/rendering_image_accessor.h"

namespace pelarn {

PELARN_REGISTER_TYPE(fog_effect)

fog_effect::fog_effect()
{
    reset();
}

void fog_effect::set_use_fog(const bool& value)
{
    change_property(this, property_changed, use_fog_, value, "use_fog");
}

void fog_effect::set_depth_start(const float& value)
{
    change_property(this, property_changed, depth_start_, value, "depth_start");
}

void fog_effect::set_depth_end(const float& value)
{
    change_property(this, property_changed, depth_end_, value, "depth_end");
}

void fog_effect::set_fog_color(const color_t<float>& value)
{
    change_property(this, property_changed, fog_color_, value, "fog_color");
}

void fog_effect::set_fog_alpha(const float& value)
{
    change_property(this, property_changed, fog_alpha_, value, "fog_alpha");
}

void fog_effect::reset()
{
    set_use_fog(false);
    set_depth_start(default_depth_start);
    set_depth_end(default_depth_end);
    set_fog_color(color_t<float>::black());
    set_fog_alpha(default_fog_alpha);
}

// With start 1000, end 10000 and alpha 0.4, a depth of 5500 gives t = 4500 / 9000 = 0.5 and a
// share of 1 - 0.4 * 0.5 = 0.8.
float fog_effect::kept_share(float depth) const
{
    float t = 0.0f;
    if (depth_end_ == depth_start_) {
        // No ramp: clear nearer than the one depth, full fog from it on.
        t = depth < depth_end_ ? 1.0f : 0.0f;
    } else {
        // A start beyond the end runs the ramp the other way; the clamp still holds.
        t = (depth_end_ - depth) / (depth_end_ - depth_start_);
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
    }
    return 1.0f - fog_alpha_ * (1.0f - t);
}

void fog_effect::apply(rendering_image_accessor& accessor, const pelarn_renderer& renderer)
{
    // With a zero alpha `kept_share` gives 1 at every depth, so the whole pass would change
    // nothing.
    if (!use_fog_ || fog_alpha_ == 0.0f) return;
    const wxRect area = processed_area(accessor);
    area_width_ = area.width;
    area_height_ = area.height;
    progress_row_ = 0;
    progress_column_ = 0;
    for (int i = 0; i < area.height; ++i) {
        progress_row_ = i;
        if (renderer.is_stop_requested()) return;
        for (int j = 0; j < area.width; ++j) {
            progress_column_ = j;
            const int x = area.x + j;
            const int y = area.y + i;
            const float o = kept_share(accessor.depth(x, y));
            color_t<float>& c = accessor.pixel(x, y);
            // The two weights add up to 1: a channel of 0.8 with a share of 0.25 under black fog
            // becomes 0.2.
            c = c * o + fog_color_ * (1.0f - o);
        }
    }
}

std::string fog_effect::progress_text() const
{
    // Widened before multiplying, so that a large area cannot overflow int. The count is that of
    // the pixels before the current one: row 10, column 5 of a 640-wide area gives 6405.
    const long long width = area_width_;
    const long long total = width * area_height_;
    const long long done = static_cast<long long>(progress_row_) * width + progress_column_;
    return pixel_progress_text("Fog", done, total);
}

wxString fog_effect::label() const
{
    return wxGetTranslation("Fog");
}

void fog_effect::serialize(document_serializer& s)
{
    s.property("depth_start", depth_start_, float(depth_start_));
    s.property("depth_end", depth_end_, float(depth_end_));
    s.property("fog_color", fog_color_, color_t<float>(fog_color_));
    s.property("fog_alpha", fog_alpha_, float(fog_alpha_));
    s.property("use_fog", use_fog_, bool(use_fog_));
    // Loading bypassed the setters, so listeners are told here, once all five fields are in place.
    if (s.is_deserializing()) fire_all_changed(this, property_changed);
}

} // namespace pelarn
