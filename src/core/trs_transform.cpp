#include "core/trs_transform.h"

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

trs_transform& trs_transform::operator*=(const trs_transform& o)
{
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
    trs_transform r;
    if (is >> r.translation >> r.rotation >> r.scale)
        t = r;
    return is;
}

} // namespace pelarn
