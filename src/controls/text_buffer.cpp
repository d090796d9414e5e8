/*
 * Holds the text as a list of lines without their breaks and edits it on two levels. The
 * primitives, such as insert_text and erase, change the lines, keep the caret inside the text and
 * signal `changed`. The undoable edits build commands and pass them to execute, which runs and
 * records them for undo and redo. At least one line exists at all times, since no edit removes the
 * line it starts on. Positions are given as column first, then line.
 */
#include "controls/text_buffer.h"

#include <algorithm>
#include <stdexcept>

#include <wx/log.h>
#include <wx/textfile.h>

#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

// What ends a word for the word-wise caret moves.
const wchar_t* const default_word_delimiters = L" \t()[]{},./\\:;\"'`";

} // namespace

text_buffer::text_buffer() : word_delimiters_(default_word_delimiters) { clear(); }

void text_buffer::clear()
{
    // One empty line, not none: set_caret below throws unless (0, 0) is a valid position, and
    // save_file reads the last line.
    lines_.assign(1, wxString());
    history_.clear();
    history_index_ = -1;
    file_name_.clear();
    set_caret(text_position(0, 0));
    changed(text_change::text);
}

wxString text_buffer::get_text() const
{
    wxString text;
    for (const wxString& l : lines_) {
        text += l;
        text += '\n';
    }
    return text;
}

const wxString& text_buffer::line(int index) const
{
    if (index < 0 || index >= line_count())
        PELARN_THROW(std::out_of_range, "invalid line index");
    return lines_[index];
}

int text_buffer::line_length(int index) const { return static_cast<int>(line(index).length()); }

void text_buffer::load_file(const wxString& file_name, const wxMBConv& conversion)
{
    wxLogNull quiet;  // failures are reported by the exception, not by a log window
    wxTextFile file;
    if (!file.Open(file_name, conversion))
        PELARN_THROW(std::runtime_error, "failed to open '" + to_std_string(file_name) + "'");
    // The old text goes only after the file has opened, so a failed open leaves the buffer as it
    // was.
    clear();
    text_position at(0, 0);
    // A file of "a" and "b" gives the lines "a", "b" and an empty one; a file without lines leaves
    // the single empty line from clear.
    for (size_t i = 0; i < file.GetLineCount(); ++i)
        at = insert_newline(insert_text(file.GetLine(i), at));
    file_name_ = file_name;
    file.Close();
}

void text_buffer::save_file(const wxString& file_name, const wxMBConv& conversion) const
{
    wxLogNull quiet;
    wxTextFile file(file_name);
    // If an existing file can't be opened, Create is tried, which fails for a file that exists, so
    // this ends in the exception too.
    if (file.Exists() && file.Open(conversion))
        file.Clear();
    else if (!file.Create())
        PELARN_THROW(std::runtime_error, "failed to open '" + to_std_string(file_name) + "'");
    // The empty line after the buffer's last line break is not a line of the file.
    int count = line_count();
    if (lines_.back().empty())
        --count;
    for (int i = 0; i < count; ++i)
        file.AddLine(lines_[i], wxTextFileType_Dos);
    if (!file.Write(wxTextFileType_None, conversion))
        PELARN_THROW(std::runtime_error, "failed to write to '" + to_std_string(file_name) + "'");
}

void text_buffer::save(const wxMBConv& conversion) const
{
    if (file_name_.empty())
        PELARN_THROW(std::logic_error, "no filename set");
    save_file(file_name_, conversion);
}

wxUniChar text_buffer::char_at(const text_position& position) const
{
    if (!position.is_valid(*this))
        PELARN_THROW(std::invalid_argument, "invalid position for this editor");
    const wxString& l = lines_[position.line];
    // The column after the last character is valid and stands for the line break, on the last line
    // too.
    return position.column == static_cast<int>(l.length()) ? wxUniChar('\n')
                                                           : l[position.column];
}

wxString text_buffer::text_range(const text_position& a, const text_position& b) const
{
    if (a == b || !a.is_valid(*this) || !b.is_valid(*this))
        return wxString();
    const text_position p = std::min(a, b);
    const text_position q = std::max(a, b);
    if (p.line == q.line)
        return lines_[p.line].Mid(p.column, q.column - p.column);
    // From column 1 of "abc" to column 2 of the next line "def" this gives "bc\nde".
    wxString text = lines_[p.line].Mid(p.column) + '\n';
    for (int l = p.line + 1; l < q.line; ++l)
        text += lines_[l] + '\n';
    return text + lines_[q.line].Left(q.column);
}

bool text_buffer::has_selection() const
{
    return selection_begin_.is_valid(*this) && selection_end_.is_valid(*this);
}

void text_buffer::selection_or_char(text_position& begin, text_position& end) const
{
    if (has_selection()) {
        begin = selection_begin_;
        end = selection_end_;
        return;
    }
    begin = end = caret_;
    end.next(*this);
}

wxString text_buffer::selected_text() const
{
    text_position begin, end;
    selection_or_char(begin, end);
    return text_range(begin, end);
}

void text_buffer::set_caret(const text_position& position)
{
    if (!position.is_valid(*this))
        PELARN_THROW(std::out_of_range, "invalid position for this editor");
    caret_ = position;
    // Setting the caret drops the selection, so code that wants both sets the caret first and the
    // selection after it.
    selection_begin_ = selection_end_ = text_position();
    changed(text_change::caret);
}

void text_buffer::set_selection(const text_position& a, const text_position& b)
{
    // The ends are stored in order, which painting relies on; one invalid end clears the
    // selection. The caret stays where it is.
    if (a.is_valid(*this) && b.is_valid(*this)) {
        selection_begin_ = std::min(a, b);
        selection_end_ = std::max(a, b);
    } else {
        selection_begin_ = selection_end_ = text_position();
    }
    changed(text_change::selection);
}

void text_buffer::move_right()
{
    text_position p = caret_;
    if (p.next(*this))
        set_caret(p);
}

void text_buffer::move_left()
{
    text_position p = caret_;
    if (p.prev(*this))
        set_caret(p);
}

void text_buffer::move_word_right()
{
    text_position p = caret_;
    // The first step is taken whatever the character, so a caret before a delimiter gets past it.
    // In "ab cd" it goes from column 0 to 2, and from 2 to 5.
    p.next(*this);
    if (!p.is_line_end(*this)) {
        while (!is_word_delimiter(char_at(p))) {
            ++p.column;
            // A line end must stop the loop here: char_at gives a line break there, which is not
            // among the default delimiters, and the column would run past the line.
            if (p.is_line_end(*this))
                break;
        }
    }
    set_caret(p);
}

void text_buffer::move_word_left()
{
    text_position p = caret_;
    // In "ab cd" the caret goes from column 5 to 2, which is in front of the space.
    p.prev(*this);
    while (!p.is_line_begin(*this) && !is_word_delimiter(char_at(p)))
        p.prev(*this);
    set_caret(p);
}

void text_buffer::move_to_text_begin() { set_caret(text_position(0, 0)); }

void text_buffer::move_to_text_end()
{
    const int last = line_count() - 1;
    set_caret(text_position(line_length(last), last));
}

void text_buffer::go_to_line(int line)
{
    // A line out of range becomes the nearest one, so page_up may ask for the line before the
    // first. The column shrinks to fit a shorter line.
    line = std::clamp(line, 0, line_count() - 1);
    set_caret(text_position(std::min(caret_.column, line_length(line)), line));
}

text_position text_buffer::insert_text(const wxString& text, const text_position& position)
{
    const text_position start = position.is_none() ? caret_ : position;
    if (!start.is_valid(*this))
        PELARN_THROW(std::runtime_error, "invalid insertion position");
    wxString normalized = text;
    // Pairs go first; otherwise the CR of a CR LF would become a break of its own and the text
    // would gain a line.
    normalized.Replace("\r\n", "\n");
    normalized.Replace("\r", "\n");

    text_position at = start;
    size_t piece_begin = 0;
    // Each pass handles the text up to one break. "X\nY" at column 2 of "abcd" splits it into "ab"
    // and "cd", fills in "X" to give "abX", then puts "Y" before "cd"; the returned position is
    // column 1 of the second line.
    for (;;) {
        const size_t piece_end = normalized.find('\n', piece_begin);
        const wxString piece = normalized.substr(
            piece_begin, piece_end == wxString::npos ? wxString::npos : piece_end - piece_begin);
        if (piece_end == wxString::npos) {
            lines_[at.line].insert(at.column, piece);
            at.column += static_cast<int>(piece.length());
            break;
        }
        // Split first, then fill the piece in before the split point.
        const wxString rest = lines_[at.line].Mid(at.column);
        lines_[at.line].Truncate(at.column);
        lines_.insert(lines_.begin() + at.line + 1, rest);
        lines_[at.line].insert(at.column, piece);
        at = text_position(0, at.line + 1);
        piece_begin = piece_end + 1;
    }
    selection_begin_ = selection_end_ = text_position();
    // The caret is not carried past the new text, merely kept valid; the returned position serves
    // for that. This comes before the signal, because listeners read the caret.
    keep_caret_inside();
    changed(text_change::text);
    return at;
}

text_position text_buffer::insert_newline(const text_position& position)
{
    const text_position at = position.is_none() ? caret_ : position;
    if (!at.is_valid(*this))
        PELARN_THROW(std::invalid_argument, "invalid newline position");
    const wxString rest = lines_[at.line].Mid(at.column);
    lines_[at.line].Truncate(at.column);
    lines_.insert(lines_.begin() + at.line + 1, rest);
    selection_begin_ = selection_end_ = text_position();
    keep_caret_inside();
    changed(text_change::text);
    return text_position(0, at.line + 1);
}

void text_buffer::kill_line(const text_position& position)
{
    const text_position at = position.is_none() ? caret_ : position;
    if (!at.is_valid(*this))
        PELARN_THROW(std::invalid_argument, "invalid kill_line position");
    // Before a line's end the rest of the line goes; at its end the break goes and the next line
    // is joined on. At the end of the text the lines stay as they are.
    if (!at.is_line_end(*this)) {
        lines_[at.line].Truncate(at.column);
    } else if (!at.is_text_end(*this)) {
        lines_[at.line] += lines_[at.line + 1];
        lines_.erase(lines_.begin() + at.line + 1);
    }
    keep_caret_inside();
    changed(text_change::text);
    set_caret(at);
}

void text_buffer::erase(const text_position& a, const text_position& b)
{
    const text_position from = a.is_none() ? caret_ : a;
    text_position to = b;
    if (to.is_none()) {
        to = caret_;
        to.next(*this);
    }
    if (!from.is_valid(*this))
        PELARN_THROW(std::invalid_argument, "invalid start pos");
    if (!to.is_valid(*this))
        PELARN_THROW(std::invalid_argument, "invalid end pos");
    const text_position p = std::min(from, to);
    const text_position q = std::max(from, to);
    if (!p.is_text_end(*this)) {
        if (p.line == q.line) {
            lines_[p.line].erase(p.column, q.column - p.column);
        } else {
            lines_[p.line] = lines_[p.line].Left(p.column) + lines_[q.line].Mid(q.column);
            // The end of the range is exclusive, so line q goes too, its tail saved above. From
            // column 1 of "abc" to column 2 of "ghi", two lines down, "ai" is left.
            lines_.erase(lines_.begin() + p.line + 1, lines_.begin() + q.line + 1);
        }
        keep_caret_inside();
        changed(text_change::text);
    }
    set_caret(p);
}

void text_buffer::type_text(const wxString& text)
{
    using namespace text_editor_command_impl;
    // The group makes replacing a selection one undo step. The text goes in where the deleted
    // selection began.
    auto group = std::make_unique<group_command>();
    text_position at = caret_;
    if (has_selection()) {
        group->add(std::make_unique<delete_command>(selection_begin_, selection_end_));
        at = selection_begin_;
    }
    group->add(std::make_unique<insert_command>(at, text));
    execute(std::move(group));
}

void text_buffer::type_char(wxUniChar c) { type_text(wxString(c)); }

void text_buffer::delete_forward()
{
    text_position begin, end;
    selection_or_char(begin, end);
    if (begin == end)
        return;
    execute(std::make_unique<text_editor_command_impl::delete_command>(begin, end));
}

void text_buffer::delete_backward()
{
    text_position begin = caret_, end = caret_;
    if (has_selection()) {
        begin = selection_begin_;
        end = selection_end_;
    } else {
        begin.prev(*this);
    }
    if (begin == end)
        return;
    execute(std::make_unique<text_editor_command_impl::delete_command>(begin, end));
}

void text_buffer::execute(std::unique_ptr<text_editor_command> command)
{
    command->redo(*this);  // a throwing command never reaches the history
    // A new edit drops the entries that were undone, so they can no longer be redone.
    history_.erase(history_.begin() + (history_index_ + 1), history_.end());
    history_.push_back(std::move(command));
    ++history_index_;
    if (history_.size() > history_limit) {
        // A 101st entry pushes out the oldest one, and the index goes from 100 back to 99, still
        // the last entry.
        const auto dropped = static_cast<int>(history_.size() - history_limit);
        history_.erase(history_.begin(), history_.begin() + dropped);
        history_index_ -= dropped;
    }
}

bool text_buffer::undo()
{
    if (history_index_ < 0)
        return false;
    // The index moves after the command has run, so it stays put if undo throws.
    history_[history_index_]->undo(*this);
    --history_index_;
    return true;
}

bool text_buffer::redo()
{
    if (history_index_ >= history_size() - 1)
        return false;
    history_[history_index_ + 1]->redo(*this);
    ++history_index_;
    return true;
}

void text_buffer::clear_history()
{
    history_.clear();
    history_index_ = -1;
}

bool text_buffer::is_word_delimiter(wxUniChar c) const
{
    return word_delimiters_.Find(c) != wxNOT_FOUND;
}

void text_buffer::keep_caret_inside()
{
    // A primitive that changes the text at another place must not leave the caret
    // beyond the end of its line or of the text.
    caret_.line = std::clamp(caret_.line, 0, line_count() - 1);
    // The line is clamped first, because line_length throws for one that does not exist.
    caret_.column = std::clamp(caret_.column, 0, line_length(caret_.line));
}

} // namespace pelarn
