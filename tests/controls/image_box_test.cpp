/*
 * Checks what the box really paints by reading its pixels back from the screen. Each test sets a
 * bitmap, or none, on a box with a blue background, has it painted and compares single pixels of
 * the shot. Blue marks the places the bitmap must not cover, while red and green bitmaps mark
 * those it must. Scroll sizes and flags are asked from the window directly.
 */
#include "controls/image_box.h"

#include <wx/sizer.h>

#include "controls/controls_test_fixture.h"

namespace pelarn {
namespace {

// The window's client area as the X server shows it, once the paint has gone through.
wxImage client_shot(wxWindow* window)
{
    window->Refresh();
    window->Update();
    test::pump_events(20);
    const wxImage shot =
        test::read_screen(wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize()));
    EXPECT_TRUE(shot.IsOk()) << "no X server to read";
    return shot;
}

wxColour pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxBitmap filled_bitmap(int w, int h, const wxColour& colour)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

const wxColour blue(0, 0, 255);

class image_box_test : public test::controls_test {
protected:
    void SetUp() override
    {
        controls_test::SetUp();
        // The border takes part of the 120 x 100, so the tests ask for the client size instead of
        // assuming it.
        box = new image_box(panel, wxID_ANY, wxDefaultPosition, wxSize(120, 100),
                            wxHSCROLL | wxVSCROLL | wxSIMPLE_BORDER, wxT("image_box"));
        box->SetBackgroundColour(blue);
        panel->GetSizer()->Add(box, 0, wxALL, 4);
        layout();
    }

    image_box* box = nullptr;
};

TEST_F(image_box_test, repaints_whole_on_resize)
{
    // A centred bitmap moves when the box is resized; without this flag the toolkit may repaint
    // only the newly exposed strips and leave the old picture standing.
    EXPECT_TRUE(box->HasFlag(wxFULL_REPAINT_ON_RESIZE));
}

TEST_F(image_box_test, an_empty_box_paints_its_background_over_no_scroll_area)
{
    box->set_bitmap(wxNullBitmap);
    EXPECT_EQ(box->GetVirtualSize(), box->GetClientSize());  // nothing to scroll
    EXPECT_FALSE(box->bitmap().IsOk());
    const wxImage shot = client_shot(box);
    EXPECT_EQ(pixel(shot, 10, 10), blue);
    EXPECT_EQ(pixel(shot, shot.GetWidth() / 2, shot.GetHeight() / 2), blue);
}

TEST_F(image_box_test, a_small_bitmap_is_centred)
{
    box->set_bitmap(filled_bitmap(20, 10, wxColour(255, 0, 0)));
    EXPECT_EQ(box->bitmap().GetSize(), wxSize(20, 10));
    const wxSize client = box->GetClientSize();
    // In a client area of 118 x 98, for example, the corner is at 49, 44 and the last red pixel at
    // 68, 53.
    const wxPoint corner((client.x - 20) / 2, (client.y - 10) / 2);
    const wxImage shot = client_shot(box);
    EXPECT_EQ(pixel(shot, corner.x, corner.y), wxColour(255, 0, 0));
    EXPECT_EQ(pixel(shot, corner.x + 19, corner.y + 9), wxColour(255, 0, 0));
    // One pixel outside each tested corner must be background, which catches a shift or a size
    // that is off by one.
    EXPECT_EQ(pixel(shot, corner.x - 1, corner.y), blue);
    EXPECT_EQ(pixel(shot, corner.x + 20, corner.y + 9), blue);
    EXPECT_EQ(pixel(shot, 2, 2), blue);
}

TEST_F(image_box_test, a_large_bitmap_starts_at_the_corner_and_scrolls)
{
    // Larger than the box both ways, so there is no space to centre in and the first pixel is
    // already bitmap.
    box->set_bitmap(filled_bitmap(400, 300, wxColour(0, 255, 0)));
    EXPECT_EQ(box->GetVirtualSize(), wxSize(400, 300));
    int x_unit = 0, y_unit = 0;
    box->GetScrollPixelsPerUnit(&x_unit, &y_unit);
    EXPECT_EQ(x_unit, 16);
    EXPECT_EQ(y_unit, 16);
    const wxImage shot = client_shot(box);
    EXPECT_EQ(pixel(shot, 0, 0), wxColour(0, 255, 0));
}

} // namespace
} // namespace pelarn
