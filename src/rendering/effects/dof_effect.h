// Depth of field: every pixel spreads its colour over a disc whose radius is its
// circle of confusion under a thin lens focused on the camera's focus point, and
// every destination is normalised by the total weight it received.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/event_args.h"
#include "core/vector.h"
#include "rendering/effects/rendering_effect.h"

namespace pelarn {

class dof_matrix_creator;

class dof_effect : public rendering_effect {
public:
    PELARN_DECLARE_TYPE();

    // The height of the film in the camera's focal-length units.
    static constexpr float film_height = 24.0f;

    dof_effect();
    ~dof_effect() override;
    dof_effect(const dof_effect&) = delete;
    dof_effect& operator=(const dof_effect&) = delete;

    bool use_dof() const { return use_dof_; }
    void set_use_dof(const bool& value);
    // The lens aperture in film units; 0 turns the effect off.
    float intensity() const { return intensity_; }
    void set_intensity(const float& value);
    // Handed to the kernel creator.
    float angle() const { return angle_; }
    void set_angle(const float& value);

    dof_matrix_creator* matrix_creator() const { return matrix_creator_; }
    // May be null: the effect then does nothing.
    void set_matrix_creator(dof_matrix_creator* const& creator);
    // Takes ownership. Null throws std::invalid_argument "null creator", a creator
    // already added "already added creator". The first creator becomes current.
    void add_creator(dof_matrix_creator* creator);
    dof_matrix_creator* find_creator(const std::string& name) const;
    // Null when no creator has the name.
    void select_matrix_creator(const std::string& name);
    std::vector<dof_matrix_creator*> creators() const;

    void reset() override;
    void prepare(rendering_scene& scene) override;
    void apply(rendering_image_accessor& accessor, const pelarn_renderer& renderer) override;
    std::string progress_text() const override;
    std::string id() const override { return "dof_effect"; }
    wxString label() const override;
    void serialize(document_serializer& s) override;

    // The camera as the last `prepare` captured it.
    vector camera_position() const { return camera_position_; }
    vector camera_focus() const { return camera_focus_; }
    float camera_zoom() const { return camera_zoom_; }

    // Sender: this effect, as a dof_effect pointer.
    property_signal property_changed;

private:
    // The blur radius in pixels of a pixel at `depth`, 1 for a sharp or degenerate
    // one; never above `limit`.
    static int blur_radius(float depth, float zoom, float lens_focal_length, float pixels_per_film_unit, int limit);

    bool use_dof_ = false;
    float intensity_ = 0.0f;
    float angle_ = 0.0f;
    dof_matrix_creator* matrix_creator_ = nullptr;
    std::vector<std::unique_ptr<dof_matrix_creator>> creators_;
    // Written by `apply` while the interface's timer reads them for the progress text;
    // a reading that mixes two moments only affects the text shown.
    std::atomic<int> progress_column_{0};
    std::atomic<int> progress_row_{0};
    std::atomic<int> image_width_{0};
    std::atomic<int> image_height_{0};
    vector camera_position_;
    vector camera_focus_;
    float camera_zoom_ = 0.0f;
};

} // namespace pelarn
