#include "model_editors/selection_follower.h"

#include <exception>
#include <utility>

#include <wx/app.h>

namespace pelarn {

selection_follower::selection_follower(std::function<void()> recompute)
    : recompute_(std::move(recompute)), self_(std::make_shared<selection_follower*>(this))
{
}

void selection_follower::invalidate()
{
    if (stale_) return;
    stale_ = true;
    // One idle call for each stale spell, so the panel shows the point after the step
    // even when nothing reads it.
    if (!wxTheApp) return;
    std::weak_ptr<selection_follower*> weak = self_;
    wxTheApp->CallAfter([weak] {
        const auto self = weak.lock();
        if (!self) return;
        try {
            (*self)->settle();
        } catch (const std::exception&) {
            // Still stale: the next reader works it out again and hears of the failure.
        }
    });
}

void selection_follower::settle()
{
    if (!stale_) return;
    // Cleared first: the point's own event lets listeners read it, and those reads
    // must not start the work again.
    stale_ = false;
    try {
        recompute_();
    } catch (...) {
        stale_ = true;
        throw;
    }
}

void selection_follower::settle_for_drawing()
{
    const bool was = drawing_;
    drawing_ = true;
    try {
        settle();
    } catch (...) {
        drawing_ = was;
        throw;
    }
    drawing_ = was;
}

} // namespace pelarn
