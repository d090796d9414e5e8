// The main window with its real "Rendering" dock window, over a document that holds
// a box and a light, with the built-in commands registered: what the tests of the
// rendering panels start, watch, stop and save renders through. Also a hook that
// answers the file, JPEG quality and message dialogs a test provokes.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/modalhook.h>

class wxWindow;

namespace pelarn {

class main_window;
class pelarn_renderer;
class rendering_panel;

namespace test {

// Answers file dialogs with the queued paths (Cancel when none is queued), the JPEG
// quality dialog with OK, message boxes with `message_answer` and single-choice
// dialogs with `choice`; keeps the message texts and counts every dialog.
class rendering_dialog_answers : public wxModalDialogHook {
public:
    rendering_dialog_answers() { Register(); }
    ~rendering_dialog_answers() override { Unregister(); }
    std::deque<std::string> files;
    std::vector<std::string> messages;
    int message_answer = wxID_OK;
    // The item a single-choice dialog is answered with (OK); Cancel when negative.
    int choice = -1;
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

class rendering_ui_test : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static pelarn_renderer& renderer();
    rendering_panel& panel() const;
    main_window& frame() const { return *frame_; }
    // A box in the middle of the default view camera's picture.
    void add_scene();
    // Clicks the button of that id among the window's descendants.
    static void click(wxWindow* parent, int id);
    // Delivers the window events and the renderer's queued events until the renderer
    // is idle and its end has been handled, at most about `timeout_ms`.
    bool pump_until_idle(int timeout_ms = 20000);
    // Delivers the queued renderer events (state changes, the end) now.
    static void run_queued_events();
    // Delivers only the events queued before this call: a running render keeps
    // queueing its progress, so waiting for an empty queue would wait for its end.
    static void run_events_queued_so_far();
    // Brings the "Rendering" dock window forward and saves the screen as a picture
    // under $PELARN_SHOT_DIR when it is set.
    void screenshot(const std::string& name);
    std::string temp_path(const std::string& name) const { return folder_ + "/" + name; }

    main_window* frame_ = nullptr;
    std::string folder_;
    std::string old_home_;
};

} // namespace test
} // namespace pelarn
