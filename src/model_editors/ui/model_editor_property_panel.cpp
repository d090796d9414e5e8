/*
 * Keeps the pane in step with the current editor. A change in the editor manager arrives through
 * its property_changed signal, on_current filters it, and show_panel receives the manager's
 * current editor. The option panels are added separately by add_model_editor_panels, which needs a
 * constructed pane because the pane becomes their parent window.
 */
#include "model_editors/ui/model_editor_property_panel.h"

#include "commands/shortcut_manager.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/ui/add_vertex_editor_panel.h"
#include "model_editors/ui/advanced_selector_panel.h"
#include "model_editors/ui/clay_editor_panel.h"
#include "model_editors/ui/extrusion_editor_panel.h"
#include "model_editors/ui/ik_editor_panel.h"
#include "model_editors/ui/joint_rotation_editor_panel.h"
#include "model_editors/ui/joint_scale_editor_panel.h"
#include "model_editors/ui/knife_editor_panel.h"
#include "model_editors/ui/magnet_editor_panel.h"
#include "model_editors/ui/merge_editor_panel.h"
#include "model_editors/ui/primitive_creator_panel.h"
#include "model_editors/ui/rotation_editor_panel.h"
#include "model_editors/ui/scale_editor_panel.h"
#include "model_editors/ui/skin_weight_painter_panel.h"
#include "model_editors/ui/translation_editor_panel.h"
#include "model_editors/ui/uv_map_editor_panel.h"

namespace pelarn {

model_editor_property_panel::model_editor_property_panel(wxWindow* parent)
    : property_panel_container(parent), shortcuts_(std::make_unique<shortcut_manager>(this))
{
    // The lambda holds a bare this, so the connection must be cut before the pane is gone.
    connection_ = model_editor_manager::instance().property_changed.connect(
        [this](const property_event_args& e) { on_current(e); });
}

// Defined here, where shortcut_manager is a complete type: the header only declares that class,
// and the unique_ptr member needs the full type to delete it.
model_editor_property_panel::~model_editor_property_panel()
{
    // Cuts the signal before the members and the base class are torn down, so no event can reach a
    // half-destroyed pane.
    connection_.disconnect();
}

void model_editor_property_panel::on_current(const property_event_args& e)
{
    // Other properties of the manager are ignored. The editor is read from the manager, since the
    // event serves here only to tell which property changed.
    if (e.matches("current")) show_panel(model_editor_manager::instance().current());
}

void add_model_editor_panels(model_editor_property_panel& pane)
{
    // The string is the key that links a panel to its editor, so it must stay equal to the
    // editor's type name. The pane, as parent window, destroys the panels; nobody deletes them
    // here.
    pane.add_panel(new primitive_creator_panel(&pane), "primitive_creator", false, false);
    pane.add_panel(new translation_editor_panel(&pane), "translation_editor", false, false);
    pane.add_panel(new rotation_editor_panel(&pane), "rotation_editor", false, false);
    pane.add_panel(new scale_editor_panel(&pane), "scale_editor", false, false);
    pane.add_panel(new magnet_editor_panel(&pane), "magnet_editor", false, false);
    pane.add_panel(new clay_editor_panel(&pane), "clay_editor", false, false);
    pane.add_panel(new add_vertex_editor_panel(&pane), "add_vertex_editor", false, false);
    pane.add_panel(new knife_editor_panel(&pane), "knife_editor", false, false);
    pane.add_panel(new extrusion_editor_panel(&pane), "extrusion_editor", false, false);
    pane.add_panel(new merge_editor_panel(&pane), "merge_editor", false, false);
    pane.add_panel(new advanced_selector_panel(&pane), "advanced_selector", false, false);
    pane.add_panel(new uv_map_editor_panel(&pane), "uv_map_editor", false, false);
    pane.add_panel(new joint_rotation_editor_panel(&pane), "joint_rotation_editor", false, false);
    pane.add_panel(new joint_scale_editor_panel(&pane), "joint_scale_editor", false, false);
    // The last two flags are true for this panel and false in the other calls.
    pane.add_panel(new skin_weight_painter_panel(&pane), "skin_weight_painter", true, true);
    pane.add_panel(new ik_editor_panel(&pane), "ik_editor", false, false);
}

} // namespace pelarn
