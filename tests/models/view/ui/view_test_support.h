// What the tests of the view windows share: a per-user folder of their own and the
// built-in class-wide view settings to start from.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app_directories.h"
#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "model_editors/model_editor_manager.h"
#include "models/root_model.h"
#include "models/view/model_view.h"
#include "support/test_helpers.h"

namespace pelarn::test {

// The class-wide view toggles and picking as a first start has them, no current editor,
// every element kind selectable.
inline void reset_view_settings()
{
    model_view::set_grid_shown(true);
    model_view::set_hide_back(true);
    model_view::set_smooth_mode(true);
    model_view::set_texture_shown(false);
    model_view::set_handle_shown(true);
    model_view::set_grid_interval_pixels(20.0f);
    model_view::set_do_hittest_by_opengl(true);
    model_editor_manager::instance().set_current(nullptr);
    model_editor_manager::instance().set_selectable_element(all_elements);
}

// A fresh document and history with the root model registered, the view settings of a
// first start, the shared centre at the origin at one unit per pixel, no Camera view
// camera, and element editing.
inline void start_view_scene()
{
    static_object_registry& registry = static_object_registry::instance();
    if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
    document::instance().init();
    history::instance().clear();
    model_view::set_center(vector());
    model_view::set_mm_per_pixel(1.0f);
    model_view::set_camera_view_camera(nullptr);
    reset_view_settings();
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
}

// While it lives, HOME names a fresh temporary folder holding an empty ".pelarn", so
// what the view container reads and writes there (its shortcut-key file) never touches
// the user's; afterwards HOME is what it was.
class temporary_home {
public:
    temporary_home()
    {
        const char* home = std::getenv("HOME");
        old_home_ = home ? home : "";
        folder_ = make_temp_dir("view_home");
        ::setenv("HOME", folder_.c_str(), 1);
        create_user_directory();
    }
    ~temporary_home()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        ::setenv("HOME", old_home_.c_str(), 1);
    }
    temporary_home(const temporary_home&) = delete;
    temporary_home& operator=(const temporary_home&) = delete;

    // The user folder, with its trailing separator.
    std::string user_folder() const { return folder_ + "/.pelarn/"; }

private:
    std::string old_home_, folder_;
};

} // namespace pelarn::test
