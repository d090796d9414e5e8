// The controls around the container's views: the option and editor tool bars, the
// message line and the cursor text, and the handlers through which they follow and
// change the editing state.
#include "models/view/ui/model_view_container.h"

#include <algorithm>

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "commands/command_manager.h"
#include "controls/choice_property_box.h"
#include "controls/number_property_box.h"
#include "controls/resource_bitmap.h"
#include "controls/tool_bar.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "models/view/model_view.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

wxColour container_message_colour() { return wxColour(255, 128, 128); }

// `wxTRANSLATE` only marks a string for the catalogue, so the button table holds the source text;
// the lookup happens here, when the tool bar is built.
wxString container_translated(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

// The kind bit of a "selectable" button; 0 for other ids.
int container_selectable_bit(int id)
{
    // The bits can be combined in one set of flags. The callers use a result of 0 as false, to go
    // on and look for an editor button.
    switch (id) {
    case model_view_container::point_selectable_id: return point_element;
    case model_view_container::line_selectable_id: return line_element;
    case model_view_container::plane_selectable_id: return plane_element;
    default: return 0;
    }
}

// The pointer leads into the static table, so it stays valid and must not be deleted. It is null
// for an id that is no editor button.
const model_view_container::editor_button* container_editor_button(int id)
{
    for (const auto& b : model_view_container::editor_buttons())
        if (b.id == id) return &b;
    return nullptr;
}

} // namespace

const std::vector<model_view_container::editor_button>& model_view_container::editor_buttons()
{
    // The ids run without a gap from `first_editor_id` to `last_editor_id` and must stay unique,
    // since the lookup takes the first match. The last two columns are keys, not display text: one
    // is the command a click runs, the other is compared with the manager's current editor name to
    // hold the button down. A spelling that differs from those names would leave the button
    // without effect or never pressed.
    static const std::vector<editor_button> buttons = {
        {12, wxTRANSLATE("Selection only editor"), wxTRANSLATE("Selection only editor"), "default_editor.png",
         "start_default_model_editor", "default_model_editor"},
        {13, wxTRANSLATE("Primitive"), wxTRANSLATE("Create basic objects"), "primitive.png", "start_primitive_creator",
         "primitive_creator"},
        {14, wxTRANSLATE("Translate"), wxTRANSLATE("Translate selected part"), "translation_editor.png",
         "start_translation_editor", "translation_editor"},
        {15, wxTRANSLATE("Rotate"), wxTRANSLATE("Rotate selected part"), "rotation_editor.png",
         "start_rotation_editor", "rotation_editor"},
        {16, wxTRANSLATE("Scale"), wxTRANSLATE("Scale selected part"), "scale_editor.png", "start_scale_editor",
         "scale_editor"},
        {17, wxTRANSLATE("Magnet"), wxTRANSLATE("Smoothly move selected part"), "magnet_editor.png",
         "start_magnet_editor", "magnet_editor"},
        {18, wxTRANSLATE("Clay"), wxTRANSLATE("Smoothly modify traced part"), "clay_editor.png", "start_clay_editor",
         "clay_editor"},
        {19, wxTRANSLATE("Add vertex"), wxTRANSLATE("Add a vertex, connect vertices by an edge, create a face"),
         "add_vertex_editor.png", "start_add_vertex_editor", "add_vertex_editor"},
        {20, wxTRANSLATE("Knife"), wxTRANSLATE("Cut a mesh by drag, or divide sequential faces"), "knife_editor.png",
         "start_knife_editor", "knife_editor"},
        {21, wxTRANSLATE("Extrude"), wxTRANSLATE("Extrude selected faces along their normals"),
         "extrusion_editor.png", "start_extrusion_editor", "extrusion_editor"},
        {22, wxTRANSLATE("Merge"), wxTRANSLATE("Merge points"), "merge_editor.png", "start_merge_editor",
         "merge_editor"},
        {23, wxTRANSLATE("Advanced select"), wxTRANSLATE("Select by lasso, tracing, sequential elements"),
         "advanced_selector.png", "start_advanced_selector", "advanced_selector"},
        {24, wxTRANSLATE("UV map"), wxTRANSLATE("Set UV to selected faces"), "uv_map_editor.png",
         "start_uv_map_editor", "uv_map_editor"},
        {25, wxTRANSLATE("Rotate joint"), wxTRANSLATE("Rotate a selected joint"), "joint_rotation_editor.png",
         "start_joint_rotation_editor", "joint_rotation_editor"},
        {26, wxTRANSLATE("Scale joint"), wxTRANSLATE("Scale a selected joint"), "joint_scale_editor.png",
         "start_joint_scale_editor", "joint_scale_editor"},
        {27, wxTRANSLATE("Skin weight paint"), wxTRANSLATE("Edit skin binding weights by painting"),
         "skin_weight_painter.png", "start_skin_weight_painter", "skin_weight_painter"},
        {28, wxTRANSLATE("Inverse kinematics"), wxTRANSLATE("Move a joint by inverse kinematics"), "ik_editor.png",
         "start_ik_editor", "ik_editor"},
    };
    return buttons;
}

// Creates the controls without setting any check mark; `on_update_ui` supplies those from the
// editing state. The two property boxes are instead tied to the manager through a getter, a setter
// and a property name.
void model_view_container::build_option_tool_bar()
{
    model_editor_manager& manager = model_editor_manager::instance();
    option_bar_ = new tool_bar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);

    auto* mode = new choice_property_box<model_editor_manager, edit_mode>(
        option_bar_, &model_editor_manager::edit_mode, &model_editor_manager::set_edit_mode, "edit_mode", 0);
    mode->Append(_("Edit models"));
    mode->Append(_("Edit elements"));
    // Made before its items: sized again for the longer of them, in any language.
    mode->InvalidateBestSize();
    // At least 80 wide, more if the text needs it: a best width of 130 gives 130, one of 60 gives
    // 80.
    mode->SetMinSize(wxSize(std::max(80, mode->GetBestSize().x), -1));
    mode->SetSize(mode->GetMinSize().x, mode->GetBestSize().y);
    // Given its target only now, when both choices are in the box.
    mode->set_target(&manager);
    option_bar_->add_control(mode);
    option_bar_->add_separator();

    // A plain local array, not a static one, so the labels are translated each time a bar is
    // built.
    const struct {
        int id;
        wxString label, help;
        const char* picture;
    } toggles[] = {{handle_id, _("Handle"), _("Show the handle"), "handle.png"},
                   {smooth_id, _("Smooth"), _("Smooth display"), "smooth.png"},
                   {grid_id, _("Grid"), _("Show grid"), "grid.png"},
                   {hide_back_id, _("Hide back faces"), _("Hide back faces"), "hide.png"},
                   {texture_id, _("Texture"), _("Show texture"), "texture.png"}};
    for (const auto& t : toggles) option_bar_->add_check_item(t.id, t.label, resource_bitmap(t.picture), t.help);
    option_bar_->add_separator();

    option_bar_->add_check_item(snap_id, _("Snap"), resource_bitmap("snap.png"), _("Snap cursor to grids"));
    auto* interval = new number_property_box<model_editor_manager, float>(
        option_bar_, false, &model_editor_manager::snap_interval, &model_editor_manager::set_snap_interval,
        "snap_interval");
    // GTK entries need about 35 pixels of height: a fixed 18 would clip the digits.
    interval->SetMinSize(wxSize(60, interval->GetBestSize().y));
    interval->SetSize(interval->GetMinSize());
    interval->set_target(&manager);
    option_bar_->add_control(interval);
    option_bar_->add_separator();

    // These three are independent check items, not a radio group: each one stands for a single bit
    // of the manager's selectable elements, and several can be on together.
    option_bar_->add_check_item(point_selectable_id, _("Point selectable"), resource_bitmap("point_selectable.png"),
                                _("Point selectable"));
    option_bar_->add_check_item(line_selectable_id, _("Line selectable"), resource_bitmap("line_selectable.png"),
                                _("Line selectable"));
    option_bar_->add_check_item(plane_selectable_id, _("Plane selectable"), resource_bitmap("plane_selectable.png"),
                                _("Plane selectable"));
}

void model_view_container::build_editor_tool_bar()
{
    editor_bar_ = new tool_bar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
    editor_bar_->set_vertical(true);
    // The order of the table is the order on the bar.
    for (const editor_button& b : editor_buttons()) {
        // The joint and skin tools start a second column.
        if (b.id == 25) editor_bar_->add_break();
        // The item carries the table's id, by which `on_tool` and `on_update_ui` find the entry
        // again. No button is pressed here; that follows from the current editor at the next
        // update event.
        editor_bar_->add_radio_item(b.id, container_translated(b.label), resource_bitmap(b.picture),
                                    container_translated(b.help));
    }
}

void model_view_container::build_message_line()
{
    // The same system colour that `clear_message` puts back after a message.
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    message_line_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxTE_READONLY | wxBORDER_NONE, wxDefaultValidator, "text");
    message_line_->SetBackgroundColour(window);
    // The width of 200 is only a start; `on_view_property_changed` fits it to the text once a
    // cursor position is shown.
    cursor_text_ =
        new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(200, -1), 0, "staticText");
    cursor_text_->SetBackgroundColour(window);
}

void model_view_container::on_tool(wxCommandEvent& event)
{
    const int id = event.GetId();
    // Used by the check items only. An editor button runs its command on every click, whatever its
    // state.
    const bool checked = event.GetInt() != 0;
    model_editor_manager& manager = model_editor_manager::instance();
    switch (id) {
    case handle_id: model_view::set_handle_shown(checked); return;
    case smooth_id: model_view::set_smooth_mode(checked); return;
    case grid_id: model_view::set_grid_shown(checked); return;
    case hide_back_id: model_view::set_hide_back(checked); return;
    case texture_id: model_view::set_texture_shown(checked); return;
    case snap_id: manager.set_snapping(checked); return;
    default: break;
    }
    if (const int bit = container_selectable_bit(id)) {
        // Only the clicked kind changes, the other bits are kept: with flags 5 and bit 4,
        // unchecking leaves 1 and checking again gives 5.
        const int flags = checked ? (manager.selectable_element() | bit) : (manager.selectable_element() & ~bit);
        manager.set_selectable_element(static_cast<element_type>(flags));
    } else if (const editor_button* b = container_editor_button(id)) {
        // Goes through the command manager by name. The same names are bound in
        // `default_shortcut_keys`, so a click and a key start an editor by the same command.
        command_manager::instance().exec(b->command);
    }
}

// The buttons keep no state of their own that has to be kept in step: each update event reads the
// current value, so a change made by a key or by another part of the program shows up too. A new
// check item needs a case both here and in `on_tool`.
void model_view_container::on_update_ui(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    const model_editor_manager& manager = model_editor_manager::instance();
    switch (id) {
    case handle_id: event.Check(model_view::handle_shown()); return;
    case smooth_id: event.Check(model_view::smooth_mode()); return;
    case grid_id: event.Check(model_view::grid_shown()); return;
    case hide_back_id: event.Check(model_view::hide_back()); return;
    case texture_id: event.Check(model_view::texture_shown()); return;
    case snap_id: event.Check(manager.snapping()); return;
    default: break;
    }
    if (const int bit = container_selectable_bit(id)) {
        event.Check((manager.selectable_element() & bit) != 0);
    } else if (const editor_button* b = container_editor_button(id)) {
        // The editor names in the table all differ, so at most one button is down, and none while
        // the current editor is not in the table.
        event.Check(manager.current_editor_name() == b->editor);
    }
}

void model_view_container::show_editor_help()
{
    model_editor* editor = model_editor_manager::instance().current();
    // With no current editor the line keeps what it shows, be it the old help or a message.
    if (!editor) return;
    // A change of editor or mode ends a message early. This has to come before the new text is
    // written, because it puts the old help back and resets the colour; when no message is up it
    // does nothing, so the text still has to be set below.
    clear_message();
    help_text_ = editor->help_text();
    message_line_->SetValue(help_text_);
}

// Puts the text on the line in the message colour. `help_text_` is left alone, because
// `clear_message` needs it to restore the line.
void model_view_container::show_message(const wxString& text)
{
    if (message_shown_) clear_message();
    // Text and colour change under one freeze, so the new text is not painted on the old
    // background.
    message_line_->Freeze();
    message_line_->SetValue(text);
    message_line_->SetBackgroundColour(container_message_colour());
    message_line_->Thaw();
    message_line_->Refresh();
    // The time of the last quiet tick is not touched here, so a message that replaces another does
    // not start a new waiting time.
    message_shown_ = true;
}

void model_view_container::clear_message()
{
    // Without a message the line already shows the help, and callers may call this at any time.
    if (!message_shown_) return;
    message_line_->SetValue(help_text_);
    message_line_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    message_line_->Refresh();
    message_shown_ = false;
}

void model_view_container::on_timer(wxTimerEvent&) { on_timer_at(std::chrono::steady_clock::now()); }

// With ticks at 5, 10 and 15 s, a message shown at 7 s is cleared at 10 s, because the last quiet
// tick was at 5 s. The waiting time thus counts from that tick, not from the moment the message
// appeared.
void model_view_container::on_timer_at(std::chrono::steady_clock::time_point now)
{
    // The first tick becomes its own reference, so the difference is 0 and a message shown during
    // start-up survives it: shown at 1 s, it passes the tick at 5 s and goes at 10 s.
    if (!has_quiet_tick_) {
        has_quiet_tick_ = true;
        last_quiet_tick_ = now;
    }
    if (message_shown_ && now - last_quiet_tick_ >= std::chrono::milliseconds(message_period_ms)) clear_message();
    // While a message stays up the reference time stands still, or the difference would never grow
    // past one period. A tick that has just cleared the message gets past this line and counts as
    // quiet.
    if (message_shown_) return;
    last_quiet_tick_ = now;
}

void model_view_container::on_view_property_changed(const property_event_args& e)
{
    // The connection delivers changes of other class-wide properties as well; only the cursor
    // position is shown here.
    if (!e.matches("cursor_pos")) return;
    const vector p = model_view::cursor_pos();
    cursor_text_->SetLabel(to_wx_string("x " + fixed_point_text(p.x, 2) + "  y " + fixed_point_text(p.y, 2) +
                                        "  z " + fixed_point_text(p.z, 2)));
    // Only a text of another width needs the row laid out again.
    const wxSize best = cursor_text_->GetBestSize();
    // Cursor moves come often and a layout of the whole panel is costly, so it runs only when the
    // size differs. The test is for any difference, so the field also shrinks again after a long
    // text.
    if (best != cursor_text_->GetMinSize()) {
        // The sizer reads the minimum size, so it must be set before `Layout`; otherwise the row
        // would be arranged for the previous text.
        cursor_text_->SetMinSize(best);
        Layout();
    }
}

} // namespace pelarn
