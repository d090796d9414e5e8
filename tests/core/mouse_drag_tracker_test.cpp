/*
 * Drives the drag tracker with hand-made events and a window that merely counts capture calls. A
 * press is recorded as pressed and turns into dragging once the pointer has moved half the drag
 * distance from the start point on either axis; a release then tells a drag (true) from a click
 * (false). The tracker keeps start, previous and current points along with button and modifier
 * masks, and the tests read these after each call. The drag distance is shared by all trackers, so
 * the fixture sets it before each test and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include "core/mouse_drag_tracker.h"
#include "core/value_test_helpers.h"

namespace pelarn {
namespace {

// Stand-ins with the accessors of wxMouseEvent and the capture calls of wxWindow.
enum class kind { down, up, motion, other };
// Each button has its own bit, so that held can combine several: left | right is 3. These values
// belong to the fake events; the tracker has its own masks.
enum button : int { none = 0, left = 1, right = 2, middle = 4 };

// LeftDown() and its like report the change that caused the event, while LeftIsDown() and its like
// read the held mask whatever the kind of event. The tracker tests depend on the two being set
// independently.
struct fake_event {
    kind what = kind::other;
    int changed = none; // the button that went down or up
    int held = none;    // buttons down during the event
    int x = 0, y = 0;
    bool shift = false, ctrl = false, alt = false;

    bool LeftDown() const { return what == kind::down && changed == left; }
    bool RightDown() const { return what == kind::down && changed == right; }
    bool MiddleDown() const { return what == kind::down && changed == middle; }
    bool LeftUp() const { return what == kind::up && changed == left; }
    bool RightUp() const { return what == kind::up && changed == right; }
    bool MiddleUp() const { return what == kind::up && changed == middle; }
    bool LeftIsDown() const { return held & left; }
    bool RightIsDown() const { return held & right; }
    bool MiddleIsDown() const { return held & middle; }
    int GetX() const { return x; }
    int GetY() const { return y; }
    bool ShiftDown() const { return shift; }
    bool ControlDown() const { return ctrl; }
    bool AltDown() const { return alt; }
};

// The counters show repeated captures and releases, which the captured flag alone would hide.
struct fake_window {
    bool captured = false;
    int captures = 0;
    int releases = 0;
    bool HasCapture() const { return captured; }
    void CaptureMouse() { captured = true; ++captures; }
    void ReleaseMouse() { captured = false; ++releases; }
};

// held describes the state after the change, so for a press it includes the button itself, as in
// down(right, left | right, 5, 0).
fake_event down(int b, int held, int x, int y)
{
    fake_event e;
    e.what = kind::down;
    e.changed = b;
    e.held = held;
    e.x = x;
    e.y = y;
    return e;
}
// Here held leaves out the released button: none after the last one, left when only left is still
// down.
fake_event up(int b, int held, int x, int y)
{
    fake_event e = down(b, held, x, y);
    e.what = kind::up;
    return e;
}
// changed stays none, so a motion answers false to each of the press and release questions even
// while buttons are held.
fake_event move(int held, int x, int y)
{
    fake_event e;
    e.what = kind::motion;
    e.held = held;
    e.x = x;
    e.y = y;
    return e;
}

using tracker = mouse_drag_tracker;

class mouse_drag_tracker_test : public ::testing::Test {
protected:
    // A distance of 4 puts the threshold at 2 pixels from the start point, which the coordinates
    // in the tests are chosen around.
    void SetUp() override { tracker::set_drag_distance(4, 4); }
    void TearDown() override { tracker::set_drag_distance(0, 0); }

    tracker t;
    fake_window window;
};

TEST_F(mouse_drag_tracker_test, starts_with_nothing_pressed)
{
    EXPECT_EQ(t.buttons, 0);
    EXPECT_EQ(t.modifiers, 0);
    EXPECT_EQ(t.start, screen_point(0, 0));
    EXPECT_EQ(t.current, screen_point(0, 0));
    EXPECT_EQ(t.previous, screen_point(0, 0));
}

TEST_F(mouse_drag_tracker_test, press_records_position_modifiers_and_captures)
{
    fake_event e = down(left, left, 10, 20);
    e.shift = e.alt = true;
    EXPECT_TRUE(t.on_button_down(&window, e));
    EXPECT_EQ(t.buttons, tracker::left_pressed);
    EXPECT_EQ(t.modifiers, tracker::shift_key | tracker::alt_key);
    EXPECT_EQ(t.start, screen_point(10, 20));
    EXPECT_EQ(t.current, screen_point(10, 20));
    EXPECT_EQ(t.previous, screen_point(10, 20));
    EXPECT_TRUE(window.captured);
}

TEST_F(mouse_drag_tracker_test, press_turns_into_a_drag_at_half_the_drag_distance)
{
    t.on_button_down(&window, down(left, left, 10, 10));
    // One pixel is below the threshold of 2, so the result is false. The point is still recorded,
    // as the later check of previous against (11, 10) shows.
    EXPECT_FALSE(t.on_motion(move(left, 11, 10)));
    EXPECT_EQ(t.buttons, tracker::left_pressed);
    // x is now 2 away from the start at 10, which is enough on its own; y has moved by 1 only.
    EXPECT_TRUE(t.on_motion(move(left, 12, 9)));
    EXPECT_EQ(t.buttons, tracker::left_dragging);
    EXPECT_EQ(t.previous, screen_point(11, 10));
    EXPECT_EQ(t.current, screen_point(12, 9));
    EXPECT_EQ(t.start, screen_point(10, 10));
    // True because a drag ends here. The release position is taken in like a motion: the old
    // current point becomes previous.
    EXPECT_TRUE(t.on_button_up(&window, up(left, none, 13, 9)));
    EXPECT_EQ(t.buttons, 0);
    EXPECT_EQ(t.previous, screen_point(12, 9));
    EXPECT_EQ(t.current, screen_point(13, 9));
    EXPECT_FALSE(window.captured);
    EXPECT_EQ(window.releases, 1);
}

TEST_F(mouse_drag_tracker_test, release_without_a_drag_is_a_click)
{
    t.on_button_down(&window, down(right, right, 5, 5));
    t.on_motion(move(right, 6, 5));
    // False marks a click: the pointer moved by 1 and the button was still only pressed. The
    // capture is given back all the same.
    EXPECT_FALSE(t.on_button_up(&window, up(right, none, 6, 5)));
    EXPECT_EQ(t.buttons, 0);
    EXPECT_FALSE(window.captured);
}

TEST_F(mouse_drag_tracker_test, horizontal_and_vertical_distances_are_separate)
{
    // The thresholds become 5 across and 2 down. Moving 4 across is too little, and the following
    // move succeeds through y alone, where -2 counts by its size.
    tracker::set_drag_distance(10, 4);
    t.on_button_down(nullptr, down(middle, middle, 0, 0));
    EXPECT_FALSE(t.on_motion(move(middle, 4, 0)));
    EXPECT_TRUE(t.on_motion(move(middle, 4, -2)));
    EXPECT_EQ(t.buttons, tracker::middle_dragging);
}

TEST_F(mouse_drag_tracker_test, platform_without_a_drag_distance_uses_the_fallback)
{
    // Both zero and a negative distance select the fallback. One pixel short of half of it is no
    // drag; exactly half is, here tried once on each axis.
    tracker::set_drag_distance(0, -1);
    t.on_button_down(nullptr, down(left, left, 0, 0));
    EXPECT_FALSE(t.on_motion(move(left, tracker::fallback_drag_distance / 2 - 1, 0)));
    EXPECT_TRUE(t.on_motion(move(left, 0, tracker::fallback_drag_distance / 2)));
}

TEST_F(mouse_drag_tracker_test, button_joining_a_drag_drags_at_once)
{
    t.on_button_down(&window, down(left, left, 0, 0));
    t.on_motion(move(left, 5, 0));
    // A drag is already running, so the right button skips the pressed state. The window has the
    // capture from the first press and is not asked for it again.
    EXPECT_TRUE(t.on_button_down(&window, down(right, left | right, 5, 0)));
    EXPECT_EQ(t.buttons, tracker::left_dragging | tracker::right_dragging);
    EXPECT_EQ(window.captures, 1);
    // Releasing one of two keeps the capture; the last release frees it.
    EXPECT_TRUE(t.on_button_up(&window, up(right, left, 6, 0)));
    EXPECT_EQ(t.buttons, tracker::left_dragging);
    EXPECT_TRUE(window.captured);
    EXPECT_TRUE(t.on_button_up(&window, up(left, none, 7, 0)));
    EXPECT_FALSE(window.captured);
}

TEST_F(mouse_drag_tracker_test, second_button_pressed_before_a_drag_is_only_pressed)
{
    t.on_button_down(&window, down(left, left, 0, 0));
    EXPECT_TRUE(t.on_button_down(&window, down(middle, left | middle, 0, 0)));
    EXPECT_EQ(t.buttons, tracker::left_pressed | tracker::middle_pressed);
    // The 3 pixels down pass the threshold of 2, and the one motion turns both pressed buttons
    // into dragging ones.
    EXPECT_TRUE(t.on_motion(move(left | middle, 0, 3)));
    EXPECT_EQ(t.buttons, tracker::left_dragging | tracker::middle_dragging);
}

TEST_F(mouse_drag_tracker_test, second_press_of_a_held_button_is_refused)
{
    fake_event first = down(left, left, 1, 2);
    first.ctrl = true;
    t.on_button_down(&window, first);
    fake_event again = down(left, left, 8, 9);
    again.shift = true;
    // A refused press must leave no mark: position, modifiers and capture count stay those of the
    // first press, so ctrl is kept and shift is not added.
    EXPECT_FALSE(t.on_button_down(&window, again));
    EXPECT_EQ(t.buttons, tracker::left_pressed);
    EXPECT_EQ(t.start, screen_point(1, 2));
    EXPECT_EQ(t.current, screen_point(1, 2));
    EXPECT_EQ(t.modifiers, tracker::ctrl_key);
    EXPECT_EQ(window.captures, 1);
}

TEST_F(mouse_drag_tracker_test, only_presses_are_recorded_as_presses)
{
    // The left button is held in this event, but it did not go down in it, and only the change
    // counts.
    EXPECT_FALSE(t.on_button_down(&window, move(left, 3, 3)));
    EXPECT_FALSE(t.on_button_down(&window, up(left, none, 3, 3)));
    EXPECT_EQ(t.buttons, 0);
    EXPECT_FALSE(window.captured);
}

TEST_F(mouse_drag_tracker_test, motion_without_buttons_is_ignored)
{
    EXPECT_FALSE(t.on_motion(move(none, 30, 40)));
    EXPECT_EQ(t.current, screen_point(0, 0));
}

TEST_F(mouse_drag_tracker_test, motion_after_a_release_elsewhere_is_ignored)
{
    t.on_button_down(&window, down(left, left, 0, 0));
    t.on_motion(move(left, 5, 0));
    // The left button came up outside the window: the event no longer holds it.
    EXPECT_FALSE(t.on_motion(move(none, 9, 0)));
    // The refused motion changes neither the point nor the button mask, so the tracker still shows
    // the drag as it last saw it.
    EXPECT_EQ(t.current, screen_point(5, 0));
    EXPECT_EQ(t.buttons, tracker::left_dragging);
}

TEST_F(mouse_drag_tracker_test, release_of_a_button_not_down_changes_nothing)
{
    EXPECT_FALSE(t.on_button_up(&window, up(left, none, 1, 1)));
    window.captured = true; // held by someone else's press
    // Passing no window keeps this press away from the capture that was set by hand, so the check
    // below sees only what the refused release does.
    t.on_button_down(nullptr, down(left, left, 2, 2));
    EXPECT_FALSE(t.on_button_up(&window, up(right, left, 3, 3)));
    EXPECT_EQ(t.buttons, tracker::left_pressed);
    EXPECT_EQ(t.current, screen_point(2, 2));
    EXPECT_TRUE(window.captured);
    // Left is recorded as pressed at this point, yet a motion event is not a release and is
    // refused.
    EXPECT_FALSE(t.on_button_up(&window, move(left, 3, 3)));
}

TEST_F(mouse_drag_tracker_test, reset_clears_buttons_and_modifiers_and_frees_the_capture)
{
    fake_event e = down(left, left, 0, 0);
    e.ctrl = true;
    t.on_button_down(&window, e);
    t.on_motion(move(left, 9, 9));
    // Ends a drag without a release event; the buttons, the modifiers and the capture all go
    // together, so that the next press starts from nothing.
    t.reset(&window);
    EXPECT_EQ(t.buttons, 0);
    EXPECT_EQ(t.modifiers, 0);
    EXPECT_FALSE(window.captured);
    // A new press starts afresh.
    EXPECT_TRUE(t.on_button_down(&window, down(left, left, 4, 4)));
    EXPECT_EQ(t.start, screen_point(4, 4));
}

TEST_F(mouse_drag_tracker_test, works_without_a_window)
{
    // A null pointer of window type and a bare nullptr are both tried, because nullptr has a type
    // of its own from which no window type can be deduced.
    fake_window* no_window = nullptr;
    EXPECT_TRUE(t.on_button_down(no_window, down(left, left, 0, 0)));
    EXPECT_TRUE(t.on_motion(move(left, 0, 2)));
    EXPECT_TRUE(t.on_button_up(no_window, up(left, none, 0, 2)));
    t.on_button_down(nullptr, down(left, left, 0, 0));
    EXPECT_FALSE(t.on_button_up(nullptr, up(left, none, 0, 0)));
    t.reset(nullptr);
    t.reset(no_window);
    EXPECT_EQ(t.buttons, 0);
}

} // namespace
} // namespace pelarn
