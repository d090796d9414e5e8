// The checks every tool point that follows the selection passes, the model tools' and
// the UV tools' alike, written once over what differs between them: how items are
// selected one by one, how the tool's point is read and set by hand, and the point a
// fresh computation from the selection gives. Each tool's table runs them with a
// tool current and its point's events collected in `heard`.
#pragma once
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>

namespace pelarn::test {

template <class Point>
struct follower_subject {
    // The items selectable one by one.
    int item_count = 0;
    // Selects the items [from, to) one by one, as a Shift+click range or a script.
    std::function<void(int, int)> select;
    // The tool's point through its getter, and set by hand through its setter.
    std::function<Point()> point;
    std::function<void(const Point&)> set_point;
    // The point a fresh computation from the selection gives.
    std::function<Point()> fresh;
    // Makes no tool of the kind current.
    std::function<void()> stop_following;
};

// A step on many items is worked out once, when the point is read or when the
// program is idle, and it is then what a fresh computation gives.
template <class Point>
void expect_worked_out_once_when_read_or_idle(const follower_subject<Point>& s, std::vector<Point>& heard)
{
    s.select(0, s.item_count / 2);
    EXPECT_LE(heard.size(), 1u);
    heard.clear();
    EXPECT_EQ(s.point(), s.fresh());
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(s.point(), s.fresh());
    EXPECT_EQ(heard.size(), 1u);

    // Nobody reads: the idle call tells the panel.
    heard.clear();
    s.select(s.item_count / 2, s.item_count);
    EXPECT_TRUE(heard.empty());
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], s.fresh());
    EXPECT_EQ(s.point(), s.fresh());
    EXPECT_EQ(heard.size(), 1u);
}

// A point set by hand replaces a stale one; a point left when the tool stopped being
// current stays as the selection left it then.
template <class Point>
void expect_set_by_hand_or_left_stays(const follower_subject<Point>& s, const Point& typed)
{
    s.select(0, 10);
    s.set_point(typed);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(s.point(), typed);

    s.select(10, 20);
    const Point left = s.fresh();
    s.stop_following();
    s.select(20, 30);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(s.point(), left);
}

} // namespace pelarn::test
