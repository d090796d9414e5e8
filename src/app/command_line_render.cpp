#include "app/command_line_render.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <stdexcept>

#include <wx/intl.h>

#include "app/application_startup.h"
#include "app/set_up_render_scene.h"
#include "core/document.h"
#include "core/static_object_registry.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/pelarn_renderer_run.h"
#include "util/atomic_file_writer.h"
#include "util/error.h"
#include "util/string_functions.h"
#include "util/termination_signals.h"
#include "util/xml_initializer.h"

namespace pelarn {

namespace {

const char* const image_extension = ".exr";
// How often the waiting thread reports and looks for an interruption, in milliseconds.
constexpr int progress_interval = 100;

// Set by the signal handler: the signal that asked the render to end, or 0.
std::atomic<int> interrupting_signal{0};

// The termination signals interrupt a render: their default action would end the
// process in the middle of writing the picture and leave its temporary file behind.
// The first is noted; whichever of them comes next ends the process at once, by its
// default action, and takes the picture's temporary file with it when the picture is
// being written: a name the writer stored, removed by async-signal-safe calls alone.
extern "C" void note_render_interrupt(int signal_number)
{
    int none = 0;
    if (interrupting_signal.compare_exchange_strong(none, signal_number)) return;
    atomic_file_writer::remove_temporary_files_now();
    end_by_default_action(signal_number);
}

// Thrown where the render notices an interruption; not an error of the document.
struct render_interruption {};

void stop_if_interrupted()
{
    if (interrupting_signal.load() != 0) throw render_interruption{};
}

// The document named before "--render". The program's other road would try to open
// a document called "--render" and then quietly end; a clear refusal serves better.
std::string document_argument(const std::vector<std::string>& arguments)
{
    if (arguments.size() < 2 || arguments[1] == render_argument)
        PELARN_THROW(std::invalid_argument, "name the document first: pelarn DOCUMENT.pelarn --render");
    return arguments[1];
}

// Writes a line whenever what it would say has changed since the last one.
class progress_printer {
public:
    explicit progress_printer(std::ostream& out) : out_(out) {}

    void operator()(const render_progress& p)
    {
        const std::string line = describe(p);
        if (line.empty() || line == last_) return;
        out_ << line << std::endl;
        last_ = line;
    }

private:
    static std::string describe(const render_progress& p)
    {
        switch (p.state) {
        case rendering_state_initializing:
            return "preparing the scene";
        case rendering_state_photon_map:
            if (p.max_photons <= 0) return "photon map";
            return "photon map: " + std::to_string(p.photons) + " of " + std::to_string(p.max_photons) +
                   " photons";
        case rendering_state_rendering:
            if (p.total <= 0) return std::string();
            return "rendering: " + std::to_string(percent(p.dispensed, p.total)) + "%";
        case rendering_state_effects:
            return "applying effects";
        default:
            return std::string();
        }
    }

    static int percent(int done, int total)
    {
        return static_cast<int>(100.0 * done / total);
    }

    std::ostream& out_;
    std::string last_;
};

// Leaves the process as the windowed road's exit does, less the saving: no render
// running, no task queued, no document item and no static object left.
class headless_session {
public:
    headless_session() = default;
    headless_session(const headless_session&) = delete;
    headless_session& operator=(const headless_session&) = delete;
    ~headless_session()
    {
        if (!started_) return;
        try {
            prepare_shutdown();
        } catch (const std::exception&) {
            // Nothing more can be reported on the way out.
        }
        static_object_registry::instance().delete_all();
    }

    void start()
    {
        started_ = true;
        start_up(locale_, startup_options());
        document::instance().init();
    }

private:
    // Declared first, so that the XML library outlives everything the run made.
    xml_initializer xml_;
    wxLocale locale_;
    bool started_ = false;
};

std::string seconds_text(std::chrono::steady_clock::duration elapsed)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(elapsed).count());
    return text;
}

void render_document(const std::string& path, std::ostream& messages)
{
    headless_session session;
    session.start();
    stop_if_interrupted();
    messages << "opening " << path << std::endl;
    document::instance().load(path);
    stop_if_interrupted();

    const std::string document_path =
        document::instance().filename().empty() ? absolute_path(path) : document::instance().filename();
    const std::string image_path = document_path + image_extension;
    // A picture that could not be written (a read-only folder, a name that is no
    // regular file, the document itself under another name, a name that ".exr" makes
    // too long for the folder) is refused before the render's time is spent on it.
    {
        const atomic_file_writer::beside_document beside({document_path});
        const atomic_file_writer probe(image_path);
    }

    pelarn_renderer* renderer = find_renderer();
    set_up_render_scene(true);
    messages << "rendering " << renderer->image_width() << " x " << renderer->image_height() << std::endl;
    progress_printer printer(messages);
    // Called every poll; the printer writes only lines that say something new.
    const auto watch = [&](const render_progress& p) {
        // The workers stop at their next block; what they leave is not written.
        if (interrupting_signal.load() != 0) renderer->stop();
        printer(p);
    };
    const auto start = std::chrono::steady_clock::now();
    const bool rendered = render_to_completion(*renderer, 0, watch, progress_interval);
    stop_if_interrupted();
    if (!rendered) PELARN_THROW(std::runtime_error, "nothing to render: the document has no visible faces");
    messages << "rendered in " << seconds_text(std::chrono::steady_clock::now() - start) << std::endl;

    {
        const atomic_file_writer::beside_document beside({document_path});
        renderer->image().save(image_path);
    }
    messages << "wrote " << image_path << std::endl;
}

} // namespace

void catch_render_interrupts()
{
    static bool caught = false;
    if (caught) return;
    caught = true;
    // The handler stays for the second signal, of any of the three.
    catch_termination_signals(note_render_interrupt, 0);
}

int render_from_command_line(const std::vector<std::string>& arguments, std::ostream& messages)
{
    catch_render_interrupts();
    try {
        render_document(document_argument(arguments), messages);
        return render_succeeded;
    } catch (const render_interruption&) {
        messages << "interrupted" << std::endl;
        return render_interrupted;
    } catch (const std::exception& e) {
        messages << "error: " << text_for_user(e) << std::endl;
        return render_failed;
    }
}

} // namespace pelarn
