/*
 * Turns a translation, rotation and scale into matrices, composes two such transforms, and checks,
 * writes and reads them. Composition works on the parts rather than on the full matrix, and counts
 * itself in a counter shared by the whole program.
 */
#include "core/trs_transform.h"

#include <atomic>
#include <cmath>
#include <istream>
#include <ostream>

#include "core/matrix.h"

namespace pelarn {

pelarn::matrix trs_transform::scale_matrix() const
{
    pelarn::matrix m;
    m(0, 0) = scale.x;
    m(1, 1) = scale.y;
    m(2, 2) = scale.z;
    return m;
}

pelarn::matrix trs_transform::rotation_matrix() const { return rotation.to_rotation_matrix(); }

pelarn::matrix trs_transform::translation_matrix() const
{
    pelarn::matrix m;
    m.translate(translation);
    return m;
}

pelarn::matrix trs_transform::matrix() const
{
    return translation_matrix() * rotation_matrix() * scale_matrix();
}

namespace {

std::atomic<std::uint64_t> trs_compositions{0};

} // namespace

std::uint64_t trs_transform::compositions()
{
    return trs_compositions.load(std::memory_order_relaxed);
}

trs_transform& trs_transform::operator*=(const trs_transform& o)
{
    trs_compositions.fetch_add(1, std::memory_order_relaxed);
    // Must come before the next two lines, as it needs this transform's own rotation and scale.
    // With translation (1, 0, 0), no rotation, scale 2 and o.translation (3, 0, 0), the result is
    // (7, 0, 0).
    translation += (rotation_matrix() * scale_matrix()) * o.translation;
    rotation *= o.rotation;
    scale = o.scale;
    return *this;
}

bool is_finite(const trs_transform& t)
{
    const float numbers[] = {t.translation.x, t.translation.y, t.translation.z, t.rotation.w, t.rotation.x(),
                             t.rotation.y(),  t.rotation.z(),  t.scale.x,       t.scale.y,  t.scale.z};
    for (const float n : numbers) {
        if (!std::isfinite(n)) return false;
    }
    return true;
}

std::ostream& operator<<(std::ostream& os, const trs_transform& t)
{
    return os << t.translation << ' ' << t.rotation << ' ' << t.scale;
}

std::istream& operator>>(std::istream& is, trs_transform& t)
{
    // Read into a temporary, so that a failure halfway leaves `t` untouched.
    trs_transform r;
    if (is >> r.translation >> r.rotation >> r.scale)
        t = r;
    return is;
}

} // namespace pelarn
