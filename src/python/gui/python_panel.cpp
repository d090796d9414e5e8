#include "python/gui/python_panel.h"

#include <climits>
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/regex.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "controls/first_show.h"
#include "controls/least_size.h"
#include "controls/tool_bar.h"
#include "core/app_directories.h"
#include "core/pelarn_config.h"
#include "python/gui/python_config_dialog.h"
#include "python/gui/python_search_dialog.h"
#include "python/gui/python_text_ctrl.h"
#include "python/gui/text_box_proxy.h"
#include "python/python_interpreter.h"
#include "util/error.h"
#include "util/scoped_flag.h"
#include "util/string_functions.h"

namespace pelarn::py {

namespace {

enum python_panel_tool : int {
    tool_new = 0,
    tool_open,
    tool_reload,
    tool_save,
    tool_save_as,
    tool_close,
    tool_undo,
    tool_redo,
    tool_search,
    tool_execute,
    tool_font,
    tool_config,
};

const char* const font_face_key = "python_panel.font.face";
const char* const font_underline_key = "python_panel.font.underline";
const char* const font_weight_key = "python_panel.font.weight";
const char* const font_style_key = "python_panel.font.style";
const char* const font_family_key = "python_panel.font.family";
const char* const font_point_key = "python_panel.font.point";
const char* const indent_spaces_key = "python_panel.indent_spaces";
const char* const auto_inserted_string_key = "python_panel.auto_inserted_string";
// The largest font size read from the settings. The text library cannot make a font
// some way past this (40,000 points works here, 100,000 fails), and once it has
// failed it draws no text in any window of the program: the menus, trees and tool
// bars go blank.
constexpr int max_font_point = 1000;
// The widest indentation read from the settings: the dialog offers up to 8 spaces,
// and a hand-edited 2,147,483,647 made every Tab key ask for 8 GB.
constexpr int max_indent_spaces = 64;

constexpr int panel_border = 2;
constexpr int minimum_pane_size = 20;
constexpr int keypad_enter_code = 370;
// Large enough that both notebooks can show their tabs before the first layout
// (GTK complains about a notebook given less than its tabs' height).
const wxSize initial_splitter_size(240, 240);

// A tool picture from the resource folder; a blank one when the file is missing or
// broken (the toolkit would otherwise pop up a log window).
wxBitmap python_panel_bitmap(const char* file_name)
{
    wxImage image;
    {
        wxLogNull quiet;
        image.LoadFile(to_wx_string(resource_directory() + file_name), wxBITMAP_TYPE_PNG);
    }
    if (!image.IsOk()) return wxBitmap(16, 16);
    return wxBitmap(image);
}

// Values a configuration file edited by hand may hold that the toolkit would refuse
// with an assertion fall back to those of the default font.
wxFontFamily python_panel_font_family(int value, wxFontFamily fallback)
{
    return value >= wxFONTFAMILY_DEFAULT && value <= wxFONTFAMILY_TELETYPE ? static_cast<wxFontFamily>(value) : fallback;
}

wxFontStyle python_panel_font_style(int value, wxFontStyle fallback)
{
    return value == wxFONTSTYLE_NORMAL || value == wxFONTSTYLE_ITALIC || value == wxFONTSTYLE_SLANT
               ? static_cast<wxFontStyle>(value)
               : fallback;
}

wxFontWeight python_panel_font_weight(int value, wxFontWeight fallback)
{
    return value >= wxFONTWEIGHT_INVALID + 1 && value <= wxFONTWEIGHT_MAX ? static_cast<wxFontWeight>(value)
                                                                          : fallback;
}

wxFontFamily python_panel_known_family(const wxFont& font)
{
    return python_panel_font_family(font.GetFamily(), wxFONTFAMILY_DEFAULT);
}

} // namespace

wxBEGIN_EVENT_TABLE(python_panel, wxPanel)
    EVT_MENU_RANGE(tool_new, tool_config, python_panel::on_tool)
    EVT_IDLE(python_panel::on_idle)
wxEND_EVENT_TABLE()

python_panel::python_panel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("panel")),
      shortcuts_(this),
      shortcut_file_(user_directory() + "python-shortcut.xml")
{
    tool_bar_ = new tool_bar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("tool_bar"));
    add_tools();
    register_default_keys();

    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, initial_splitter_size,
                                     wxSP_3D | wxSP_LIVE_UPDATE, wxT("splitter"));
    scripts_ = new wxNotebook(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("notebook"));
    output_ = new wxNotebook(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("notebook"));
    const long pane_style = wxTE_MULTILINE | wxHSCROLL | wxTE_PROCESS_TAB;
    stdout_ = new wxTextCtrl(output_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, pane_style,
                             wxDefaultValidator, wxT("text"));
    stderr_ = new wxTextCtrl(output_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, pane_style,
                             wxDefaultValidator, wxT("text"));
    stdin_ = new wxTextCtrl(output_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, pane_style,
                            wxDefaultValidator, wxT("text"));
    output_->AddPage(stdout_, _("stdout"));
    output_->AddPage(stderr_, _("stderr"));
    output_->AddPage(stdin_, _("stdin"));
    splitter_->SplitHorizontally(scripts_, output_);
    splitter_->SetMinimumPaneSize(minimum_pane_size);
    keep_splitter_panes_least(*splitter_);
    // The sash starts in the middle of the first size; the dock window gives the real
    // size later, and the sash stays in the middle of that one.
    splitter_->SetSashGravity(0.5);

    // Centred when first shown: the main window has no place on the screen yet.
    search_dialog_ = new python_search_dialog(this);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tool_bar_, 0, wxALL, panel_border);
    sizer->Add(splitter_, 1, wxEXPAND | wxALL, panel_border);
    SetSizerAndFit(sizer);

    python_interpreter& interpreter = python_interpreter::instance();
    run_started_connection_ = interpreter.connect_run_started([this](event_args) { on_run_started(); });
    run_finished_connection_ = interpreter.connect_run_finished([this](event_args) { on_run_finished(); });
    exception_raised_connection_ = interpreter.connect_exception_raised([this](event_args) { on_exception_raised(); });

    stderr_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { jump_to_error_line(); });
    stderr_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        const int code = event.GetKeyCode();
        if (code == WXK_RETURN || code == keypad_enter_code)
            jump_to_error_line();
        else
            event.Skip();  // the pane stays navigable
    });

    read_settings();
    open_script(std::string());
}

python_panel::~python_panel()
{
    // A run cannot be going on here (the panel goes at shut-down), but its window
    // must not outlive the panel whatever happened.
    delete stop_window_;
    stop_window_ = nullptr;
    pelarn_config& config = pelarn_config::instance();
    config.set_int(font_point_key, font_.GetPointSize());
    config.set_int(font_family_key, python_panel_known_family(font_));
    config.set_int(font_style_key, font_.GetStyle());
    config.set_int(font_weight_key, font_.GetWeight());
    config.set_int(font_underline_key, font_.GetUnderlined() ? 1 : 0);
    config.set_string(font_face_key, to_std_string(font_.GetFaceName()));
    config.set_int(indent_spaces_key, python_text_ctrl::indent_spaces());
    config.set_string(auto_inserted_string_key, to_std_string(python_text_ctrl::auto_inserted_string()));
    try {
        shortcuts_.save_config(shortcut_file_);
    } catch (const std::exception&) {
        // Shut-down: nobody is left to tell, and the keys file keeps its old keys.
    }
}

void python_panel::add_tools()
{
    struct tool {
        int id;
        const char* label;
        const char* bitmap;
    };
    static const tool tools[] = {
        {tool_new, wxTRANSLATE("New script"), "new.png"},
        {tool_open, wxTRANSLATE("Open"), "open.png"},
        {tool_reload, wxTRANSLATE("Reload"), "reload.png"},
        {tool_save, wxTRANSLATE("Save"), "save.png"},
        {tool_save_as, wxTRANSLATE("Save as another file"), "save_as.png"},
        {tool_close, wxTRANSLATE("Close"), "delete.png"},
        {-1, nullptr, nullptr},
        {tool_undo, wxTRANSLATE("Undo"), "undo.png"},
        {tool_redo, wxTRANSLATE("Redo"), "redo.png"},
        {tool_search, wxTRANSLATE("Search"), "search.png"},
        {-1, nullptr, nullptr},
        {tool_execute, wxTRANSLATE("Execute"), "run.png"},
        {-1, nullptr, nullptr},
        {tool_font, wxTRANSLATE("Font setting"), "font.png"},
        {tool_config, wxTRANSLATE("Python config"), "config.png"},
    };
    for (const tool& t : tools) {
        if (t.id < 0)
            tool_bar_->add_separator();
        else
            tool_bar_->add_item(t.id, wxGetTranslation(t.label), python_panel_bitmap(t.bitmap), wxEmptyString,
                                tool_bar_item::normal);
    }
}

const std::vector<shortcut_key>& python_panel::default_shortcut_keys()
{
    // Redo answers to its two customary keys; a key table keeps one key per command, so
    // the second listed key of a command becomes the manager's fixed second key.
    static const std::vector<shortcut_key> keys = {
        {'N', shortcut_ctrl, "python_edit_new"},
        {'O', shortcut_ctrl, "python_edit_open"},
        {'R', shortcut_ctrl, "python_edit_reload"},
        {'S', shortcut_ctrl, "python_edit_save"},
        {'S', shortcut_ctrl | shortcut_shift, "python_edit_save_as"},
        {'W', shortcut_ctrl, "python_edit_close"},
        {'Z', shortcut_ctrl, "python_edit_undo"},
        {'Z', shortcut_ctrl | shortcut_shift, "python_edit_redo"},
        {'Y', shortcut_ctrl, "python_edit_redo"},
        {'F', shortcut_ctrl, "python_edit_show_search_dialog"},
        {'E', shortcut_ctrl, "python_edit_execute"},
    };
    return keys;
}

void python_panel::register_default_keys()
{
    std::set<std::string> listed;
    for (const shortcut_key& k : default_shortcut_keys()) {
        if (listed.insert(k.command).second)
            shortcuts_.add_shortcut(k.command, k.keycode, k.modifiers);
        else
            shortcuts_.add_second_key(k.command, k.keycode, k.modifiers);
    }
    shortcuts_.store_defaults();
    shortcuts_.load_config(shortcut_file_);
}

void python_panel::read_settings()
{
    pelarn_config& config = pelarn_config::instance();
    const wxFont system = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxFontFamily system_family = python_panel_known_family(system);
    const std::string face = config.get_string(font_face_key, to_std_string(system.GetFaceName()));
    const int underline = config.get_int(font_underline_key, system.GetUnderlined() ? 1 : 0);
    const int weight = config.get_int(font_weight_key, system.GetWeight());
    const int style = config.get_int(font_style_key, system.GetStyle());
    const int family = config.get_int(font_family_key, system_family);
    // 0 stands for the system's size.
    const int point = config.get_int(font_point_key, system.GetPointSize(), 0, max_font_point);
    const wxFont font(point > 0 ? point : system.GetPointSize(), python_panel_font_family(family, system_family),
                      python_panel_font_style(style, system.GetStyle()),
                      python_panel_font_weight(weight, system.GetWeight()), underline != 0, to_wx_string(face));
    set_font(font.IsOk() ? font : system);

    python_text_ctrl::set_indent_spaces(config.get_int(indent_spaces_key, 0, 0, max_indent_spaces));
    python_text_ctrl::set_auto_inserted_string(to_wx_string(config.get_string(auto_inserted_string_key, "")));
}

// --- tabs ---

python_text_ctrl* python_panel::current_script() const
{
    const int selection = scripts_->GetSelection();
    if (selection == wxNOT_FOUND) return nullptr;
    return dynamic_cast<python_text_ctrl*>(scripts_->GetPage(static_cast<size_t>(selection)));
}

void python_panel::open_script(const std::string& path)
{
    auto* tab = new python_text_ctrl(scripts_);
    tab->set_font(font_);
    if (path.empty()) {
        scripts_->AddPage(tab, _("no name"), false);
    } else {
        bool opened = false;
        try {
            // A file that cannot be read has been reported by the tab itself.
            opened = tab->load_file(path);
            if (opened) scripts_->AddPage(tab, tab->display_name(), false);
        } catch (const std::exception&) {
            wxMessageBox(_("Failed to open the file:\n") + window_text(path), _("Error"), wxOK, this);
            opened = false;
        }
        if (!opened) {
            tab->Destroy();
            return;
        }
    }
    scripts_->SetSelection(scripts_->GetPageCount() - 1);
    // The sash stops where the new page would be cut short.
    keep_splitter_panes_least(*splitter_);
}

void python_panel::open()
{
    wxFileDialog dialog(wxGetTopLevelParent(this), _("Open python scripts"), wxEmptyString, wxEmptyString,
                        _("Python files (*.py)|*.py|All files (*.*)|*.*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE | wxFD_CHANGE_DIR, wxDefaultPosition,
                        wxDefaultSize, wxT("filedlg"));
    if (dialog.ShowModal() != wxID_OK) return;
    wxArrayString paths;
    dialog.GetPaths(paths);
    for (const wxString& path : paths) open_script(to_std_string(path));
}

void python_panel::reload()
{
    if (python_text_ctrl* tab = current_script()) tab->reload();
}

void python_panel::save()
{
    if (python_text_ctrl* tab = current_script()) tab->save(false);
}

void python_panel::save_as()
{
    if (python_text_ctrl* tab = current_script()) tab->save(true);
}

void python_panel::close()
{
    if (python_text_ctrl* tab = current_script(); tab && tab->modified()) {
        const int answer = wxMessageBox(tab->display_name() + _(" is modified. Save it?"), _("Confirmation"),
                                        wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
        if (answer == wxCANCEL) return;
        // A save that was cancelled or failed keeps the tab: closing would lose the text.
        if (answer == wxYES && !tab->save(false)) return;
    }
    const int selection = scripts_->GetSelection();
    if (selection != wxNOT_FOUND) {
        wxWindow* page = scripts_->GetPage(static_cast<size_t>(selection));
        scripts_->RemovePage(static_cast<size_t>(selection));
        closed_tabs_.push_back(page);
    }
    if (python_text_ctrl* next = current_script()) next->SetFocus();
}

void python_panel::on_idle(wxIdleEvent& event)
{
    std::vector<wxWindow*> closed;
    closed.swap(closed_tabs_);
    for (wxWindow* tab : closed) tab->Destroy();
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (running_ && !(loop && loop->IsYielding())) {
        // The script waits in an event loop of its own (a dialog it opened): it is
        // not stuck, and the stop window must not keep that dialog disabled. A stop
        // already asked for still comes at the script's next check. (A yield inside
        // a call of the script is no such wait.)
        busy_since_ = std::chrono::steady_clock::now();
        delete stop_window_;
        stop_window_ = nullptr;
    }
    event.Skip();
}

void python_panel::undo()
{
    if (python_text_ctrl* tab = current_script()) tab->undo();
}

void python_panel::redo()
{
    if (python_text_ctrl* tab = current_script()) tab->redo();
}

void python_panel::show_search_dialog()
{
    if (search_dialog_->IsShown()) {
        search_dialog_->SetFocus();
        return;
    }
    if (!search_dialog_placed_) {
        search_dialog_->CentreOnParent(wxBOTH);
        allocate_before_first_show(*search_dialog_);
        search_dialog_placed_ = true;
    }
    search_dialog_->Show();
}

// --- running ---

void python_panel::execute()
{
    python_text_ctrl* tab = current_script();
    if (!tab) return;
    // A second run inside the first would replace the captured streams and lose
    // everything the first one printed.
    if (running_) PELARN_THROW(std::runtime_error, "a script is already running");
    wxString script = tab->text();
    const size_t last = script.find_last_not_of(wxT(" \t\r\n"));
    script.erase(last == wxString::npos ? 0 : last + 1);
    const std::string input = to_std_string(stdin_->GetValue());

    scoped_flag running(running_);
    // The stop window needs an active event loop. Before the main loop runs (tests,
    // start-up) it would make one of its own and delete it with itself, possibly
    // while that loop is dispatching: lend it one that outlives it.
    std::unique_ptr<wxEventLoopBase> own_loop;
    std::unique_ptr<wxEventLoopActivator> activate_own_loop;
    if (!wxEventLoopBase::GetActive() && wxTheApp) {
        own_loop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        activate_own_loop = std::make_unique<wxEventLoopActivator>(own_loop.get());
    }
    stop_requested_ = false;
    busy_since_ = std::chrono::steady_clock::now();
    struct stop_window_closer {
        wxGenericProgressDialog*& window;
        ~stop_window_closer()
        {
            delete window;  // gives the other windows back
            window = nullptr;
        }
    } close_stop_window{stop_window_};
    python_interpreter::instance().run(to_std_string(script), input, [this] { return keep_script_running(); });
}

bool python_panel::keep_script_running()
{
    if (stop_requested_) return false;
    if (!stop_window_) {
        const auto busy = std::chrono::steady_clock::now() - busy_since_;
        if (busy < std::chrono::milliseconds(stop_window_delay_ms)) return true;
        stop_window_ = new wxGenericProgressDialog(_("Python"), _("The script is running.\nCancel interrupts it."),
                                                   100, this, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
    }
    // Pulse lets the window draw itself and take the click on Cancel, and nothing
    // else: no timer, idle task or other window runs in the middle of the script.
    if (!stop_window_->Pulse()) stop_requested_ = true;
    return !stop_requested_;
}

void python_panel::on_run_started()
{
    stdout_->Clear();
    stderr_->Clear();
}

void python_panel::on_exception_raised()
{
    wxMessageBox(_("Unhandled python exception raised!\nSee stderr window."), _("Python exception"),
                 wxOK | wxICON_ERROR, nullptr);
}

void show_run_output(wxTextCtrl& pane, const wxString& text, const wxFont& font)
{
    // A multi-line control given another font sets its whole text again: the font
    // goes first, so a long output is laid out once.
    pane.SetFont(font);
    gui::set_text_box_text(pane, text, true);
}

void python_panel::on_run_finished()
{
    python_interpreter& interpreter = python_interpreter::instance();
    show_run_output(*stdout_, to_wx_string(interpreter.stdout_text()), font_);
    show_run_output(*stderr_, to_wx_string(interpreter.stderr_text()), font_);
}

void python_panel::jump_to_error_line()
{
    python_text_ctrl* tab = current_script();
    if (!tab) return;
    long column = 0, line = 0;
    if (!stderr_->PositionToXY(stderr_->GetInsertionPoint(), &column, &line)) return;
    const wxString text = stderr_->GetLineText(line);
    wxRegEx pattern(wxT("line (\\d+)"), wxRE_ADVANCED);
    if (!pattern.IsValid() || !pattern.Matches(text)) return;
    long number = 0;
    if (!pattern.GetMatch(text, 1).ToLong(&number)) return;
    tab->SetFocus();
    tab->go_to_line(static_cast<int>(std::min<long>(number - 1, INT_MAX)), true);
}

// --- font and settings ---

void python_panel::set_font(const wxFont& font)
{
    for (size_t i = 0; i < scripts_->GetPageCount(); ++i) {
        if (auto* tab = dynamic_cast<python_text_ctrl*>(scripts_->GetPage(i))) {
            tab->set_font(font);
            tab->Refresh(true);
        }
    }
    for (wxTextCtrl* pane : {stdout_, stderr_, stdin_}) {
        pane->SetFont(font);
        pane->Refresh(true);
    }
    font_ = font;
}

void python_panel::show_font_dialog()
{
    wxFontData data;
    data.SetInitialFont(font_);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return;
    set_font(dialog.GetFontData().GetChosenFont());
}

void python_panel::show_config_dialog()
{
    python_config_dialog dialog(this);
    dialog.ShowModal();
}

void python_panel::on_tool(wxCommandEvent& event)
{
    // A failing operation is reported here: nothing may escape into the toolkit.
    try {
        switch (event.GetId()) {
        case tool_new: open_script(std::string()); break;
        case tool_open: open(); break;
        case tool_reload: reload(); break;
        case tool_save: save(); break;
        case tool_save_as: save_as(); break;
        case tool_close: close(); break;
        case tool_undo: undo(); break;
        case tool_redo: redo(); break;
        case tool_search: show_search_dialog(); break;
        case tool_execute: execute(); break;
        case tool_font: show_font_dialog(); break;
        case tool_config: show_config_dialog(); break;
        default: event.Skip(); break;
        }
    } catch (const std::exception& e) {
        wxMessageBox(window_text(message_of_error_text(e.what())), _("Error"), wxOK | wxICON_ERROR, this);
    }
}

} // namespace pelarn::py
