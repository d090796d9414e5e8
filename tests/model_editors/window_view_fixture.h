// The ground of the tests that drive editors through a real GL model view under Xvfb:
// a front view of 300 x 300 pixels at four pixels per unit that picks with the GL
// selection buffer, a headless twin of the same size to run the same input through
// the view geometry alone, synthetic mouse events delivered to the view's handlers as
// the toolkit would deliver them, and screenshots of the view for a person to look at
// (written only when PELARN_SCREENSHOT_DIR names a folder).
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/frame.h>

#include "model_editors/editor_test_fixture.h"
#include "models/view/ui/model_view_window.h"

namespace pelarn::test {

class window_view_test : public editor_test {
protected:
    static constexpr int side = 300;

    void SetUp() override;
    void TearDown() override;

    static wxMouseEvent mouse(wxEventType type, screen_point p, bool left, int keys);

    // Press, four moves, release; `held` are the keys down during the moves (those of
    // the press when -1). `before_release` runs after the last move.
    void window_drag(screen_point a, screen_point b, int keys, int held = -1,
                     const std::function<void()>& before_release = {});
    // Press at the first point, a move to each further one, release at the last.
    void window_path(const std::vector<screen_point>& path, int keys, int held = -1,
                     const std::function<void()>& before_release = {});
    // A left press and release at one point, without a move.
    void window_click(screen_point p, int keys = 0);
    void window_right_click(screen_point p);

    // The window pixel of a world point in the view.
    screen_point pixel_of(const vector& p) const;

    // The view as drawn now, as <dir>/view_<name>.png.
    void screenshot(const char* name);

    wxFrame* frame = nullptr;
    model_view_window* window = nullptr;
    std::unique_ptr<model_view> twin;
};

} // namespace pelarn::test
