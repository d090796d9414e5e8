// A window pixel position (x to the right, y down), as the mouse and the view's
// projection of world points give it.
#pragma once

namespace pelarn {

struct screen_point {
    int x = 0;
    int y = 0;

    constexpr screen_point() = default;
    constexpr screen_point(int x_, int y_) : x(x_), y(y_) {}
};

inline bool operator==(const screen_point& a, const screen_point& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const screen_point& a, const screen_point& b) { return !(a == b); }

} // namespace pelarn
