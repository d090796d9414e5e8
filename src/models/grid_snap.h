// Snapping of world points to the editing grid, as the model views use it for their
// cursor position and drag vectors. The grid belongs to the model editor manager,
// which lives with the windows; it installs itself as the source here, so the
// headless view snaps without depending on a window folder.
//
// Rounding rule: each coordinate goes to the nearest multiple of the interval, a
// coordinate exactly halfway away from zero; an interval of 0 or below (or NaN)
// leaves points as they are.
#pragma once
#include <boost/function.hpp>

#include "core/vector.h"

namespace pelarn {

class grid_snap {
public:
    // The point rounded to a grid of the given interval.
    static vector snap(const vector& p, float interval);

    // The point snapped by the installed source; unchanged when none is installed.
    static vector snap_to_grid(const vector& p);

    // Installs the function that snaps; an empty function uninstalls it.
    static void set_source(boost::function<vector(const vector&)> source);
};

} // namespace pelarn
