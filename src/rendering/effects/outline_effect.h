// Outlines: lines drawn where the depth or the surface normal changes sharply,
// measured by the 3 x 3 Laplacian of the depth and normal buffers. Depth steps are
// measured against a tenth of the scene's size, so the lines do not depend on the
// scene's scale.
#pragma once
#include <string>

#include "core/color.h"
#include "core/event_args.h"
#include "rendering/effects/rendering_effect.h"

namespace pelarn {

class outline_effect : public rendering_effect {
public:
    PELARN_DECLARE_TYPE();

    static constexpr float default_line_weight = 0.5f;
    static constexpr float default_line_alpha = 0.7f;
    // The depth Laplacian is divided by the scene's diagonal over this.
    static constexpr float depth_scale_divisor = 10.0f;

    outline_effect() = default;
    outline_effect(const outline_effect&) = delete;
    outline_effect& operator=(const outline_effect&) = delete;

    bool use_outline() const { return use_outline_; }
    void set_use_outline(const bool& value);
    // The gain on the edge measure.
    float line_weight() const { return line_weight_; }
    void set_line_weight(const float& value);
    color_t<float> line_color() const { return line_color_; }
    void set_line_color(const color_t<float>& value);
    // The opacity of a full-strength line.
    float line_alpha() const { return line_alpha_; }
    void set_line_alpha(const float& value);

    void reset() override;
    void prepare(rendering_scene&) override {}
    // Reads only the depth and normal buffers, which no effect writes, so the order
    // of the pixels does not matter. Always runs to the end of the area.
    void apply(rendering_image_accessor& accessor, const pelarn_renderer& renderer) override;
    std::string progress_text() const override { return "Outline effect processing..."; }
    std::string id() const override { return "outline_effect"; }
    wxString label() const override;
    void serialize(document_serializer& s) override;

    // Sender: this effect, as an outline_effect pointer.
    property_signal property_changed;

private:
    bool use_outline_ = false;
    float line_weight_ = default_line_weight;
    color_t<float> line_color_;
    float line_alpha_ = default_line_alpha;
};

} // namespace pelarn
