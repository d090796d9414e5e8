/*
 * Switches the window's visible option panel whenever the UV editor manager reports a new current
 * tool. The constructor subscribes to the manager, the handler passes the current tool to
 * show_panel, and add_uv_editor_panels fills the window separately, once it exists.
 */
#include "uv_editors/ui/uv_editor_property_panel.h"

#include "commands/shortcut_manager.h"
#include "uv_editors/ui/uv_magnet_editor_panel.h"
#include "uv_editors/ui/uv_rotation_editor_panel.h"
#include "uv_editors/ui/uv_scale_editor_panel.h"
#include "uv_editors/ui/uv_translation_editor_panel.h"
#include "uv_editors/uv_editor.h"
#include "uv_editors/uv_editor_manager.h"

namespace pelarn {

uv_editor_property_panel::uv_editor_property_panel(wxWindow* parent)
    : property_panel_container(parent), shortcuts_(std::make_unique<shortcut_manager>(this))
{
    connection_ = uv_editor_manager::instance().property_changed.connect(
        [this](const property_event_args& e) { on_manager_property_changed(e); });
}

// Defined here because the header only declares shortcut_manager, and the unique_ptr needs the
// full type to delete it. The handler is cut off before the members and the base class go.
uv_editor_property_panel::~uv_editor_property_panel() { connection_.disconnect(); }

void uv_editor_property_panel::on_manager_property_changed(const property_event_args& e)
{
    if (e.matches("current")) show_panel(uv_editor_manager::instance().current());
}

void add_uv_editor_panels(uv_editor_property_panel& pane)
{
    // Each panel is created as a child window of the pane, which therefore destroys it.
    pane.add_panel(new uv_translation_editor_panel(&pane), "uv_translation_editor", false, false);
    pane.add_panel(new uv_rotation_editor_panel(&pane), "uv_rotation_editor", false, false);
    pane.add_panel(new uv_scale_editor_panel(&pane), "uv_scale_editor", false, false);
    pane.add_panel(new uv_magnet_editor_panel(&pane), "uv_magnet_editor", false, false);
}

} // namespace pelarn
