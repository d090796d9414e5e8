#include "models/tools/uv_mapper.h"

#include <cmath>

namespace pelarn {

uv_mapper::uv_mapper(uv_map_type type, const matrix& projector, const uv& uv_min, const uv& uv_max)
    : type_(type), regular_(projector.is_regular()), inverse_projector_(projector.get_inverted()), min_(uv_min),
      width_(uv_max.u - uv_min.u), height_(uv_max.v - uv_min.v),
      center_((uv_max.u + uv_min.u) / 2, (uv_max.v + uv_min.v) / 2)
{
}

uv uv_mapper::map(const vector& p) const
{
    // Single-precision pi, as the projections are computed in floats.
    constexpr float pi = 3.1415927f;
    const vector q = inverse_projector_ * p;
    switch (type_) {
    case uv_map_type::plane:
        return uv((q.x + 1.0f) * width_ * 0.5f + min_.u, (q.y + 1.0f) * height_ * 0.5f + min_.v);
    case uv_map_type::cylinder:
        // atan2 of x over z: the seam lies on the projector's -z side.
        return uv(std::atan2(q.x, q.z) * width_ / (2.0f * pi) + center_.u, (q.y + 1.0f) * height_ * 0.5f + min_.v);
    case uv_map_type::sphere:
        return uv(std::atan2(q.x, q.z) * width_ / (2.0f * pi) + center_.u,
                  std::atan2(q.y, std::sqrt(q.x * q.x + q.z * q.z)) * height_ / pi + center_.v);
    }
    return uv();
}

} // namespace pelarn
