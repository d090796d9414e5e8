/*
 * Steps and measures positions against a buffer handed in with each call; a position keeps no link
 * to the text, so an edit can leave it invalid. Vertical moves go through the layout's pixels and
 * back, so the column they reach depends on measured widths and tab stops.
 */
#include "controls/text_position.h"

#include <algorithm>
#include <stdexcept>

#include "controls/text_buffer.h"
#include "controls/text_layout.h"
#include "util/error.h"

namespace pelarn {

bool text_position::next(const text_buffer& text)
{
    // Validity is tested first because is_text_end throws for an invalid position; here that case
    // just returns false.
    if (!is_valid(text) || is_text_end(text))
        return false;
    if (column < text.line_length(line)) {
        ++column;
    } else {
        ++line;
        column = 0;
    }
    return true;
}

bool text_position::prev(const text_buffer& text)
{
    if (!is_valid(text) || is_text_begin(text))
        return false;
    if (column > 0) {
        --column;
    } else {
        --line;
        column = text.line_length(line);
    }
    return true;
}

bool text_position::is_valid(const text_buffer& text) const
{
    // The line is checked before line_length is asked about it, so the buffer is not queried for a
    // line outside the text.
    return line >= 0 && line < text.line_count() && column >= 0
           && column <= text.line_length(line);
}

bool text_position::is_line_begin(const text_buffer& text) const
{
    if (!is_valid(text))
        PELARN_THROW(std::logic_error, "invalid position");
    return column == 0;
}

bool text_position::is_text_begin(const text_buffer& text) const
{
    if (!is_valid(text))
        PELARN_THROW(std::logic_error, "invalid position");
    return column == 0 && line == 0;
}

bool text_position::is_line_end(const text_buffer& text) const
{
    if (!is_valid(text))
        PELARN_THROW(std::logic_error, "invalid position");
    return column == text.line_length(line);
}

bool text_position::is_text_end(const text_buffer& text) const
{
    if (!is_valid(text))
        PELARN_THROW(std::logic_error, "invalid position");
    return line == text.line_count() - 1 && column == text.line_length(line);
}

int text_position::distance(const text_buffer& text, const text_position& other) const
{
    if (!is_valid(text) || !other.is_valid(text))
        PELARN_THROW(std::invalid_argument, "invalid positions for the given editor");
    const text_position& p = std::min(*this, other);
    const text_position& q = std::max(*this, other);
    int count = 0;
    int c = p.column;
    for (int l = p.line; l < q.line; ++l) {
        // From (3, 0) to (2, 1) with a first line of 5 characters: 5 - 3 + 1 = 3 for the rest of
        // that line and its break, then 2 more, so 5.
        count += text.line_length(l) - c + 1;
        c = 0;
    }
    count += q.column - c;
    return *this <= other ? count : -count;
}

bool text_position::line_down(const text_buffer& text, const text_layout& layout)
{
    wxPoint point = layout.position_to_point(text, *this);
    point.y += layout.line_height();
    const text_position moved = layout.point_to_position(text, point);
    // point_to_position clamps to the last line, so a move down from there comes back on the same
    // line and the position stays as it was.
    if (moved.line == line)
        return false;
    *this = moved;
    return true;
}

bool text_position::line_up(const text_buffer& text, const text_layout& layout)
{
    wxPoint point = layout.position_to_point(text, *this);
    point.y -= layout.line_height();
    const text_position moved = layout.point_to_position(text, point);
    if (moved.line == line)
        return false;
    *this = moved;
    return true;
}

} // namespace pelarn
