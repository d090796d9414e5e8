// The warnings of one read of an exchange file that each concern a line of it (a
// slot that holds no number, a group left open, a vertex list cut short), said in
// one message per file as numbers_read_as_zero says its lines: the first few lines
// in full, each by its first warning, then how many more lines held one.
//
// The rule it keeps: a file of a million bad slots costs the building of a few texts
// and a count per slot. A reader asks shows(line) before it builds a warning's text
// and calls count(line) instead when the answer is no; warnings come in file order,
// so a line is known as the one seen last, never searched for.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace pelarn {

class line_warnings {
public:
    // The lines a message shows in full.
    static constexpr std::size_t lines_shown = 3;

    // Whether a warning about `line` is to be built and given to add(); false when
    // it is only counted.
    bool shows(long long line) const { return line != last_line_ && shown_.size() < lines_shown; }
    // A warning shows() asked for: its text, "line 7 \"...\": ...".
    void add(long long line, std::string text)
    {
        shown_.push_back({std::move(text), 0});
        last_line_ = line;
    }
    // A warning that is not shown: another of the line shown last, or one of a line
    // beyond those shown.
    void count(long long line)
    {
        if (line == last_line_ && more_lines_ == 0) {
            ++shown_.back().more_in_line;
            return;
        }
        if (line != last_line_) ++more_lines_;
        last_line_ = line;
    }

    bool empty() const { return shown_.empty(); }
    // The message, each shown line after `prefix` ("\"in.mqo\": ") and on its own
    // line of text; empty when nothing was warned.
    std::string message(const std::string& prefix) const
    {
        std::string text;
        for (const shown_line& s : shown_) {
            if (!text.empty()) text += '\n';
            text += prefix + s.text;
            if (s.more_in_line > 0)
                text += " (and " + std::to_string(s.more_in_line) + " more in this line)";
        }
        if (more_lines_ > 0)
            text += " (and in " + std::to_string(more_lines_) + (more_lines_ == 1 ? " more line)" : " more lines)");
        return text;
    }

private:
    struct shown_line {
        std::string text;
        std::size_t more_in_line;
    };
    std::vector<shown_line> shown_;
    long long last_line_ = 0;
    std::size_t more_lines_ = 0;
};

} // namespace pelarn
