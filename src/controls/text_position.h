// A place in a text_buffer: a column within a line, both zero-based. (-1, -1)
// stands for no position. Positions order by line, then column.
#pragma once

namespace pelarn {

class text_buffer;
class text_layout;

struct text_position {
    int column = -1;
    int line = -1;

    text_position() = default;
    text_position(int column_, int line_) : column(column_), line(line_) {}

    bool is_none() const { return column == -1 && line == -1; }

    // One character forward (across a line end); false and unchanged at the end of the text.
    bool next(const text_buffer& text);
    // One character back (across a line end); false and unchanged at the start of the text.
    bool prev(const text_buffer& text);

    // 0 <= line < line count and 0 <= column <= that line's length.
    bool is_valid(const text_buffer& text) const;
    // These four throw std::logic_error for an invalid position.
    bool is_line_begin(const text_buffer& text) const;
    bool is_text_begin(const text_buffer& text) const;
    bool is_line_end(const text_buffer& text) const;
    bool is_text_end(const text_buffer& text) const;

    // Characters from here to other, each line break counting one; negative when
    // other lies before. Throws std::invalid_argument for an invalid position.
    int distance(const text_buffer& text, const text_position& other) const;

    // Moves to the position one line height lower (higher) at the same pixel x;
    // true when that is another line.
    bool line_down(const text_buffer& text, const text_layout& layout);
    bool line_up(const text_buffer& text, const text_layout& layout);
};

inline bool operator==(const text_position& a, const text_position& b)
{
    return a.column == b.column && a.line == b.line;
}
inline bool operator!=(const text_position& a, const text_position& b) { return !(a == b); }
inline bool operator<(const text_position& a, const text_position& b)
{
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}
inline bool operator<=(const text_position& a, const text_position& b) { return !(b < a); }
inline bool operator>(const text_position& a, const text_position& b) { return b < a; }
inline bool operator>=(const text_position& a, const text_position& b) { return !(a < b); }

} // namespace pelarn
