/*
 * Creates the main window with its docked panels, joins them up, and registers the model editing
 * tools. One table of names and captions drives the work: create_main_window() walks it, makes the
 * panel for each name, fills it with its sub-panels and adds it to the frame under that name.
 * Connections between panels are made after the loop, when they can be looked up by name in
 * whatever order they were created. Then the saved layout is loaded, the splitters are restored
 * and the frame is shown. The editors are registered separately, in model_editor_manager's shared
 * instance.
 */
#include "app/ui/dock_windows.h"

#include <string>

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "app/ui/main_window.h"
#include "model_editors/add_vertex_editor.h"
#include "model_editors/advanced_selector.h"
#include "model_editors/clay_editor.h"
#include "model_editors/extrusion_editor.h"
#include "model_editors/ik_editor.h"
#include "model_editors/joint_rotation_editor.h"
#include "model_editors/joint_scale_editor.h"
#include "model_editors/knife_editor.h"
#include "model_editors/magnet_editor.h"
#include "model_editors/merge_editor.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/primitive_creator.h"
#include "model_editors/rotation_editor.h"
#include "model_editors/scale_editor.h"
#include "model_editors/skin_weight_painter.h"
#include "model_editors/translation_editor.h"
#include "model_editors/uv_map_editor.h"
#include "model_editors/ui/model_editor_property_panel.h"
#include "commands/mesh_commands.h"
#include "materials/ui/material_list_panel.h"
#include "materials/ui/material_property_panels.h"
#include "materials/ui/texture_source_list_panel.h"
#include "models/ui/bind_skin_dialog.h"
#include "models/ui/model_list_panel.h"
#include "models/ui/model_property_panels.h"
#include "models/view/ui/model_view_container.h"
#include "python/gui/python_panel.h"
#include "rendering/effects/ui/dof_effect_panel.h"
#include "rendering/effects/ui/fog_effect_panel.h"
#include "rendering/effects/ui/outline_effect_panel.h"
#include "rendering/ui/rendering_panel.h"
#include "app/ui/config_panel.h"
#include "models/view/ui/uv_view_window.h"
#include "uv_editors/ui/uv_editor_property_panel.h"
#include "uv_editors/ui/uv_view_panel.h"

namespace pelarn {

namespace {

// A dock window whose panel comes later: an empty panel under the window's name,
// so the layout, the View menu and the scripts find every window.
wxWindow* make_empty_dock_window(wxWindow* parent)
{
    return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 150), wxTAB_TRAVERSAL);
}

// The effects' property panels, in the order the renderer lists its effects.
void add_effect_panels(rendering_panel& panel)
{
    // The rendering panel is the parent of each effect panel, so wxWidgets deletes them along with
    // it.
    panel.add_effect_panel(new outline_effect_panel(&panel), "outline_effect");
    panel.add_effect_panel(new dof_effect_panel(&panel), "dof_effect");
    panel.add_effect_panel(new fog_effect_panel(&panel), "fog_effect");
}

} // namespace

// Built once, on the first call, and shared by reference afterwards. wxTRANSLATE only marks a
// caption for the message catalogue and leaves the text as it is; create_main_window() translates
// it when the window is added, so the table does not depend on the language set when it was built.
// The names are keys: the branches and the find_window() calls below use the same strings, so a
// renamed entry must be changed there too.
const std::vector<dock_window_entry>& dock_window_entries()
{
    static const std::vector<dock_window_entry> entries = {
        {"uv_view_panel", wxTRANSLATE("UV view")},
        {"model_view_container", wxTRANSLATE("Model view")},
        {"model_list_panel", wxTRANSLATE("Models")},
        {"material_list_panel", wxTRANSLATE("Materials")},
        {"texture_source_list_panel", wxTRANSLATE("Textures")},
        {"model_editor_property_panel", wxTRANSLATE("Model editor")},
        {"uv_editor_property_panel", wxTRANSLATE("UV editor")},
        {"rendering_panel", wxTRANSLATE("Rendering")},
        {"python_panel", wxTRANSLATE("Python")},
    };
    return entries;
}

// Returns the frame already shown. The frame is the parent of the dock windows, which are deleted
// with it.
main_window* create_main_window()
{
    auto* frame = new main_window();
    // Kept from the loop for the wiring below. The shortcut and splitter lines use views without a
    // null test, so the table must keep its model_view_container entry.
    model_view_container* views = nullptr;
    rendering_panel* rendering = nullptr;
    for (const dock_window_entry& entry : dock_window_entries()) {
        wxWindow* window = nullptr;
        // std::string makes the comparison one of text rather than of addresses. A name that
        // matches no branch ends in the last one and gets an empty panel, so a new entry in the
        // table needs a branch here to show anything.
        if (std::string(entry.name) == "model_view_container") {
            window = views = new model_view_container(frame);
        } else if (std::string(entry.name) == "model_editor_property_panel") {
            // Held by its own type until it is filled, because window is a plain wxWindow pointer.
            // The other panels that take sub-panels follow the same pattern.
            auto* pane = new model_editor_property_panel(frame);
            add_model_editor_panels(*pane);
            window = pane;
        } else if (std::string(entry.name) == "rendering_panel") {
            rendering = new rendering_panel(frame);
            window = rendering;
        } else if (std::string(entry.name) == "model_list_panel") {
            auto* models = new model_list_panel(frame);
            add_model_property_panels(*models->property_container());
            // Makes a new dialog on each call, with the caller's window as parent. The lambda
            // captures nothing, so it does not depend on this function's locals and can be called
            // long after the function has returned.
            set_bind_skin_dialog_factory([](wxWindow* parent) -> wxDialog* { return new bind_skin_dialog(parent); });
            window = models;
        } else if (std::string(entry.name) == "uv_view_panel") {
            window = new uv_view_panel(frame);
        } else if (std::string(entry.name) == "uv_editor_property_panel") {
            auto* pane = new uv_editor_property_panel(frame);
            add_uv_editor_panels(*pane);
            window = pane;
        } else if (std::string(entry.name) == "material_list_panel") {
            auto* materials = new material_list_panel(frame);
            add_material_panels(*materials);
            window = materials;
        } else if (std::string(entry.name) == "texture_source_list_panel") {
            auto* textures = new texture_source_list_panel(frame);
            add_texture_source_panels(*textures);
            window = textures;
        } else if (std::string(entry.name) == "python_panel") {
            window = new py::python_panel(frame);
        } else {
            window = make_empty_dock_window(frame);
        }
        // The untranslated name is the one find_window() looks for below; the caption is
        // translated here, in the language set at this moment.
        frame->add_window(window, wxGetTranslation(entry.caption), entry.name);
        // True in one pass alone: rendering is null until its own entry is reached, while window
        // is never null here, and later entries give other windows. The effect panels therefore
        // come after the rendering panel has been added to the frame.
        if (window == rendering) add_effect_panels(*rendering);
    }
    // The editor panel has no keys of its own: it passes them on to the model views' table.
    if (auto* editor_panel =
            dynamic_cast<model_editor_property_panel*>(frame->find_window("model_editor_property_panel")))
        editor_panel->shortcuts().add_child(&views->shortcuts());
    // So is the model list: keys pressed in the tree reach the view commands.
    if (auto* models = dynamic_cast<model_list_panel*>(frame->find_window("model_list_panel")))
        models->shortcuts().add_child(&views->shortcuts());
    // Keys pressed in the UV editor window reach the UV view's commands; the mouse
    // page of the configuration dialog reaches the UV view's picking choice.
    auto* uv_panel = dynamic_cast<uv_view_panel*>(frame->find_window("uv_view_panel"));
    // Done after the loop, so the table's order does not matter: uv_view_panel is the first entry
    // and uv_editor_property_panel the seventh. The link is made only if both panels are found.
    if (auto* uv_editors = dynamic_cast<uv_editor_property_panel*>(frame->find_window("uv_editor_property_panel")))
        if (uv_panel) uv_editors->shortcuts().add_child(&uv_panel->shortcuts());
    // The finder is kept in a static of the configuration page and can outlive the panel. A weak
    // reference becomes null when the panel is destroyed, where a plain pointer would dangle; it
    // is copied into the lambda because this local ends with the function.
    wxWeakRef<uv_view_panel> uv_panel_ref(uv_panel);
    mouse_config_panel::set_uv_view_finder([uv_panel_ref]() -> uv_view* {
        // A null result is a normal answer: the mouse page tests for it and then changes the model
        // views alone.
        return uv_panel_ref ? static_cast<uv_view*>(uv_panel_ref->view()) : nullptr;
    });
    // Runs after the loop, so each window the saved layout may name has already been added.
    frame->load_layout();
    // The saved sashes wait for the real size the shown window gives.
    views->restore_split();
    if (auto* models = dynamic_cast<model_list_panel*>(frame->find_window("model_list_panel")))
        models->restore_split_pos();
    // Like the list panels around it, the rendering panel restores its splitter after the layout
    // is loaded and before the frame is shown.
    if (rendering) rendering->restore_split_pos();
    if (auto* materials = dynamic_cast<material_list_panel*>(frame->find_window("material_list_panel")))
        materials->restore_split_pos();
    if (auto* textures = dynamic_cast<texture_source_list_panel*>(frame->find_window("texture_source_list_panel")))
        textures->restore_split_pos();
    frame->Show();
    return frame;
}

// Can be called again without adding a tool twice, but each call makes the primitive creator the
// current tool again.
void register_model_editors()
{
    model_editor_manager& editors = model_editor_manager::instance();
    // In the fixed creation order; the tools not built yet follow the magnet.
    auto add = [&editors](const char* name, model_editor* (*make)()) {
        // The lookup comes before make(), so no editor is created just to be thrown away.
        // add_editor() is not given the name, so the string passed here must be the one the editor
        // is found under; with a different one, a second call would add the same tool again.
        if (!editors.find_editor(name)) editors.add_editor(make());
    };
    // The return type is spelled out because a lambda converts only to a function pointer with
    // exactly its own return type. Left to deduction, this one would return default_model_editor*
    // and not fit the make parameter.
    add("default_model_editor", []() -> model_editor* { return new default_model_editor(); });
    add("primitive_creator", []() -> model_editor* { return new primitive_creator(); });
    add("translation_editor", []() -> model_editor* { return new translation_editor(); });
    add("rotation_editor", []() -> model_editor* { return new rotation_editor(); });
    add("scale_editor", []() -> model_editor* { return new scale_editor(); });
    add("magnet_editor", []() -> model_editor* { return new magnet_editor(); });
    add("clay_editor", []() -> model_editor* { return new clay_editor(); });
    add("add_vertex_editor", []() -> model_editor* { return new add_vertex_editor(); });
    add("knife_editor", []() -> model_editor* { return new knife_editor(); });
    add("extrusion_editor", []() -> model_editor* { return new extrusion_editor(); });
    add("merge_editor", []() -> model_editor* { return new merge_editor(); });
    add("advanced_selector", []() -> model_editor* { return new advanced_selector(); });
    add("uv_map_editor", []() -> model_editor* { return new uv_map_editor(); });
    add("joint_rotation_editor", []() -> model_editor* { return new joint_rotation_editor(); });
    add("joint_scale_editor", []() -> model_editor* { return new joint_scale_editor(); });
    add("skin_weight_painter", []() -> model_editor* { return new skin_weight_painter(); });
    add("ik_editor", []() -> model_editor* { return new ik_editor(); });
    // Selected by name, so inserting or moving tools above does not change which one starts as
    // current. It must follow the registration of that tool.
    editors.set_current_by_name("primitive_creator");
}

} // namespace pelarn
