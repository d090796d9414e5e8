// Renders of the shipped example documents (examples/) as the command line renders
// them, each timed from the start of the run to its end (effects included, scene
// conversion excluded) by the wall clock and by the processor time of the whole
// process over the same span.
#pragma once
#include <chrono>
#include <string>

#include <time.h>

#include <wx/init.h>

#include "app/application_startup.h"
#include "app/set_up_render_scene.h"
#include "core/document.h"
#include "core/static_object_registry.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/pelarn_renderer_run.h"
#include "util/xml_initializer.h"

namespace pelarn::bench {

inline const std::string examples_folder = std::string(PELARN_SOURCE_RESOURCE_DIR) + "../examples/";

// The waiting thread looks this often for the end of the render, in milliseconds:
// short, so that the wait adds little to the time measured.
constexpr int render_poll_milliseconds = 2;

// What start-up registers, without the per-user configuration: a benchmark must not
// read or change the user's settings. One for the life of the benchmark program.
class example_render_program {
public:
    example_render_program()
    {
        register_static_objects();
        register_file_handlers();
        register_rendering_effects();
        document::instance().init();
    }
    example_render_program(const example_render_program&) = delete;
    example_render_program& operator=(const example_render_program&) = delete;
    ~example_render_program()
    {
        prepare_shutdown();
        static_object_registry::instance().delete_all();
    }

private:
    wxInitializer wx_base_;
    xml_initializer xml_;
};

inline double process_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The example `file_name` opened as the document; its renderer.
inline pelarn_renderer& open_example(const std::string& file_name)
{
    // A new document first: opening one over an open document would first write the
    // current image beside the open one, that is over the shipped example's image.
    document::instance().init();
    document::instance().load(examples_folder + file_name);
    return *find_renderer();
}

struct render_time {
    double wall_seconds = 0;
    double cpu_seconds = 0;
};

// One render of the open document on `threads` rendering threads; false when nothing
// was rendered.
inline bool render_timed(pelarn_renderer& renderer, int threads, render_time& time)
{
    set_up_render_scene(true);
    const double cpu_start = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    if (!render_to_completion(renderer, threads, render_progress_callback(), render_poll_milliseconds)) return false;
    time.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    time.cpu_seconds = process_cpu_seconds() - cpu_start;
    return true;
}

} // namespace pelarn::bench
