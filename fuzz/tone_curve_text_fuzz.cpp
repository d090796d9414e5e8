// Reads arbitrary bytes as the text form of a tone curve. Text that is not a valid
// curve must be refused with the old curve kept; an accepted curve must keep its x
// values strictly increasing, evaluate without fault, and read back equal from the
// text it writes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "rendering/tone_curve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    tone_curve curve;
    tone_curve::read(in, curve);
    if (in.fail()) {
        if (curve.all_cp() != tone_curve().all_cp() || curve.get_interpolation_type() != tone_curve::cubic) {
            std::abort();
        }
        return 0;
    }
    const auto& points = curve.all_cp();
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (!(points[i - 1].first < points[i].first)) std::abort();
    }
    // Every point, the midpoints between them and beyond both ends.
    volatile float sink = curve.value(-1e30f) + curve.value(1e30f) + curve.value(NAN);
    for (std::size_t i = 0; i < points.size(); ++i) {
        sink = sink + curve.value(points[i].first);
        if (i > 0) sink = sink + curve.value(0.5f * points[i - 1].first + 0.5f * points[i].first);
    }
    (void)sink;

    std::ostringstream out;
    tone_curve::write(out, curve);
    std::istringstream again(out.str());
    tone_curve back(curve);
    back.init(true);
    tone_curve::read(again, back);
    if (again.fail() || back.all_cp() != curve.all_cp()
        || back.get_interpolation_type() != curve.get_interpolation_type()) {
        std::abort();
    }
    return 0;
}
