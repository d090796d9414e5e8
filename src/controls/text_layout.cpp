/*
 * Converts between columns and pixels by splitting a line at its TABs into segments with known
 * start and end x. Positions, hit tests and the text's extent build on that split, measuring
 * prefixes of a segment to place a column or find one. Nothing is cached: each call lays out the
 * lines it needs anew from the buffer and its tab size, so an edit leaves no state here to
 * refresh.
 */
#include "controls/text_layout.h"

#include <algorithm>
#include <stdexcept>

#include "controls/text_buffer.h"
#include "util/error.h"

namespace pelarn {

namespace {

// A tab never advances by this many pixels or less: it goes on to the following stop.
constexpr int min_tab_advance = 4;
// How much of a character cell must be in view beside the caret when scrolling sideways.
constexpr int caret_margin = 1;

} // namespace

text_layout::text_layout(width_function text_width, int line_height)
    : text_width_(std::move(text_width)), line_height_(std::max(line_height, 1))
{
}

std::vector<text_segment> text_layout::layout_line(const wxString& line, int tab_size) const
{
    // Both floors keep the stop distance at least 1, which the modulo below needs even for a tab
    // size of 0 or a measure of 0.
    const int tab_width = std::max(text_width(wxString(' ', std::max(tab_size, 1))), 1);
    std::vector<text_segment> segments;
    const int length = static_cast<int>(line.length());
    int first = 0;
    int x = 0;
    for (;;) {
        const size_t tab = line.find('\t', first);
        const int end = tab == wxString::npos ? length : static_cast<int>(tab);
        text_segment s{first, end, x, 0, line.Mid(first, end - first)};
        s.x_end = s.x_start + text_width(s.text);
        segments.push_back(s);
        if (end == length)
            break;
        // With stops every 40 pixels, text ending at 35 has 5 left and continues at 40; text
        // ending at 37 has only 3 left and continues at 37 + 3 + 40 = 80.
        const int f = tab_width - s.x_end % tab_width;
        x = s.x_end + (f > min_tab_advance ? f : f + tab_width);
        first = end + 1;
    }
    return segments;
}

wxPoint text_layout::position_to_point(const text_buffer& text, const text_position& position) const
{
    if (!position.is_valid(text))
        PELARN_THROW(std::runtime_error, "invalid position");
    const std::vector<text_segment> segments =
        layout_line(text.line(position.line), text.tab_size());
    int x = segments.back().x_end;
    for (const text_segment& s : segments)
        if (s.end_column >= position.column) {
            // The column of a TAB equals its segment's end_column, so it is placed at the end of
            // the text before the TAB; the column after it starts the next segment.
            x = s.x_start + text_width(s.text.Left(position.column - s.first_column));
            break;
        }
    return wxPoint(x, position.line * line_height_);
}

text_position text_layout::point_to_position(const text_buffer& text, const wxPoint& point) const
{
    const int line = std::clamp(point.y >= 0 ? point.y / line_height_ : 0, 0, text.line_count() - 1);
    const int length = text.line_length(line);
    for (const text_segment& s : layout_line(text.line(line), text.tab_size())) {
        if (s.x_end <= point.x)
            continue;
        // The nearer edge of the character under the point; a point in the gap
        // before a segment (a tab's space) lands before that TAB.
        const int d = point.x - s.x_start;
        int previous_width = 0;
        for (int k = 0; k <= static_cast<int>(s.text.length()); ++k) {
            const int width = text_width(s.text.Left(k));
            if (d < width) {
                // With 10-pixel characters, d = 13 stops at k = 2 and is below the midpoint 15,
                // giving one column past the segment's start; d = 16 gives two.
                const int column = s.first_column + k - (d < (width + previous_width) / 2 ? 1 : 0);
                return text_position(std::clamp(column, 0, length), line);
            }
            previous_width = width;
        }
        break;
    }
    return text_position(length, line);
}

wxSize text_layout::virtual_size(const text_buffer& text) const
{
    int width = 0;
    for (int l = 0; l < text.line_count(); ++l)
        width = std::max(width, layout_line(text.line(l), text.tab_size()).back().x_end);
    return wxSize(width, text.line_count() * line_height_);
}

int text_layout::first_visible_line(const text_buffer& text, int view_top) const
{
    return std::clamp(view_top / line_height_, 0, text.line_count() - 1);
}

int text_layout::last_visible_line(const text_buffer& text, int view_top, int client_height) const
{
    return std::clamp(view_top / line_height_ + client_height / line_height_, 0,
                      text.line_count() - 1);
}

wxPoint text_layout::scroll_units_showing(const wxPoint& point, const wxPoint& start_units,
                                          const wxSize& client, const wxSize& unit) const
{
    auto axis = [](int from, int to, int start, int view, int step) {
        step = std::max(step, 1);
        if (from < start * step)
            return from / step;
        // Rounds up so that the far edge comes fully into view: to = 130, view = 100 and step = 20
        // give (30 + 19) / 20 = 2.
        if (to > start * step + view)
            return std::max((to - view + step - 1) / step, 0);
        return start;
    };
    return wxPoint(axis(point.x, point.x + caret_margin, start_units.x, client.x, unit.x),
                   axis(point.y, point.y + line_height_, start_units.y, client.y, unit.y));
}

} // namespace pelarn
