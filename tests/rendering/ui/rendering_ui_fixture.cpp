/*
 * Runs the real main window inside a test process and drives it without a user. Static objects,
 * effects and commands are registered once, while each test gets a new window and a temporary
 * HOME. Document, history, configuration and renderer outlive a test, so they are put back to a
 * known state around it. Renderer events wait in the idle task queue until a helper runs them, so
 * a test sees their effects only after pumping. Dialogs are answered by the hook before they
 * appear.
 */
#include "rendering/ui/rendering_ui_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "app/application_startup.h"
#include "app/ui/dock_windows.h"
#include "app/ui/main_window.h"
#include "commands/builtin_commands.h"
#include "commands/command_manager.h"
#include "controls/jpeg_quality_dialog.h"
#include "core/document.h"
#include "core/history.h"
#include "core/idle_task_queue.h"
#include "core/pelarn_config.h"
#include "models/default_model_view_camera.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_image_panel.h"
#include "rendering/ui/rendering_panel.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn::test {

// wxWidgets calls this before showing a modal dialog, and a result other than wxID_NONE becomes
// ShowModal's answer without the dialog opening. The final Cancel therefore keeps an unexpected
// dialog from blocking the run.
int rendering_dialog_answers::Enter(wxDialog* dialog)
{
    ++shown;
    if (auto* message = dynamic_cast<wxMessageDialog*>(dialog)) {
        messages.push_back(message->GetMessage().utf8_str().data());
        return message_answer;
    }
    if (dynamic_cast<jpeg_quality_dialog*>(dialog))
        return wxID_OK;
    if (auto* chooser = dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
        if (choice < 0)
            return wxID_CANCEL;
        chooser->SetSelection(choice);
        return wxID_OK;
    }
    if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
        if (files.empty())
            return wxID_CANCEL;
        // Copied out before the entry is popped, since the wait below keeps comparing against it.
        const wxString wanted = wxString::FromUTF8(files.front().c_str());
        files.pop_front();
        chooser->SetPath(wanted);
        // The chooser takes the folder in the background.
        pump_until([chooser, &wanted] { return chooser->GetPath() == wanted; }, 3000);
        return wxID_OK;
    }
    return wxID_CANCEL;
}

void rendering_ui_test::SetUpTestSuite()
{
    // The test framework calls this once per suite, and several suites derive from this fixture,
    // so the flag keeps the registrations to one per process.
    static bool registered = false;
    if (registered)
        return;
    register_static_objects();
    register_file_handlers();
    register_rendering_effects();
    if (!command_manager::instance().find("render_all"))
        register_commands();
    registered = true;
}

void rendering_ui_test::SetUp()
{
    fail_on_wx_asserts();
    const char* old = std::getenv("HOME");
    // Copied at once, because the pointer from getenv may not survive the setenv below.
    old_home_ = old ? old : "";
    folder_ = make_temp_dir("pelarn-rendering-ui");
    std::filesystem::create_directories(folder_ + "/.pelarn");
    ::setenv("HOME", folder_.c_str(), 1);
    pelarn_config::instance().clear();
    document::instance().init();
    history::instance().clear();
    // Small enough to render fast; tests also rely on this size, such as a refused width leaving
    // 64.
    renderer().resize_image(64, 48);
    frame_ = create_main_window();
    pump_events();
}

void rendering_ui_test::TearDown()
{
    // The render must be over and its queued events delivered while the window still exists, as
    // those events can reach its panels.
    renderer().stop();
    renderer().wait_until_idle(10000);
    run_queued_events();
    if (frame_) {
        document::instance().set_modified(false);
        frame_->Destroy();
        // Destroy() on a frame only schedules the deletion; pumping events carries it out.
        pump_events();
        frame_ = nullptr;
    }
    clear_idle_tasks();
    renderer().clear_scene();
    document::instance().init();
    history::instance().clear();
    pelarn_config::instance().clear();
    ::setenv("HOME", old_home_.c_str(), 1);
    // With an error code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

pelarn_renderer& rendering_ui_test::renderer() { return *find_renderer(); }

rendering_panel& rendering_ui_test::panel() const
{
    auto* p = dynamic_cast<rendering_panel*>(frame_->find_window("rendering_panel"));
    if (!p)
        throw std::logic_error("no rendering panel");
    return *p;
}

void rendering_ui_test::add_scene()
{
    polygon_mesh* mesh = new_box_mesh(vector(0, 0, 0), vector(200, 200, 200), 1, 1, 1).release();
    mesh->set_name("box");
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    // Leaves the test with an empty history, so building the scene is no undo step.
    history::instance().clear();
    // Without lights of its own the render lights the box with the default light.
    default_model_view_camera* camera = default_model_view_camera::instance();
    camera->set_pos(vector(400, 500, 800));
    camera->set_focus(vector(0, 0, 0));
}

void rendering_ui_test::click(wxWindow* parent, int id)
{
    wxWindow* found = parent->FindWindow(id);
    auto* button = dynamic_cast<wxButton*>(found);
    // A failed assertion here returns from click() only; the calling test goes on, with a failure
    // recorded.
    ASSERT_NE(button, nullptr) << "no button " << id;
    ASSERT_TRUE(button->IsEnabled()) << "button " << id << " is disabled";
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void rendering_ui_test::run_queued_events()
{
    while (has_idle_tasks()) run_idle_task();
}

namespace {

// Marks a place in the queue of renderer events.
class queue_marker : public async_event_interface {
public:
    explicit queue_marker(bool& reached) : reached_(reached) {}
    void fire() override { reached_ = true; }

private:
    // Refers to the caller's flag, which must outlive the marker.
    bool& reached_;
};

} // namespace

void rendering_ui_test::run_events_queued_so_far()
{
    bool reached = false;
    // Tasks run in order, so the marker fires after all earlier ones. With A and B queued, and A
    // posting C as it runs, A, B and the marker run and C stays.
    post_idle_task(std::make_unique<queue_marker>(reached));
    while (!reached && has_idle_tasks()) run_idle_task();
}

bool rendering_ui_test::pump_until_idle(int timeout_ms)
{
    rendering_image_panel* image = panel().image_panel();
    return pump_until(
        [image] {
            run_queued_events();
            // Being idle is not enough: the end event may still be queued, or the image panel may
            // not have finished its run.
            return !renderer().is_busy() && !has_idle_tasks() && !image->run_in_progress();
        },
        timeout_ms);
}

void rendering_ui_test::screenshot(const std::string& name)
{
    const char* dir = std::getenv("PELARN_SHOT_DIR");
    if (!dir)
        return;
    frame_->show_window("rendering_panel", true);
    pump_events(10);
    // The command captures the whole X root window, which is why the dock window is brought
    // forward and events are pumped first.
    const std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "screenshot failed: " << command;
}

} // namespace pelarn::test
