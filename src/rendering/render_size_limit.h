// The largest image the renderer makes: at most 10000 pixels a side and 10,000,000
// pixels in all. Every road that sets the size of the renderer's image keeps to it:
// the image size boxes and script properties ignore a size beyond it, a script's
// resize or picture is refused with an error, and the picture beside an opened
// document is brought within it (with a warning) before anything of its size is
// allocated, so that a batch render can never start a render of hours.
//
// A side of 0 is within the limit: an empty image holds no pixels.
#pragma once
#include <string>

#include <wx/gdicmn.h>

namespace pelarn {

struct render_size_limit {
    static constexpr int max_side = 10000;
    static constexpr int max_pixels = 10000000;

    // Both sides in 0 .. max_side and their product at most max_pixels.
    static bool fits(int width, int height);

    // The size itself when it fits; otherwise the largest size within the limit
    // with (nearly) the same aspect ratio, each side at least 1. Negative sides
    // count as 0.
    static wxSize clamp(int width, int height);

    // "W x H is above the renderer's limit of 10000 pixels a side and 10000000
    // pixels", the reason given wherever a size is refused or clamped.
    static std::string refusal(int width, int height);
};

} // namespace pelarn
