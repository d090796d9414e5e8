// The main window built as the program builds it, with a per-user folder of its own
// (HOME points to a fresh temporary folder) and the modal dialogs answered by the
// test; closing it writes the configuration, the layout and the keys there.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/application_startup.h"
#include "app/ui/dock_windows.h"
#include "app/ui/main_window.h"
#include "app/ui/modal_answers.h"
#include "app/ui/pelarn_app.h"
#include "app/ui/startup_registration.h"
#include "app/ui/wheel_scroll.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/root_model.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn {

class main_window_test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The document needs its static objects and its own file format to save.
        test::register_startup_objects_once();
    }

    void SetUp() override
    {
        test::fail_on_wx_asserts();
        // As the program starts its windows.
        keep_scroll_bars_shown();
        const char* old = std::getenv("HOME");
        old_home_ = old ? old : "";
        folder_ = test::make_temp_dir("pelarn-main-window");
        std::filesystem::create_directories(folder_ + "/.pelarn");
        ::setenv("HOME", folder_.c_str(), 1);
        pelarn_config::instance().clear();
        while (history::instance().is_suspended()) history::instance().resume();
        document::instance().init();
        document::instance().set_recent_file_count(0);
        document::instance().set_recent_file_count(8);
        frame_ = create_main_window();
        test::pump_events();
    }

    void TearDown() override
    {
        close_without_questions();
        ::setenv("HOME", old_home_.c_str(), 1);
        document::instance().init();
        pelarn_config::instance().clear();
        std::filesystem::remove_all(folder_);
    }

    void close_without_questions()
    {
        if (!frame_) return;
        document::instance().set_modified(false);
        ASSERT_TRUE(try_close());
    }

    // Closes as the close box does; true when the frame goes.
    bool try_close()
    {
        // Shared: a frame that stays open fires this at a later close too.
        auto destroyed = std::make_shared<bool>(false);
        main_window* frame = frame_;
        frame_->Bind(wxEVT_DESTROY, [destroyed, frame](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == frame) *destroyed = true;
            e.Skip();
        });
        frame_->Close(false);
        test::pump_until([destroyed] { return *destroyed; }, 1000);
        if (*destroyed) frame_ = nullptr;
        return *destroyed;
    }

    void add_group(const std::string& name)
    {
        auto* g = new group_model();
        g->set_name(name);
        document::instance().add_data(g);
        model::root()->add_child(g);
    }

    static int model_count() { return static_cast<int>(model::all().size()); }

    std::string folder_;
    std::string old_home_;
    main_window* frame_ = nullptr;
    test::modal_answers answers_;
};

} // namespace pelarn
