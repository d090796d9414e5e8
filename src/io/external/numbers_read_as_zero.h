// What an exchange reader read as 0 by the number rule (text_cursor::number_field_here)
// and says so in one warning per file (exchange_file::warn_numbers_read_as_zero): the
// lines that held such a number, how many, and the first of them by its line in the
// file, its text and what it held. The OBJ, MQO and DXF readers all keep it, so one
// number reads alike and is reported alike in each.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "io/external/text_cursor.h"

namespace pelarn {

// The lines of the bytes a reader asks about as it reads on: each question counts
// only the bytes since the one before, so a whole read costs one pass over the text
// however many numbers of one line it asks about. A question about a byte before the
// line last found counts back from that line: a reader that names a slot where it
// started, after asking about a later line the slot ran onto, pays for the bytes
// between, not for a count from the start of the text for each such slot.
class line_locator {
public:
    line_locator() = default;
    explicit line_locator(std::string_view text) : text_(text) {}

    struct place {
        // From 1. CR LF, LF and a lone CR each end a line, as text_cursor::skip_line
        // takes them.
        long long line = 1;
        // The offset of the line's first byte.
        std::size_t start = 0;
    };

    place at(std::size_t offset)
    {
        offset = std::min(offset, text_.size());
        if (offset < here_.start) {
            // No line ends between here_.start and counted_: the lines between the
            // byte and the line last found end in the bytes before here_.start.
            for (std::size_t b = here_.start; b-- > offset;) {
                ++bytes_counted_;
                if (ends_line(b)) --here_.line;
            }
            here_.start = offset;
            for (; here_.start > 0 && !ends_line(here_.start - 1); --here_.start) ++bytes_counted_;
            counted_ = offset;
            return here_;
        }
        for (; counted_ < offset; ++counted_) {
            ++bytes_counted_;
            if (ends_line(counted_)) {
                ++here_.line;
                here_.start = counted_ + 1;
            }
        }
        return here_;
    }
    long long line_number_at(std::size_t offset) { return at(offset).line; }
    // The text of a line `at` found, without its line end.
    std::string_view line_text(const place& line) const
    {
        std::size_t end = line.start;
        while (end < text_.size() && !text_cursor::is_line_end(text_[end])) ++end;
        return text_.substr(line.start, end - line.start);
    }
    std::size_t size() const { return text_.size(); }
    // How many bytes the questions so far have counted: the cost of finding lines.
    std::size_t bytes_counted() const { return bytes_counted_; }

private:
    // A CR ends its line unless an LF follows, which ends it then.
    bool ends_line(std::size_t b) const
    {
        const char c = text_[b];
        return c == '\n' || (c == '\r' && (b + 1 >= text_.size() || text_[b + 1] != '\n'));
    }

    std::string_view text_;
    // The bytes before this one are counted into here_.
    std::size_t counted_ = 0;
    std::size_t bytes_counted_ = 0;
    place here_;
};

struct numbers_read_as_zero {
    std::size_t lines = 0;
    long long first_line = 0;
    std::string first_text;
    // Where the first line's number starts in it, in bytes.
    std::size_t first_column = 0;
    // not_finite or cut_short: what the first line's number was; none for a field
    // that does not start as a number, which a reader may read as 0 too.
    text_cursor::field first_kind = text_cursor::field::not_finite;

    // A line, numbered by the caller, that held such a number; each line once.
    void note_line(long long line, std::string_view line_text, text_cursor::field kind, std::size_t column = 0)
    {
        if (lines++ > 0) return;
        first_line = line;
        first_text = std::string(line_text);
        first_kind = kind;
        first_column = column;
    }

    // The line that holds the byte at `offset` of the text `locator` reads. Notes come
    // in file order, so a line that holds several such numbers counts once.
    void note_at(line_locator& locator, std::size_t offset, text_cursor::field kind)
    {
        const line_locator::place line = locator.at(offset);
        if (lines > 0 && line.line == last_line_) return;
        last_line_ = line.line;
        if (lines > 0) {
            ++lines;
            return;
        }
        note_line(line.line, locator.line_text(line), kind, std::min(offset, locator.size()) - line.start);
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
            first_column = later.first_column;
        }
        lines += later.lines;
    }

private:
    long long last_line_ = 0;
};

} // namespace pelarn
