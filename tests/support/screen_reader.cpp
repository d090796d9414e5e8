// Reads pixels back from the X server, apart from the tests: Xlib's macros clash
// with the test framework's names.
#include "support/gui_test_helpers.h"

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/image.h>
#include <wx/utils.h>

namespace pelarn::test {

// The screen's pixels in the rectangle, or an empty image without an X server. The
// Xlib function is taken from the running toolkit, which the tests do not link
// directly.
wxImage read_screen(const wxRect& area)
{
    using get_image_function = XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned,
                                           unsigned long, int);
    auto get_image = reinterpret_cast<get_image_function>(dlsym(RTLD_DEFAULT, "XGetImage"));
    Display* display = wxGetX11Display();
    if (!get_image || !display) return wxImage();
    XImage* x_image = get_image(display, DefaultRootWindow(display), area.x, area.y, area.width,
                                area.height, AllPlanes, ZPixmap);
    if (!x_image) return wxImage();
    wxImage shot(area.width, area.height);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long p = x_image->f.get_pixel(x_image, x, y);
            shot.SetRGB(x, y, (p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
        }
    }
    x_image->f.destroy_image(x_image);
    return shot;
}

} // namespace pelarn::test
