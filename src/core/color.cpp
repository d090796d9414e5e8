/*
 * Writes and reads float colours as text, parsing into locals so "0.5 0.2 x" changes no channel.
 */
#include "core/color.h"

#include <istream>
#include <ostream>

namespace pelarn {

std::ostream& operator<<(std::ostream& os, const color_t<float>& c)
{
    return os << c.r << ' ' << c.g << ' ' << c.b;
}

std::istream& operator>>(std::istream& is, color_t<float>& c)
{
    float r, g, b;
    if (is >> r >> g >> b)
        c.set(r, g, b);
    return is;
}

} // namespace pelarn
