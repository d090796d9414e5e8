// The camera a render looks through when none is set: a plain camera record and the
// view-to-world matrix cached for the eye rays.
#pragma once
#include "core/camera_state.h"
#include "core/matrix.h"
#include "rendering/rendering_camera.h"

namespace pelarn {

class default_rendering_camera : public rendering_camera {
public:
    camera_state& state() { return state_; }
    const camera_state& state() const { return state_; }

    void update() override;
    // The eye position, for every film point.
    vector ray_origin(float x, float y) const override;
    vector ray_direction(float x, float y) const override;
    vector position() const override { return state_.pos; }
    vector focus() const override { return state_.focus; }
    float zoom() const override { return state_.zoom; }

private:
    camera_state state_;
    // The inverse view matrix as of the last `update`; identity before it.
    matrix inverse_view_;
};

} // namespace pelarn
