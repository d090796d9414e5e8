/*
 * Reads and writes a vector as text, collecting all three numbers before the target is touched.
 */
#include "core/vector.h"

#include <istream>
#include <ostream>

namespace pelarn {

std::ostream& operator<<(std::ostream& os, const vector& v)
{
    return os << v.x << ' ' << v.y << ' ' << v.z;
}

std::istream& operator>>(std::istream& is, vector& v)
{
    float x, y, z;
    if (is >> x >> y >> z)
        v.set(x, y, z);
    return is;
}

} // namespace pelarn
