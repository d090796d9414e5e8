/*
 * Checks how the box sizes its image on screen, converts points between window and image, and
 * guards edits. Each test gets a fresh box inside the fixture's panel, gives it an image and reads
 * the results back through its public methods. Display size, centring and scroll offset all enter
 * the point conversion, so the tests vary them one after another. Access to the pixels goes
 * through begin_edit, which must be closed by end_edit before the next begin_edit.
 */
#include "controls/editable_image_box.h"

#include <ostream>
#include <stdexcept>

#include <wx/sizer.h>

#include "controls/controls_test_fixture.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

class editable_image_box_test : public test::controls_test {
protected:
    void SetUp() override
    {
        controls_test::SetUp();
        // The panel is the parent and deletes the box with itself, so the fixture has no clean-up
        // of its own for it.
        box = new editable_image_box(panel, wxID_ANY, wxDefaultPosition, wxSize(200, 150));
        panel->GetSizer()->Add(box, 0, wxALL, 4);
        layout();
    }

    editable_image_box* box = nullptr;
};

TEST_F(editable_image_box_test, a_new_image_shows_at_full_size)
{
    box->set_image(wxImage(400, 300));
    EXPECT_EQ(box->display_size(), wxSize(400, 300));
    EXPECT_EQ(box->GetVirtualSize(), wxSize(400, 300));
    // An invalid image takes the old one away, and the display size falls back to zero.
    box->set_image(wxImage());
    EXPECT_EQ(box->display_size(), wxSize(0, 0));
}

struct display_case {
    wxSize asked;
    wxSize shown;
};
// GoogleTest finds this by its name and argument type and prints the asked size when a case fails.
void PrintTo(const display_case& c, std::ostream* os) { *os << c.asked.x << "x" << c.asked.y; }

class display_size_test : public editable_image_box_test,
                          public ::testing::WithParamInterface<display_case> {};

// A 400 x 300 image is shown between a tenth and its full size.
TEST_P(display_size_test, stays_between_a_tenth_and_the_full_image)
{
    box->set_image(wxImage(400, 300));
    box->set_display_size(GetParam().asked.x, GetParam().asked.y);
    EXPECT_EQ(box->display_size(), GetParam().shown);
}

// Width and height are limited separately: for 400 x 300 the range is 40 to 400 across and 30 to
// 300 down. The 200 x 100 case passes unchanged, so the image's proportions are not enforced, and
// zero or negative requests end at the lower limit.
INSTANTIATE_TEST_SUITE_P(sizes, display_size_test, ::testing::Values(
    display_case{wxSize(1, 1), wxSize(40, 30)},
    display_case{wxSize(1000, 1000), wxSize(400, 300)},
    display_case{wxSize(200, 100), wxSize(200, 100)},
    display_case{wxSize(0, -5), wxSize(40, 30)}));

TEST_F(editable_image_box_test, zoom_is_capped_at_the_image_size)
{
    box->set_image(wxImage(400, 300));
    // 400 * 1.2 would be 480, so the size stays at 400 x 300. Halving gives 200 x 150, and 1.2
    // times that is 240 x 180, below the cap.
    box->zoom_in(1.2f);
    EXPECT_EQ(box->display_size(), wxSize(400, 300));
    box->zoom_out(2.0f);
    EXPECT_EQ(box->display_size(), wxSize(200, 150));
    box->zoom_in(1.2f);
    EXPECT_EQ(box->display_size(), wxSize(240, 180));
}

TEST_F(editable_image_box_test, without_an_image_points_convert_to_minus_one)
{
    EXPECT_EQ(box->client_to_image(wxPoint(5, 5), true), wxPoint(-1, -1));
    EXPECT_EQ(box->image_to_client(wxPoint(5, 5), false), wxPoint(-1, -1));
}

TEST_F(editable_image_box_test, converts_through_a_centred_half_size_display)
{
    box->set_image(wxImage(200, 100));
    box->set_display_size(100, 50);
    const wxSize client = box->GetClientSize();
    // The display is smaller than the client area, so half of the space left over lies on each
    // side.
    const wxPoint origin((client.x - 100) / 2, (client.y - 50) / 2);
    EXPECT_EQ(box->image_origin(), origin);
    // Each display pixel covers two image pixels, so 10, 5 from the origin is image point 20, 10.
    // Points outside are not clamped: one pixel before the origin gives -2, -2.
    EXPECT_EQ(box->client_to_image(origin + wxPoint(10, 5), true), wxPoint(20, 10));
    EXPECT_EQ(box->image_to_client(wxPoint(20, 10), true), origin + wxPoint(10, 5));
    EXPECT_EQ(box->client_to_image(origin - wxPoint(1, 1), false), wxPoint(-2, -2));
}

TEST_F(editable_image_box_test, client_points_take_the_scroll_offset_into_account)
{
    box->set_image(wxImage(800, 600));
    box->Scroll(2, 1);  // 32 and 16 pixels
    test::pump_events();
    // With false the scroll offset is added to the client point; with true the point is taken as
    // already including it, so 0, 0 stays 0, 0.
    EXPECT_EQ(box->client_to_image(wxPoint(0, 0), false), wxPoint(32, 16));
    EXPECT_EQ(box->client_to_image(wxPoint(0, 0), true), wxPoint(0, 0));
    EXPECT_EQ(box->image_to_client(wxPoint(32, 16), false), wxPoint(0, 0));
}

TEST_F(editable_image_box_test, resize_image_empties_creates_black_and_fits)
{
    // One zero side is enough to empty the image, whatever the other side is. Even an empty image
    // needs its begin_edit closed.
    box->resize_image(0, 10, true);
    EXPECT_FALSE(box->begin_edit().IsOk());
    box->end_edit();

    box->resize_image(30, 20, false);
    EXPECT_EQ(box->display_size(), wxSize(0, 0));  // without fit the display stays
    wxImage& created = box->begin_edit();
    EXPECT_EQ(created.GetSize(), wxSize(30, 20));
    // The channels cannot be negative, so a sum of 0 means each of them is 0.
    EXPECT_EQ(created.GetRed(15, 10) + created.GetGreen(15, 10) + created.GetBlue(15, 10), 0);
    box->end_edit();

    box->resize_image(60, 40, true);
    EXPECT_EQ(box->display_size(), wxSize(60, 40));

    box->resize_image(0, 0, true);
    EXPECT_FALSE(box->begin_edit().IsOk());
    box->end_edit();
    EXPECT_EQ(box->display_size(), wxSize(0, 0));
}

TEST_F(editable_image_box_test, edits_are_bracketed_once)
{
    box->set_image(wxImage(10, 10));
    wxImage& image = box->begin_edit();
    image.SetRGB(0, 0, 255, 0, 0);
    // The refused second call leaves the first edit open, which is why the end_edit after it
    // succeeds.
    EXPECT_THROW_MESSAGE(box->begin_edit(), std::logic_error, "already editing");
    box->end_edit();
    EXPECT_THROW_MESSAGE(box->end_edit(), std::logic_error, "not editing");
    EXPECT_EQ(box->begin_edit().GetRed(0, 0), 255);
    box->end_edit();
}

TEST_F(editable_image_box_test, a_tiny_image_at_a_tenth_has_nothing_to_show)
{
    box->set_image(wxImage(5, 5));
    box->set_display_size(0, 0);  // a tenth of 5 is 0
    EXPECT_EQ(box->display_size(), wxSize(0, 0));
    // With a display size of zero there is no scale to convert by, so the answer is the same as
    // without an image.
    EXPECT_EQ(box->client_to_image(wxPoint(1, 1), true), wxPoint(-1, -1));
    // Forces a paint at zero size; the test only needs it to get through.
    box->Refresh();
    box->Update();
    test::pump_events();
}

} // namespace
} // namespace pelarn
