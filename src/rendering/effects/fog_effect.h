// Fog: every pixel of the area is blended toward the fog colour by its depth, not
// at all up to `depth_start`, linearly to the full `fog_alpha` at `depth_end`.
// Background pixels lie at the no-hit depth and receive the full fog.
#pragma once
#include <atomic>
#include <string>

#include "core/color.h"
#include "core/event_args.h"
#include "rendering/effects/rendering_effect.h"

namespace pelarn {

class fog_effect : public rendering_effect {
public:
    PELARN_DECLARE_TYPE();

    static constexpr float default_depth_start = 1000.0f;
    static constexpr float default_depth_end = 10000.0f;
    static constexpr float default_fog_alpha = 1.0f;

    fog_effect();
    fog_effect(const fog_effect&) = delete;
    fog_effect& operator=(const fog_effect&) = delete;

    bool use_fog() const { return use_fog_; }
    void set_use_fog(const bool& value);
    float depth_start() const { return depth_start_; }
    void set_depth_start(const float& value);
    float depth_end() const { return depth_end_; }
    void set_depth_end(const float& value);
    color_t<float> fog_color() const { return fog_color_; }
    void set_fog_color(const color_t<float>& value);
    // The strength at and beyond `depth_end`; 0 turns the effect off.
    float fog_alpha() const { return fog_alpha_; }
    void set_fog_alpha(const float& value);

    void reset() override;
    void prepare(rendering_scene&) override {}
    // Stops between rows when the renderer is told to stop: the rows done keep their fog.
    void apply(rendering_image_accessor& accessor, const pelarn_renderer& renderer) override;
    std::string progress_text() const override;
    std::string id() const override { return "fog_effect"; }
    wxString label() const override;
    void serialize(document_serializer& s) override;

    // Sender: this effect, as a fog_effect pointer.
    property_signal property_changed;

private:
    // The share of a colour at `depth` that the fog keeps: 1 keeps it all, 1 -
    // fog_alpha is the full fog.
    float kept_share(float depth) const;

    bool use_fog_ = false;
    float depth_start_ = 0.0f;
    float depth_end_ = 0.0f;
    color_t<float> fog_color_;
    float fog_alpha_ = 0.0f;
    // Relative to the area; written by `apply` while the interface's timer reads them.
    std::atomic<int> progress_column_{0};
    std::atomic<int> progress_row_{0};
    std::atomic<int> area_width_{0};
    std::atomic<int> area_height_{0};
};

} // namespace pelarn
