// Values a script hands to the toolkit, checked on their way in. GTK refuses some
// values with a critical message on standard error and then keeps or shows something
// else (a text box given a text that holds a NUL empties itself; a widget given a
// size below -1 keeps it as its size request; a window wider or taller than 32767
// pixels is refused by the display), so such values raise ValueError here, before
// any window is changed.
//
// Every text of a script window (labels, titles, items, page and box texts) goes
// through `to_toolkit_text`, every window size through `toolkit_window_size`.
//
// Every text a script hands a window (labels, titles, items, page and tree texts, a
// text box's text, a wildcard, a message) crosses as names do (python/script_name.h):
// a script may give bytes that are not UTF-8, or the str with surrogate escapes that
// such bytes read as, and reads back that str; pybind11's own std::string would take
// the bytes and then fail with UnicodeDecodeError on reading them. `script_text` is
// that value: a door takes and gives it, never a plain std::string.
#pragma once
#include <stdexcept>
#include <string>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "python/script_name.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

using script_text = script_name;

// The text itself; std::invalid_argument "a text cannot hold a NUL character" when it
// holds one: the toolkit's texts end at the first NUL. Every text a window is given
// passes here, shown only (a message box's) or kept.
inline const std::string& toolkit_text_bytes(const std::string& text)
{
    if (text.find('\0') != std::string::npos) PELARN_THROW(std::invalid_argument, "a text cannot hold a NUL character");
    return text;
}

// The text as the toolkit takes it (UTF-8, see to_wx_string), refused as above.
inline wxString to_toolkit_text(const std::string& text) { return to_wx_string(toolkit_text_bytes(text)); }

inline wxString to_toolkit_text(const script_text& text) { return to_toolkit_text(text.bytes); }

// A label or title as the script set it: to_toolkit_text keeps every byte.
inline script_text from_toolkit_text(const wxString& text) { return {to_std_string(text)}; }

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
