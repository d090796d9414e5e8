// One script tab of the script panel: the program's text editor with a file behind
// it, the editing help Python wants (Tab indents, Shift+Tab unindents, Enter keeps
// the indentation and adds one level after a colon), find and replace, and an undo
// history of its own.
//
// Rules it keeps:
// - Positions are character offsets into `text()`, in which a line break is the one
//   character "\n"; the editor's (column, line) positions are converted at this
//   class's boundary.
// - The history holds at most `capacity` states (the whole text and the selection).
//   A change within 1.5 s of the last recorded one takes that state's place, so a
//   run of typing is one step; clock stamps are whole seconds. Edits of several
//   steps (indenting lines, a line break with indentation, a replace) are bracketed
//   by begin_edit/end_edit and become one state. Undo and redo put back a state
//   without recording anything, and the next change after them always starts a step
//   of its own: the state the user went back to is never merged away.
// - The modified flag shows as "* " before the page caption. It is set by the first
//   change, undo or redo after creation, a load or a successful save, and cleared
//   only by those.
// - Files are read and written as UTF-8 whatever the locale (python/script_file.h).
//   A file that cannot be read, or a save that fails, is reported in a message box
//   and leaves the tab as it was: its text, file name, modified flag and history.
//
// The editor's own command history is not used: it is emptied after every change.
#pragma once
#include <deque>
#include <memory>
#include <string>

#include <wx/string.h>

#include "controls/text_editor.h"

namespace pelarn::py {

class python_text_ctrl : public text_editor {
public:
    // Empty with the auto-inserted string, the caret at its end; not modified.
    explicit python_text_ctrl(wxWindow* parent);
    ~python_text_ctrl() override;

    // Files. Each failure is shown in a message box and returns false.
    bool load_file(const std::string& path);
    // Loads the file again, asking first when the tab is modified; nothing without a file.
    void reload();
    // Asks for a name when asked to or when the tab has none; false when the dialog
    // was cancelled or the file could not be written.
    bool save(bool ask_for_name);

    bool undo();
    bool redo();
    // The caret to the start of the line (from 0), the line selected when asked;
    // nothing for a line that does not exist.
    void go_to_line(int line, bool select);

    wxString display_name() const;
    std::string file_name() const { return file_name_; }
    bool modified() const { return modified_; }
    void set_modified();

    void record_state();
    void reset_history();
    void begin_edit();
    void end_edit(bool record);
    // Index among the parent notebook's pages; -1 when it is none of them.
    int page_index() const;

    // The next (previous) occurrence from the selection, selected; no wrap-around.
    bool find(const wxString& needle, bool forward, bool case_sensitive);
    // Replaces the occurrence at or after the caret, or all of them up to the end,
    // as one undo step.
    bool replace(const wxString& needle, const wxString& replacement, bool forward, bool case_sensitive, bool all);

    // The text and the selection as offsets. An empty selection is the caret twice.
    wxString text() const;
    void get_selection(long& from, long& to) const;
    wxString selected_text() const;
    // The caret ends at `to`.
    void set_selection(long from, long to);
    // Replaces the selection (or inserts at the caret), the caret after the text:
    // a change like typing.
    void write_text(const wxString& text);

    // Class-wide settings shared by every tab.
    static wxString indent_unit();
    static int indent_spaces();
    static void set_indent_spaces(int spaces);
    static wxString auto_inserted_string();
    static void set_auto_inserted_string(const wxString& text);

    static constexpr int capacity = 20;
    // The clock of the history in milliseconds (whole seconds times 1000); tests
    // replace it, null puts the wall clock back.
    using clock_function = long long (*)();
    static void set_clock(clock_function clock);

private:
    struct state {
        wxString text;
        long from;
        long to;
    };

    text_position position_at(long offset) const;
    long offset_of(const text_position& position) const;
    void set_text_quietly(const wxString& text);
    void restore(const state& s);
    void clear_modified();
    void flush_pending_record();
    void on_buffer_changed(text_change change);

    void on_key_down(wxKeyEvent& event);
    void insert_line_break();
    void indent_lines();
    void unindent_lines();
    // The text and the selection widened as both indent directions want it: start
    // moved back to the line break before its line (or 0), a final line start
    // dropped from the end.
    void selected_lines(wxString& text, long& start, long& end) const;

    std::string file_name_;
    bool modified_ = false;
    std::deque<std::unique_ptr<state>> history_;
    int current_ = -1;
    int suppression_ = 0;
    long long last_record_time_ = -1;
    // A change waits to be recorded until the editor has placed the caret after it.
    bool record_pending_ = false;
    // Set while the text is put in place without counting as a change.
    bool quiet_ = false;
    boost::signals2::scoped_connection buffer_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn::py
