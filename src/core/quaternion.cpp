#include "core/quaternion.h"

#include <istream>
#include <ostream>

#include "core/matrix.h"

namespace pelarn {

matrix quaternion::to_rotation_matrix() const
{
    const quaternion q = get_normalized();
    const float w = q.w, x = q.v.x, y = q.v.y, z = q.v.z;
    // Given column by column.
    return matrix(w * w + x * x - y * y - z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0.0f,
                  2 * x * y - 2 * w * z, w * w - x * x + y * y - z * z, 2 * y * z + 2 * w * x, 0.0f,
                  2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, w * w - x * x - y * y + z * z, 0.0f,
                  0.0f, 0.0f, 0.0f, 1.0f);
}

std::ostream& operator<<(std::ostream& os, const quaternion& q)
{
    return os << q.w << ' ' << q.v.x << ' ' << q.v.y << ' ' << q.v.z;
}

std::istream& operator>>(std::istream& is, quaternion& q)
{
    float w, x, y, z;
    if (is >> w >> x >> y >> z)
        q = quaternion(w, x, y, z);
    return is;
}

} // namespace pelarn
