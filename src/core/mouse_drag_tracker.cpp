#include "core/mouse_drag_tracker.h"

#include <cstdlib>

namespace pelarn {

namespace {

constexpr int pressed_bits = 7;
constexpr int dragging_bits = 7 << 3;
constexpr int dragging_shift = 3; // a button's dragging bit is its pressed bit shifted by this

struct drag_distance {
    int horizontal = mouse_drag_tracker::fallback_drag_distance;
    int vertical = mouse_drag_tracker::fallback_drag_distance;
};

// Process-wide, written once at start-up on the GUI thread and read there only.
drag_distance& system_drag_distance()
{
    static drag_distance d;
    return d;
}

} // namespace

void mouse_drag_tracker::set_drag_distance(int horizontal, int vertical)
{
    drag_distance& d = system_drag_distance();
    d.horizontal = horizontal > 0 ? horizontal : fallback_drag_distance;
    d.vertical = vertical > 0 ? vertical : fallback_drag_distance;
}

bool mouse_drag_tracker::press(const mouse_input& in)
{
    const int bit = in.pressed;
    if (bit == 0 || (buttons & (bit | bit << dragging_shift)) != 0)
        return false;
    if (buttons == 0) {
        start = current = previous = in.position;
        modifiers = in.modifiers;
    }
    // A button joining a drag drags at once.
    buttons |= (buttons & dragging_bits) != 0 ? bit << dragging_shift : bit;
    return true;
}

bool mouse_drag_tracker::motion(const mouse_input& in)
{
    const int held = (buttons | buttons >> dragging_shift) & pressed_bits;
    // A button released outside the window leaves the tracker out of date: ignore the
    // move rather than extend a drag nobody holds.
    if (held == 0 || (held & ~in.held) != 0)
        return false;
    previous = current;
    current = in.position;
    const int pressed = buttons & pressed_bits;
    if (pressed != 0) {
        const drag_distance& d = system_drag_distance();
        if (std::abs(current.x - start.x) >= d.horizontal / 2 ||
            std::abs(current.y - start.y) >= d.vertical / 2)
            buttons = (buttons & dragging_bits) | pressed << dragging_shift;
    }
    return (buttons & dragging_bits) != 0;
}

bool mouse_drag_tracker::release(const mouse_input& in)
{
    const int bits = in.released | in.released << dragging_shift;
    if (in.released == 0 || (buttons & bits) == 0)
        return false;
    const bool was_dragging = (buttons & dragging_bits) != 0;
    buttons &= ~bits;
    previous = current;
    current = in.position;
    return was_dragging;
}

} // namespace pelarn
