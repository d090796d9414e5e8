// The point a tool keeps on the selection: the rotation and scale centres, the
// translation and magnet handles, the joint tools' target, and their UV kin. A
// selection event only marks the point stale; it is worked out again once, when it is
// next read or when the program is next idle, whichever comes first. Selecting N items
// one by one (a Shift+click range, a script walking the tree) is then one walk of the
// selection instead of N walks, and the option panel and the views hear of the new
// point once. A reader between two events still gets the point of the selection as it
// stands, so a drag, a button or a script never works with an old one; a script that
// selects and then moves the selection before anything reads the point gets the moved
// selection's point.
//
// A point set by hand replaces a stale one (`drop`), as it replaced the last worked
// out one. The idle call holds the follower only weakly: a tool destroyed before it
// comes is never called.
#pragma once
#include <functional>
#include <memory>

namespace pelarn {

class selection_follower {
public:
    // `recompute` sets the point from the selection.
    explicit selection_follower(std::function<void()> recompute);
    selection_follower(const selection_follower&) = delete;
    selection_follower& operator=(const selection_follower&) = delete;

    // The selection changed: the point is stale until settled.
    void invalidate();
    // Works the point out when it is stale. A failure leaves it stale and is passed on.
    void settle();
    // As `settle`, from a view's drawing: that pass draws the new point already, so a
    // listener need not ask for another (see `settling_for_drawing`).
    void settle_for_drawing();
    // The point was set by hand.
    void drop() { stale_ = false; }

    bool stale() const { return stale_; }
    bool settling_for_drawing() const { return drawing_; }

private:
    std::function<void()> recompute_;
    bool stale_ = false;
    bool drawing_ = false;
    std::shared_ptr<selection_follower*> self_;
};

} // namespace pelarn
