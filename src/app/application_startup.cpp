#include "app/application_startup.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/image.h>

#include "app/app_language.h"
#include "core/app_directories.h"
#include "core/document.h"
#include "core/history.h"
#include "core/idle_task_queue.h"
#include "core/pelarn_config.h"
#include "core/static_object.h"
#include "core/static_object_registry.h"
#include "io/external/dxf_file_handler.h"
#include "io/external/mqo_file_handler.h"
#include "io/external/obj_file_handler.h"
#include "io/pelarn_file_handler.h"
#include "materials/image_handlers.h"
#include "materials/material_lists.h"
#include "models/default_model_view_camera.h"
#include "models/default_model_view_light.h"
#include "models/model.h"
#include "models/root_model.h"
#include "python/python_interpreter.h"
#include "rendering/effects/circle_dof_matrix_creator.h"
#include "rendering/effects/dof_effect.h"
#include "rendering/effects/fog_effect.h"
#include "rendering/effects/outline_effect.h"
#include "rendering/pelarn_renderer.h"
#include "util/error.h"

namespace pelarn {

namespace {

const char* const application_name = "pelarn";

} // namespace

bool is_gui_mode(const std::vector<std::string>& arguments)
{
    return std::find(arguments.begin(), arguments.end(), render_argument) == arguments.end();
}

void keep_toolkit_settings_in_memory_without_session()
{
    // GSettings' default store writes through the session bus, found at the address
    // the session gives or at the runtime folder's socket.
    if (std::getenv("GSETTINGS_BACKEND")) return;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    if (runtime && *runtime && std::filesystem::exists(std::string(runtime) + "/bus", ignored)) return;
    ::setenv("GSETTINGS_BACKEND", "memory", 0);
}

int start_up(wxLocale& locale, const startup_options& options)
{
    // The console application of a command-line render is no wxApp: named through
    // the class every application is.
    if (wxAppConsole* app = wxAppConsole::GetInstance()) app->SetAppName(application_name);
    create_user_directory();
    // The configuration is read from the per-user folder on its first use, which
    // must come after the folder is named.
    std::string folder = user_directory();
    folder.pop_back();  // the store adds "/config.xml" itself
    pelarn_config::set_user_directory(folder);
    ensure_image_handlers();

    pelarn_config& config = pelarn_config::instance();
    const int language = apply_language(locale, choose_language(config, options.ask_language), config);

    register_static_objects();
    register_file_handlers();
    register_rendering_effects();
    document::instance().load_recent_files();
    history::instance().load_capacity();
    return language;
}

void register_static_objects()
{
    static_object_registry& registry = static_object_registry::instance();
    // As the renderer and the lists do, each object joins once: a caller that
    // registered the root model already keeps it where it is.
    const auto register_once = [&registry](static_object* object) {
        if (!registry.find_static_object(object->name())) registry.add_static_object(object);
    };
    register_once(model::root());
    register_renderer();
    register_material_lists();
    register_once(default_model_view_camera::instance());
    register_once(default_model_view_light::instance());
}

void register_file_handlers()
{
    document& d = document::instance();
    d.add_file_handler(new pelarn_file_handler);
    d.add_file_handler(new mqo_file_handler);
    d.add_file_handler(new obj_file_handler);
    d.add_file_handler(new dxf_file_handler);
}

void register_rendering_effects()
{
    pelarn_renderer* renderer = find_renderer();
    if (!renderer) PELARN_THROW(std::logic_error, "no renderer registered");
    renderer->add_effect(new outline_effect);
    auto dof = std::make_unique<dof_effect>();
    dof->add_creator(new circle_dof_matrix_creator);
    renderer->add_effect(dof.get());
    dof.release();
    renderer->add_effect(new fog_effect);
}

bool open_command_line_file(const std::vector<std::string>& arguments,
                            const std::function<void(const std::string&)>& report_error)
{
    if (arguments.size() < 2) return false;
    try {
        document::instance().load(arguments[1]);
        return true;
    } catch (const std::exception& e) {
        if (report_error) report_error(text_for_user(e));
        return false;
    }
}

void prepare_shutdown()
{
    if (pelarn_renderer* renderer = find_renderer()) {
        if (renderer->is_busy()) {
            renderer->stop();
            renderer->wait_until_idle(render_stop_wait_milliseconds);
        }
    }
    clear_idle_tasks();
    document& d = document::instance();
    d.clear_data();
    // Nothing of the user's work is left to save: a save question after this point
    // (a crash report's, a script's) must not offer to write the emptied document
    // over the file that still carries its name.
    d.set_modified(false);
}

std::string shut_down(const std::function<void()>& before_save)
{
    // Each step is tried even when an earlier one failed: a listener of the exit
    // signal that throws must not cost the user the configuration file.
    std::string error;
    const auto attempt = [&error](const std::function<void()>& step) {
        try {
            if (step) step();
        } catch (const std::exception& e) {
            if (error.empty()) error = e.what();
        }
    };
    attempt([] { document::instance().save_recent_files(); });
    attempt([] { history::instance().save_capacity(); });
    attempt(before_save);
    attempt([] { pelarn_config::instance().save(); });
    static_object_registry::instance().delete_all();
    // Before the toolkit and the singletons go: script slots they hold are emptied.
    python_interpreter::instance().shut_down();
    return error;
}

} // namespace pelarn
