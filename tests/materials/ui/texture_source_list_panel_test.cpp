// The "Textures" dock window: image files loaded as sources (a file that cannot be
// read is reported and changes nothing), procedural sources created, copied,
// deleted and reloaded, each change one undo step; the lower pane shows the image
// panel or the procedural panel of the first selected source.
#include <fstream>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "app/ui/modal_answers.h"
#include "controls/image_property_box.h"
#include "controls/property_panel_container.h"
#include "controls/text_property_box.h"
#include "core/pelarn_config.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/proc_textures/dot_texture.h"
#include "materials/texture.h"
#include "materials/texture_image.h"
#include "materials/ui/material_property_panels.h"
#include "materials/ui/material_ui_test_fixture.h"
#include "materials/ui/proc_texture_panels.h"
#include "materials/ui/texture_image_panel.h"
#include "materials/ui/texture_source_list_panel.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class texture_source_list_panel_test : public material_ui_test {
protected:
    // The configuration is cleared before the panel is built so that a sash position saved by an
    // earlier test cannot reach this one.
    void SetUp() override
    {
        material_ui_test::SetUp();
        pelarn_config::instance().clear();
        panel = new texture_source_list_panel(frame);
        // Gives the container the panels it can show; the tests find them again through
        // shown_panel.
        add_texture_source_panels(*panel);
        show_in_frame(panel);
        folder = make_temp_dir("pelarn_texture_panel_");
        picture = folder + "/stone.png";
        // Tests overwrite and remove this picture, so they work on a copy and the shared test data
        // stays as it is.
        wxCopyFile(wxString::FromUTF8(std::string(PELARN_TEST_DATA_DIR) + "/materials/rgb_4x2.png"),
                   wxString::FromUTF8(picture));
        broken = folder + "/broken.png";
        // The unnamed stream closes at the end of the statement, so the text is on disk before a
        // test opens the file.
        std::ofstream(broken) << "not a picture";
    }
    // The base goes first, so the panel and the sources are dealt with before the files they were
    // loaded from disappear.
    void TearDown() override
    {
        material_ui_test::TearDown();
        wxFileName::Rmdir(wxString::FromUTF8(folder), wxPATH_RMDIR_RECURSIVE);
    }

    // Null when no selected source has a panel to show, which several tests use to check that the
    // lower pane is empty.
    wxWindow* shown_panel() const { return panel->property_container()->current(); }
    // The path is queued before the command runs because the file dialog is answered while
    // run_command is still at work.
    void load_through_dialog(modal_answers& answers, const std::string& path)
    {
        answers.file_paths.push_back(path);
        panel->run_command(texture_source_list_panel::load_image_id);
    }

    texture_source_list_panel* panel = nullptr;
    std::string folder, picture, broken;
};

TEST_F(texture_source_list_panel_test, a_loaded_image_is_named_after_its_file_selected_and_shown)
{
    modal_answers answers;
    load_through_dialog(answers, picture);
    EXPECT_EQ(answers.file_dialogs, 1);
    ASSERT_EQ(sources().size(), 1);
    auto* image = dynamic_cast<texture_image*>(sources()[0]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(listing(sources()), "stone.png* ");
    EXPECT_TRUE(image->ok());
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(last_step(), "load texture image");

    auto* shown = dynamic_cast<texture_image_panel*>(shown_panel());
    ASSERT_NE(shown, nullptr);
    // The right panel type is not enough: it must also be pointed at the very source that was
    // loaded.
    EXPECT_EQ(shown->target(), image);
    auto* path = children_of_type<text_property_box<texture_image>>(shown);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetValue().utf8_str().data(), image->filename());
    EXPECT_FALSE(path->IsEditable());
    auto* thumbnail = children_of_type<image_property_box<texture_image>>(shown);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->bitmap().GetWidth(), 96);

    // One undo must take back the load as a whole, so the lower pane has to empty along with the
    // list.
    hist().undo();
    EXPECT_EQ(sources().size(), 0);
    EXPECT_EQ(shown_panel(), nullptr);
}

// The same picture is passed twice on purpose: it gives two separate sources with one name, and
// the selection ends on the third.
TEST_F(texture_source_list_panel_test, several_files_load_as_one_step_and_the_last_stays_selected)
{
    const std::string second = folder + "/other.png";
    wxCopyFile(wxString::FromUTF8(picture), wxString::FromUTF8(second));
    panel->load_images({picture, second, picture});
    EXPECT_EQ(listing(sources()), "stone.png other.png stone.png* ") << "names are not made unique";
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(sources().size(), 0);
}

TEST_F(texture_source_list_panel_test, a_missing_or_corrupt_file_gives_an_error_and_changes_nothing)
{
    // A selected source is already there, so the test can see that a failed load leaves the
    // selection alone as well as the list.
    add_source<check_texture>("tex1")->set_select(true);
    hist().clear();
    {
        // The block ends these answers before the second set is created further down, so the two
        // never overlap.
        modal_answers answers;
        load_through_dialog(answers, broken);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_NE(answers.messages[0].find("failed to open the texture image '" + broken + "'"), std::string::npos)
            << answers.messages[0];
        EXPECT_EQ(answers.titles[0], "Error");
    }
    // A file gone since it was chosen, among good ones: each failure is named and
    // the good files are kept out too.
    const std::string missing = folder + "/missing.png";
    // Called directly, load_images lets the exception out; the same failure through the menu
    // command above ended in a message box.
    try {
        // The readable picture comes first, so it has been reached before the failures and must
        // still not be added. Both bad files have to be named, so the load cannot stop at the
        // first one.
        panel->load_images({picture, missing, broken});
        ADD_FAILURE() << "the unreadable files are not reported";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("'" + missing + "'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("'" + broken + "'"), std::string::npos) << e.what();
    }
    EXPECT_EQ(listing(sources()), "tex1* ");
    EXPECT_EQ(hist().count(), 0);

    modal_answers answers;
    // No path is queued this time, so the file dialog ends as cancelled. That is no error, and the
    // list and history stay as they were.
    panel->run_command(texture_source_list_panel::load_image_id);
    EXPECT_EQ(answers.file_dialogs, 1);
    EXPECT_EQ(sources().size(), 1) << "cancelled: nothing added";
    EXPECT_EQ(hist().count(), 0);
}

// The file is damaged after a good load, so there is an old picture to lose. Reload must keep
// picture, path and thumbnail, and record no step.
TEST_F(texture_source_list_panel_test, a_failed_reload_keeps_the_picture_and_is_reported)
{
    panel->load_images({picture});
    auto* image = static_cast<texture_image*>(sources()[0]);
    const std::string path = image->filename();
    hist().clear();
    std::ofstream(picture, std::ios::trunc) << "damaged";
    modal_answers answers;
    panel->run_command(texture_source_list_panel::reload_id);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(image->ok()) << "the old picture stays";
    EXPECT_EQ(image->filename(), path);
    EXPECT_EQ(image->thumbnail().GetWidth(), 32);
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(texture_source_list_panel_test, a_reload_updates_the_shown_path_and_thumbnail)
{
    panel->load_images({picture});
    auto* shown = dynamic_cast<texture_image_panel*>(shown_panel());
    ASSERT_NE(shown, nullptr);
    auto* thumbnail = children_of_type<image_property_box<texture_image>>(shown);
    const wxImage before = thumbnail->bitmap().ConvertToImage();
    // Overwrites the file with plain red. PNG keeps colours exactly, so the thumbnail's centre, 48
    // of 96 pixels each way, can be checked for 255 and 0.
    wxImage red(8, 8);
    red.SetRGB(wxRect(0, 0, 8, 8), 255, 0, 0);
    red.SaveFile(wxString::FromUTF8(picture), wxBITMAP_TYPE_PNG);
    panel->run_command(texture_source_list_panel::reload_id);
    const wxImage after = thumbnail->bitmap().ConvertToImage();
    EXPECT_EQ(after.GetRed(48, 48), 255);
    EXPECT_EQ(after.GetGreen(48, 48), 0);
    // Guards the test itself: had the old centre been pure red too, the checks above would pass
    // without any reload.
    EXPECT_NE(before.GetGreen(48, 48) + before.GetBlue(48, 48), 0);
}

// With tex1 and tex3 taken, the free number is 2. The new source still goes to the end of the
// list, since the number affects its name and not its place.
TEST_F(texture_source_list_panel_test, a_procedural_source_is_one_step_named_after_the_free_number)
{
    add_source<check_texture>("tex1");
    add_source<check_texture>("tex3");
    hist().clear();
    panel->run_command(texture_source_list_panel::dot_id);
    EXPECT_EQ(listing(sources()), "tex1 tex3 tex2* ");
    EXPECT_NE(dynamic_cast<dot_texture*>(sources()[2]), nullptr);
    EXPECT_NE(dynamic_cast<dot_texture_panel*>(shown_panel()), nullptr);
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(sources().size(), 2);
    // Creating a source adds it to the document as well as to the list, so the whole document is
    // searched for a leftover.
    for (document_data* d : document::instance().data_list())
        EXPECT_EQ(dynamic_cast<dot_texture*>(d), nullptr) << "one undo takes it out of the document as well";
}

// The copy goes in right behind "a" and takes the selection, so the delete that follows removes
// the copy and not the original.
TEST_F(texture_source_list_panel_test, copy_and_delete_are_named_steps)
{
    add_source<check_texture>("a")->set_select(true);
    add_source<check_texture>("b");
    panel->run_command(texture_source_list_panel::copy_id);
    EXPECT_EQ(listing(sources()), "a a* b ");
    EXPECT_EQ(last_step(), "copy texture");
    panel->run_command(texture_source_list_panel::delete_id);
    EXPECT_EQ(listing(sources()), "a b ");
    EXPECT_EQ(last_step(), "delete texture");
    EXPECT_EQ(shown_panel(), nullptr);
    // Undoing the delete brings the copy back in its old place and selected, as it was when it was
    // removed.
    hist().undo();
    EXPECT_EQ(listing(sources()), "a a* b ");
}

// A layer points at its source, so a delete that left the pointer would keep the layer tied to a
// source no longer in the list. Clearing it belongs to the same step, and one undo restores both.
TEST_F(texture_source_list_panel_test, deleting_a_source_clears_the_layers_using_it_in_the_same_step)
{
    auto* stone = add_source<check_texture>("stone");
    normal_material* m = add_material("m");
    auto* layer = new texture();
    {
        const history_suspend_scope quiet;
        document::instance().add_data(layer);
        layer->set_source(stone);
        m->textures().push_back(layer);
    }
    hist().clear();
    sources().select_only(stone);
    panel->run_command(texture_source_list_panel::delete_id);
    EXPECT_EQ(layer->source(), nullptr);
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(layer->source(), stone);
    // Redo deletes the source again, and clearing the history then drops the step that could bring
    // it back. The layer must still read null afterwards.
    hist().redo();
    hist().clear();
    EXPECT_EQ(layer->source(), nullptr);
}

// The picture is loaded, yet with its file gone the copy fails, so copying an image depends on the
// file. The failed copy leaves neither a source nor a step.
TEST_F(texture_source_list_panel_test, a_copy_of_an_unreadable_image_is_reported)
{
    panel->load_images({picture});
    wxRemoveFile(wxString::FromUTF8(picture));
    hist().clear();
    modal_answers answers;
    panel->run_command(texture_source_list_panel::copy_id);
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(sources().size(), 1);
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(texture_source_list_panel_test, selecting_a_procedural_source_after_an_image_swaps_the_panels)
{
    panel->load_images({picture});
    auto* image_panel = dynamic_cast<texture_image_panel*>(shown_panel());
    ASSERT_NE(image_panel, nullptr);
    // The new source is added unselected, so the image panel stays until select_only moves the
    // selection.
    auto* check = add_source<check_texture>("tex1");
    sources().select_only(check);
    EXPECT_NE(dynamic_cast<check_texture_panel*>(shown_panel()), nullptr);
    EXPECT_FALSE(image_panel->IsShown());
    // Hiding the image panel is not enough; it must also let go of its image, which disables its
    // rows.
    EXPECT_EQ(image_panel->target(), nullptr);
    EXPECT_FALSE(children_of_type<text_property_box<texture_image>>(image_panel)->IsEnabled());

    // Reload skips procedural sources: nothing to read, nothing reported.
    modal_answers answers;
    panel->run_command(texture_source_list_panel::reload_id);
    EXPECT_TRUE(answers.messages.empty());
    // Adding the source was quiet, and neither the change of selection nor the reload may record a
    // step.
    EXPECT_EQ(hist().count(), 1) << "only the load";
}

// The order of the labels matters because each id is tied to its place: position 1, Check, has id
// 6 and position 7, Wrinkle, has id 12.
TEST_F(texture_source_list_panel_test, the_source_menu_offers_the_seven_kinds)
{
    const wxMenu* menu = panel->source_menu();
    ASSERT_EQ(menu->GetMenuItemCount(), 8u);
    EXPECT_TRUE(menu->FindItemByPosition(0)->IsSeparator());
    const char* labels[] = {"Check", "Dot", "Lattice", "Marble", "Noise", "Wind", "Wrinkle"};
    // Position 0 is the separator, so label i stands at position i + 1.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(menu->FindItemByPosition(i + 1)->GetItemLabelText(), labels[i]);
        EXPECT_EQ(menu->FindItemByPosition(i + 1)->GetId(), 6 + i);
    }
}

TEST_F(texture_source_list_panel_test, the_sash_position_survives_through_the_configuration)
{
    // The configuration is empty here, so restoring falls back to 150 and also stores it. The -1
    // passed to get_int would show that nothing had been written.
    panel->restore_split_pos();
    EXPECT_EQ(pelarn_config::instance().get_int("texture_source_list_panel.split_pos", -1), 150);
    // The value differs from the default, so finding 200 afterwards proves that the save wrote the
    // sash's real position.
    panel->SetSashPosition(200);
    pump_events();
    panel->save_split_pos();
    EXPECT_EQ(pelarn_config::instance().get_int("texture_source_list_panel.split_pos", -1), 200);
}

} // namespace
} // namespace pelarn::test
