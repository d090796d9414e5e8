// The base of the window benchmarks that run the whole program: a per-user folder of
// their own with the language chosen (so no first-start question), the start-up, the
// main window and the registrations a start makes; at exit the program shuts down as
// it does on a close and the folder goes.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>
#include <wx/app.h>
#include <wx/intl.h>

#include "app/application_startup.h"
#include "app/ui/dock_windows.h"
#include "app/ui/main_window.h"
#include "commands/builtin_commands.h"
#include "core/document.h"
#include "rendering/thumbnail_renderer.h"
#include "uv_editors/uv_editor_manager.h"

namespace pelarn::bench {

class program_bench_app : public wxApp {
public:
    int OnExit() override
    {
        prepare_shutdown();
        thumbnail_renderer::uninstall();
        shut_down([] {});
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
        return wxApp::OnExit();
    }

protected:
    // Starts the program with an empty document and shows its main window. `tag`
    // names the per-user folder.
    main_window* start_program(const std::string& tag)
    {
        home_ = std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_ / ".pelarn");
        std::ofstream(home_ / ".pelarn/config.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pelarn-config xmlns=\"urn:pelarn:config\">\n"
            << "  <int name=\"locale\">58</int>\n</pelarn-config>\n";
        ::setenv("HOME", home_.c_str(), 1);
        start_up(locale_, startup_options());
        thumbnail_renderer::install();
        main_window* frame = create_main_window();
        SetTopWindow(frame);
        register_model_editors();
        register_uv_editors();
        register_commands();
        document::instance().init();
        frame->Show();
        return frame;
    }
    // The per-user folder, a place for the benchmark's own files too.
    const std::filesystem::path& home() const { return home_; }

private:
    wxLocale locale_;
    std::filesystem::path home_;
};

} // namespace pelarn::bench
