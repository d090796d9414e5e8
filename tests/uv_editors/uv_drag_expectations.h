// Where the test mesh's corners go under the UV tools' drags, worked out by hand:
// shared by the headless drag table and the drags through the real UV view, which
// must agree. The mesh and the view are those of the UV tool fixture: face 0's
// corners are selected and their mean is (0.25, 0.25).
#pragma once
#include <cmath>
#include <functional>

#include "core/uv.h"

namespace pelarn::test {

// The selected corners move by the offset; the others stay.
inline std::function<uv(const uv&, bool)> shifted(float du, float dv)
{
    return [du, dv](const uv& p, bool selected) { return selected ? uv(p.u + du, p.v + dv) : p; };
}

// The selected corners turn by the angle about the selection's mean (0.25, 0.25).
inline std::function<uv(const uv&, bool)> turned(double degrees)
{
    return [degrees](const uv& p, bool selected) {
        if (!selected) return p;
        const double a = degrees * M_PI / 180.0, du = p.u - 0.25, dv = p.v - 0.25;
        return uv(static_cast<float>(0.25 + std::cos(a) * du - std::sin(a) * dv),
                  static_cast<float>(0.25 + std::sin(a) * du + std::cos(a) * dv));
    };
}

inline std::function<uv(const uv&, bool)> scaled(float su, float sv)
{
    return [su, sv](const uv& p, bool selected) {
        return selected ? uv(0.25f + su * (p.u - 0.25f), 0.25f + sv * (p.v - 0.25f)) : p;
    };
}

inline std::function<uv(const uv&, bool)> unmoved()
{
    return [](const uv& p, bool) { return p; };
}

// The magnet centred on the corner (0.5, 0.5) with range 0.6, moved by (du, dv):
// the corners on it move fully, those at 0.5 by w(5/6) = 2/27, those beyond 0.6 not.
inline std::function<uv(const uv&, bool)> magnet_moved(float du, float dv, bool selection_only)
{
    return [du, dv, selection_only](const uv& p, bool selected) {
        if (selection_only && !selected) return p;
        const float d = std::hypot(p.u - 0.5f, p.v - 0.5f);
        const float w = d < 1e-6f ? 1.0f : std::fabs(d - 0.5f) < 1e-6f ? 2.0f / 27.0f : 0.0f;
        return uv(p.u + w * du, p.v + w * dv);
    };
}

} // namespace pelarn::test
