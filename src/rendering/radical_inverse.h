// The radical inverse of an index: its digits in a base mirrored behind the point,
// the building block of the renderer's quasi-random (van der Corput and Halton)
// sequences.
#pragma once

namespace pelarn {

// In [0, 1], in single precision; 0 for an index of 0 or below. (1, 2) gives 0.5,
// (2, 2) 0.25, (3, 2) 0.75, (1, 3) 1/3. A base below 2 gives 0. An index whose digits
// from the lowest up are a long run of the base's highest digit (2^25 - 1 in base 2)
// rounds up to exactly 1: its users take 1 as the end of their range.
float radical_inverse(int index, int base);

} // namespace pelarn
