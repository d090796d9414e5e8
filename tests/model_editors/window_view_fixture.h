// A real GL model view in a frame under Xvfb with a headless twin of the same size,
// for the tests that drive editors through the view's own mouse handling and compare
// with the headless geometry. Front view, four pixels per unit. Screenshots of the
// view are written when PELARN_SCREENSHOT_DIR names a folder.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <GL/gl.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include "model_editors/editor_test_fixture.h"
#include "models/view/ui/model_view_window.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {

class window_view_test : public editor_test {
protected:
    static constexpr int side = 300;

    void SetUp() override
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
        for (int i = 0; i < 20; ++i) wxYield();
        twin = axis_view();
        twin->set_client_size(window->client_width(), window->client_height());
    }

    void TearDown() override
    {
        model_editor_manager::instance().set_current(nullptr);
        frame->Destroy();
        for (int i = 0; i < 5; ++i) wxYield();
        editor_test::TearDown();
    }

    static wxMouseEvent mouse(wxEventType type, screen_point p, bool left, int keys)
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

    // Press, `steps` moves, release, as the toolkit would deliver them; `held` are
    // the keys down during the moves (those of the press when -1). `before_release`
    // runs while the button is still down (a screenshot of the tool at work).
    void window_drag(screen_point a, screen_point b, int keys, int held = -1, int steps = 4,
                     const std::function<void()>& before_release = {})
    {
        if (held < 0) held = keys;
        auto down = mouse(wxEVT_LEFT_DOWN, a, true, keys);
        window->on_mouse_down(down);
        for (int i = 1; i <= steps; ++i) {
            auto move = mouse(wxEVT_MOTION,
                              screen_point(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps), true, held);
            window->on_motion(move);
        }
        if (before_release) before_release();
        auto up = mouse(wxEVT_LEFT_UP, b, false, held);
        window->on_mouse_up(up);
    }

    // The window pixel of a world point in the front view.
    screen_point pixel_of(const vector& p) const
    {
        screen_point q;
        EXPECT_TRUE(window->project(p, q));
        return q;
    }

    // What the window picks at a pixel.
    std::pair<object*, int> pick_at(screen_point p)
    {
        object* picked = nullptr;
        int part = -1;
        window->hit_test_by_opengl(p, picked, part);
        return {picked, part};
    }

    void screenshot(const char* name)
    {
        const char* dir = std::getenv("PELARN_SCREENSHOT_DIR");
        if (!dir) return;
        window->redraw_now();
        const int w = window->client_width(), h = window->client_height();
        std::vector<unsigned char> rows(static_cast<std::size_t>(w) * h * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        wxImage image(w, h);
        for (int y = 0; y < h; ++y) std::copy_n(rows.data() + (h - 1 - y) * w * 3, w * 3, image.GetData() + y * w * 3);
        image.SaveFile(wxString::Format("%s/view_%s.png", dir, name), wxBITMAP_TYPE_PNG);
    }

    wxFrame* frame = nullptr;
    model_view_window* window = nullptr;
    std::unique_ptr<model_view> twin;
};

} // namespace pelarn::test
