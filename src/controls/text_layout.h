// Pixel geometry of a text_buffer's lines: where tab stops fall, where a
// position is drawn and which position lies under a point. Text widths come
// from a measuring function, so the geometry needs no window (the editor
// passes its font's measure; tests pass fixed widths). Points are in the
// unscrolled virtual area.
#pragma once
#include <functional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "controls/text_position.h"

namespace pelarn {

class text_buffer;

// A run of a line between TAB characters.
struct text_segment {
    int first_column;
    int end_column;  // the column of the TAB that ends it, or the line length
    int x_start;
    int x_end;
    wxString text;
};

class text_layout {
public:
    using width_function = std::function<int(const wxString&)>;

    text_layout(width_function text_width, int line_height);

    int line_height() const { return line_height_; }
    int text_width(const wxString& text) const { return text_width_(text); }

    std::vector<text_segment> layout_line(const wxString& line, int tab_size) const;

    // Throws std::runtime_error "invalid position" for a position outside the text.
    wxPoint position_to_point(const text_buffer& text, const text_position& position) const;
    text_position point_to_position(const text_buffer& text, const wxPoint& point) const;

    // The extent of the laid-out text (tabs expanded) and the line count in lines.
    wxSize virtual_size(const text_buffer& text) const;

    // The lines in view for a view whose top is view_top pixels down the text.
    int first_visible_line(const text_buffer& text, int view_top) const;
    int last_visible_line(const text_buffer& text, int view_top, int client_height) const;

    // The view start, in scroll units, that shows a point's character cell with
    // the least scrolling from the current start.
    wxPoint scroll_units_showing(const wxPoint& point, const wxPoint& start_units,
                                 const wxSize& client, const wxSize& unit) const;

private:
    width_function text_width_;
    int line_height_;
};

} // namespace pelarn
