#include "rendering/photon.h"

#include <algorithm>
#include <cmath>

namespace pelarn {

namespace {

constexpr double pi_d = 3.14159265358979323846;

} // namespace

photon_direction_table::photon_direction_table()
{
    for (int i = 0; i < steps; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double theta = static_cast<double>(i) * pi_d / steps;
        const double phi = 2.0 * static_cast<double>(i) * pi_d / steps;
        cos_theta[k] = static_cast<float>(std::cos(theta));
        sin_theta[k] = static_cast<float>(std::sin(theta));
        cos_phi[k] = static_cast<float>(std::cos(phi));
        sin_phi[k] = static_cast<float>(std::sin(phi));
    }
}

const photon_direction_table& photon_direction_table::instance()
{
    // Built once, on first use, by whichever thread comes first; the others wait.
    static const photon_direction_table table;
    return table;
}

void photon::set_direction(const vector& d)
{
    constexpr float steps = static_cast<float>(photon_direction_table::steps);
    // A unit vector's y can stray a hair beyond [-1, 1], where acos has no value.
    const float y = std::min(std::max(d.y, -1.0f), 1.0f);
    const int t = static_cast<int>(std::acos(y) * steps / static_cast<float>(pi_d));
    theta = static_cast<std::uint8_t>(std::min(t, photon_direction_table::steps - 1));
    const int p = static_cast<int>(std::atan2(d.x, d.z) * steps / static_cast<float>(2.0 * pi_d));
    // A negative index wraps to 256 + index.
    phi = static_cast<std::uint8_t>(p < 0 ? p + photon_direction_table::steps : p);
}

vector photon::direction() const
{
    // Asked for once: this runs for every photon of every estimate, and a call to the
    // library's exported accessor each time cost three quarters of what the table
    // lookups cost.
    static const photon_direction_table& t = photon_direction_table::instance();
    return vector(t.sin_theta[theta] * t.sin_phi[phi], t.cos_theta[theta], t.sin_theta[theta] * t.cos_phi[phi]);
}

} // namespace pelarn
