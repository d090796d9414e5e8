/*
 * Ties the UV view, the tool manager and the command manager to two tool bars, a status bar and a
 * set of shortcut keys. A button press arrives by id in on_tool, which hands it to the view, the
 * manager or a named command; the check marks come back through on_update_ui, which polls the same
 * objects, so the panel holds no copy of a toggle. Status texts are driven by three signal
 * connections: the view's cursor, the manager's current tool and that tool's mode. The constructor
 * builds the child windows before it connects anything, and the destructor disconnects before it
 * saves.
 */
#include "uv_editors/ui/uv_view_panel.h"

#include <exception>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "commands/command_manager.h"
#include "commands/shortcut_manager.h"
#include "controls/number_property_box.h"
#include "controls/resource_bitmap.h"
#include "controls/tool_bar.h"
#include "core/app_directories.h"
#include "core/pelarn_config.h"
#include "core/shortcut_keys.h"
#include "models/view/ui/uv_view_window.h"
#include "util/string_functions.h"
#include "uv_editors/uv_editor.h"
#include "uv_editors/uv_editor_manager.h"

namespace pelarn {

// Both bars post to the panel and share one id range, so a single catch-all handler per event kind
// serves them. Neither handler calls Skip, so a menu event with an unknown id also ends here,
// without effect.
wxBEGIN_EVENT_TABLE(uv_view_panel, wxPanel)
    EVT_MENU(wxID_ANY, uv_view_panel::on_tool)
    EVT_UPDATE_UI(wxID_ANY, uv_view_panel::on_update_ui)
wxEND_EVENT_TABLE()

namespace {

// One button of the left bar. The id must stay clear of 0 to 8, which on_tool's switch takes for
// the option bar, and `editor` must equal the tool's name(), since the manager finds the tool by
// that string.
struct uv_panel_editor_button {
    int id;
    const char* label;
    const char* help;
    const char* picture;
    const char* editor;
};

// wxTRANSLATE only marks the strings for the message catalogue; the lookup itself waits for
// uv_panel_translated, when the buttons are built. The ids must match first_editor_id to
// last_editor_id in the header.
const uv_panel_editor_button uv_panel_editor_buttons[] = {
    {9, wxTRANSLATE("Selection only editor (Q)"), wxTRANSLATE("Selection only editor"), "default_editor.png",
     "default_uv_editor"},
    {10, wxTRANSLATE("Translation (T)"), wxTRANSLATE("Translate selected part"), "translation_editor.png",
     "uv_translation_editor"},
    {11, wxTRANSLATE("Rotation (R)"), wxTRANSLATE("Rotate selected part"), "rotation_editor.png",
     "uv_rotation_editor"},
    {12, wxTRANSLATE("Scale (S)"), wxTRANSLATE("Scale selected part"), "scale_editor.png", "uv_scale_editor"},
    {13, wxTRANSLATE("Magnet (M)"), wxTRANSLATE("Smoothly move selected part"), "magnet_editor.png",
     "uv_magnet_editor"},
};

// The third entry is a command name, not a tool name. A modifier of 0 means the bare key, so plain
// Q starts the selection tool while select all needs Ctrl+A.
const std::vector<shortcut_key> uv_panel_default_keys = {
    {'A', shortcut_ctrl, "select_all_uv"},        {'Q', 0, "start_default_uv_editor"},
    {'T', 0, "start_uv_translation_editor"},      {'R', 0, "start_uv_rotation_editor"},
    {'S', 0, "start_uv_scale_editor"},            {'M', 0, "start_uv_magnet_editor"},
    {'U', 0, "unify_uv"},                         {'D', 0, "detach_uv"},
};

wxString uv_panel_translated(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

wxString uv_panel_cursor_text(const uv& t)
{
    return to_wx_string("u " + fixed_point_text(t.u, 3) + "  v " + fixed_point_text(t.v, 3));
}

// The persisted flags, in the order the constructor reads them.
struct uv_panel_setting {
    const char* key;
    bool (uv_view::*get)() const;
    void (uv_view::*set)(const bool&);
};

// Snapping and its interval are absent, so the panel does not carry them over between runs. The
// last flag has no button and is reached here only through the configuration. uv_panel_write_order
// refers to these rows by index, so a row added or moved here needs the same change there.
const uv_panel_setting uv_panel_settings[] = {
    {"uv_view.handle_shown", &uv_view::handle_shown, &uv_view::set_handle_shown},
    {"uv_view.grid_shown", &uv_view::grid_shown, &uv_view::set_grid_shown},
    {"uv_view.hide_unselected_faces", &uv_view::hide_unselected_faces, &uv_view::set_hide_unselected_faces},
    {"uv_view.back_texture_shown", &uv_view::back_texture_shown, &uv_view::set_back_texture_shown},
    {"uv_view.select_separating", &uv_view::select_separating, &uv_view::set_select_separating},
    {"uv_view.do_hittest_by_opengl", &uv_view::do_hittest_by_opengl, &uv_view::set_do_hittest_by_opengl},
};

// The order the destructor writes them in.
const int uv_panel_write_order[] = {0, 1, 3, 2, 4, 5};

} // namespace

// The child windows are created with the panel as parent, which makes wxWidgets their owner; the
// raw pointers kept in the members are never deleted by hand.
uv_view_panel::uv_view_panel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      shortcuts_(std::make_unique<shortcut_manager>(this)), shortcut_file_(user_directory() + "uvview-shortcut.xml")
{
    view_ = new uv_view_window(this);
    build_option_bar();
    build_editor_bar();
    status_bar_ = new wxStatusBar(this, wxID_ANY, 0, "statusBar");
    // A negative width makes the help field take whatever is left beside the fixed 200 pixels for
    // the cursor text: a bar 800 pixels wide leaves roughly 600 for the help.
    const int widths[2] = {-1, 200};
    status_bar_->SetFieldsCount(2, widths);
    register_default_shortcuts();

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(option_bar_, 0, wxEXPAND | wxALL, 2);
    // Only this row has a proportion of 1, so extra height goes to it and not to the bars; inside
    // it the view likewise takes all the extra width.
    column->Add(row, 1, wxEXPAND | wxALL, 2);
    column->Add(status_bar_, 0, wxEXPAND | wxALL, 2);
    row->Add(editor_bar_, 0, wxEXPAND | wxALL, 2);
    row->Add(view_, 1, wxEXPAND | wxALL, 2);
    SetSizer(column);

    // The slots write to status_bar_, so they are connected only now that it exists and has its
    // two fields.
    view_connection_ = view_->property_changed.connect([this](const property_event_args& e) { on_view_property(e); });
    manager_connection_ = uv_editor_manager::instance().property_changed.connect(
        [this](const property_event_args& e) { on_manager_property(e); });
    // The manager may have had a current tool long before this panel was made, and no "current"
    // event will come for it, so its state is picked up once by hand.
    follow_current_editor();
    show_help_text();
    read_settings();
}

uv_view_panel::~uv_view_panel()
{
    // The slots capture `this` and use the status bar. Cutting them first means that nothing fired
    // while saving can call back into a panel that is being destroyed.
    view_connection_.disconnect();
    manager_connection_.disconnect();
    editor_connection_.disconnect();
    // The view is still alive here: wxWidgets destroys child windows in the base class destructor,
    // after this body has run.
    write_settings();
    // An exception that left a destructor would end the program, so a failed save is only logged.
    try {
        shortcuts_->save_config(shortcut_file_);
    } catch (const std::exception& e) {
        // The old file stays; the keys of this run are lost, nothing else.
        wxLogWarning("%s", window_text(e.what()));
    }
}

// The ids are the cases of on_tool and on_update_ui, so a new button needs an entry in both if it
// is checkable. No initial check state is set here; on_update_ui supplies it.
void uv_view_panel::build_option_bar()
{
    option_bar_ = new tool_bar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, "tool_bar");
    option_bar_->add_check_item(handle_id, _("Handle"), resource_bitmap("handle.png"),
                                _("Show/hide the handle on the view"));
    option_bar_->add_check_item(grid_id, _("Grid"), resource_bitmap("grid.png"), _("Show/hide grid of the view"));
    option_bar_->add_check_item(texture_id, _("Texture"), resource_bitmap("texture.png"),
                                _("Show the selected texture as the background"));
    option_bar_->add_check_item(hide_unselected_faces_id, _("Hide unselected faces"),
                                resource_bitmap("hide_unselected_face_uv.png"), _("Hide UV of unselected faces."));
    option_bar_->add_check_item(select_separating_id, _("Separately select"), resource_bitmap("separate_select.png"),
                                _("Select overlapped UV separately"));
    option_bar_->add_separator();
    option_bar_->add_check_item(snap_id, _("Snap"), resource_bitmap("snap.png"), _("Snap cursor to grids"));
    // The box works on the manager's own getter and setter, so a typed interval is subject to the
    // rules of set_snap_interval. The name is the one the manager fires when the interval changes.
    auto* interval = new number_property_box<uv_editor_manager, float>(
        option_bar_, false, &uv_editor_manager::snap_interval, &uv_editor_manager::set_snap_interval, "snap_interval");
    // GTK entries need about 35 pixels of height: a fixed 18 would clip the digits.
    interval->SetMinSize(wxSize(60, interval->GetBestSize().y));
    interval->set_target(&uv_editor_manager::instance());
    option_bar_->add_control(interval);
    option_bar_->add_separator();
    option_bar_->add_item(unify_id, _("Unify"), resource_bitmap("uv_unify.png"), _("Unify selected UV at one point"),
                          wxITEM_NORMAL);
    option_bar_->add_item(detach_id, _("Detach"), resource_bitmap("uv_detach.png"), _("Detach overlapped UV"),
                          wxITEM_NORMAL);
    option_bar_->add_separator();
    option_bar_->add_item(save_id, _("Save UV"), resource_bitmap("save.png"), _("Save UV image shown in the view"),
                          wxITEM_NORMAL);
}

void uv_view_panel::build_editor_bar()
{
    editor_bar_ = new tool_bar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, "tool_bar");
    editor_bar_->set_vertical(true);
    // Radio items, because one tool is current at a time; the buttons appear in table order.
    for (const auto& b : uv_panel_editor_buttons)
        editor_bar_->add_radio_item(b.id, uv_panel_translated(b.label), resource_bitmap(b.picture),
                                    uv_panel_translated(b.help));
}

// The order matters: the built-in keys are added and recorded as the defaults before the user's
// file is loaded. Recording them after the load would turn the user's own keys into the defaults.
void uv_view_panel::register_default_shortcuts()
{
    for (const shortcut_key& k : uv_panel_default_keys) shortcuts_->add_shortcut(k.command, k.keycode, k.modifiers);
    shortcuts_->store_defaults();
    shortcuts_->load_config(shortcut_file_);
}

const std::vector<shortcut_key>& uv_view_panel::default_shortcut_keys() { return uv_panel_default_keys; }

// Each flag's present value in the view is passed as the fallback, so a key that was never stored
// leaves the view as it is. Any number but 0 reads as true.
void uv_view_panel::read_settings()
{
    pelarn_config& config = pelarn_config::instance();
    for (const uv_panel_setting& s : uv_panel_settings)
        (view_->*s.set)(config.get_int(s.key, (view_->*s.get)() ? 1 : 0) != 0);
}

void uv_view_panel::write_settings()
{
    pelarn_config& config = pelarn_config::instance();
    // Each index occurs once, so all six flags are written, with back_texture_shown ahead of
    // hide_unselected_faces.
    for (int i : uv_panel_write_order) {
        const uv_panel_setting& s = uv_panel_settings[i];
        config.set_int(s.key, (view_->*s.get)() ? 1 : 0);
    }
}

// Id 11 gives "uv_rotation_editor", id 5 gives an empty string. Both event handlers take the empty
// result to mean that the id is not a tool button.
std::string uv_view_panel::editor_name_of(int id)
{
    for (const auto& b : uv_panel_editor_buttons)
        if (b.id == id) return b.editor;
    return std::string();
}

void uv_view_panel::on_tool(wxCommandEvent& e)
{
    // The new state of a check button. The command buttons and the tool buttons do not use it.
    const bool s = e.GetInt() != 0;
    switch (e.GetId()) {
    case handle_id: view_->set_handle_shown(s); break;
    case grid_id: view_->set_grid_shown(s); break;
    case texture_id: view_->set_back_texture_shown(s); break;
    case hide_unselected_faces_id: view_->set_hide_unselected_faces(s); break;
    case select_separating_id: view_->set_select_separating(s); break;
    case snap_id: uv_editor_manager::instance().set_snapping(s); break;
    // Run by command name, so the button and the U key of the shortcut table lead to the same
    // command; detach and the D key work alike.
    case unify_id: command_manager::instance().exec("unify_uv"); break;
    case detach_id: command_manager::instance().exec("detach_uv"); break;
    case save_id: command_manager::instance().exec("save_uv_image"); break;
    default: {
        const std::string name = editor_name_of(e.GetId());
        // The test for an empty name is needed because the manager answers an unknown name by
        // leaving no tool current, so a stray id would switch the tool off.
        if (!name.empty()) uv_editor_manager::instance().set_current_by_name(name);
        break;
    }
    }
}

// Polling keeps the buttons right when a flag or the tool is changed by a shortcut or a command
// instead of a click. With no tool current the manager's name is empty, matches no button, and all
// tool buttons are unchecked.
void uv_view_panel::on_update_ui(wxUpdateUIEvent& e)
{
    switch (e.GetId()) {
    case handle_id: e.Check(view_->handle_shown()); break;
    case grid_id: e.Check(view_->grid_shown()); break;
    case texture_id: e.Check(view_->back_texture_shown()); break;
    case hide_unselected_faces_id: e.Check(view_->hide_unselected_faces()); break;
    case select_separating_id: e.Check(view_->select_separating()); break;
    case snap_id: e.Check(uv_editor_manager::instance().snapping()); break;
    default: {
        const std::string name = editor_name_of(e.GetId());
        if (!name.empty()) e.Check(uv_editor_manager::instance().current_editor_name() == name);
        break;
    }
    }
}

void uv_view_panel::on_view_property(const property_event_args& e)
{
    if (!e.matches("cursor_pos")) return;
    const wxString text = uv_panel_cursor_text(view_->cursor_pos());
    // The event comes with pointer movement, while the text has limited precision; comparing first
    // avoids repainting the field for an unchanged text.
    if (status_bar_->GetStatusText(1) != text) status_bar_->SetStatusText(text, 1);
}

// The mode connection has to move to the new tool before anything else, or later mode changes
// would be missed.
void uv_view_panel::on_manager_property(const property_event_args& e)
{
    if (!e.matches("current")) return;
    follow_current_editor();
    show_help_text();
}

// The explicit disconnect covers the case of no current tool, where nothing is assigned below.
// Since the manager fires "current" while it removes the current tool, no slot is left on a tool
// that has been handed back.
void uv_view_panel::follow_current_editor()
{
    editor_connection_.disconnect();
    if (uv_editor* editor = uv_editor_manager::instance().current()) {
        editor_connection_ = editor->property_changed.connect([this](const property_event_args& e) {
            if (e.matches("mode")) show_help_text();
        });
    }
}

// The selection-only tool returns an empty help text, which clears the field; with no tool at all
// the field keeps its last text.
void uv_view_panel::show_help_text()
{
    if (uv_editor* editor = uv_editor_manager::instance().current()) status_bar_->SetStatusText(editor->help_text(), 0);
}

// These forward to the view, the single store of the flags, so commands, buttons and saved
// settings cannot disagree.
bool uv_view_panel::handle_shown() const { return view_->handle_shown(); }
void uv_view_panel::set_handle_shown(const bool& value) { view_->set_handle_shown(value); }
bool uv_view_panel::grid_shown() const { return view_->grid_shown(); }
void uv_view_panel::set_grid_shown(const bool& value) { view_->set_grid_shown(value); }
bool uv_view_panel::back_texture_shown() const { return view_->back_texture_shown(); }
void uv_view_panel::set_back_texture_shown(const bool& value) { view_->set_back_texture_shown(value); }
bool uv_view_panel::select_separating() const { return view_->select_separating(); }
void uv_view_panel::set_select_separating(const bool& value) { view_->set_select_separating(value); }

void uv_view_panel::render_uv_image(gl_bitmap& bitmap, const uv& uv_min, const uv& uv_max)
{
    view_->render_uv_image(bitmap, uv_min, uv_max);
}

} // namespace pelarn
