// What an exchange reader read as 0 by the number rule (text_cursor::number_field_here)
// and says so in one warning per file (exchange_file::warn_numbers_read_as_zero): the
// lines that held such a number, how many, and the first of them by its line in the
// file, its text and what it held. The OBJ, MQO and DXF readers all keep it, so one
// number reads alike and is reported alike in each.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "io/external/text_cursor.h"

namespace pelarn {

// The line, from 1, of the byte at `offset` of `text`: CR LF, LF and a lone CR each
// end a line, as text_cursor::skip_line takes them.
inline long long line_number_at(std::string_view text, std::size_t offset)
{
    long long line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
    }
    return line;
}

struct numbers_read_as_zero {
    std::size_t lines = 0;
    long long first_line = 0;
    std::string first_text;
    // not_finite or cut_short: what the first line's number was.
    text_cursor::field first_kind = text_cursor::field::not_finite;

    // A line, numbered by the caller, that held such a number; each line once.
    void note_line(long long line, std::string_view line_text, text_cursor::field kind)
    {
        if (lines++ > 0) return;
        first_line = line;
        first_text = std::string(line_text);
        first_kind = kind;
    }

    // The line of `text` that holds the byte at `offset`. Notes come in file order,
    // so a line that holds several such numbers counts once; the line is numbered
    // only when it is the first, which costs a count of the text before it.
    void note_at(std::string_view text, std::size_t offset, text_cursor::field kind)
    {
        std::size_t start = offset;
        while (start > 0 && !text_cursor::is_line_end(text[start - 1])) --start;
        if (lines > 0 && start == last_line_start_) return;
        last_line_start_ = start;
        if (lines > 0) {
            ++lines;
            return;
        }
        text_cursor line(text.substr(start));
        note_line(line_number_at(text, start), line.rest_of_line(), kind);
    }

    // What a later stretch of the same file noted, its lines counted from the
    // stretch's start: this stretch's lines come before line_base + 1.
    void add(const numbers_read_as_zero& later, long long line_base)
    {
        if (later.lines == 0) return;
        if (lines == 0) {
            first_line = line_base + later.first_line;
            first_text = later.first_text;
            first_kind = later.first_kind;
        }
        lines += later.lines;
    }

private:
    std::size_t last_line_start_ = std::string_view::npos;
};

} // namespace pelarn
