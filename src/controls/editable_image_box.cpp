/*
 * Keeps an image at full size together with a bitmap scaled from it, and paints that bitmap
 * centred in a scrolled window. Changes to the image or to the display size lead to
 * rebuild_scaled_bitmap and a refresh; painting and both coordinate conversions read the bitmap,
 * so it has to match the image by then. Between begin_edit and end_edit the picture is left
 * unpainted while the caller writes into the image.
 */
#include "controls/editable_image_box.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <wx/dcbuffer.h>

#include "util/error.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(editable_image_box, wxScrolledWindow)
    EVT_PAINT(editable_image_box::on_paint)
    EVT_MOUSEWHEEL(editable_image_box::on_mouse_wheel)
wxEND_EVENT_TABLE()

namespace {

constexpr int editable_box_scroll_rate = 16;
// The display never shrinks below a tenth of the image.
constexpr int min_display_divisor = 10;

// Centres a length inside another, or starts at 0 when it does not fit.
int centred(int outer, int inner) { return std::max(0, (outer - inner) / 2); }

} // namespace

editable_image_box::editable_image_box(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size, long style, const wxString& name)
{
    Create(parent, id, pos, size, style, name);
}

bool editable_image_box::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                const wxSize& size, long style, const wxString& name)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The centred origin depends on the client size, so a resize moves the whole picture: a bitmap
    // 100 pixels wide starts at 100 in a window of 300 and at 150 in one of 400.
    return wxScrolledWindow::Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name);
}

void editable_image_box::set_image(const wxImage& image)
{
    image_ = image;
    const wxSize size = image_.IsOk() ? image_.GetSize() : wxSize(0, 0);
    // set_display_size skips the rebuild when it is asked for the current size, so without this
    // branch a new image of the same size would go on showing the old pixels.
    if (size == display_size()) rebuild_scaled_bitmap();
    else set_display_size(size.x, size.y);
    Refresh(false);
}

void editable_image_box::resize_image(int width, int height, bool fit)
{
    if (image_.IsOk() && image_.GetWidth() == width && image_.GetHeight() == height) return;
    if (width <= 0 || height <= 0) image_.Destroy();
    else if (image_.IsOk()) image_.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
    else image_.Create(width, height, true);
    if (fit) {
        const wxSize size = image_.IsOk() ? image_.GetSize() : wxSize(0, 0);
        set_display_size(size.x, size.y);
    }
    // Needed even after set_display_size: without fit that was not called, and with fit it may
    // have found the size unchanged.
    rebuild_scaled_bitmap();
    Refresh(false);
}

void editable_image_box::set_display_size(int width, int height)
{
    const int image_width = image_.IsOk() ? image_.GetWidth() : 0;
    const int image_height = image_.IsOk() ? image_.GetHeight() : 0;
    if (width != display_width_ || height != display_height_) {
        // Each axis is limited on its own, the floor first and the image size last: for an image
        // 1000 wide, a request for 50 gives 100 and one for 1500 gives 1000.
        display_width_ = std::min(image_width, std::max(width, image_width / min_display_divisor));
        display_height_ = std::min(image_height, std::max(height, image_height / min_display_divisor));
        rebuild_scaled_bitmap();
    }
    SetVirtualSize(display_width_, display_height_);
    SetScrollRate(editable_box_scroll_rate, editable_box_scroll_rate);
    Refresh(false);
}

void editable_image_box::zoom_in(float factor)
{
    // The product is cut to whole pixels, so zooming in and out again can lose one: 333 at a
    // factor of 1.5 gives 499, and back again 332.
    set_display_size(int(display_width_ * factor), int(display_height_ * factor));
}

void editable_image_box::zoom_out(float factor)
{
    set_display_size(int(display_width_ / factor), int(display_height_ / factor));
}

wxPoint editable_image_box::image_origin() const
{
    const wxSize client = GetClientSize();
    const wxSize bitmap = scaled_bitmap_.IsOk() ? scaled_bitmap_.GetSize() : wxSize(0, 0);
    return wxPoint(centred(client.x, bitmap.x), centred(client.y, bitmap.y));
}

wxPoint editable_image_box::origin_for(bool logical) const
{
    const wxPoint origin = image_origin();
    return logical ? origin : CalcScrolledPosition(origin);
}

wxPoint editable_image_box::client_to_image(const wxPoint& point, bool logical) const
{
    if (!image_.IsOk() || !scaled_bitmap_.IsOk()) return wxPoint(-1, -1);
    const wxPoint origin = origin_for(logical);
    const double sx = double(image_.GetWidth()) / scaled_bitmap_.GetWidth();
    const double sy = double(image_.GetHeight()) / scaled_bitmap_.GetHeight();
    // With an image 1000 wide shown at 500 and an origin of 100, x = 150 gives 2 * 50 = 100.
    // Nothing limits the result to the image, so a point in the margin can give a pixel outside
    // it.
    return wxPoint(int(std::trunc(sx * (point.x - origin.x))), int(std::trunc(sy * (point.y - origin.y))));
}

wxPoint editable_image_box::image_to_client(const wxPoint& pixel, bool logical) const
{
    if (!image_.IsOk() || !scaled_bitmap_.IsOk()) return wxPoint(-1, -1);
    const wxPoint origin = origin_for(logical);
    const double sx = double(scaled_bitmap_.GetWidth()) / image_.GetWidth();
    const double sy = double(scaled_bitmap_.GetHeight()) / image_.GetHeight();
    // Truncating before the origin is added keeps the rounding the same at each scroll position:
    // 1.5 with an origin of -32 gives -31, where truncating the sum would give -30.
    return wxPoint(int(std::trunc(sx * pixel.x)) + origin.x, int(std::trunc(sy * pixel.y)) + origin.y);
}

wxImage& editable_image_box::begin_edit()
{
    if (editing_) PELARN_THROW(std::logic_error, "already editing");
    editing_ = true;
    return image_;
}

void editable_image_box::end_edit()
{
    if (!editing_) PELARN_THROW(std::logic_error, "not editing");
    editing_ = false;
    rebuild_scaled_bitmap();
    Refresh(false);
}

void editable_image_box::draw(wxDC& dc)
{
    if (scaled_bitmap_.IsOk() && !editing_) dc.DrawBitmap(scaled_bitmap_, image_origin(), false);
}

void editable_image_box::rebuild_scaled_bitmap()
{
    // A display size of 0 (an image under ten pixels shown at a tenth) has no bitmap.
    if (image_.IsOk() && display_width_ > 0 && display_height_ > 0) {
        scaled_bitmap_ = wxBitmap(image_.Scale(display_width_, display_height_, wxIMAGE_QUALITY_HIGH));
    } else {
        scaled_bitmap_ = wxNullBitmap;
    }
}

void editable_image_box::on_paint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    // Drawn before DoPrepareDC shifts the origin, so it covers the visible area at any scroll
    // position; the picture after it is placed in scrolled-area coordinates.
    dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
    DoPrepareDC(dc);
    draw(dc);
}

void editable_image_box::on_mouse_wheel(wxMouseEvent& event)
{
    // The wheel scrolls (the application's filter does that); it never zooms here.
    event.Skip();
}

} // namespace pelarn
