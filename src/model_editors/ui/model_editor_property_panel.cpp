#include "model_editors/ui/model_editor_property_panel.h"

#include "commands/shortcut_manager.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/ui/add_vertex_editor_panel.h"
#include "model_editors/ui/advanced_selector_panel.h"
#include "model_editors/ui/extrusion_editor_panel.h"
#include "model_editors/ui/knife_editor_panel.h"
#include "model_editors/ui/magnet_editor_panel.h"
#include "model_editors/ui/merge_editor_panel.h"
#include "model_editors/ui/primitive_creator_panel.h"
#include "model_editors/ui/rotation_editor_panel.h"
#include "model_editors/ui/scale_editor_panel.h"
#include "model_editors/ui/translation_editor_panel.h"

namespace pelarn {

model_editor_property_panel::model_editor_property_panel(wxWindow* parent)
    : property_panel_container(parent), shortcuts_(std::make_unique<shortcut_manager>(this))
{
    connection_ = model_editor_manager::instance().property_changed.connect(
        [this](const property_event_args& e) { on_current(e); });
}

model_editor_property_panel::~model_editor_property_panel()
{
    connection_.disconnect();
}

void model_editor_property_panel::on_current(const property_event_args& e)
{
    if (e.matches("current")) show_panel(model_editor_manager::instance().current());
}

void add_model_editor_panels(model_editor_property_panel& pane)
{
    pane.add_panel(new primitive_creator_panel(&pane), "primitive_creator", false, false);
    pane.add_panel(new translation_editor_panel(&pane), "translation_editor", false, false);
    pane.add_panel(new rotation_editor_panel(&pane), "rotation_editor", false, false);
    pane.add_panel(new scale_editor_panel(&pane), "scale_editor", false, false);
    pane.add_panel(new magnet_editor_panel(&pane), "magnet_editor", false, false);
    pane.add_panel(new add_vertex_editor_panel(&pane), "add_vertex_editor", false, false);
    pane.add_panel(new knife_editor_panel(&pane), "knife_editor", false, false);
    pane.add_panel(new extrusion_editor_panel(&pane), "extrusion_editor", false, false);
    pane.add_panel(new merge_editor_panel(&pane), "merge_editor", false, false);
    pane.add_panel(new advanced_selector_panel(&pane), "advanced_selector", false, false);
}

} // namespace pelarn
