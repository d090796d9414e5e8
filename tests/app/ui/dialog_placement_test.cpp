// Where the program's dialogs and its log open: centred on the main window each time,
// whichever window inside it made them, under a window manager where one is installed.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include "app/ui/main_window_fixture.h"
#include "app/ui/program_log.h"
#include "app/ui/window_manager.h"
#include "commands/builtin_commands.h"
#include "commands/command_manager.h"
#include "models/ui/model_list_panel.h"
#include "models/ui/model_tree_view.h"
#include "util/toolkit_symbol.h"
#include "util/warnings.h"

namespace pelarn {
namespace {

// The rectangle a top-level window covers on the screen, the window manager's border
// and title bar included, as the display server has it. Empty before it is mapped.
wxRect frame_extents(wxWindow& window)
{
    struct rectangle {
        int x, y, width, height;
    };
    using extents_call = void (*)(void*, rectangle*);
    using viewable_call = int (*)(void*);
    static const auto extents = toolkit_symbol<extents_call>("gdk_window_get_frame_extents");
    static const auto viewable = toolkit_symbol<viewable_call>("gdk_window_is_viewable");
    void* shown = toolkit_window_of(window.GetHandle());
    if (!shown || !viewable(shown)) return {};
    rectangle r{};
    extents(shown, &r);
    return {r.x, r.y, r.width, r.height};
}

// Where a modal dialog is once it is on the screen and a window manager had time to
// place it; the dialog is then cancelled. Ten seconds at most.
class shown_place_reader : public wxTimer {
public:
    shown_place_reader(wxDialog* dialog, wxRect& place) : dialog_(dialog), place_(place) { Start(20); }
    void Notify() override
    {
        ++ticks_;
        if (dialog_->IsShownOnScreen()) ++shown_ticks_;
        if (shown_ticks_ < 10 && ticks_ < 500) return;
        place_ = frame_extents(*dialog_);
        Stop();
        dialog_->EndModal(wxID_CANCEL);
    }

private:
    wxDialog* dialog_;
    wxRect& place_;
    int ticks_ = 0;
    int shown_ticks_ = 0;
};

// Lets each modal dialog show, notes where the window manager put its frame once
// `settled` says it is where it belongs, or after ten seconds, then cancels it.
class frame_place_reader : public wxModalDialogHook, public wxTimer {
public:
    explicit frame_place_reader(std::function<bool(const wxRect&)> settled) : settled_(std::move(settled))
    {
        Register();
    }
    ~frame_place_reader() override { Unregister(); }
    wxRect place;

protected:
    int Enter(wxDialog* dialog) override
    {
        dialog_ = dialog;
        ticks_ = 0;
        place = wxRect();
        Start(20);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { Stop(); }
    void Notify() override
    {
        ++ticks_;
        place = frame_extents(*dialog_);
        if ((place.IsEmpty() || !settled_(place)) && ticks_ < 500) return;
        Stop();
        if (dynamic_cast<wxMessageDialog*>(dialog_)) {
            // The toolkit runs a message box itself: it ends as its Cancel button ends it.
            using response_call = void (*)(void*, int);
            static const auto respond = toolkit_symbol<response_call>("gtk_dialog_response");
            const int cancel = -6;
            respond(dialog_->GetHandle(), cancel);
        } else {
            dialog_->EndModal(wxID_CANCEL);
        }
    }

private:
    std::function<bool(const wxRect&)> settled_;
    wxDialog* dialog_ = nullptr;
    int ticks_ = 0;
};

class dialog_placement_test : public main_window_test {
protected:
    // Gives the main window that place, and waits until the display server has its
    // frame there too: a window manager moves it a moment after the toolkit says so.
    void place_frame(const wxRect& place)
    {
        frame_->SetSize(place);
        test::pump_until([&] { return frame_->GetScreenRect().GetSize() == place.GetSize(); }, 2000);
        test::pump_until([&] { return frame_extents(*frame_).GetSize() == frame_->GetSize(); }, 2000);
    }
    // A window manager's title bar and border move a centre by a few pixels.
    void expect_centred_on_the_frame(const wxRect& opened, const std::string& what) const
    {
        const wxRect frame = frame_extents(*frame_);
        const wxPoint frame_centre = frame.GetPosition() + frame.GetSize() / 2;
        const wxPoint centre = opened.GetPosition() + opened.GetSize() / 2;
        EXPECT_NEAR(centre.x, frame_centre.x, 16) << what << " at " << opened.x << "," << opened.y;
        EXPECT_NEAR(centre.y, frame_centre.y, 16) << what << " at " << opened.x << "," << opened.y;
    }
    static bool centred_on(const wxRect& opened, const wxRect& frame)
    {
        const wxPoint offset = opened.GetPosition() + opened.GetSize() / 2 - frame.GetPosition() - frame.GetSize() / 2;
        return std::abs(offset.x) <= 16 && std::abs(offset.y) <= 16;
    }
};

// Each dialog opens centred on the main window: a dialog shown for the first time
// over a main window that fills the screen, a dialog a command keeps between its runs
// after the main window moved and changed size, and the Models list's Change name
// dialog, whose parent is the list docked at the window's side.
TEST_F(dialog_placement_test, the_dialogs_open_centred_on_the_main_window_each_time)
{
    if (test::window_manager::ran_apart(folder_)) return;
    if (!command_manager::instance().find("merge_near_vertices")) register_commands();
    auto* models = dynamic_cast<model_list_panel*>(frame_->find_window("model_list_panel"));
    ASSERT_NE(models, nullptr);
    const test::window_manager manager(folder_);
    const wxRect frame_places[] = {wxDisplay(0u).GetClientArea(), wxRect(40, 40, 800, 600)};
    for (const wxRect& frame_place : frame_places) {
        place_frame(frame_place);
        for (const char* opener : {"config_setting", "shortcut_setting", "merge_near_vertices", "change name"}) {
            wxRect opened;
            std::unique_ptr<shown_place_reader> reader;
            answers_.on_other = [&](wxDialog* dialog) {
                reader = std::make_unique<shown_place_reader>(dialog, opened);
                return wxID_NONE;
            };
            if (opener == std::string("change name"))
                models->tree_view()->run_menu_command(model_tree_view::rename_id);
            else
                command_manager::instance().exec(opener);
            answers_.on_other = nullptr;
            expect_centred_on_the_frame(opened, opener);
        }
    }
}

// A warning, such as the one of an export to a format that leaves part of the scene
// out, opens the log over the main window, not where the toolkit puts a window
// without a parent; and again there, not where it was, after the user closed it.
TEST_F(dialog_placement_test, the_log_opens_centred_on_the_main_window_each_time)
{
    if (test::window_manager::ran_apart(folder_)) return;
    wxTheApp->SetTopWindow(frame_);
    install_program_log();
    const test::window_manager manager(folder_);
    wxFrame* log = installed_program_log()->GetFrame();
    // The second time the log opens after the user closed it and moved the main window.
    for (const wxRect& frame_place : {wxRect(200, 150, 1000, 800), wxRect(60, 50, 900, 700)}) {
        place_frame(frame_place);
        test::pump_events(10);
        warn("\"scene.obj\" holds the models only; its format leaves out the lights");
        test::pump_until([log] { return log->IsShownOnScreen(); });
        test::pump_events(10);
        const wxRect frame = frame_extents(*frame_);
        // Where the window manager has it, which may differ from what the toolkit believes.
        test::pump_until([&] { return centred_on(frame_extents(*log), frame); }, 2000);
        expect_centred_on_the_frame(frame_extents(*log), "the log");
        log->Close();
        test::pump_until([log] { return !log->IsShown(); });
    }
    remove_program_log();
    wxTheApp->SetTopWindow(nullptr);
}

// Under a window manager, the windows that open over the main window have their
// frames, title bars included, centred on the main window's frame: the log, the
// choice for a dropped file, the toolkit's own message box and its file dialogs.
TEST_F(dialog_placement_test, under_a_window_manager_the_frames_are_centred_on_the_main_windows_frame)
{
    if (!test::window_manager::installed()) GTEST_SKIP() << "no window manager to frame the windows";
    if (test::window_manager::ran_apart(folder_)) return;
    if (!command_manager::instance().find("new_document")) register_commands();
    wxTheApp->SetTopWindow(frame_);
    install_program_log();
    const test::window_manager manager(folder_);
    wxRect main;
    wxPoint main_centre;
    const auto off_centre = [&main_centre](const wxRect& opened) {
        return opened.GetPosition() + opened.GetSize() / 2 - main_centre;
    };
    const auto centred = [&off_centre](const wxRect& opened) {
        const wxPoint offset = off_centre(opened);
        return std::abs(offset.x) <= 2 && std::abs(offset.y) <= 2;
    };
    // Left unanswered, the dialogs show.
    answers_.Unregister();
    frame_place_reader reader(centred);
    const std::string dropped = folder_ + "/dropped.pelarn";
    const struct {
        const char* window;
        std::function<wxRect()> open;
    } cases[] = {
        {"the log",
         [] {
             wxFrame* log = installed_program_log()->GetFrame();
             warn("\"scene.obj\" holds the models only; its format leaves out the lights");
             test::pump_until([log] { return !frame_extents(*log).IsEmpty(); });
             test::pump_events(10);
             const wxRect opened = frame_extents(*log);
             log->Close();
             test::pump_until([log] { return !log->IsShown(); });
             return opened;
         }},
        {"Action for the dropped file",
         [&] {
             // The event owns its names.
             wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, new wxString[1]{wxString::FromUTF8(dropped.c_str())});
             frame_->ProcessWindowEvent(drop);
             return reader.place;
         }},
        {"About",
         [&] {
             const std::size_t before = wxTopLevelWindows.size();
             wxCommandEvent about(wxEVT_MENU, main_window::id_about);
             about.SetEventObject(frame_);
             frame_->ProcessWindowEvent(about);
             if (wxTopLevelWindows.size() != before + 1) return wxRect();
             wxWindow* splash = wxTopLevelWindows.GetLast()->GetData();
             test::pump_until([&] { return !frame_extents(*splash).IsEmpty(); });
             // Where the window manager has it once it is there, or after two seconds.
             test::pump_until([&] { return centred(frame_extents(*splash)); }, 2000);
             const wxRect opened = frame_extents(*splash);
             splash->Close(true);
             test::pump_events();
             return opened;
         }},
        {"Confirmation",
         [&] {
             document::instance().set_modified(true);
             command_manager::instance().exec("new_document");
             document::instance().set_modified(false);
             return reader.place;
         }},
        {"Open",
         [&] {
             command_manager::instance().exec("open");
             return reader.place;
         }},
        {"Save as",
         [&] {
             command_manager::instance().exec("save_as");
             return reader.place;
         }},
    };
    const auto expect_centred = [&](const char* window, const wxRect& opened) {
        EXPECT_FALSE(opened.IsEmpty()) << window << " did not show";
        const wxPoint offset = off_centre(opened);
        EXPECT_LE(std::abs(offset.x), 2) << window << " at " << opened.x << "," << opened.y << " " << opened.width
                                         << "x" << opened.height << " over " << main.x << "," << main.y << " "
                                         << main.width << "x" << main.height;
        EXPECT_LE(std::abs(offset.y), 2) << window << " at " << opened.x << "," << opened.y << " " << opened.width
                                         << "x" << opened.height << " over " << main.x << "," << main.y << " "
                                         << main.width << "x" << main.height;
    };
    const auto place_main = [&](const wxRect& frame_place) {
        place_frame(frame_place);
        test::pump_events(10);
        main = frame_extents(*frame_);
        main_centre = main.GetPosition() + main.GetSize() / 2;
    };
    // With room around it for the file dialogs, which are larger than the window.
    place_main(wxRect(250, 200, 1000, 750));
    for (const auto& c : cases) expect_centred(c.window, c.open());
    // The file dialogs again, over a window larger than they are.
    place_main(wxRect(100, 60, 1400, 1050));
    for (const auto& c : cases)
        if (c.window == std::string("Open") || c.window == std::string("Save as")) expect_centred(c.window, c.open());
    answers_.Register();
    remove_program_log();
    wxTheApp->SetTopWindow(nullptr);
}

// How the main window is shown when the window manager takes it in.
enum class main_window_shown { full_screen, normal };

// True once the window manager has taken the window in: it marks each window it
// manages with a state of its own.
bool managed(wxWindow& window)
{
    using atom_call = void* (*)(const char*, int);
    using property_call = int (*)(void*, void*, void*, unsigned long, unsigned long, int, void**, int*, int*,
                                  unsigned char**);
    using free_call = void (*)(void*);
    static const auto atom = toolkit_symbol<atom_call>("gdk_atom_intern");
    static const auto property = toolkit_symbol<property_call>("gdk_property_get");
    static const auto release = toolkit_symbol<free_call>("g_free");
    void* shown = toolkit_window_of(window.GetHandle());
    if (!shown) return false;
    void* type = nullptr;
    int format = 0;
    int length = 0;
    unsigned char* data = nullptr;
    // Of any type.
    const bool found = property(shown, atom("WM_STATE", 0), nullptr, 0, 2, 0, &type, &format, &length, &data);
    release(data);
    return found && length > 0;
}

// True once the toolkit has laid out the list of the dialog on top at the size the
// program gave it.
bool choices_laid_out()
{
    using allocated_call = int (*)(void*);
    static const auto allocated_height = toolkit_symbol<allocated_call>("gtk_widget_get_allocated_height");
    wxWindow* top = wxTopLevelWindows.empty() ? nullptr : wxTopLevelWindows.GetLast()->GetData();
    if (!top) return false;
    for (wxWindow* child : top->GetChildren())
        if (dynamic_cast<wxListBoxBase*>(child))
            return child->IsShownOnScreen() && allocated_height(child->GetHandle()) == child->GetSize().y;
    return false;
}

class dropped_file_placement_test : public dialog_placement_test,
                                    public ::testing::WithParamInterface<main_window_shown> {};

// The choice for a dropped file, the first dialog of the run, opens with its frame
// centred on the main window's and, its list laid out, nothing from the toolkit on
// the standard error, however the main window was shown when the window manager
// took it in: full screen (the manager frames it without a border, so the toolkit
// knows no border's size when the dialog shows) or at a place of its own.
TEST_P(dropped_file_placement_test, the_choice_for_a_dropped_file_opens_centred_on_the_main_window)
{
    if (!test::window_manager::installed()) GTEST_SKIP() << "no window manager to frame the windows";
    if (test::window_manager::ran_apart(folder_)) return;
    const main_window_shown shown = GetParam();
    if (shown == main_window_shown::normal) {
        place_frame(wxRect(250, 200, 1000, 750));
    } else {
        // Shown so from the start, as the program starts when it was closed so: the
        // manager then never frames it at a size of its own.
        frame_->Hide();
    }
    const test::window_manager manager(folder_);
    if (shown == main_window_shown::full_screen) {
        frame_->ShowFullScreen(true);
        frame_->Show();
        const auto full_screen = [&] { return frame_->GetScreenRect() == wxDisplay(0u).GetGeometry(); };
        // On a busy machine the manager may take the window in at its own size before
        // it hears the request for full screen, and keep it so: asked once more then
        // (the toolkit has learnt the border meanwhile, so that run shows less).
        if (!test::pump_until(full_screen, 10000)) {
            frame_->ShowFullScreen(false);
            frame_->ShowFullScreen(true);
        }
        ASSERT_TRUE(test::pump_until(full_screen, 60000))
            << "the main window at " << frame_->GetScreenRect().x << "," << frame_->GetScreenRect().y << " "
            << frame_->GetScreenRect().width << "x" << frame_->GetScreenRect().height << ", not full screen";
    }
    ASSERT_TRUE(test::pump_until([&] { return managed(*frame_); }, 10000)) << "the window manager left the window";
    if (shown == main_window_shown::normal) place_frame(wxRect(250, 200, 1000, 750));
    test::pump_events(10);
    const auto off_centre = [&](const wxRect& opened) {
        const wxRect main = frame_extents(*frame_);
        return opened.GetPosition() + opened.GetSize() / 2 - main.GetPosition() - main.GetSize() / 2;
    };
    // Left unanswered, the dialog shows; read once it is centred, or after ten seconds.
    answers_.Unregister();
    // Read once the toolkit has also laid the list of choices out, which is where it
    // complained of too little room for the list's scroll bar.
    frame_place_reader reader([&](const wxRect& opened) {
        const wxPoint offset = off_centre(opened);
        return std::abs(offset.x) <= 2 && std::abs(offset.y) <= 2 && choices_laid_out();
    });
    const std::string dropped = folder_ + "/dropped.pelarn";
    test::stderr_capture captured;
    // The event owns its names.
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, new wxString[1]{wxString::FromUTF8(dropped.c_str())});
    frame_->ProcessWindowEvent(drop);
    const std::string complaints = captured.text();
    answers_.Register();
    const wxRect opened = reader.place;
    const wxRect main = frame_extents(*frame_);
    ASSERT_FALSE(opened.IsEmpty()) << "the choice did not show";
    const wxPoint offset = off_centre(opened);
    EXPECT_LE(std::abs(offset.x), 2) << opened.x << "," << opened.y << " " << opened.width << "x" << opened.height
                                     << " over " << main.x << "," << main.y << " " << main.width << "x"
                                     << main.height;
    EXPECT_LE(std::abs(offset.y), 2) << opened.x << "," << opened.y << " " << opened.width << "x" << opened.height
                                     << " over " << main.x << "," << main.y << " " << main.width << "x"
                                     << main.height;
    EXPECT_EQ(complaints, "");
}

INSTANTIATE_TEST_SUITE_P(shown, dropped_file_placement_test,
                         ::testing::Values(main_window_shown::full_screen, main_window_shown::normal),
                         [](const ::testing::TestParamInfo<main_window_shown>& shown) {
                             switch (shown.param) {
                             case main_window_shown::full_screen: return "full_screen";
                             default: return "normal";
                             }
                         });

// Help > About shows the picture over the main window, not in the middle of the screen.
TEST_F(dialog_placement_test, about_opens_centred_on_the_main_window)
{
    if (test::window_manager::ran_apart(folder_)) return;
    const test::window_manager manager(folder_);
    const wxRect frame_place(60, 50, 900, 700);
    place_frame(frame_place);
    test::pump_events(10);
    const std::size_t before = wxTopLevelWindows.size();
    wxCommandEvent about(wxEVT_MENU, main_window::id_about);
    about.SetEventObject(frame_);
    frame_->ProcessWindowEvent(about);
    ASSERT_EQ(wxTopLevelWindows.size(), before + 1);
    wxWindow* splash = wxTopLevelWindows.GetLast()->GetData();
    test::pump_until([splash] { return splash->IsShownOnScreen(); });
    test::pump_events(10);
    expect_centred_on_the_frame(frame_extents(*splash), "About");
    splash->Close(true);
    test::pump_events();
}

} // namespace
} // namespace pelarn
