/*
 * Paints one bitmap, unscaled, over a filled background. set_bitmap stores it and makes its size
 * the virtual size, which gives the scroll bars their range; on_paint then places it by the client
 * size. An invalid bitmap counts as 0 x 0 and leaves only the background.
 */
#include "controls/image_box.h"

#include <algorithm>

#include <wx/dcbuffer.h>

namespace pelarn {

wxBEGIN_EVENT_TABLE(image_box, wxScrolledWindow)
    EVT_PAINT(image_box::on_paint)
wxEND_EVENT_TABLE()

namespace {
constexpr int image_box_scroll_rate = 16;
}

image_box::image_box(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     long style, const wxString& name)
{
    Create(parent, id, pos, size, style, name);
}

bool image_box::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxString& name)
{
    // The paint handler fills every pixel itself; the toolkit must not erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return wxScrolledWindow::Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name);
}

void image_box::set_bitmap(const wxBitmap& bitmap)
{
    bitmap_ = bitmap;
    const wxSize size = bitmap_.IsOk() ? bitmap_.GetSize() : wxSize(0, 0);
    SetVirtualSize(size);
    SetScrollRate(image_box_scroll_rate, image_box_scroll_rate);
    Refresh(false);
}

void image_box::on_paint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    // Has to come before DoPrepareDC: in shifted coordinates a rectangle at (0, 0) would scroll
    // away with the picture and leave part of the window unfilled.
    dc.DrawRectangle(wxPoint(0, 0), client);
    DoPrepareDC(dc);
    if (!bitmap_.IsOk()) return;
    // Centred while smaller than the window; from the top-left corner otherwise.
    const int x = std::max(0, (client.x - bitmap_.GetWidth()) / 2);
    const int y = std::max(0, (client.y - bitmap_.GetHeight()) / 2);
    dc.DrawBitmap(bitmap_, x, y, false);
}

} // namespace pelarn
