/*
 * Starts, stops and saves renderings and runs Python extension scripts again on request. Both
 * render commands end in render_models and differ only in the flag for the scene set-up, which
 * fills the renderer before it is started. The rendering commands work on the one renderer that
 * find_renderer returns, and starting or saving gives up quietly while it is busy. The script
 * commands use only the interpreter and ask the user first.
 */
#include "commands/rendering_commands.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/set_up_render_scene.h"
#include "commands/command_error_box.h"
#include "commands/command_targets.h"
#include "controls/choice_dialog.h"
#include "controls/image_file_dialog.h"
#include "python/python_interpreter.h"
#include "rendering/pelarn_renderer.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

// Turns a missing renderer into a std::logic_error, so the callers can use the reference without a
// null check.
pelarn_renderer& rendering_commands_renderer()
{
    pelarn_renderer* renderer = find_renderer();
    if (!renderer) PELARN_THROW(std::logic_error, "no renderer registered");
    return *renderer;
}

const char* const rendered_image_wildcard =
    "BITMAP (*.bmp)|*.bmp|GIF (*.gif)|*.gif|JEPG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|PNG (*.png)|*.png|"
    "PCX (*.pcx)|*.pcx|TIFF (*.tif;*.tiff)|*.tif;*.tiff|Radiance .hdr (*.hdr)|*.hdr|"
    "ILM OpenEXR (*.exr)|*.exr";

} // namespace

void render_models(bool all)
{
    pelarn_renderer& renderer = rendering_commands_renderer();
    // Tested before anything is touched, because filling the scene would change the lists that the
    // running render uses.
    if (renderer.is_busy()) return;
    // The user watches the progress there; without a main window there is no panel.
    if (main_window_services* main = main_window_services::installed()) main->show_window("rendering_panel", true);
    try {
        set_up_render_scene(all);
    } catch (...) {
        renderer.clear_scene();
        throw;
    }
    // Reached only when the set-up went through. The clean-up above covers the set-up alone, not
    // an exception from render().
    renderer.render();
}

void render_selections_command() { render_models(false); }

void render_all_command() { render_models(true); }

void stop_rendering_command() { rendering_commands_renderer().stop(); }

void apply_rendering_effects_command() { rendering_commands_renderer().apply_effects(); }

void save_rendering_image_command()
{
    pelarn_renderer& renderer = rendering_commands_renderer();
    if (renderer.is_busy()) return;
    if (!renderer.image().has_pixels()) {
        show_command_error(_("There is no rendered image to save"));
        return;
    }
    image_file_dialog dialog(command_top_window(), _("Save rendered image"), wxEmptyString, wxEmptyString,
                             wxString::FromUTF8(rendered_image_wildcard),
                             wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR, wxDefaultPosition, wxDefaultSize,
                             wxT("image_file_dialog"));
    if (dialog.ShowModal() != wxID_OK) return;
    // -1 is passed when the dialog has no JPEG quality to give, so one call to save serves every
    // format.
    const int quality = dialog.has_jpeg_quality() ? dialog.jpeg_quality() : -1;
    try {
        renderer.image().save(to_std_string(dialog.GetPath()), quality, &renderer.tone_curve());
    } catch (const std::exception&) {
        wxMessageBox(_("Failed to save the rendered image"), _("Error"), wxOK | wxICON_ERROR, command_top_window());
    }
}

void python_reload_all_extensions_command()
{
    // wxMessageBox answers with wxOK, not with the wxID_OK that ShowModal returns; comparing with
    // the wrong one would never match.
    if (wxMessageBox(_("Reload all extension scripts?"), _("Confirm"), wxOK | wxCANCEL, nullptr) != wxOK) return;
    python_interpreter::instance().run_extension_scripts();
}

void python_reload_some_extensions_command()
{
    python_interpreter& interpreter = python_interpreter::instance();
    std::vector<std::string> names;
    interpreter.extension_script_names(names);
    wxArrayString choices;
    // Adds one choice per script in the same order, so an index from the dialog is also an index
    // into names. Scripts with equal file names in different folders stay apart this way.
    for (const std::string& path : names) choices.Add(window_text(file_name_of(path)));
    multi_choice_dialog dialog(command_dialog_parent(), _("Choose extension scripts to be reloaded."),
                               _("Reload extension scripts"), choices);
    if (dialog.ShowModal() != wxID_OK) return;
    wxArrayInt chosen = dialog.GetSelections();
    // Ascending order runs the scripts as the interpreter listed them: a selection of 2 and 0 runs
    // 0 first, then 2.
    chosen.Sort([](int* a, int* b) { return *a - *b; });
    for (int index : chosen)
        if (index >= 0 && index < static_cast<int>(names.size())) interpreter.run_extension_script(names[index]);
}

} // namespace pelarn
