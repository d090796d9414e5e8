// The bookkeeping of mouse buttons and drags inside one window: which buttons are
// pressed, when a press turns into a drag, the start, previous and current pointer
// positions and the modifier keys at the first press.
//
// The window and event types are template parameters so that this header needs no
// window library: any event with the accessors of a wxMouseEvent (LeftDown, LeftUp,
// LeftIsDown and the same for Right and Middle, GetX, GetY, ShiftDown, ControlDown,
// AltDown) and any window with HasCapture, CaptureMouse and ReleaseMouse will do.
// The window may be null (or nullptr) where no capture is wanted.
#pragma once
#include <cstddef>

#include "core/screen_point.h"

namespace pelarn {

class mouse_drag_tracker {
public:
    // Bits of `buttons`: a button is either pressed (not yet dragging) or dragging.
    enum : int {
        left_pressed = 1,
        right_pressed = 2,
        middle_pressed = 4,
        left_dragging = 8,
        right_dragging = 16,
        middle_dragging = 32,
    };
    // Bits of `modifiers`, taken at the first press.
    enum : int { shift_key = 1, ctrl_key = 2, alt_key = 4 };

    // Read by the holder; written only by the tracker.
    screen_point start;    // position at the first press
    screen_point current;  // latest position
    screen_point previous; // the position before the latest one
    int buttons = 0;
    int modifiers = 0;

    // The pixel amount of the drag since the press, (Δx) − (Δy): moving right or up
    // counts positive, as the tools that turn or scale by a drag read it.
    int drag_amount() const { return (current.x - start.x) - (current.y - start.y); }
    // The same for the latest step only.
    int step_amount() const { return (current.x - previous.x) - (current.y - previous.y); }

    // The platform's distances (horizontal, vertical, in pixels) that a pointer must
    // move for a press to become a drag; a press turns into a drag at half of them.
    // Set once at start-up from the system metrics. A value of 0 or below (the
    // platform reports none) stands for `fallback_drag_distance`.
    static constexpr int fallback_drag_distance = 4;
    static void set_drag_distance(int horizontal, int vertical);

    // True when the press was recorded; false for an event that is no button press or
    // a button already pressed or dragging. The first press captures the mouse.
    template <class Window, class Event>
    bool on_button_down(Window* window, const Event& event)
    {
        const bool first = buttons == 0;
        if (!press(input_of(event)))
            return false;
        if (first && window && !window->HasCapture())
            window->CaptureMouse();
        return true;
    }
    template <class Event>
    bool on_button_down(std::nullptr_t, const Event& event)
    {
        return press(input_of(event));
    }

    // Whether any button is dragging after the move.
    template <class Event>
    bool on_motion(const Event& event)
    {
        return motion(input_of(event));
    }

    // Whether any button was dragging before this release (a click otherwise); false
    // when nothing was pressed or that button was not down. The last release frees the
    // mouse capture.
    template <class Window, class Event>
    bool on_button_up(Window* window, const Event& event)
    {
        const int before = buttons;
        const bool was_dragging = release(input_of(event));
        if (before != 0 && buttons == 0)
            release_capture(window);
        return was_dragging;
    }
    template <class Event>
    bool on_button_up(std::nullptr_t, const Event& event)
    {
        return release(input_of(event));
    }

    // The modifier bits of any event with ShiftDown, ControlDown and AltDown.
    template <class Event>
    static int modifiers_of(const Event& e)
    {
        return (e.ShiftDown() ? shift_key : 0) | (e.ControlDown() ? ctrl_key : 0) | (e.AltDown() ? alt_key : 0);
    }

    // Back to no buttons, at any time.
    template <class Window>
    void reset(Window* window)
    {
        reset(nullptr);
        release_capture(window);
    }
    void reset(std::nullptr_t) { buttons = modifiers = 0; }

private:
    // What the tracker needs of one mouse event.
    struct mouse_input {
        screen_point position;
        int pressed = 0;  // the pressed bit of the button that went down, or 0
        int released = 0; // the pressed bit of the button that went up, or 0
        int held = 0;     // pressed bits of the buttons down during the event
        int modifiers = 0;
    };

    template <class Event>
    static mouse_input input_of(const Event& e)
    {
        mouse_input in;
        in.position = screen_point(e.GetX(), e.GetY());
        in.pressed = e.LeftDown()     ? left_pressed
                     : e.RightDown()  ? right_pressed
                     : e.MiddleDown() ? middle_pressed
                                      : 0;
        in.released = e.LeftUp()     ? left_pressed
                      : e.RightUp()  ? right_pressed
                      : e.MiddleUp() ? middle_pressed
                                     : 0;
        in.held = (e.LeftIsDown() ? left_pressed : 0) | (e.RightIsDown() ? right_pressed : 0) |
                  (e.MiddleIsDown() ? middle_pressed : 0);
        in.modifiers = modifiers_of(e);
        return in;
    }

    template <class Window>
    static void release_capture(Window* window)
    {
        if (window && window->HasCapture())
            window->ReleaseMouse();
    }
    static void release_capture(std::nullptr_t) {}

    bool press(const mouse_input& in);
    bool motion(const mouse_input& in);
    bool release(const mouse_input& in);
};

} // namespace pelarn
