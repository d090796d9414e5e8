#include "models/grid_snap.h"

#include <cmath>

namespace pelarn {

namespace {

boost::function<vector(const vector&)>& grid_snap_source()
{
    static boost::function<vector(const vector&)> source;
    return source;
}

// The remainder is taken in single precision and compared with half the interval in
// double precision, so values just below the half stay where they round to.
float grid_snap_coordinate(float x, float s)
{
    const float r = std::fmod(x, s);
    if (std::fabs(static_cast<double>(r)) < std::fabs(static_cast<double>(s)) / 2.0) return x - r;
    const float sign = x >= 0.0f ? 1.0f : -1.0f;
    return x + (sign * s - r);
}

} // namespace

vector grid_snap::snap(const vector& p, float interval)
{
    // No grid at all: a typed 0 or below turns snapping off rather than failing.
    if (!(interval > 0.0f)) return p;
    return vector(grid_snap_coordinate(p.x, interval), grid_snap_coordinate(p.y, interval),
                  grid_snap_coordinate(p.z, interval));
}

vector grid_snap::snap_to_grid(const vector& p)
{
    const auto& source = grid_snap_source();
    return source ? source(p) : p;
}

void grid_snap::set_source(boost::function<vector(const vector&)> source)
{
    grid_snap_source() = std::move(source);
}

} // namespace pelarn
