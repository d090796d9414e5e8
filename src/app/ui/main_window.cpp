#include "app/ui/main_window.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <sstream>

#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "app/ui/dialog_placement.h"
#include "app/ui/message_box_fitting.h"
#include "app/ui/help_document.h"
#include "app/ui/pelarn_splash.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/window_lock.h"
#include "app/application_startup.h"
#include "commands/command_manager.h"
#include "commands/file_commands.h"
#include "commands/shortcut_manager.h"
#include "controls/choice_dialog.h"
#include "controls/disabled_look.h"
#include "controls/dock/dock_manager.h"
#include "controls/first_show.h"
#include "controls/dock/dock_panel.h"
#include "core/app_directories.h"
#include "core/document.h"
#include "core/event_args.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "core/window_layout.h"
#include "models/view/ui/model_view_window.h"
#include "python/gui/py_menu.h"
#include "util/error.h"
#include "util/string_functions.h"
#include "util/toolkit_symbol.h"

namespace pelarn {

namespace {

const char* const main_window_pos_key = "main_window.pos";
const char* const main_window_size_key = "main_window.size";
const char* const main_window_maximized_key = "main_window.maximized";

// The dock window each View item shows and hides, by menu id.
struct dock_toggle {
    int id;
    const char* label;
    const char* command;
    const char* window;
};

const dock_toggle dock_toggles[] = {
    {20, wxTRANSLATE("&Model view"), "show_model_view_container", "model_view_container"},
    {21, wxTRANSLATE("&UV view"), "show_uv_view_panel", "uv_view_panel"},
    {22, wxTRANSLATE("&Rendering window"), "show_rendering_panel", "rendering_panel"},
    {23, wxTRANSLATE("&Python window"), "show_python_panel", "python_panel"},
    {24, wxTRANSLATE("M&odel list"), "show_model_list_panel", "model_list_panel"},
    {25, wxTRANSLATE("&Material list"), "show_material_list_panel", "material_list_panel"},
    {26, wxTRANSLATE("&Texture list"), "show_texture_source_list_panel", "texture_source_list_panel"},
    {27, wxTRANSLATE("Model &editor"), "show_model_editor_property_panel", "model_editor_property_panel"},
    {28, wxTRANSLATE("U&V editor"), "show_uv_editor_property_panel", "uv_editor_property_panel"},
};

const dock_toggle* dock_toggle_of(int id)
{
    for (const dock_toggle& t : dock_toggles)
        if (t.id == id) return &t;
    return nullptr;
}

// Menu items that run a command, by id. A null command: an entry that separates.
struct command_item {
    int id;
    const char* label;
    const char* command;
};

const command_item selection_items[] = {
    {33, wxTRANSLATE("&Invert selection"), "invert_element_selections"},
    {34, wxTRANSLATE("Invert &vertex selection"), "invert_point_selections"},
    {35, wxTRANSLATE("Invert &edge selection"), "invert_line_selections"},
    {36, wxTRANSLATE("Invert &face selection"), "invert_plane_selections"},
    {0, nullptr, nullptr},
    {37, wxTRANSLATE("Select faces by selected &material"), "select_faces_by_selected_material"},
};
const command_item vertex_items[] = {
    {39, wxTRANSLATE("&Hide selected vertices"), "hide_selected_vertices"},
    {40, wxTRANSLATE("&Show all vertices"), "show_all_vertices"},
    {0, nullptr, nullptr},
    {41, wxTRANSLATE("&Fix selected vertex positions"), "fix_selected_vertices"},
    {42, wxTRANSLATE("&Unfix selected vertex positions"), "unfix_selected_vertices"},
    {0, nullptr, nullptr},
    {43, wxTRANSLATE("Apply &displacement map"), "apply_displacement"},
};
const command_item face_items[] = {
    {45, wxTRANSLATE("&Reverse selected faces"), "reverse_selected_faces"},
    {0, nullptr, nullptr},
    {46, wxTRANSLATE("&Conform normals"), "conform_face_normals"},
};
const command_item skin_items[] = {
    {48, wxTRANSLATE("&Bind skin"), "bind_skin"},
    {49, wxTRANSLATE("&Unbind skin"), "unbind_skin"},
    {0, nullptr, nullptr},
    {50, wxTRANSLATE("&Reset skin pose"), "reset_skin_pose"},
};
const command_item skeleton_items[] = {
    {51, wxTRANSLATE("&Unbind all skins"), "unbind_all_skins_from_skeleton"},
    {52, wxTRANSLATE("&Orient selected joints"), "orient_joints"},
    {53, wxTRANSLATE("&Reset pose"), "reset_skeleton_pose"},
};

// Commands of the ids that the menu handler runs by name.
const command_item plain_command_items[] = {
    {1, "&New...", "new_document"},
    {2, "&Open...", "open"},
    {3, "&Save...", "save"},
    {4, "Save &as...", "save_as"},
    {5, "&Import...", "import"},
    {6, "&Configuration...", "config_setting"},
    {7, "S&hortcut keys setting...", "shortcut_setting"},
    {9, "&Reload some extensions", "python_reload_some_extensions"},
    {10, "Reload &all extensions", "python_reload_all_extensions"},
    {12, "&Undo", "undo"},
    {13, "&Redo", "redo"},
};

const char* command_of_id(int id)
{
    for (const command_item& c : plain_command_items)
        if (c.id == id) return c.command;
    auto search = [id](const command_item* begin, const command_item* end) -> const char* {
        for (const command_item* c = begin; c != end; ++c)
            if (c->command && c->id == id) return c->command;
        return nullptr;
    };
    if (const char* c = search(std::begin(selection_items), std::end(selection_items))) return c;
    if (const char* c = search(std::begin(vertex_items), std::end(vertex_items))) return c;
    if (const char* c = search(std::begin(face_items), std::end(face_items))) return c;
    if (const char* c = search(std::begin(skin_items), std::end(skin_items))) return c;
    if (const char* c = search(std::begin(skeleton_items), std::end(skeleton_items))) return c;
    return nullptr;
}

bool parse_two_ints(const std::string& text, int& a, int& b)
{
    std::istringstream in(text);
    int x = 0;
    int y = 0;
    if (!(in >> x >> y)) return false;
    std::string rest;
    if (in >> rest) return false;
    a = x;
    b = y;
    return true;
}

std::string two_ints(int a, int b) { return std::to_string(a) + " " + std::to_string(b); }

// The command a menu item is registered with (its key shows in the label); empty for
// an item that runs none.
std::string command_of_item(int id)
{
    if (const char* command = command_of_id(id)) return command;
    if (const dock_toggle* t = dock_toggle_of(id)) return t->command;
    return std::string();
}

// Whether a pick of the item runs. The toolkit runs a menu item whose label shows a
// key when that key is pressed, even while the item is disabled, or its menu (as
// during a render): the command manager decides for every item whether it runs now,
// and a disabled item runs nothing.
bool item_may_run(wxMenuBar& bar, int id)
{
    if (!command_manager::instance().may_run(command_of_item(id))) return false;
    const wxMenuItem* item = bar.FindItem(id);
    return !item || item->IsEnabled();
}

// The smallest stored size a window is given back; anything smaller is a mistake.
constexpr int smallest_window_side = 200;
// How much of the window's top edge must lie on a screen for the user to grab it.
constexpr int grabbable_width = 100;
constexpr int grabbable_height = 30;

// A stored window is placed on a screen and no larger than the one it lands on: a
// size from another machine, or a hand-edited one, could otherwise ask for
// gigabytes of window, and a position off every screen leaves nothing to click.
wxRect window_on_screens(const wxRect& stored)
{
    wxRect placed = stored;
    int display = wxNOT_FOUND;
    for (unsigned i = 0; i < wxDisplay::GetCount() && display == wxNOT_FOUND; ++i) {
        const wxRect visible = wxDisplay(i).GetGeometry().Intersect(
            wxRect(stored.x, stored.y, std::max(stored.width, 1), grabbable_height));
        if (visible.width >= std::min(grabbable_width, std::max(stored.width, 1)) && visible.height > 0)
            display = static_cast<int>(i);
    }
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    placed.width = std::clamp(stored.width, std::min(smallest_window_side, area.width), std::max(area.width, 1));
    placed.height = std::clamp(stored.height, std::min(smallest_window_side, area.height), std::max(area.height, 1));
    if (display == wxNOT_FOUND) {
        placed.x = area.x + main_window::default_x;
        placed.y = area.y + main_window::default_y;
    }
    // Still wholly on its screen where it fits there.
    placed.x = std::clamp(placed.x, area.x, std::max(area.x, area.GetRight() + 1 - placed.width));
    placed.y = std::clamp(placed.y, area.y, std::max(area.y, area.GetBottom() + 1 - placed.height));
    return placed;
}

// The top-left corner of the frame as the window manager keeps it, its border and
// title bar included, read from the display server. The toolkit's own record of a
// top-level window's position is, at some moves, the inside area's corner relative
// to the manager's border (1, 20), and at others the corner less the border: stored
// and restored, the window would creep down by a title bar. Move places the frame's
// corner at this point again. Without a window manager it is the window's corner.
wxPoint frame_origin(const wxTopLevelWindow& frame)
{
    using origin_call = void (*)(void*, int*, int*);
    static const auto root_origin = toolkit_symbol<origin_call>("gdk_window_get_root_origin");
    void* window = toolkit_window_of(frame.GetHandle());
    if (!window || !root_origin) return frame.GetPosition();
    wxPoint corner;
    root_origin(window, &corner.x, &corner.y);
    return corner;
}

} // namespace

wxBEGIN_EVENT_TABLE(main_window, wxFrame)
    EVT_CLOSE(main_window::on_close)
    EVT_MOVE(main_window::on_move)
    EVT_SIZE(main_window::on_size)
    EVT_MAXIMIZE(main_window::on_maximize)
    EVT_MENU_RANGE(1, main_window::id_last_recent_file, main_window::on_menu)
    EVT_MENU_RANGE(main_window::id_first_script_item, main_window::id_last_script_item,
                   main_window::on_menu)
    EVT_UPDATE_UI(wxID_ANY, main_window::on_update_menu)
    EVT_DROP_FILES(main_window::on_drop_files)
wxEND_EVENT_TABLE()

main_window::main_window()
    : wxFrame(nullptr, wxID_ANY, wxT("pelarn main window"), wxPoint(default_x, default_y),
              wxSize(default_width, default_height), wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN,
              wxT("frame"))
{
    install_disabled_look();
    docks_ = std::make_unique<dock_manager>(this);
    shortcuts_ = std::make_unique<shortcut_manager>(this);
    lock_ = std::make_unique<window_lock>(this, [this] { return docks_->windows(); });
    placement_ = std::make_unique<dialog_placement>();
    box_fitting_ = std::make_unique<message_box_fitting>();
    layout_path_ = user_directory() + "layout.xml";
    shortcut_path_ = user_directory() + "main-shortcut.xml";

    build_menu_bar();
    register_default_shortcuts();
    main_window_services::install(this);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(docks_->main_panel(), 1, wxEXPAND | wxALL, 2);
    SetSizer(sizer);

    DragAcceptFiles(true);

    document& doc = document::instance();
    connections_.add(doc.initialized.connect([this](event_args e) { on_document_reset(e); }));
    connections_.add(doc.saved.connect([this](event_args e) { on_document_reset(e); }));
    connections_.add(doc.loaded.connect([this](event_args e) { on_document_reset(e); }));
    connections_.add(
        doc.property_changed.connect([this](const property_event_args& e) { on_document_property(e); }));

    update_title();
    wxIcon icon;
    if (icon.LoadFile(to_wx_string(resource_directory() + "pelarn.ico"), wxBITMAP_TYPE_ICO, 16, 16))
        SetIcon(icon);
}

main_window::~main_window()
{
    if (main_window_services::installed() == this) main_window_services::install(nullptr);
    pelarn_config& config = pelarn_config::instance();
    config.set_string(main_window_pos_key, two_ints(x_, y_));
    config.set_string(main_window_size_key, two_ints(w_, h_));
    config.set_int(main_window_maximized_key, (closing_ ? maximized_at_close_ : IsMaximized()) ? 1 : 0);
    try {
        docks_->save_layout(layout_path_);
    } catch (const std::exception& e) {
        std::cerr << "warning: " << e.what() << std::endl;
    }
    try {
        shortcuts_->save_config(shortcut_path_);
    } catch (const std::exception& e) {
        std::cerr << "warning: " << e.what() << std::endl;
    }
    connections_.disconnect_all();
    for (wxMenuItem* item : registered_items_) shortcut_manager::remove_menu_item(item);
    delete progress_;
}

// --- menus ---

void main_window::build_menu_bar()
{
    auto* bar = new wxMenuBar();
    auto named = [this, bar](const char* name, const wxString& title) {
        auto* menu = new py_menu(name);
        menus_[name] = menu;
        bar->Append(menu, title);
        return menu;
    };
    auto item = [this](wxMenu* menu, int id, const wxString& label, const char* command,
                       wxItemKind kind = wxITEM_NORMAL) {
        wxMenuItem* made = menu->Append(id, label, wxEmptyString, kind);
        shortcut_manager::add_menu_item(made, command ? command : "");
        registered_items_.push_back(made);
        return made;
    };
    auto items_of = [&item](wxMenu* menu, const command_item* begin, const command_item* end) {
        for (const command_item* c = begin; c != end; ++c) {
            if (c->command)
                item(menu, c->id, wxGetTranslation(c->label), c->command);
            else
                menu->AppendSeparator();
        }
    };

    py_menu* file = named("file", _("&File"));
    item(file, 1, _("&New..."), "new_document");
    item(file, 2, _("&Open..."), "open");
    item(file, 3, _("&Save..."), "save");
    item(file, 4, _("Save &as..."), "save_as");
    file->AppendSeparator();
    recent_files_menu_ = new wxMenu();
    file->Append(id_recent_files, _("&Recent files"), recent_files_menu_);
    rebuild_recent_files_menu();
    file->AppendSeparator();
    item(file, 5, _("&Import..."), "import");
    file->AppendSeparator();
    // These items run their commands through the menu handler, but their labels
    // never carry a key, even one the user bound to `config_setting` or
    // `shortcut_setting`.
    item(file, 6, _("&Configuration..."), nullptr);
    item(file, 7, _("S&hortcut keys setting..."), nullptr);
    file->AppendSeparator();
    auto* extensions = new wxMenu();
    item(extensions, 9, _("&Reload some extensions"), "python_reload_some_extensions");
    item(extensions, 10, _("Reload &all extensions"), "python_reload_all_extensions");
    file->Append(8, _("&Extension"), extensions);
    file->AppendSeparator();
    item(file, 11, _("E&xit"), nullptr);

    py_menu* edit = named("edit", _("&Edit"));
    item(edit, 12, _("&Undo"), "undo");
    item(edit, 13, _("&Redo"), "redo");

    py_menu* view = named("view", _("&View"));
    for (const dock_toggle& t : dock_toggles) {
        item(view, t.id, wxGetTranslation(t.label), t.command, wxITEM_CHECK);
        if (t.id == 23 || t.id == 26 || t.id == 28) view->AppendSeparator();
    }
    item(view, id_set_default_layout, _("Set &default layout"), nullptr);

    py_menu* mesh = named("mesh", _("&Mesh tool"));
    struct sub_menu {
        int id;
        const char* label;
        const command_item* begin;
        const command_item* end;
    };
    const sub_menu mesh_menus[] = {
        {32, wxTRANSLATE("&Selection"), std::begin(selection_items), std::end(selection_items)},
        {38, wxTRANSLATE("&Vertex"), std::begin(vertex_items), std::end(vertex_items)},
        {44, wxTRANSLATE("&Face"), std::begin(face_items), std::end(face_items)},
        {47, wxTRANSLATE("S&kin"), std::begin(skin_items), std::end(skin_items)},
    };
    for (const sub_menu& s : mesh_menus) {
        auto* sub = new wxMenu();
        items_of(sub, s.begin, s.end);
        mesh->Append(s.id, wxGetTranslation(s.label), sub);
    }

    py_menu* skeleton = named("skeleton", _("&Skeleton tool"));
    items_of(skeleton, std::begin(skeleton_items), std::end(skeleton_items));

    named("extension", _("E&xtension"));

    auto* help = new wxMenu();
    item(help, id_help, _("&Help index"), nullptr);
    item(help, id_about, _("&About pelarn"), nullptr);
    bar->Append(help, _("&Help"));

    SetMenuBar(bar);
}

const std::vector<shortcut_key>& main_window::default_shortcut_keys()
{
    static const std::vector<shortcut_key> keys = {
        {'N', shortcut_ctrl, "new_document"},
        {'O', shortcut_ctrl, "open"},
        {'S', shortcut_ctrl, "save"},
        {'S', shortcut_ctrl | shortcut_shift, "save_as"},
        {'Z', shortcut_ctrl, "undo"},
        {'Y', shortcut_ctrl, "redo"},
        {WXK_F1, 0, "show_model_view_container"},
        {WXK_F2, 0, "show_uv_view_panel"},
        {WXK_F3, 0, "show_rendering_panel"},
        {WXK_F4, 0, "show_python_panel"},
        {WXK_F5, 0, "show_model_list_panel"},
        {WXK_F6, 0, "show_material_list_panel"},
        {WXK_F7, 0, "show_texture_source_list_panel"},
        {WXK_F9, 0, "show_model_editor_property_panel"},
        {WXK_F10, 0, "show_uv_editor_property_panel"},
    };
    return keys;
}

void main_window::register_default_shortcuts()
{
    for (const shortcut_key& k : default_shortcut_keys()) shortcuts_->add_shortcut(k.command, k.keycode, k.modifiers);
    shortcuts_->store_defaults();
    shortcuts_->load_config(shortcut_path_);
    shortcut_manager::update_menu_labels();
}

py_menu* main_window::find_menu(const std::string& name) const
{
    const auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void main_window::rebuild_recent_files_menu()
{
    if (!recent_files_menu_) return;
    while (recent_files_menu_->GetMenuItemCount() > 0)
        recent_files_menu_->Destroy(recent_files_menu_->FindItemByPosition(0));
    const std::vector<std::string> files = document::instance().recent_files();
    if (files.empty()) {
        recent_files_menu_->Append(id_first_recent_file, _("Empty"))->Enable(false);
        return;
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        const wxString prefix = k < 9 ? wxString::Format(wxT("(&%d) "), static_cast<int>(k + 1))
                                      : wxString::Format(wxT("(&%c) "), static_cast<char>('A' + (k - 9)));
        recent_files_menu_->Append(id_first_recent_file + static_cast<int>(k),
                                   prefix + window_text(files[k]));
    }
}

// --- windows ---

void main_window::add_window(wxWindow* window, const wxString& title, const std::string& name)
{
    window->SetName(to_wx_string(name));
    docks_->add_window(window, title);
}

void main_window::load_layout()
{
    set_default_layout();
    pelarn_config& config = pelarn_config::instance();
    int x = default_x;
    int y = default_y;
    int w = default_width;
    int h = default_height;
    // Asked before the reads, which store the defaults they return.
    const bool pos_stored = config.has_string(main_window_pos_key);
    const bool size_stored = config.has_string(main_window_size_key);
    // A value that is not two integers keeps the default.
    parse_two_ints(config.get_string(main_window_pos_key, two_ints(default_x, default_y)), x, y);
    parse_two_ints(config.get_string(main_window_size_key, two_ints(default_width, default_height)), w,
                   h);
    const wxRect placed = window_on_screens(wxRect(x, y, w, h));
    // Said on standard error, as the window's other settings warnings are: the
    // window log would open a box before the window is there.
    // Only a stored value is worth a warning: the defaults are the program's own, and
    // on a screen smaller than they are they are simply fitted to it.
    const auto correct = [&config](const char* key, bool stored, const std::string& value, const char* reason) {
        if (stored)
            std::cerr << "warning: settings file \"" << config.file_path() << "\", \"" << key << "\": " << reason
                      << "; \"" << value << "\" is used" << std::endl;
        config.set_string(key, value);
    };
    if (placed.GetSize() != wxSize(w, h))
        correct(main_window_size_key, size_stored, two_ints(placed.width, placed.height), "the window would not fit on the screen");
    if (placed.GetPosition() != wxPoint(x, y))
        correct(main_window_pos_key, pos_stored, two_ints(placed.x, placed.y), "the window would not lie wholly on a screen");
    x_ = placed.x;
    y_ = placed.y;
    w_ = placed.width;
    h_ = placed.height;
    Move(x_, y_);
    SetSize(w_, h_);
    if (config.get_int(main_window_maximized_key, 0) != 0) {
        // Maximized before it is shown: a window manager maximizes only a frame that
        // asks for it when it appears. The layout below is read at the size the
        // frame is going to have; until the frame reports itself maximized, its
        // sizes are not its normal ones.
        maximizing_ = true;
        SetSize(maximized_area());
        Maximize(true);
    }
    try {
        docks_->load_layout_file(layout_path_);
    } catch (const std::exception&) {
        // No layout yet, or one that cannot be used: the default stays.
    }
}

void main_window::set_default_layout()
{
    wxWindowUpdateLocker freeze(this);
    if (IsMaximized() || IsFullScreen()) {
        // A window manager brings the frame back a moment later, at the size it had
        // before it was maximized or shown full screen: the default geometry is given
        // again then.
        default_geometry_pending_ = true;
        if (IsFullScreen()) ShowFullScreen(false);
        if (IsMaximized()) Maximize(false);
    }
    if (IsIconized()) Iconize(false);
    apply_default_geometry();
    docks_->load_layout_string(default_window_layout_text);
}

void main_window::apply_default_geometry()
{
    SetPosition(wxPoint(default_x, default_y));
    SetSize(wxSize(default_width, default_height));
    // What is stored is the default itself: the toolkit reports the move before the
    // window manager has made it (the frame's corner read then is the old one), and
    // reports no move when the manager has.
    x_ = default_x;
    y_ = default_y;
    w_ = default_width;
    h_ = default_height;
}

bool main_window::Show(bool show)
{
    if (show) allocate_before_first_show(*this);
    return wxFrame::Show(show);
}

wxWindow* main_window::find_window(const std::string& name) const { return docks_->find_window(name); }

bool main_window::is_window_shown(const std::string& name) const { return docks_->is_shown(name); }

void main_window::show_window(const std::string& name, bool show) { docks_->show(name, show); }

void main_window::enable_windows(bool enable, const std::vector<wxWindow*>& leave_alone)
{
    if (enable)
        lock_->unlock();
    else
        lock_->lock(leave_alone);
}

void main_window::enable_menus(bool enable)
{
    wxMenuBar* bar = GetMenuBar();
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) bar->EnableTop(i, enable);
}

void main_window::update_title()
{
    const std::string& file = document::instance().filename();
    const wxString name = file.empty() ? _("Untitled") : window_text(file_name_of(file));
    SetTitle(name + wxT(" - pelarn"));
}

// --- document ---

// The document steps are the file commands' own, so the menus, the close sequence and
// dropped files behave exactly as the commands do.
int main_window::ask_to_save() const { return confirm_save_changes(); }

wxString main_window::save_wildcard() { return file_dialog_wildcard(true); }

bool main_window::save_document(bool always_ask) { return save_document_as(always_ask); }

bool main_window::confirm_replacing_document() { return may_replace_document(); }

void main_window::open_document(const std::string& path) { open_document_file(path); }

void main_window::import_files(const std::vector<std::string>& paths)
{
    if (refused_while_rendering("import")) return;
    history_grouping_scope group("import dropped files");
    for (const std::string& path : paths) {
        try {
            document::instance().import_other_file(path);
        } catch (const std::exception& e) {
            wxMessageBox(wxString::Format(_("Failed to import data from '%s':\n%s"), window_text(path),
                                          window_text(text_for_user(e))),
                         _("Stop import"), wxOK | wxICON_ERROR, nullptr);
            return;
        }
    }
}

void main_window::open_recent_file(int index)
{
    const std::vector<std::string> files = document::instance().recent_files();
    if (index < 0 || index >= static_cast<int>(files.size())) return;
    const std::string path = files[static_cast<std::size_t>(index)];
    if (!confirm_replacing_document()) return;
    open_document(path);
}

void main_window::handle_dropped_files(const std::vector<std::string>& paths, bool open_first)
{
    if (open_first) {
        if (!paths.empty() && confirm_replacing_document()) open_document(paths.front());
    } else {
        import_files(paths);
    }
}

void main_window::on_document_reset(event_args)
{
    update_title();
    rebuild_recent_files_menu();
}

void main_window::on_document_property(const property_event_args& e)
{
    if (e.matches("recent_file_count")) {
        rebuild_recent_files_menu();
        return;
    }
    if (e.name() != "io_progress") return;
    const int p = document::instance().io_progress();
    // Deleted at once, not later: a dialog waiting for deletion would be deleted a
    // second time with this window.
    if (p <= 0) {
        hold_painting_for_file_operation(true);
        delete progress_;
        progress_ = new progress_dialog(this, _("File IO progress"), wxEmptyString, 100);
    } else if (p < 100) {
        if (progress_) progress_->update(p);
    } else {
        hold_painting_for_file_operation(false);
        delete progress_;
        progress_ = nullptr;
    }
}

void main_window::hold_painting_for_file_operation(bool hold)
{
    if (hold == painting_held_) return;
    painting_held_ = hold;
    // The model views would draw the half-emptied or half-read document while the
    // progress dialog paints itself; they draw once, when the operation ends.
    model_view_window::hold_drawing(hold);
    // A progress that never comes back to 100 (a script's own) must not keep the
    // views blank: the hold ends when the event loop runs again at the latest.
    if (hold) CallAfter([this] { hold_painting_for_file_operation(false); });
}

// --- events ---

// A frame the window manager shows full screen (at the user's asking) covers the
// screen without its border and title bar: its corner and size are not the normal ones.
bool main_window::is_normal_state() const { return !IsMaximized() && !IsIconized() && !IsFullScreen(); }

void main_window::on_maximize(wxMaximizeEvent& event)
{
    // A window manager gives a maximized frame its screen's client area; with none
    // (a bare X server) nobody does, and the frame would keep its normal size while
    // it counts as maximized. It is maximized by now, so the remembered normal
    // geometry stays.
    if (IsMaximized()) {
        maximizing_ = false;
        const wxRect area = maximized_area();
        if (GetRect() != area) SetSize(area);
    }
    event.Skip();
}

void main_window::on_close(wxCloseEvent& event)
{
    // A request that comes while an earlier one is still asking, saving or shutting
    // down is ignored: the earlier one decides.
    if (closing_) return;
    closing_ = true;
    if (document::instance().is_modified()) {
        bool go_on = false;
        switch (ask_to_save()) {
        case wxYES:
            // A cancelled or failed save keeps the window: closing would lose the changes.
            go_on = save_document(false);
            break;
        case wxNO:
            go_on = true;
            break;
        default:
            break;
        }
        if (!go_on) {
            closing_ = false;
            return;
        }
    }
    // The window manager takes the maximized state away as the frame is hidden, before
    // it is destroyed: the state the user left it in is the one at the close.
    maximized_at_close_ = IsMaximized();
    prepare_shutdown();
    event.Skip();
}

bool main_window::event_geometry_is_normal()
{
    if (maximizing_ && IsShown() && !IsMaximized() && GetSize() != maximized_area().GetSize()) {
        // After a start that restores the maximized state, the frame has the client
        // area's size until the window manager maximizes it, and its moves and sizes
        // on the way (the manager's border put around it, the frame placed) are not
        // the normal geometry. Shown at another size, it was put where a manager that
        // never maximizes (a tiling one) keeps it: from here on the events are the
        // user's again.
        maximizing_ = false;
    }
    return is_normal_state() && !maximizing_;
}

wxRect main_window::maximized_area() const
{
    const int display = wxDisplay::GetFromWindow(this);
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

void main_window::on_move(wxMoveEvent& event)
{
    if (event_geometry_is_normal()) {
        const wxPoint p = frame_origin(*this);
        x_ = p.x;
        y_ = p.y;
    }
    event.Skip();
}

void main_window::on_size(wxSizeEvent& event)
{
    if (default_geometry_pending_ && is_normal_state()) {
        default_geometry_pending_ = false;
        CallAfter([this] { apply_default_geometry(); });
    }
    if (event_geometry_is_normal()) {
        const wxSize s = GetSize();
        w_ = s.x;
        h_ = s.y;
    }
    event.Skip();
}

void main_window::on_menu(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (!item_may_run(*GetMenuBar(), id)) return;
    if (id >= id_first_script_item) {
        if (py_menu_item* item = find_script_menu_item(*GetMenuBar(), id))
            item->pick();
        else
            event.Skip();
        return;
    }
    if (id >= id_first_recent_file) {
        open_recent_file(id - id_first_recent_file);
        return;
    }
    if (const char* command = command_of_id(id)) {
        command_manager::instance().exec(command);
        return;
    }
    if (const dock_toggle* t = dock_toggle_of(id)) {
        show_window(t->window, event.IsChecked());
        return;
    }
    switch (id) {
    case 11:
        Close(true);
        break;
    case id_set_default_layout:
        set_default_layout();
        break;
    case id_help:
        open_help_document(this);
        break;
    case id_about:
        new pelarn_splash(this, false, 2000);
        break;
    default:
        break;
    }
}

void main_window::on_update_menu(wxUpdateUIEvent& event)
{
    const dock_toggle* t = dock_toggle_of(event.GetId());
    // A skipped update counts as unhandled and the menu would not take the check mark.
    if (t && find_window(t->window))
        event.Check(is_window_shown(t->window));
    else
        event.Skip();
}

void main_window::on_drop_files(wxDropFilesEvent& event)
{
    // Refused before anything is asked: the choice, or the question about saving the
    // changes, would be answered for nothing.
    if (refused_while_rendering("open")) return;
    Raise();
    wxArrayString choices;
    choices.Add(_("Import the data of the dropped file into the current document."));
    choices.Add(_("Close the current document and open the dropped file."));
    single_choice_dialog dialog(this, _("A file is dropped into this window.\nPlease choose an action for it."),
                                _("Action for the dropped file"), choices);
    dialog.SetSelection(0);
    if (dialog.ShowModal() != wxID_OK) return;
    std::vector<std::string> paths;
    for (int i = 0; i < event.GetNumberOfFiles(); ++i) paths.push_back(to_std_string(event.GetFiles()[i]));
    handle_dropped_files(paths, dialog.GetSelection() == 1);
}

} // namespace pelarn
