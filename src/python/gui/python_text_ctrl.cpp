/*
 * Gives a text editor tab its file handling, search, Python indentation and an undo history of
 * whole-text states. A change in the buffer arrives in on_buffer_changed, which only notes that a
 * record is due; the caret move that follows, or the next undo, redo or begin_edit, stores the
 * state. Edits of several steps raise suppression_, so the outermost end_edit stores one state for
 * them. Loading and restoring write the text with quiet_ set, which keeps the buffer's
 * notifications from counting as changes. Search and indentation work on offsets into a copy of
 * the text, converted to buffer positions when the buffer is touched.
 */
#include "python/gui/python_text_ctrl.h"

#include <algorithm>
#include <ctime>
#include <exception>

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/toplevel.h>

#include "python/script_file.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py {

namespace {

// A change this soon after the last recorded one takes that state's place.
constexpr long long merge_window_ms = 1500;
// Far enough in the past that the next change never merges.
constexpr long long hour_ms = 3600 * 1000;

long long script_tab_wall_clock() { return static_cast<long long>(std::time(nullptr)) * 1000; }

// The static inside the function is set up on first use and handed out by reference, so all tabs
// share one value that the setters can change. The two functions below work the same way.
python_text_ctrl::clock_function& script_tab_clock()
{
    static python_text_ctrl::clock_function clock = &script_tab_wall_clock;
    return clock;
}

int& script_tab_indent_spaces()
{
    static int spaces = 0;
    return spaces;
}

wxString& script_tab_auto_inserted()
{
    static wxString text = wxT("from pelarn import *\n");
    return text;
}

bool is_script_blank(wxUniChar c) { return c == ' ' || c == '\t'; }

// One bracketed edit: the changes inside become one state, also when one throws.
class script_edit_scope {
public:
    explicit script_edit_scope(python_text_ctrl& tab) : tab_(tab) { tab_.begin_edit(); }
    ~script_edit_scope() { tab_.end_edit(record); }
    script_edit_scope(const script_edit_scope&) = delete;
    script_edit_scope& operator=(const script_edit_scope&) = delete;
    // Starts as true; replace clears it until something has been replaced, so a search without a
    // match leaves no state.
    bool record = true;

private:
    python_text_ctrl& tab_;
};

} // namespace

wxBEGIN_EVENT_TABLE(python_text_ctrl, text_editor)
    EVT_KEY_DOWN(python_text_ctrl::on_key_down)
wxEND_EVENT_TABLE()

python_text_ctrl::python_text_ctrl(wxWindow* parent)
    : text_editor(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, wxT("text"))
{
    // The signal is connected first, but the quiet write keeps the new tab unmodified. The caret
    // must be at the end before reset_history, which stores it in the first state.
    buffer_connection_ = buffer().changed.connect([this](text_change c) { on_buffer_changed(c); });
    set_text_quietly(auto_inserted_string());
    buffer().move_to_text_end();
    reset_history();
}

// buffer_connection_ is declared last and so destroyed first: the signal is cut before the history
// and the base class go.
python_text_ctrl::~python_text_ctrl() = default;

// --- settings ---

wxString python_text_ctrl::indent_unit()
{
    const int spaces = indent_spaces();
    return spaces > 0 ? wxString(' ', static_cast<size_t>(spaces)) : wxString('\t');
}

int python_text_ctrl::indent_spaces() { return script_tab_indent_spaces(); }

void python_text_ctrl::set_indent_spaces(int spaces)
{
    if (spaces != script_tab_indent_spaces()) script_tab_indent_spaces() = spaces;
}

wxString python_text_ctrl::auto_inserted_string() { return script_tab_auto_inserted(); }

void python_text_ctrl::set_auto_inserted_string(const wxString& text)
{
    if (text != script_tab_auto_inserted()) script_tab_auto_inserted() = text;
}

void python_text_ctrl::set_clock(clock_function clock) { script_tab_clock() = clock ? clock : &script_tab_wall_clock; }

// --- offsets ---

text_position python_text_ctrl::position_at(long offset) const
{
    const text_buffer& b = buffer();
    offset = std::max(offset, 0L);
    const int last = b.line_count() - 1;
    for (int line = 0; line < last; ++line) {
        const long length = b.line_length(line);
        if (offset <= length) return text_position(static_cast<int>(offset), line);
        offset -= length + 1;
    }
    return text_position(static_cast<int>(std::min<long>(offset, b.line_length(last))), last);
}

long python_text_ctrl::offset_of(const text_position& position) const
{
    long offset = 0;
    for (int line = 0; line < position.line; ++line) offset += buffer().line_length(line) + 1;
    return offset + position.column;
}

wxString python_text_ctrl::text() const
{
    const text_buffer& b = buffer();
    wxString t;
    for (int line = 0; line < b.line_count(); ++line) {
        if (line > 0) t += '\n';
        t += b.line(line);
    }
    return t;
}

void python_text_ctrl::get_selection(long& from, long& to) const
{
    const text_buffer& b = buffer();
    if (b.has_selection()) {
        from = offset_of(b.selection_begin());
        to = offset_of(b.selection_end());
    } else {
        from = to = offset_of(b.caret());
    }
}

wxString python_text_ctrl::selected_text() const
{
    long from = 0, to = 0;
    get_selection(from, to);
    return from == to ? wxString() : buffer().text_range(position_at(from), position_at(to));
}

void python_text_ctrl::set_selection(long from, long to)
{
    const text_position a = position_at(from);
    const text_position b = position_at(to);
    // The offsets are already clamped to the text, so the positions are compared, not the offsets:
    // 50 to 60 in a text of 10 characters just puts the caret at the end.
    buffer().set_caret(b);
    if (a != b) buffer().set_selection(a, b);
}

void python_text_ctrl::write_text(const wxString& text) { buffer().type_text(text); }

void python_text_ctrl::set_text_quietly(const wxString& text)
{
    // The flag has to fall again on an exception too; left set, it would make on_buffer_changed
    // ignore later typing, with no modified mark and no undo states.
    quiet_ = true;
    try {
        buffer().clear();
        buffer().insert_text(text, text_position(0, 0));
        buffer().clear_history();
    } catch (...) {
        quiet_ = false;
        throw;
    }
    quiet_ = false;
}

// --- changes and the history ---

void python_text_ctrl::on_buffer_changed(text_change change)
{
    if (quiet_) return;
    if (change == text_change::text) {
        // Undo goes through the states below, never through the editor's commands.
        buffer().clear_history();
        // Inside a bracket nothing is noted, since end_edit does the recording, but the modified
        // mark below is set in both cases.
        if (suppression_ == 0) record_pending_ = true;
        set_modified();
    } else if (change == text_change::caret) {
        flush_pending_record();
    }
}

void python_text_ctrl::flush_pending_record()
{
    if (record_pending_) record_state();
}

void python_text_ctrl::record_state()
{
    if (suppression_ > 0) return;
    // A new state ends the redo branch: with five states and current_ at 2 after two undos, the
    // last two are dropped here.
    record_pending_ = false;
    while (static_cast<int>(history_.size()) > current_ + 1) history_.pop_back();
    const long long now = script_tab_clock()();
    // The wall clock's stamps are multiples of 1000, so differences of 0 and 1000 merge and 2000
    // does not. The stamp is renewed at each record, so a long run of typing keeps merging as long
    // as its pauses are short.
    if (!history_.empty() && now - last_record_time_ < merge_window_ms) history_.pop_back();
    long from = 0, to = 0;
    get_selection(from, to);
    history_.push_back(std::make_unique<state>(state{text(), from, to}));
    current_ = static_cast<int>(history_.size()) - 1;
    // Dropping the oldest state shifts the others down by one, so current_ moves with them to stay
    // on the same state.
    while (static_cast<int>(history_.size()) > capacity) {
        history_.pop_front();
        --current_;
    }
    last_record_time_ = now;
}

void python_text_ctrl::reset_history()
{
    record_pending_ = false;
    history_.clear();
    long from = 0, to = 0;
    get_selection(from, to);
    history_.push_back(std::make_unique<state>(state{text(), from, to}));
    current_ = 0;
    // The stamp lies an hour back so that the first change is added after this state and does not
    // replace it; undo can then return to the starting text.
    last_record_time_ = script_tab_clock()() - hour_ms;
}

void python_text_ctrl::restore(const state& s)
{
    // s refers into history_, so nothing may be recorded while it is in use. undo and redo flush
    // before calling, so the caret move in set_selection finds no pending record.
    set_text_quietly(s.text);
    set_selection(s.from, s.to);
    set_modified();
    // The state the user went back to must survive the next change.
    last_record_time_ = script_tab_clock()() - hour_ms;
}

bool python_text_ctrl::undo()
{
    // Typing that still waits becomes the newest state first, so undo steps back from it and redo
    // can return to it.
    flush_pending_record();
    if (current_ < 1) return false;
    --current_;
    restore(*history_[static_cast<size_t>(current_)]);
    return true;
}

bool python_text_ctrl::redo()
{
    // Recording a waiting change drops the states after it, so redo then has nowhere to go.
    flush_pending_record();
    if (current_ >= static_cast<int>(history_.size()) - 1) return false;
    ++current_;
    restore(*history_[static_cast<size_t>(current_)]);
    return true;
}

void python_text_ctrl::begin_edit()
{
    // A change made before the bracket is recorded before suppression_ rises, because record_state
    // does nothing while it is raised.
    flush_pending_record();
    ++suppression_;
}

void python_text_ctrl::end_edit(bool record)
{
    if (suppression_ == 0) return;
    --suppression_;
    // In nested brackets the record argument of the outermost call decides. The merge window
    // applies to this state as well.
    if (suppression_ == 0 && record) record_state();
}

// --- modified flag and caption ---

int python_text_ctrl::page_index() const
{
    auto* notebook = wxDynamicCast(GetParent(), wxNotebook);
    if (!notebook) return -1;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        if (notebook->GetPage(i) == this) return static_cast<int>(i);
    return -1;
}

wxString python_text_ctrl::display_name() const
{
    return file_name_.empty() ? _("no name") : window_text(file_name_of(file_name_));
}

void python_text_ctrl::set_modified()
{
    // The caption is written once, at the step from unmodified to modified, and not again for each
    // key.
    if (modified_) return;
    modified_ = true;
    const int index = page_index();
    if (index != -1)
        static_cast<wxNotebook*>(GetParent())->SetPageText(static_cast<size_t>(index), wxT("* ") + display_name());
}

void python_text_ctrl::clear_modified()
{
    // There is no early return as in set_modified: after a load or save the caption may need a new
    // name even if the tab was unmodified. Callers set file_name_ first for that reason.
    modified_ = false;
    const int index = page_index();
    if (index != -1) static_cast<wxNotebook*>(GetParent())->SetPageText(static_cast<size_t>(index), display_name());
}

// --- files ---

bool python_text_ctrl::load_file(const std::string& path)
{
    // The whole file is read into a local before the tab is touched, so a failure has nothing to
    // put back.
    wxString content;
    try {
        content = read_script_file(path);
    } catch (const std::exception&) {
        wxMessageBox(_("Failed to open ") + window_text(path), _("Error"), wxOK | wxICON_ERROR, this);
        return false;
    }
    set_text_quietly(content);
    buffer().move_to_text_begin();
    file_name_ = path;
    clear_modified();
    // Comes after the caret move, so the first state has the caret at the top, and discards
    // whatever that move may have recorded.
    reset_history();
    return true;
}

void python_text_ctrl::reload()
{
    if (file_name_.empty()) return;
    if (modified_) {
        const int answer = wxMessageBox(display_name() + _(" is modified. Do you really reload?"), _("Confirmation"),
                                        wxYES_NO | wxICON_QUESTION, this);
        if (answer != wxYES) return;
    }
    // Inside load_file, path is then a reference to file_name_ itself, so that member must not
    // change before the path has been used.
    load_file(file_name_);
}

bool python_text_ctrl::save(bool ask_for_name)
{
    std::string path = file_name_;
    if (path.empty() || ask_for_name) {
        wxFileDialog dialog(wxGetTopLevelParent(this), _("Save a python script"), wxEmptyString, wxEmptyString,
                            _("Python files (*.py)|*.py|All files (*.*)|*.*"),
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR, wxDefaultPosition, wxDefaultSize,
                            wxT("filedlg"));
        if (dialog.ShowModal() != wxID_OK) return false;
        path = to_std_string(dialog.GetPath());
    }
    try {
        write_script_file(path, text());
    } catch (const std::exception& e) {
        // The old file is intact and the tab keeps its name and its modified flag, so
        // closing it still asks.
        wxMessageBox(_("Failed to save the file:\n") + window_text(path) + wxT("\n") +
                         window_text(message_of_error_text(e.what())),
                     _("Error"), wxOK | wxICON_ERROR, this);
        return false;
    }
    // The history is kept, so undo can go back beyond the save and marks the tab modified again.
    file_name_ = path;
    clear_modified();
    return true;
}

// --- lines ---

void python_text_ctrl::go_to_line(int line, bool select)
{
    if (line < 0 || line >= buffer().line_count()) return;
    const long start = offset_of(text_position(0, line));
    set_selection(start, select ? start + buffer().line_length(line) : start);
}

// --- search ---

bool python_text_ctrl::find(const wxString& needle, bool forward, bool case_sensitive)
{
    // An empty needle would match wherever the search starts, and a replace of all occurrences
    // would never end.
    if (needle.empty()) return false;
    long start = 0, end = 0;
    get_selection(start, end);
    wxString haystack = text();
    wxString wanted = needle;
    // MakeLower works character by character, so an offset found in the lowered copy also holds in
    // the real text.
    if (!case_sensitive) {
        haystack.MakeLower();
        wanted.MakeLower();
    }
    // Forward starts at the end of the selection; backward wants a match that begins before its
    // start. In "abab" with 2 to 4 selected, searching back for "ab" starts at 1 and finds 0.
    const size_t found = forward ? haystack.find(wanted, static_cast<size_t>(end))
                                 : haystack.rfind(wanted, static_cast<size_t>(start > 0 ? start - 1 : 0));
    if (found == wxString::npos) return false;
    set_selection(static_cast<long>(found), static_cast<long>(found + wanted.length()));
    return true;
}

bool python_text_ctrl::replace(const wxString& needle, const wxString& replacement, bool forward,
                               bool case_sensitive, bool all)
{
    script_edit_scope edit(*this);
    edit.record = false;
    long from = 0, to = 0;
    get_selection(from, to);
    // An occurrence that is selected is found again.
    if (from != to) set_selection(from, from);
    // find selects the occurrence and write_text types over it. Replacing all "a" by "aa" in "aba"
    // gives "aaba" with 0 to 2 selected; the next search starts at 2, finds 3 and gives "aabaa".
    while (find(needle, forward, case_sensitive)) {
        long start = 0, end = 0;
        get_selection(start, end);
        write_text(replacement);
        // Searching on from the end of the replacement never visits it again.
        set_selection(start, start + static_cast<long>(replacement.length()));
        edit.record = true;
        if (!all) break;
    }
    return edit.record;
}

// --- keys and indentation ---

void python_text_ctrl::on_key_down(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (code == WXK_TAB) {
        long from = 0, to = 0;
        get_selection(from, to);
        // Without a selection Shift makes no difference: one indent unit is typed at the caret.
        if (from == to)
            write_text(indent_unit());
        else if (event.ShiftDown())
            unindent_lines();
        else
            indent_lines();
        return;
    }
    if (code == 10 || code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
        insert_line_break();
        return;
    }
    // The plain editing keys of a text field, which the editor leaves to its host.
    if (event.GetModifiers() == wxMOD_CONTROL) {
        // GetModifiers gives the exact combination, so Ctrl+Shift+C does not get here and is
        // passed on by Skip below.
        switch (code) {
        case 'C': copy(); return;
        case 'X': cut(); return;
        case 'V': paste(); return;
        case 'A': set_selection(0, static_cast<long>(text().length())); return;
        default: break;
        }
    }
    event.Skip();
}

void python_text_ctrl::insert_line_break()
{
    script_edit_scope edit(*this);
    const wxString t = text();
    const long caret = offset_of(buffer().caret());
    // The last character before the caret that is not white space decides whether a
    // block opens: trailing blanks after the colon do not hide it.
    wxUniChar significant = 0;
    // The scan crosses line breaks, so on a blank line the end of an earlier line decides.
    for (long p = caret - 1; p >= 0; --p) {
        const wxUniChar c = t[static_cast<size_t>(p)];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            significant = c;
            break;
        }
    }
    // The run of blanks and tabs that starts the caret's line, cut at the caret.
    wxString indentation;
    // Walking back, a character that is not blank throws away what was collected after it, so only
    // the run at the line's start remains: "  a b" with the caret at its end yields two spaces.
    for (long p = caret - 1; p >= 0; --p) {
        const wxUniChar c = t[static_cast<size_t>(p)];
        if (c == '\n') break;
        if (is_script_blank(c))
            indentation.Prepend(wxString(c));
        else
            indentation.clear();
    }
    if (significant == ':') indentation += indent_unit();
    write_text(wxT("\n") + indentation);
}

void python_text_ctrl::selected_lines(wxString& t, long& start, long& end) const
{
    t = text();
    get_selection(start, end);
    // In "ab\ncd\nef" with 4 to 6 selected, start goes back to the break at 2 and end drops from 6
    // to 5, so only the line "cd" is covered and not "ef", where the selection merely ends.
    while (start > 0) {
        --start;
        if (t[static_cast<size_t>(start)] == '\n') break;
    }
    if (end > 0 && t[static_cast<size_t>(end - 1)] == '\n') --end;
}

void python_text_ctrl::indent_lines()
{
    script_edit_scope edit(*this);
    wxString t;
    long start = 0, end = 0;
    selected_lines(t, start, end);
    const wxString unit = indent_unit();
    long inserted = 0;
    // From the end backwards: an insertion never moves the offsets still to visit.
    for (long p = end - 1; p >= start; --p) {
        long at = -1;
        // A line starts right after a break; the first line has none before it and is recognised
        // by offset 0.
        if (t[static_cast<size_t>(p)] == '\n')
            at = p + 1;
        else if (p == 0)
            at = 0;
        if (at < 0) continue;
        buffer().insert_text(unit, position_at(at));
        inserted += static_cast<long>(unit.length());
    }
    // start sits on the break before the first line covered, so the line begins one later, except
    // at the top of the text.
    set_selection(start == 0 ? 0 : start + 1, end + inserted);
}

void python_text_ctrl::unindent_lines()
{
    script_edit_scope edit(*this);
    wxString t;
    long start = 0, end = 0;
    selected_lines(t, start, end);
    const int spaces = indent_spaces();
    // Removals happen after the offset being visited, so the old text still tells
    // what starts each line that is left to visit.
    const auto remove_indentation = [&](long s) -> long {
        long count = 0;
        const long length = static_cast<long>(t.length());
        // With tabs at most one is removed. With spaces the count stops at the first other
        // character: for a setting of 4, "  x" loses two.
        if (spaces == 0) {
            if (s < length && t[static_cast<size_t>(s)] == '\t') count = 1;
        } else {
            while (count < spaces && s + count < length && t[static_cast<size_t>(s + count)] == ' ') ++count;
        }
        if (count > 0) buffer().erase(position_at(s), position_at(s + count));
        return count;
    };
    long removed = 0;
    for (long p = end - 1; p >= start; --p)
        if (t[static_cast<size_t>(p)] == '\n') removed += remove_indentation(p + 1);
    // The loop looks for breaks, so the first line of the text needs a call of its own.
    if (start == 0) removed += remove_indentation(0);
    set_selection(start == 0 ? 0 : start + 1, end - removed);
}

} // namespace pelarn::py
