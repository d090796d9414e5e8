// The source of the renderer's eye rays. Film points (x, y) are measured in the units
// of the camera's zoom (its focal length) on a film 24 units high, centred on the eye
// axis, y up and x to the right; an image of W x H pixels spans 24 x W / H across.
#pragma once
#include "core/vector.h"

namespace pelarn {

class rendering_camera {
public:
    // The film height in zoom units.
    static constexpr float film_height = 24.0f;

    virtual ~rendering_camera() = default;

    // Once per render before the threads start: caches what the ray queries need.
    virtual void update() = 0;
    // The ray queries run concurrently on every rendering thread and only read.
    virtual vector ray_origin(float x, float y) const = 0;
    // Unit length.
    virtual vector ray_direction(float x, float y) const = 0;
    virtual vector position() const = 0;
    virtual vector focus() const = 0;
    virtual float zoom() const = 0;
};

} // namespace pelarn
