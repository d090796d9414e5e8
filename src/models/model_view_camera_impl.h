// The plain view camera: the camera that every perspective view owns, and the base
// of the document's default view camera. It is a model-view camera and a rendering
// camera, so a render can look through what a view shows. Its setters store
// silently: no event and no undo record.
#pragma once
#include "core/camera_state.h"
#include "core/matrix.h"
#include "models/model_view_camera.h"
#include "rendering/rendering_camera.h"

namespace pelarn {

class model_view_camera_impl : public model_view_camera, public rendering_camera {
public:
    // Where a new or reset view camera stands and looks.
    static constexpr float reset_distance_coordinate = 3000.0f;
    static constexpr float reset_zoom = 35.0f;

    model_view_camera_impl();
    model_view_camera_impl(const model_view_camera_impl&) = delete;
    model_view_camera_impl& operator=(const model_view_camera_impl&) = delete;

    // Position (3000, 3000, 3000), focus the origin, zoom 35; roll and projection
    // kind stay.
    void reset();

    const camera_state& state() const { return state_; }

    // --- model_view_camera ---
    void set_pos(const vector& pos) override;
    vector pos() const override { return state_.pos; }
    void set_focus(const vector& focus) override;
    vector focus() const override { return state_.focus; }
    vector eye_dir() const override { return state_.direction(); }
    vector up_dir() const override { return state_.up(); }
    // Kept within the camera zoom range.
    void set_zoom(const float& zoom) override;
    float zoom() const override { return state_.zoom; }
    void set_orthogonal(const bool& orthogonal) override;
    bool orthogonal() const override { return state_.orthogonal; }
    matrix view_projection_matrix() const override { return state_.view_projection_matrix(); }
    matrix inverse_view_matrix() const override { return state_.inverse_view_matrix(); }
    matrix inverse_view_projection_at(const vector& point) const override
    {
        return state_.inverse_view_projection_at(point);
    }
    matrix view_matrix() const override { return state_.view_matrix(); }
    float depth_of(const vector& point) const override { return state_.depth_of(point); }
    bool turn_camera(float vertical, float horizontal) override { return state_.turn_camera(vertical, horizontal); }
    bool turn_focus(float vertical, float horizontal) override { return state_.turn_focus(vertical, horizontal); }
    void move_forward(float distance) override { state_.move_forward(distance); }

    // --- rendering_camera ---
    void update() override;
    vector ray_origin(float x, float y) const override;
    vector ray_direction(float x, float y) const override;
    vector position() const override { return state_.pos; }

private:
    camera_state state_;
    // The render cache, filled by `update`.
    matrix render_matrix_;
    float render_distance_ = 0.0f;
    // Starts at the reset zoom so that rays asked for before the first update stay finite.
    float render_zoom_ = reset_zoom;
    vector render_pos_;
    vector render_up_;
    vector render_right_;
};

} // namespace pelarn
