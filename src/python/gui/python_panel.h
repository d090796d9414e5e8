// The "python_panel" dock window: tabs of scripts to write, open, save and run,
// and the three panes of a run's standard streams.
//
// Rules it keeps:
// - Operations that work on "the current tab" work on the selected page of the
//   scripts notebook when it is a script tab, and do nothing without one.
// - The panes change only through the interpreter's run signals, so a run started
//   elsewhere shows its output here too.
// - One run at a time: `execute` while a script runs (a script that reaches the
//   panel through its commands) throws std::runtime_error and the running script
//   keeps its output.
// - A running script can be stopped without ending the program: when it has kept
//   the event loop from turning idle for a while, the panel shows a small window
//   whose Cancel button interrupts it (KeyboardInterrupt in the script, see
//   python/script_poll.h); while that window is up every other window is disabled,
//   so nothing else can reach the document. It goes as soon as the event loop is
//   idle again (the script waits in a dialog of its own) and when the run ends.
// - A closed tab leaves the notebook at once but is destroyed at the next idle
//   event, never inside the handler that closed it. A modified tab is closed only
//   after the user said No to saving, or after the save succeeded.
// - The font, the indentation setting and the auto-inserted string are read from
//   the configuration when the panel is made and written back when it is destroyed;
//   the keys are kept in "python-shortcut.xml" in the per-user folder.
//
// The tool bar calls the operations directly; the python_edit_* commands reach them
// through the dock window's name and the ten public operations below.
#pragma once
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <wx/font.h>
#include <wx/panel.h>

#include "commands/command_targets.h"
#include "commands/shortcut_manager.h"

class wxGenericProgressDialog;
class wxNotebook;
class wxSplitterWindow;
class wxTextCtrl;

namespace pelarn {
class tool_bar;
}

namespace pelarn::py {

class python_search_dialog;
class python_text_ctrl;

// Shows what a run printed in an output pane, in the panel's font. The text goes in as
// a script's multi-line text box takes it: a script may print a line of megabytes,
// which the toolkit's own set-text would lay out several times over, for seconds.
void show_run_output(wxTextCtrl& pane, const wxString& text, const wxFont& font);

class python_panel : public wxPanel, public script_panel_operations {
public:
    explicit python_panel(wxWindow* parent);
    ~python_panel() override;

    // The operations of the python_edit_* commands.
    void open_script(const std::string& path) override;
    void open() override;
    void reload() override;
    void save() override;
    void save_as() override;
    void close() override;
    void undo() override;
    void redo() override;
    void show_search_dialog() override;
    void execute() override;

    void jump_to_error_line();
    void set_font(const wxFont& font);
    void show_font_dialog();
    void show_config_dialog();
    python_text_ctrl* current_script() const;

    // Asks the running script to stop at its next check; any thread.
    void interrupt() { stop_requested_ = true; }
    bool is_running() const { return running_; }

    const wxFont& font() const { return font_; }
    shortcut_manager& shortcuts() { return shortcuts_; }
    // The built-in keys of the script panel, in registration order.
    static const std::vector<shortcut_key>& default_shortcut_keys();
    python_search_dialog* search_dialog() const { return search_dialog_; }
    wxNotebook* scripts_notebook() const { return scripts_; }
    wxTextCtrl* stdout_pane() const { return stdout_; }
    wxTextCtrl* stderr_pane() const { return stderr_; }
    wxTextCtrl* stdin_pane() const { return stdin_; }
    // The window that offers to stop a long run; null while none is shown.
    wxGenericProgressDialog* stop_window() const { return stop_window_; }

    // How long a run goes without the event loop turning idle before the stop
    // window appears.
    static constexpr int stop_window_delay_ms = 1000;

private:
    void add_tools();
    void register_default_keys();
    void read_settings();
    // Asked by the interpreter while a script runs (python/script_poll.h).
    bool keep_script_running();

    void on_tool(wxCommandEvent& event);
    void on_idle(wxIdleEvent& event);
    void on_run_started();
    void on_run_finished();
    void on_exception_raised();

    tool_bar* tool_bar_ = nullptr;
    wxSplitterWindow* splitter_ = nullptr;
    wxNotebook* scripts_ = nullptr;
    wxNotebook* output_ = nullptr;
    wxTextCtrl* stdout_ = nullptr;
    wxTextCtrl* stderr_ = nullptr;
    wxTextCtrl* stdin_ = nullptr;
    python_search_dialog* search_dialog_ = nullptr;
    bool search_dialog_placed_ = false;
    wxFont font_;
    shortcut_manager shortcuts_;
    std::string shortcut_file_;
    std::vector<wxWindow*> closed_tabs_;

    bool running_ = false;
    std::atomic<bool> stop_requested_{false};
    // The start of the run, or the last time the event loop was idle during it.
    std::chrono::steady_clock::time_point busy_since_;
    wxGenericProgressDialog* stop_window_ = nullptr;
    boost::signals2::scoped_connection run_started_connection_;
    boost::signals2::scoped_connection run_finished_connection_;
    boost::signals2::scoped_connection exception_raised_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn::py
