/*
 * Builds a real window around the model view and feeds it hand-made wxWidgets mouse events by
 * calling its handlers directly, not through the event queue. Setup shows the frame and lets the
 * toolkit settle before the headless twin copies its client size, so a pixel means the same in
 * both. Drags reduce to a path of press, moves and release, which runs synchronously.
 */
#include "model_editors/window_view_fixture.h"

#include <algorithm>
#include <cstdlib>

#include <GL/gl.h>
#include <wx/image.h>
#include <wx/sizer.h>

namespace pelarn::test {

void window_view_test::SetUp()
{
    editor_test::SetUp();
    // Four pixels per unit.
    model_view::set_mm_per_pixel(0.25f);
    model_view::set_do_hittest_by_opengl(true);
    frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(side, side));
    window = new model_view_window(frame);
    window->set_type(model_view_type::front);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(side, side);
    frame->Show();
    frame->Layout();
    // Showing and layout finish through pending events; these must run before the client size is
    // read for the twin.
    for (int i = 0; i < 20; ++i) wxYield();
    twin = axis_view();
    twin->set_client_size(window->client_width(), window->client_height());
}

// The editor is dropped while the window still exists. Destroy() only schedules the frame's
// deletion, so the yields give it a chance to happen before the base class tears down.
void window_view_test::TearDown()
{
    model_editor_manager::instance().set_current(nullptr);
    frame->Destroy();
    for (int i = 0; i < 5; ++i) wxYield();
    editor_test::TearDown();
}

wxMouseEvent window_view_test::mouse(wxEventType type, screen_point p, bool left, int keys)
{
    wxMouseEvent e(type);
    e.m_x = p.x;
    e.m_y = p.y;
    e.m_leftDown = left;
    e.SetShiftDown(keys & mouse_drag_tracker::shift_key);
    e.SetControlDown(keys & mouse_drag_tracker::ctrl_key);
    e.SetAltDown(keys & mouse_drag_tracker::alt_key);
    return e;
}

void window_view_test::window_drag(screen_point a, screen_point b, int keys, int held,
                                   const std::function<void()>& before_release)
{
    std::vector<screen_point> path{a};
    // Multiplying before dividing makes the fourth point exactly b: from x = 100 to 110 the moves
    // go to 102, 105, 107 and 110.
    for (int i = 1; i <= 4; ++i) path.emplace_back(a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4);
    window_path(path, keys, held, before_release);
}

// The path needs at least one point; with just one it is a press and a release. The release
// carries the held keys, not those of the press.
void window_view_test::window_path(const std::vector<screen_point>& path, int keys, int held,
                                   const std::function<void()>& before_release)
{
    if (held < 0) held = keys;
    auto down = mouse(wxEVT_LEFT_DOWN, path.front(), true, keys);
    window->on_mouse_down(down);
    for (std::size_t i = 1; i < path.size(); ++i) {
        auto move = mouse(wxEVT_MOTION, path[i], true, held);
        window->on_motion(move);
    }
    if (before_release) before_release();
    auto up = mouse(wxEVT_LEFT_UP, path.back(), false, held);
    window->on_mouse_up(up);
}

void window_view_test::window_click(screen_point p, int keys)
{
    auto down = mouse(wxEVT_LEFT_DOWN, p, true, keys);
    window->on_mouse_down(down);
    auto up = mouse(wxEVT_LEFT_UP, p, false, keys);
    window->on_mouse_up(up);
}

void window_view_test::window_right_click(screen_point p)
{
    auto down = mouse(wxEVT_RIGHT_DOWN, p, false, 0);
    window->on_mouse_down(down);
    auto up = mouse(wxEVT_RIGHT_UP, p, false, 0);
    window->on_mouse_up(up);
}

screen_point window_view_test::pixel_of(const vector& p) const
{
    screen_point q;
    // A failed projection marks the test as failed but does not stop it; the point is returned
    // anyway.
    EXPECT_TRUE(window->project(p, q));
    return q;
}

void window_view_test::screenshot(const char* name)
{
    const char* dir = std::getenv("PELARN_SCREENSHOT_DIR");
    if (!dir) return;
    window->redraw_now();
    const int w = window->client_width(), h = window->client_height();
    std::vector<unsigned char> rows(static_cast<std::size_t>(w) * h * 3);
    // Rows are packed without padding to match the buffer: at a width of 299 the default alignment
    // of 4 would write 900 bytes per row instead of 897.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    wxImage image(w, h);
    // OpenGL returns the bottom row first and wxImage stores the top row first, so row 0 of the
    // image is read from row h - 1.
    for (int y = 0; y < h; ++y) std::copy_n(rows.data() + (h - 1 - y) * w * 3, w * 3, image.GetData() + y * w * 3);
    image.SaveFile(wxString::Format("%s/view_%s.png", dir, name), wxBITMAP_TYPE_PNG);
}

} // namespace pelarn::test
