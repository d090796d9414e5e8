/*
 * Keeps one pointer to the installed main window and one to the installed UV editor switch, and
 * turns them into the faces that commands work through. The require functions throw when their
 * target is missing and return a plain reference otherwise. Dock windows are looked up by name
 * again on every call and nothing found is kept here, so a reference is meant for immediate use,
 * not for storing.
 */
#include "commands/command_targets.h"

#include <stdexcept>

#include <wx/app.h>
#include <wx/window.h>

#include "util/error.h"

namespace pelarn {

namespace {

// Returns a reference to the pointer itself, so install() assigns through the same slot that the
// readers use. As a function-local static it starts null and is usable however early it is called.
main_window_services*& installed_main_window()
{
    static main_window_services* services = nullptr;
    return services;
}

uv_editor_switch*& installed_uv_editor_switch()
{
    static uv_editor_switch* manager = nullptr;
    return manager;
}

// The face of a dock window of the main window, or null.
template <class Face>
Face* command_dock_window_face(const char* name)
{
    // Null has three causes that callers cannot tell apart: no main window is installed, no dock
    // window has this name, or the window found does not implement Face. The cast is a cross-cast
    // from a wxWindow, so the window class must derive from the face as well.
    main_window_services* services = installed_main_window();
    return services ? dynamic_cast<Face*>(services->find_window(name)) : nullptr;
}

} // namespace

// Stores the pointer without taking ownership; a later call simply replaces the earlier one.
void main_window_services::install(main_window_services* services) { installed_main_window() = services; }

main_window_services* main_window_services::installed() { return installed_main_window(); }

void uv_editor_switch::install(uv_editor_switch* manager) { installed_uv_editor_switch() = manager; }

uv_editor_switch* uv_editor_switch::installed() { return installed_uv_editor_switch(); }

main_window_services& require_main_window()
{
    main_window_services* services = installed_main_window();
    if (!services) PELARN_THROW(std::logic_error, "the main window is not available");
    return *services;
}

script_panel_operations& require_script_panel()
{
    auto* panel = command_dock_window_face<script_panel_operations>("python_panel");
    if (!panel) PELARN_THROW(std::logic_error, "the script panel is not available");
    return *panel;
}

uv_view_operations& require_uv_view()
{
    auto* view = command_dock_window_face<uv_view_operations>("uv_view_panel");
    if (!view) PELARN_THROW(std::logic_error, "the UV view is not available");
    return *view;
}

model_view_split_operations& require_model_view_container()
{
    auto* container = command_dock_window_face<model_view_split_operations>("model_view_container");
    if (!container) PELARN_THROW(std::logic_error, "the model view container is not available");
    return *container;
}

uv_editor_switch& require_uv_editor_manager()
{
    uv_editor_switch* manager = installed_uv_editor_switch();
    if (!manager) PELARN_THROW(std::logic_error, "the UV editors are not available");
    return *manager;
}

wxWindow* command_top_window() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

wxWindow* command_dialog_parent()
{
    // An installed main window whose window() is null also falls through to the application's top
    // window.
    if (main_window_services* services = installed_main_window())
        if (wxWindow* w = services->window()) return w;
    return command_top_window();
}

} // namespace pelarn
