// What the view window tests read back from a view: the picture of a frame drawn now,
// as the view showed it.
#pragma once
#include <algorithm>
#include <vector>

#include <GL/gl.h>
#include <wx/image.h>

#include "models/view/ui/model_view_window.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {

// The current GL canvas's back buffer of w x h pixels, top row first.
inline wxImage read_back_buffer(int w, int h)
{
    std::vector<unsigned char> rows(static_cast<std::size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    wxImage image(w, h);
    for (int y = 0; y < h; ++y) std::copy_n(rows.data() + (h - 1 - y) * w * 3, w * 3, image.GetData() + y * w * 3);
    return image;
}

// Draws a frame of the view and reads what it showed, from the screen: whatever the
// frame drew into the back buffer after its swap never reached the screen, and is not
// in this picture either. (Mesa's software front buffer is no such witness: read back,
// it keeps an older frame.)
inline wxImage grab_view(model_view_window& v)
{
    v.redraw_now();
    return read_screen(wxRect(v.ClientToScreen(wxPoint(0, 0)), wxSize(v.client_width(), v.client_height())));
}

// The pixels of another colour than (r, g, b).
inline int count_pixels_not(const wxImage& image, unsigned char r, unsigned char g, unsigned char b)
{
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) != r || image.GetGreen(x, y) != g || image.GetBlue(x, y) != b) ++n;
    return n;
}

// True when both pictures have the same size and the same bytes.
inline bool same_pixels(const wxImage& a, const wxImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    const std::size_t bytes = static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3;
    return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
}

} // namespace pelarn::test
