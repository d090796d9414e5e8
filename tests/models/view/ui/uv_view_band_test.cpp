// The rubber band of the UV view on a real canvas: every move of the band shows the
// picture a whole frame gives, also after the view changed under the band.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include "core/document.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "models/view/ui/uv_view_window.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "view_capture.h"
#include "view_test_support.h"

namespace pelarn {
namespace {

// The UV view, keeping the picture of every frame it shows: the back buffer read just
// before the swap puts it on screen.
class shown_uv_view : public uv_view_window {
public:
    using uv_view_window::uv_view_window;
    bool SwapBuffers() override
    {
        shown = test::read_back_buffer(client_width(), client_height());
        return uv_view_window::SwapBuffers();
    }
    wxImage shown;
};

wxImage shown_picture(shown_uv_view& v) { return v.shown.Copy(); }

wxMouseEvent band_mouse(wxEventType type, int x, int y, bool left)
{
    wxMouseEvent e(type);
    e.m_x = x;
    e.m_y = y;
    e.m_leftDown = left;
    return e;
}

class uv_view_band_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        test::start_view_scene();
        frame_ = new wxFrame(nullptr, wxID_ANY, "uv", wxDefaultPosition, wxSize(400, 400));
        view_ = new shown_uv_view(frame_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view_, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->SetClientSize(300, 300);
        frame_->Show();
        frame_->Layout();
        test::pump_events(20);
        view_->set_uv_per_pixel(1.0f / 250.0f);
        view_->set_center(uv(0.5f, 0.5f));
        // 8 x 8 quads over the unit square, their uvs following their positions.
        auto* mesh = new polygon_mesh();
        {
            polygon_mesh_elements e(mesh);
            const int n = 8;
            for (int y = 0; y <= n; ++y)
                for (int x = 0; x <= n; ++x) e.vertices().emplace_back(vector(float(x), float(y), 0));
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const int v = y * (n + 1) + x;
                    e.faces().emplace_back(v, v + 1, v + n + 2, v + n + 1, nullptr, false);
                    const float s = 1.0f / n;
                    const uv corners[4] = {uv(x * s, y * s), uv((x + 1) * s, y * s), uv((x + 1) * s, (y + 1) * s),
                                           uv(x * s, (y + 1) * s)};
                    for (int k = 0; k < 4; ++k) e.faces().back().uv_list[k] = corners[k];
                }
            mesh->build_edges({});
        }
        document::instance().add_data(mesh);
        model::root()->add_child(mesh);
        mesh->set_select(true);
        mesh_ = mesh;
    }

    void TearDown() override
    {
        frame_->Destroy();
        test::pump_events(5);
        document::instance().init();
    }

    // The band's move to (x, y), then the picture a whole frame of the same state gives.
    void expect_move_shows_the_whole_frame(int x, int y)
    {
        auto move = band_mouse(wxEVT_MOTION, x, y, true);
        view_->on_motion(move);
        const wxImage moved = shown_picture(*view_);
        view_->paint_now();
        const wxImage whole = shown_picture(*view_);
        EXPECT_TRUE(test::same_pixels(moved, whole)) << "band to " << x << "," << y;
    }

    wxFrame* frame_ = nullptr;
    shown_uv_view* view_ = nullptr;
    polygon_mesh* mesh_ = nullptr;
};

TEST_F(uv_view_band_test, every_move_of_the_band_shows_the_picture_of_a_whole_frame)
{
    auto down = band_mouse(wxEVT_LEFT_DOWN, 10, 10, true);
    view_->on_mouse_down(down);
    ASSERT_TRUE(view_->rubber_band_active());
    test::pump_events(5);
    const wxImage before = shown_picture(*view_);
    ASSERT_TRUE(before.IsOk());
    for (int i = 1; i <= 6; ++i) expect_move_shows_the_whole_frame(10 + 40 * i, 10 + 35 * i);
    if (const char* dir = std::getenv("PELARN_SCREENSHOT_DIR")) {
        before.SaveFile(wxString::FromUTF8(std::string(dir) + "/uv_band_before.png"), wxBITMAP_TYPE_PNG);
        shown_picture(*view_).SaveFile(wxString::FromUTF8(std::string(dir) + "/uv_band_moved.png"), wxBITMAP_TYPE_PNG);
    }
    // The band is drawn: the picture changed from the press's.
    EXPECT_FALSE(test::same_pixels(before, shown_picture(*view_)));

    // The view changes under the band: the next move shows the change.
    view_->set_grid_shown(!view_->grid_shown());
    mesh_->select_uv(mesh_->uv_id(0, 0), true);
    expect_move_shows_the_whole_frame(120, 200);
    view_->set_center(uv(0.4f, 0.5f));
    expect_move_shows_the_whole_frame(140, 220);
    // A frame smaller than the kept one.
    frame_->SetClientSize(250, 200);
    test::pump_until([&] { return view_->client_width() == 250 && view_->client_height() == 200; });
    test::pump_events(5);
    expect_move_shows_the_whole_frame(100, 150);

    auto up = band_mouse(wxEVT_LEFT_UP, 100, 150, false);
    view_->on_mouse_up(up);
    EXPECT_FALSE(view_->rubber_band_active());
}

} // namespace
} // namespace pelarn
