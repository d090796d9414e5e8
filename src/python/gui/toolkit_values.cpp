/*
 * Checks values on their way from a script to the toolkit: a text that holds a NUL, or a window
 * extent outside -1 to 32767, raises std::invalid_argument, and what passes goes on converted or
 * unchanged.
 */
#include "python/gui/toolkit_values.h"

#include <stdexcept>

#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

namespace {

// X11 keeps window extents in 16 bits.
constexpr int largest_extent = 32767;

bool valid_extent(int extent) { return extent >= -1 && extent <= largest_extent; }

} // namespace

wxString to_toolkit_text(const std::string& text)
{
    if (text.find('\0') != std::string::npos) PELARN_THROW(std::invalid_argument, "a text cannot hold a NUL character");
    return to_wx_string(text);
}

wxSize toolkit_window_size(const wxSize& size)
{
    if (!valid_extent(size.x) || !valid_extent(size.y)) PELARN_THROW(std::invalid_argument, "invalid window size");
    return size;
}

} // namespace pelarn::py::gui
