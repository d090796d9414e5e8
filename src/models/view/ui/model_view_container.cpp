/*
 * Builds the panel around the four model views and carries its layout, view settings and shortcut
 * keys from one run to the next. The constructor connects to the view and editor notifications,
 * creates the children, arranges them and starts the message timer; the destructor silences the
 * timer and the message sink, then saves while the child windows still exist. A saved sash goes
 * from the configuration through `restore_split` into a pending position, which `on_size` applies
 * again until `on_idle` finds the panel on screen. The constructor does not call `restore_split`,
 * so the saved split takes effect only once that has run.
 */
#include "models/view/ui/model_view_container.h"

#include <algorithm>
#include <exception>

#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/tool_bar.h"
#include "core/app_directories.h"
#include "core/pelarn_config.h"
#include "core/ui/splitter_window.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "models/model_view_message.h"
#include "models/view/model_view_config.h"
#include "models/view/ui/model_view_pane.h"
#include "models/view/ui/model_view_window.h"
#include "util/string_functions.h"

namespace pelarn {

// The menu and update entries take any id, so `on_tool` and `on_update_ui` also get ids of no
// button here and must leave those alone. The timer entry works only while `timer_` is built with
// the same `message_timer_id`.
wxBEGIN_EVENT_TABLE(model_view_container, wxPanel)
    EVT_SIZE(model_view_container::on_size)
    EVT_MENU(wxID_ANY, model_view_container::on_tool)
    EVT_UPDATE_UI(wxID_ANY, model_view_container::on_update_ui)
    EVT_TIMER(model_view_container::message_timer_id, model_view_container::on_timer)
    EVT_IDLE(model_view_container::on_idle)
wxEND_EVENT_TABLE()

const std::vector<shortcut_key>& model_view_container::default_shortcut_keys()
{
    // Built at the first call and kept, so the returned reference stays valid. A letter may stand
    // here twice if the modifiers differ: plain R starts the rotation editor, R with shift the
    // joint rotation editor.
    static const std::vector<shortcut_key> keys = {
        {'Z', 0, "change_edit_mode"},
        {'Q', 0, "start_default_model_editor"},
        {'P', 0, "start_primitive_creator"},
        {'T', 0, "start_translation_editor"},
        {'R', 0, "start_rotation_editor"},
        {'S', 0, "start_scale_editor"},
        {'M', 0, "start_magnet_editor"},
        {'C', 0, "start_clay_editor"},
        {'A', 0, "start_add_vertex_editor"},
        {'K', 0, "start_knife_editor"},
        {'E', 0, "start_extrusion_editor"},
        {'G', 0, "start_merge_editor"},
        {'H', 0, "start_advanced_selector"},
        {'U', 0, "start_uv_map_editor"},
        {'R', shortcut_shift, "start_joint_rotation_editor"},
        {'S', shortcut_shift, "start_joint_scale_editor"},
        {'W', 0, "start_skin_weight_painter"},
        {'I', 0, "start_ik_editor"},
        {'A', shortcut_ctrl, "model_select_all"},
        {127, 0, "model_delete"},
    };
    return keys;
}

// The order of the steps matters: `lay_out_children` puts the splitter, both tool bars, the
// message line and the cursor text into sizers, so `load_settings` and the three build steps must
// have created them.
model_view_container::model_view_container(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      shortcuts_(this), shortcut_file_(user_directory() + "modelview-shortcut.xml"), timer_(this, message_timer_id)
{
    class_connection_ = model_view::class_property_changed.connect(
        [this](const property_event_args& e) { on_view_property_changed(e); });
    manager_connection_ = model_editor_manager::instance().property_changed.connect(
        [this](const property_event_args& e) { on_manager_property_changed(e); });
    subscribe_current_editor();
    load_settings();
    build_option_tool_bar();
    build_editor_tool_bar();
    build_message_line();
    register_default_shortcuts();
    lay_out_children();
    // The sink writes to the message line through `this`, so it is set only after that control
    // exists, and the destructor has to take it away again.
    set_model_view_message_sink([this](const std::string& text) { show_message(wxString::FromUTF8(text.c_str())); });
    timer_.Start(message_period_ms, wxTIMER_CONTINUOUS);
}

model_view_container::~model_view_container()
{
    // No tick or message may reach the panel while it is being taken apart. The splitter and its
    // panes are destroyed later, by the base class, so `save_settings` can still ask them for
    // their state.
    timer_.Stop();
    set_model_view_message_sink({});
    save_settings();
    // Destructors are noexcept by default: an exception leaving this one would end the program.
    try {
        shortcuts_.save_config(shortcut_file_);
    } catch (const std::exception& e) {
        // The old file stays; the keys of this run are lost, nothing else.
        wxLogWarning("%s", window_text(e.what()));
    }
    editor_connection_.disconnect();
    class_connection_.disconnect();
    manager_connection_.disconnect();
}

// Fills each slot with a pane whose view has the stored type. Despite the name, the split layout
// is not read here but in `restore_split`.
void model_view_container::load_settings()
{
    pelarn_config& config = pelarn_config::instance();
    splitter_ = new splitter_window(this);
    splitter_->SetSize(200, 200);
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 2; ++row) {
            auto* pane = new model_view_pane(splitter_);
            pane->view()->set_type(model_view_config::read_slot_type(config, row, column));
            splitter_->set_window(row, column, pane);
        }
    }
    model_view_config::load_class_settings(config);
}

void model_view_container::save_settings()
{
    pelarn_config& config = pelarn_config::instance();
    const wxPoint sash = splitter_->sash_position();
    config.set_string("model_view.split_pos", model_view_config::split_position_text(sash.x, sash.y));
    // Saved with the sash so that the next start can scale the position to a splitter of another
    // size.
    const wxSize size = splitter_->GetClientSize();
    config.set_string("model_view.split_size", model_view_config::split_position_text(size.x, size.y));
    config.set_int("model_view.horizontal_split", splitter_->horizontal_split() ? 1 : 0);
    config.set_int("model_view.vertical_split", splitter_->vertical_split() ? 1 : 0);
    config.set_int("model_view.shown_column", splitter_->shown_column());
    config.set_int("model_view.shown_row", splitter_->shown_row());
    model_view_config::save_class_settings(config);
    // A slot without a model view is skipped, which leaves its stored type as it was.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            if (model_view_window* v = view_at(row, column))
                model_view_config::write_slot_type(config, row, column, v->type());
}

void model_view_container::register_default_shortcuts()
{
    // The built-in keys go in first and `store_defaults` follows at once, so it sees them before
    // the user's file is loaded.
    for (const shortcut_key& k : default_shortcut_keys()) shortcuts_.add_shortcut(k.command, k.keycode, k.modifiers);
    shortcuts_.store_defaults();
    shortcuts_.load_config(shortcut_file_);
}

void model_view_container::lay_out_children()
{
    // Only the splitter, and the row that holds it, grow in height with the panel; along the
    // bottom the message line takes the width the cursor text leaves.
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(editor_bar_, 0, wxEXPAND | wxALL, 1);
    middle->Add(splitter_, 1, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(message_line_, 1, wxEXPAND | wxALL, 1);
    bottom->Add(cursor_text_, 0, wxALL, 1);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(option_bar_, 0, wxALL, 1);
    column->Add(middle, 1, wxEXPAND | wxALL, 1);
    column->Add(bottom, 0, wxEXPAND | wxALL, 1);
    SetSizer(column);
}

void model_view_container::restore_split()
{
    pelarn_config& config = pelarn_config::instance();
    const wxSize client = splitter_->GetClientSize();
    // Asked separately because the text read next falls back to the middle of the splitter and so
    // cannot tell whether anything was saved.
    const bool saved = config.has_string("model_view.split_pos");
    const std::string text = config.get_string(
        "model_view.split_pos", model_view_config::split_position_text(client.x / 2, client.y / 2));
    int x = 0, y = 0;
    model_view_config::parse_split_position(text, x, y);
    if (saved) {
        // Set on a splitter without its real size, the splitter's growth would scale
        // it away: it is set again at every size until the window is shown and idle.
        split_pending_ = true;
        pending_sash_ = wxPoint(x, y);
        // The size it was saved at, when known: a start in a smaller window keeps the
        // views' proportions instead of pushing the right-hand ones to a sliver.
        int w = 0, h = 0;
        // Without a saved size both parts become 0, which `pending_sash_at` takes as unknown,
        // using the position unscaled. Negative parts are raised to 0 for the same reason.
        model_view_config::parse_split_position(config.get_string("model_view.split_size", "0 0"), w, h);
        pending_of_ = wxSize(std::max(w, 0), std::max(h, 0));
        // Before the first usable size the position only waits in `pending_sash_`; `on_size` will
        // apply it.
        if (split_initialised_) splitter_->set_sash_position(pending_sash_at(client));
    } else if (split_initialised_) {
        // Nothing saved: the middle, which the splitter keeps as a proportion, not a
        // position measured at a size the container has only for now.
        splitter_->set_sash_position(wxPoint(client.x / 2, client.y / 2));
    }
    splitter_->set_shown_column(config.get_int("model_view.shown_column", 0));
    splitter_->set_shown_row(config.get_int("model_view.shown_row", 0));
    splitter_->set_horizontal_split(config.get_int("model_view.horizontal_split", 1) != 0);
    splitter_->set_vertical_split(config.get_int("model_view.vertical_split", 1) != 0);
}

void model_view_container::on_size(wxSizeEvent&)
{
    // Lay the children out first, so that the sash below lands on the splitter's new size.
    Layout();
    const wxSize client = splitter_->GetClientSize();
    // Returning before the flag is set leaves the first centring to a size that can really be
    // halved.
    if (client.x <= 0 || client.y <= 0) return;
    if (!split_initialised_) {
        split_initialised_ = true;
        // A splitter of 1000 x 600 gets its sash at (500, 300). If a saved position is pending,
        // the last line of this method replaces the middle straight away.
        splitter_->set_sash_position(wxPoint(client.x / 2, client.y / 2));
    }
    // Until the window is on screen its sizes may be provisional (GTK sizes a window
    // when it is shown, a dock area lays out in steps): the saved sash is set again
    // on each, so the splitter's growth cannot scale it away.
    if (split_pending_) splitter_->set_sash_position(pending_sash_at(client));
}

// Each axis is scaled on its own: a sash at 400 saved at width 800 lands on 400 * (600 / 800) =
// 300 at width 600. The result always starts from the saved numbers, never from the current sash,
// so repeated calls add up no rounding error.
wxPoint model_view_container::pending_sash_at(const wxSize& client) const
{
    // Scaled as the splitter scales its sash when the window is resized.
    const auto scaled = [](int position, int now, int then) {
        // The cast to float comes before the division; whole-number division would give 0 for
        // every splitter smaller than the saved one.
        return then > 0 ? static_cast<int>(static_cast<float>(position) * (static_cast<float>(now) / then)) : position;
    };
    return wxPoint(scaled(pending_sash_.x, client.x, pending_of_.x), scaled(pending_sash_.y, client.y, pending_of_.y));
}

void model_view_container::on_idle(wxIdleEvent& event)
{
    // Shown and idle: the sizes are the real ones, and from now on the sash is the user's.
    if (split_pending_ && IsShownOnScreen()) split_pending_ = false;
    // Lets the other idle handling go on after this handler.
    event.Skip();
}

void model_view_container::set_split_layout(bool horizontal, bool vertical, wxWindow* pane)
{
    int row = 0, column = 0;
    // A window that is not in the splitter counts as none, and the top left cell is shown; both
    // numbers are reset in case the search changed them.
    if (pane && !splitter_->find_window(pane, row, column)) row = column = 0;
    // Frozen so that the four changes appear as one repaint; each `Freeze` needs its `Thaw`.
    splitter_->Freeze();
    splitter_->set_horizontal_split(horizontal);
    splitter_->set_vertical_split(vertical);
    splitter_->set_shown_row(row);
    splitter_->set_shown_column(column);
    splitter_->Thaw();
}

void model_view_container::set_split_layout(bool top_bottom, bool left_right, model_view_window* view)
{
    // A view's parent is its pane, and the pane is what the splitter knows. A null view ends up at
    // the top left cell.
    set_split_layout(top_bottom, left_right, view ? static_cast<wxWindow*>(view->GetParent()) : nullptr);
}

model_view_pane* model_view_container::pane_at(int row, int column) const
{
    if (row < 0 || row > 1 || column < 0 || column > 1) return nullptr;
    // Null as well when the slot is empty or holds some other kind of window, so callers must
    // check the result.
    return dynamic_cast<model_view_pane*>(splitter_->window_at(row, column));
}

model_view_window* model_view_container::view_at(int row, int column) const
{
    model_view_pane* pane = pane_at(row, column);
    return pane ? pane->view() : nullptr;
}

void model_view_container::subscribe_current_editor()
{
    // Dropped first and unconditionally: with no current editor nothing is connected afterwards,
    // and the previous editor can no longer change the help text.
    editor_connection_.disconnect();
    if (model_editor* editor = model_editor_manager::instance().current())
        editor_connection_ =
            editor->property_changed.connect([this](const property_event_args& e) { on_editor_property_changed(e); });
}

void model_view_container::on_manager_property_changed(const property_event_args& e)
{
    // The connection moves before the help is shown, so later mode changes of the new editor are
    // already followed.
    if (!e.matches("current")) return;
    subscribe_current_editor();
    show_editor_help();
}

void model_view_container::on_editor_property_changed(const property_event_args& e)
{
    // The help text is fetched again on a mode change, since the editor may describe each mode
    // differently.
    if (e.matches("mode")) show_editor_help();
}

} // namespace pelarn
