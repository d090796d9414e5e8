// The movers of the UV tools: small value objects, each the mapping of one uv from
// where it stood when the move began to where it goes now. A mesh applies one to the
// uvs it saved at the begin, so every drag step is the whole change since the press.
//
// They compute in single precision, as the stored uvs are. The rotator takes cos and
// sin in double precision and keeps them as floats. A scaler whose direction has no
// length (or is not finite) cannot normalise it and leaves every uv where it is.
#pragma once
#include "core/uv.h"
#include "models/tools/uv_mover.h"

namespace pelarn {

class uv_translator : public uv_mover {
public:
    explicit uv_translator(const uv& offset) : offset_(offset) {}
    uv moved(const uv& p) const override { return p + offset_; }

private:
    uv offset_;
};

// Turns about the centre by the angle in degrees, counter-clockwise in (u, v).
class uv_rotator : public uv_mover {
public:
    uv_rotator(const uv& center, float degrees);
    uv moved(const uv& p) const override;

private:
    uv center_;
    float cos_;
    float sin_;
};

// Scales by the ratio along the direction and leaves the perpendicular direction.
class uv_scaler : public uv_mover {
public:
    uv_scaler(const uv& center, const uv& dir, float ratio);
    uv moved(const uv& p) const override;

private:
    uv center_;
    float m00_ = 1.0f, m01_ = 0.0f, m10_ = 0.0f, m11_ = 1.0f;
};

class uv_equally_scaler : public uv_mover {
public:
    uv_equally_scaler(const uv& center, float ratio) : center_(center), ratio_(ratio) {}
    uv moved(const uv& p) const override { return center_ + ratio_ * (p - center_); }

private:
    uv center_;
    float ratio_;
};

// Moves the uvs within the range of the centre by the move, weighted by a smooth
// falloff: 1 at the centre, 0 at the range, flat at both ends. A range of 0 or less
// moves nothing.
class uv_magnet_mover : public uv_mover {
public:
    uv_magnet_mover(const uv& center, const uv& move, float range) : center_(center), move_(move), range_(range) {}
    uv moved(const uv& p) const override;

    // The falloff weight at distance d of the range r.
    static float weight(float d, float r);

private:
    uv center_;
    uv move_;
    float range_;
};

// Puts every uv on one target.
class uv_unifyer : public uv_mover {
public:
    explicit uv_unifyer(const uv& target) : target_(target) {}
    uv moved(const uv&) const override { return target_; }

private:
    uv target_;
};

} // namespace pelarn
