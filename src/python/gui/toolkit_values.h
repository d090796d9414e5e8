// Values a script hands to the toolkit, checked on their way in. GTK refuses some
// values with a critical message on standard error and then keeps or shows something
// else (a text box given a text that holds a NUL empties itself; a widget given a
// size below -1 keeps it as its size request; a window wider or taller than 32767
// pixels is refused by the display), so such values raise ValueError here, before
// any window is changed.
//
// Every text of a script window (labels, titles, items, page and box texts) goes
// through `to_toolkit_text`, every window size through `toolkit_window_size`.
#pragma once
#include <stdexcept>
#include <string>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

// The text as the toolkit takes it (UTF-8, see to_wx_string); std::invalid_argument
// "a text cannot hold a NUL character" when it holds one: the toolkit's texts end at
// the first NUL.
inline wxString to_toolkit_text(const std::string& text)
{
    if (text.find('\0') != std::string::npos) PELARN_THROW(std::invalid_argument, "a text cannot hold a NUL character");
    return to_wx_string(text);
}

// The size itself; std::invalid_argument "invalid window size" when an extent is
// below -1 (-1 keeps the current extent) or above 32767, the largest native window.
inline wxSize toolkit_window_size(const wxSize& size)
{
    constexpr int largest_extent = 32767;
    if (size.x < -1 || size.y < -1 || size.x > largest_extent || size.y > largest_extent)
        PELARN_THROW(std::invalid_argument, "invalid window size");
    return size;
}

} // namespace pelarn::py::gui
