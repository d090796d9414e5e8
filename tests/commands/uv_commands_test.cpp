// Saving the UV layout as an image: the file and size dialogs, the off-screen picture
// drawn by the UV view and written the right way up, and the failures shown in the
// error box. Also selecting and unifying UVs.
#include "commands/uv_commands.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "commands/command_manager.h"
#include "commands/commands_test_fixture.h"
#include "commands/fake_command_targets.h"
#include "commands/save_uv_size_dialog.h"
#include "controls/jpeg_quality_dialog.h"
#include "controls/number_box.h"
#include "core/history.h"
#include "core/memento.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/view/ui/shared_gl_window.h"

namespace pelarn {
namespace {

class uv_commands_test : public test::commands_test {
protected:
    void SetUp() override
    {
        commands_test::SetUp();
        main_ = new test::fake_main_window;
        // The off-screen picture needs the shared GL context, which a shown view makes.
        canvas_ = new shared_gl_window(main_);
        main_->SetSize(300, 300);
        main_->Show();
        test::pump_until([this] { return canvas_->IsShownOnScreen(); });
        test::pump_events(10);
    }
    void TearDown() override
    {
        main_->Destroy();
        test::pump_events();
        commands_test::TearDown();
    }
    static void exec(const char* name) { command_manager::instance().exec(name); }

    // Answers the size dialog with a size.
    static test::dialog_answers::answer size(int width, int height)
    {
        return [width, height](wxDialog& d) {
            auto* sizes = dynamic_cast<save_uv_size_dialog*>(&d);
            if (!sizes) {
                ADD_FAILURE() << "the size dialog was expected";
                return static_cast<int>(wxID_CANCEL);
            }
            sizes->set_defaults();
            std::vector<number_box*> boxes;
            for (wxWindow* child : sizes->GetChildren())
                if (auto* box = dynamic_cast<number_box*>(child)) boxes.push_back(box);
            boxes.at(0)->set_value(static_cast<float>(width));
            boxes.at(1)->set_value(static_cast<float>(height));
            return static_cast<int>(wxID_OK);
        };
    }

    test::fake_main_window* main_ = nullptr;
    shared_gl_window* canvas_ = nullptr;
};

// In each format the file dialog offers without a quality: a GIF too, which is written
// from a palette of the picture's colours.
TEST_F(uv_commands_test, the_uv_picture_is_saved_at_the_chosen_size_the_right_way_up)
{
    for (const std::string name : {"layout.png", "layout.gif"}) {
        SCOPED_TRACE(name);
        const std::string path = temp_path(name);
        test::dialog_answers answers;
        answers.then_file(path).then(size(64, 32));
        const int rendered = main_->uv_panel->rendered;
        exec("save_uv_image");
        EXPECT_EQ(answers.messages.at(0), "Save UV image");
        EXPECT_EQ(main_->uv_panel->rendered, rendered + 1);
        EXPECT_EQ(main_->uv_panel->last_min, uv(0, 0));
        EXPECT_EQ(main_->uv_panel->last_max, uv(1, 1));
        const wxBitmapType type = name == "layout.gif" ? wxBITMAP_TYPE_GIF : wxBITMAP_TYPE_PNG;
        wxImage saved(wxString::FromUTF8(path.c_str()), type);
        ASSERT_TRUE(saved.IsOk());
        EXPECT_EQ(saved.GetWidth(), 64);
        EXPECT_EQ(saved.GetHeight(), 32);
        // The view draws red below v = 0.5 and blue above: blue is the image's top.
        EXPECT_EQ(saved.GetBlue(10, 2), 255);
        EXPECT_EQ(saved.GetRed(10, 2), 0);
        EXPECT_EQ(saved.GetRed(10, 29), 255);
    }
}

TEST_F(uv_commands_test, a_cancel_in_either_dialog_writes_nothing)
{
    const std::string path = temp_path("layout.png");
    {
        test::dialog_answers answers;
        answers.then_cancel();
        exec("save_uv_image");
    }
    {
        test::dialog_answers answers;
        answers.then_file(path).then_cancel();
        exec("save_uv_image");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(main_->uv_panel->rendered, 0);
}

// The quality typed into the quality dialog is the one the JPEG is written with: at 5
// the file is smaller and its colours further from the drawn picture than at 100.
TEST_F(uv_commands_test, a_jpeg_name_asks_for_the_quality_and_the_file_is_written_with_it)
{
    const auto save_at = [this](const char* quality) {
        const std::string path = temp_path(std::string("layout") + quality + ".jpg");
        test::dialog_answers answers;
        answers.then_file(path)
            .then([quality](wxDialog& d) {
                auto* asked = dynamic_cast<jpeg_quality_dialog*>(&d);
                EXPECT_NE(asked, nullptr);
                auto* field = asked ? dynamic_cast<number_box*>(asked->FindWindow(wxT("text"))) : nullptr;
                if (!field) {
                    ADD_FAILURE() << "the quality dialog has no quality field";
                    return static_cast<int>(wxID_CANCEL);
                }
                field->ChangeValue(quality);
                return static_cast<int>(wxID_OK);
            })
            .then(size(64, 32));
        exec("save_uv_image");
        return path;
    };
    const std::string low = save_at("5");
    const std::string high = save_at("100");
    ASSERT_TRUE(std::filesystem::exists(low));
    ASSERT_TRUE(std::filesystem::exists(high));
    EXPECT_LT(std::filesystem::file_size(low), std::filesystem::file_size(high));
    // How far the decoded colours lie from the drawn red and blue halves, in all.
    const auto distance = [](const std::string& path) {
        const wxImage saved(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_JPEG);
        long sum = 0;
        for (int y = 0; y < saved.GetHeight(); ++y)
            for (int x = 0; x < saved.GetWidth(); ++x) {
                const bool top = y < saved.GetHeight() / 2;
                sum += std::abs(saved.GetRed(x, y) - (top ? 0 : 255)) + saved.GetGreen(x, y) +
                       std::abs(saved.GetBlue(x, y) - (top ? 255 : 0));
            }
        return sum;
    };
    EXPECT_GT(distance(low), distance(high));
}

// A picture the disk takes only in part (here a file size limit, as a full disk does)
// leaves the file that was there as it was, and the error box says the save failed.
TEST_F(uv_commands_test, a_save_the_disk_cannot_hold_keeps_the_file_that_was_there)
{
    const std::string path = temp_path("layout.bmp");
    const std::string old_picture(4096, 'o');
    {
        std::ofstream(path, std::ios::binary) << old_picture;
    }
    test::dialog_answers answers;
    // A bitmap of 64 x 32 takes over 6 kB: past the limit, the write fails (EFBIG).
    answers.then_file(path).then(size(64, 32)).then_message(wxID_OK);
    rlimit kept{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
    const auto kept_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = kept;
    small.rlim_cur = 2048;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    exec("save_uv_image");
    ::setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, kept_handler);
    ASSERT_EQ(answers.titles.size(), 3u);
    EXPECT_NE(answers.messages[2].find("failed to save gl_bitmap '" + path + "'"), std::string::npos)
        << answers.messages[2];
    std::ifstream in(path, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(now == old_picture) << "the file holds " << now.size() << " bytes, not the " << old_picture.size()
                                    << " that were there";
}

TEST_F(uv_commands_test, failures_after_the_dialogs_show_the_error_box)
{
    {
        test::dialog_answers answers;
        answers.then_file(temp_path("layout.unknown_ext")).then(size(8, 8)).then_message(wxID_OK);
        exec("save_uv_image");
        ASSERT_EQ(answers.titles.size(), 3u);
        EXPECT_EQ(answers.titles[2], "Error");
        EXPECT_NE(answers.messages[2].find("failed to save gl_bitmap '" + temp_path("layout.unknown_ext") + "'"),
                  std::string::npos)
            << answers.messages[2];
    }
    main_->uv_panel->SetName(wxT("renamed"));
    test::dialog_answers answers;
    answers.then_file(temp_path("layout.png")).then(size(8, 8)).then_message(wxID_OK);
    exec("save_uv_image");
    ASSERT_EQ(answers.titles.size(), 3u);
    EXPECT_EQ(answers.messages[2].rfind("Error:\n", 0), 0u);
    EXPECT_NE(answers.messages[2].find("failed to find uv_view_panel"), std::string::npos);
}

TEST_F(uv_commands_test, select_all_and_unify_act_on_the_selected_meshes)
{
    polygon_mesh* mesh = add_box("box", true);
    polygon_mesh* other = add_box("other", false);
    {
        polygon_mesh_elements edit(mesh);
        for (int k = 0; k < 4; ++k) edit.faces()[0].uv_list[k] = uv(0.25f * k, 0.5f);
    }
    history::instance().clear();
    exec("select_all_uv");
    EXPECT_TRUE(mesh->is_uv_selected(mesh->uv_id(0, 0)));
    EXPECT_FALSE(other->is_uv_selected(other->uv_id(0, 0)));

    exec("unify_uv");
    const uv first = mesh->faces()[0].uv_list[0];
    for (const face& f : mesh->faces())
        for (int k = 0; k < f.angle_count; ++k) EXPECT_EQ(f.uv_list[k], first);
    EXPECT_EQ(history::instance().memento_at(history::instance().index())->description(), "unify selected uv");
}

} // namespace
} // namespace pelarn
