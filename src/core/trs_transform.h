// The translation-rotation-scale transform of a joint: a point is scaled first,
// rotated second and moved last.
#pragma once
#include <cstdint>
#include <iosfwd>

#include "core/matrix.h"
#include "core/quaternion.h"
#include "core/vector.h"

namespace pelarn {

struct trs_transform {
    vector translation;
    quaternion rotation = quaternion::identity();
    vector scale = vector(1.0f, 1.0f, 1.0f);

    // The transform that does nothing.
    trs_transform() = default;
    trs_transform(const vector& translation_, const quaternion& rotation_, const vector& scale_)
        : translation(translation_), rotation(rotation_), scale(scale_)
    {
    }

    pelarn::matrix scale_matrix() const;
    pelarn::matrix rotation_matrix() const;
    pelarn::matrix translation_matrix() const;
    // T · R · S
    pelarn::matrix matrix() const;

    // Appends `o` as a child transform: o's translation is carried through this
    // rotation and scale, the rotations multiply, and the result keeps o's scale
    // (scales do not accumulate down a joint chain).
    trs_transform& operator*=(const trs_transform& o);

    // How many compositions have been made since the program started: the work a
    // joint chain costs, as the tests count it.
    static std::uint64_t compositions();
};

inline trs_transform operator*(const trs_transform& a, const trs_transform& b)
{
    trs_transform r = a;
    return r *= b;
}
inline bool operator==(const trs_transform& a, const trs_transform& b)
{
    return a.translation == b.translation && a.rotation == b.rotation && a.scale == b.scale;
}
inline bool operator!=(const trs_transform& a, const trs_transform& b) { return !(a == b); }

// All ten numbers are finite: what a file gives must be, before anything is posed by it.
bool is_finite(const trs_transform& t);

// Text form "tx ty tz rw rx ry rz sx sy sz" in the stream's number format; reading
// leaves the transform unchanged when the ten numbers cannot be read.
std::ostream& operator<<(std::ostream& os, const trs_transform& t);
std::istream& operator>>(std::istream& is, trs_transform& t);

} // namespace pelarn
