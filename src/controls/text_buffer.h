// The text, caret, selection and undo history of a text_editor, apart from any
// window: every edit, move and undo works and can be checked without a display.
// The window listens to `changed` to redraw and to move its caret.
#pragma once
#include <memory>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <wx/strconv.h>
#include <wx/string.h>

#include "controls/text_editor_command.h"
#include "controls/text_position.h"

namespace pelarn {

enum class text_change {
    text,       // lines changed (size and contents)
    caret,      // the caret moved (the selection may have been cleared with it)
    selection,  // only the selection changed
};

class text_buffer {
public:
    text_buffer();
    text_buffer(const text_buffer&) = delete;
    text_buffer& operator=(const text_buffer&) = delete;

    boost::signals2::signal<void(text_change)> changed;

    // Text and files.
    void clear();
    wxString get_text() const;  // every line followed by "\n"
    int line_count() const { return static_cast<int>(lines_.size()); }
    const wxString& line(int index) const;
    int line_length(int index) const;  // std::out_of_range "invalid line index"
    // Every file line is followed by a line break in the buffer; the history is reset.
    void load_file(const wxString& file_name, const wxMBConv& conversion = wxConvUTF8);
    // Writes every line with CR LF; the buffer's own final line break is the last
    // line's end, so loading and saving again keeps the file as it was.
    void save_file(const wxString& file_name, const wxMBConv& conversion = wxConvUTF8) const;
    void save(const wxMBConv& conversion = wxConvUTF8) const;  // "no filename set" without one
    const wxString& file_name() const { return file_name_; }

    // Reading.
    wxUniChar char_at(const text_position& position) const;  // '\n' at a line end
    wxString text_range(const text_position& a, const text_position& b) const;
    bool has_selection() const;
    void selection_or_char(text_position& begin, text_position& end) const;
    wxString selected_text() const;
    text_position caret() const { return caret_; }
    text_position selection_begin() const { return selection_begin_; }
    text_position selection_end() const { return selection_end_; }

    // Caret and selection. set_caret clears the selection.
    void set_caret(const text_position& position);
    void set_selection(const text_position& a, const text_position& b);
    void move_right();
    void move_left();
    void move_word_right();
    void move_word_left();
    void move_to_text_begin();
    void move_to_text_end();
    void go_to_line(int line);

    // Editing primitives: no history entry. A default (none) position means the caret.
    text_position insert_text(const wxString& text, const text_position& position = {});
    text_position insert_newline(const text_position& position = {});
    void kill_line(const text_position& position = {});
    // A default end means one character after the caret.
    void erase(const text_position& a = {}, const text_position& b = {});

    // Undoable edits: one history entry each.
    void type_text(const wxString& text);
    void type_char(wxUniChar c);
    void delete_forward();
    void delete_backward();

    // History.
    void execute(std::unique_ptr<text_editor_command> command);
    bool undo();
    bool redo();
    void clear_history();
    int history_index() const { return history_index_; }
    int history_size() const { return static_cast<int>(history_.size()); }
    static constexpr unsigned history_limit = 100;

    int tab_size() const { return tab_size_; }
    const wxString& tab_string() const { return tab_string_; }
    bool is_word_delimiter(wxUniChar c) const;

private:
    void keep_caret_inside();

    std::vector<wxString> lines_;
    text_position caret_{0, 0};
    text_position selection_begin_;
    text_position selection_end_;
    std::vector<std::unique_ptr<text_editor_command>> history_;
    int history_index_ = -1;
    wxString file_name_;
    int tab_size_ = 4;
    wxString tab_string_ = "\t";
    wxString word_delimiters_;
};

} // namespace pelarn
