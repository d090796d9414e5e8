// The "Rendering setting" page, the background group, the GI details dialog, the
// effect list page and the effect panels, each on the renderer the main window's
// "Rendering" dock window edits.
#include "rendering/ui/rendering_setting_panel.h"

#include <fstream>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>

#include "controls/check_property_box.h"
#include "controls/choice_property_box.h"
#include "controls/number_property_box.h"
#include "controls/property_panel_container.h"
#include "controls/slider_number_box.h"
#include "rendering/effects/dof_effect.h"
#include "rendering/effects/fog_effect.h"
#include "rendering/effects/ui/dof_effect_panel.h"
#include "rendering/effects/ui/fog_effect_panel.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_back_setting_panel.h"
#include "rendering/ui/rendering_effect_panel.h"
#include "rendering/ui/rendering_gi_details_dialog.h"
#include "rendering/ui/rendering_panel.h"
#include "rendering/ui/rendering_ui_fixture.h"
#include "rendering/ui/tone_curve_panel.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

// The first descendant of `parent` that is a W bound to the property `name`.
template <class W>
W* find_box(wxWindow* parent, const std::string& name)
{
    // Depth-first search that tests a child before going into its own children, so the outermost
    // match on a branch wins. Null means no match anywhere below the parent, and the tests assert
    // on that before they use the box.
    for (wxWindow* child : parent->GetChildren()) {
        // The cast includes the template arguments of W: a box of the same name but with another
        // target or value type does not match, and the search goes on below it.
        if (auto* box = dynamic_cast<W*>(child); box && box->name() == name)
            return box;
        if (W* inner = find_box<W>(child, name))
            return inner;
    }
    return nullptr;
}

class rendering_settings_test : public test::rendering_ui_test {
protected:
    rendering_setting_panel& settings() const { return *panel().setting_panel(); }
};

// What is put into the box and what both the renderer and the box must hold afterwards: 0 is
// raised to 1, 80 is cut to 50 and 7 passes unchanged.
struct trace_case {
    int typed;
    int stored;
};

class max_ray_depth_test : public rendering_settings_test, public ::testing::WithParamInterface<trace_case> {};

TEST_P(max_ray_depth_test, typed_values_are_clamped_to_1_to_50)
{
    auto* box = find_box<number_property_box<pelarn_renderer, int>>(&settings(), "max_trace");
    ASSERT_NE(box, nullptr);
    // The qualified name picks the property base's set_value, the path that carries the number on
    // to the renderer.
    box->property_ctrl<pelarn_renderer, int>::set_value(GetParam().typed);
    EXPECT_EQ(renderer().max_trace(), GetParam().stored);
    // The box must show the clamped number too, not the one typed: after 80 it reads 50.
    EXPECT_EQ(static_cast<int>(box->value()), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(rendering_settings, max_ray_depth_test,
                         ::testing::Values(trace_case{0, 1}, trace_case{80, 50}, trace_case{7, 7}));

TEST_F(rendering_settings_test, the_rows_write_the_renderer_and_follow_it)
{
    auto* anti_alias = find_box<choice_property_box<pelarn_renderer, int>>(&settings(), "anti_alias");
    ASSERT_NE(anti_alias, nullptr);
    ASSERT_EQ(anti_alias->GetCount(), 4u);
    // SetSelection sends no event in wxWidgets, so the choice event is built by hand and processed
    // at once.
    anti_alias->SetSelection(2);
    wxCommandEvent choose(wxEVT_CHOICE, anti_alias->GetId());
    choose.SetEventObject(anti_alias);
    choose.SetInt(2);
    anti_alias->GetEventHandler()->ProcessEvent(choose);
    // The row stores a value, not the item's index: item 2 stands for 3.
    EXPECT_EQ(renderer().anti_alias(), 3);
    // No item stands for 6, so the row shows no selection rather than a wrong one.
    renderer().set_anti_alias(6);
    EXPECT_EQ(anti_alias->GetSelection(), wxNOT_FOUND);

    auto* threads = find_box<choice_property_box<pelarn_renderer, int>>(&settings(), "thread_count");
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(threads->GetString(0), "CPU count");
    renderer().set_thread_count(12);
    EXPECT_EQ(threads->GetSelection(), wxNOT_FOUND);

    auto* width = find_box<number_property_box<pelarn_renderer, int>>(&settings(), "image_width");
    ASSERT_NE(width, nullptr);
    // Unlike the ray depth, a width out of range is refused, not clamped: after 20000 the renderer
    // keeps the 64 that SetUp gave it.
    width->property_ctrl<pelarn_renderer, int>::set_value(20000);
    EXPECT_EQ(renderer().image_width(), 64);
    renderer().set_image_width(100);
    EXPECT_EQ(static_cast<int>(width->value()), 100);

    renderer().set_use_gi(true);
    auto* gi = find_box<check_property_box<pelarn_renderer>>(&settings(), "use_gi");
    ASSERT_NE(gi, nullptr);
    EXPECT_TRUE(gi->GetValue());
    // After a reset (a new document) the rows show the defaults.
    renderer().reset();
    // No events are pumped between the reset and these checks, so the rows have to follow the
    // renderer synchronously.
    EXPECT_FALSE(gi->GetValue());
    EXPECT_EQ(anti_alias->GetSelection(), 0);
    EXPECT_EQ(threads->GetSelection(), 0);
    EXPECT_EQ(static_cast<int>(width->value()), 400);
}

TEST_F(rendering_settings_test, a_gradation_preset_shows_until_the_curve_changes_otherwise)
{
    wxChoice* choice = settings().gradation_choice();
    choice->SetSelection(2);
    // The event goes straight to the page under the choice's id, so the selection and the event's
    // integer are both set to 2, as a real pick would leave them.
    wxCommandEvent choose(wxEVT_CHOICE, rendering_setting_panel::gradation_id);
    choose.SetInt(2);
    settings().GetEventHandler()->ProcessEvent(choose);
    ASSERT_EQ(renderer().toon_gradation().cp_count(), 2);
    EXPECT_FLOAT_EQ(renderer().toon_gradation().cp(0).first, 0.5f);
    EXPECT_EQ(renderer().toon_gradation().get_interpolation_type(), tone_curve::step);
    EXPECT_EQ(choice->GetSelection(), 2);
    // Moving one point makes the curve differ from the preset, and the choice falls back to item 0
    // without any call to the page.
    renderer().toon_gradation().move_cp(0, 0.0f, 0.1f, true);
    EXPECT_EQ(choice->GetSelection(), 0);
    frame().SetSize(1580, 1180);
    screenshot("setting_page");
}

TEST_F(rendering_settings_test, gi_details_load_default_cancel_and_ok)
{
    // 1234 differs from the default of 50000, which lets the checks tell a loaded value from a
    // default one.
    renderer().photon_map().set_max_photon_count(1234);
    renderer().set_gi_algorithm(gi_photon_map);
    rendering_gi_details_dialog dialog(&frame());
    dialog.load();
    EXPECT_EQ(dialog.algorithm_choice()->GetSelection(), 2);
    EXPECT_FLOAT_EQ(dialog.photon_count_box()->value(), 1234.0f);
    // Shown with Show, not ShowModal, so the test keeps running while the picture is taken.
    dialog.Show();
    screenshot("gi_details_dialog");
    dialog.Hide();

    // Default then Cancel: nothing reaches the renderer.
    wxCommandEvent defaults(wxEVT_BUTTON, wxID_DEFAULT);
    // The default button fills only the dialog's controls. The renderer keeps 1234 and the photon
    // map until store() is called.
    dialog.GetEventHandler()->ProcessEvent(defaults);
    EXPECT_EQ(renderer().photon_map().max_photon_count(), 1234);
    EXPECT_EQ(renderer().gi_algorithm(), gi_photon_map);

    // The distance is stored as a whole number with the fraction dropped: 12.75 becomes 12.
    dialog.gather_dist_box()->set_value(12.75f);
    dialog.store();
    // Only the distance was edited after the defaults were filled in, so everything checked from
    // here on, except the distance, is a default value.
    EXPECT_EQ(renderer().gi_algorithm(), gi_final_gathering);
    EXPECT_EQ(renderer().photon_map().max_photon_count(), 50000);
    EXPECT_EQ(renderer().photon_map().max_gather_count(), 500);
    EXPECT_EQ(renderer().photon_map().max_gather_dist(), 12);
    EXPECT_TRUE(renderer().photon_map().auto_gathering());
    EXPECT_TRUE(renderer().use_caustic_photons());
}

TEST_F(rendering_settings_test, gi_details_store_counts_of_at_least_one_and_keep_an_unlisted_algorithm)
{
    rendering_gi_details_dialog dialog(&frame());
    // 7 matches no item of the choice. With nothing selected, store() must leave the algorithm as
    // it is instead of writing a value made from wxNOT_FOUND.
    renderer().set_gi_algorithm(static_cast<rendering_gi_algorithm>(7));
    dialog.load();
    EXPECT_EQ(dialog.algorithm_choice()->GetSelection(), wxNOT_FOUND);
    dialog.photon_count_box()->set_value(0.0f);
    dialog.gather_count_box()->set_value(-5.0f);
    // Dropping the fraction of 0.5 would give 0, so this checks that the lower limit of 1 holds
    // for fractions as well as for zero and negative input.
    dialog.gather_dist_box()->set_value(0.5f);
    dialog.store();
    EXPECT_EQ(static_cast<int>(renderer().gi_algorithm()), 7);
    EXPECT_EQ(renderer().photon_map().max_photon_count(), 1);
    EXPECT_EQ(renderer().photon_map().max_gather_count(), 1);
    EXPECT_EQ(renderer().photon_map().max_gather_dist(), 1);
    // The control takes a count far above the default, and the same dialog can be stored a second
    // time without loading it again.
    dialog.photon_count_box()->set_value(700000.0f);
    dialog.store();
    EXPECT_EQ(renderer().photon_map().max_photon_count(), 700000);
}

TEST_F(rendering_settings_test, a_background_image_that_fails_to_load_keeps_the_one_before)
{
    rendering_back& back = renderer().back();
    hdri picture(8, 4, color_t<float>(1, 1, 1));
    picture.save(temp_path("sky.exr"));
    back.load_image(temp_path("sky.exr"));
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the button reads the file.
    std::ofstream(temp_path("broken.png")) << "not a picture";
    // The hook answers dialogs from its construction to the end of the test, so it has to exist
    // before the click that opens them.
    test::rendering_dialog_answers answers;
    answers.files.push_back(temp_path("broken.png"));
    rendering_back_setting_panel* page = nullptr;
    for (wxWindow* w : settings().GetChildren())
        if (auto* b = dynamic_cast<rendering_back_setting_panel*>(w)) page = b;
    ASSERT_NE(page, nullptr);
    click(page, rendering_back_setting_panel::load_image_id);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Failed to load rendering background");
    EXPECT_TRUE(back.is_image_loaded());
    EXPECT_EQ(back.image_filename(), temp_path("sky.exr"));
    click(page, rendering_back_setting_panel::delete_image_id);
    EXPECT_FALSE(back.is_image_loaded());
    // Deleting with no image loaded is harmless. As click() also asserts that the button is
    // enabled, it must stay enabled then.
    EXPECT_NO_THROW(click(page, rendering_back_setting_panel::delete_image_id));
}

TEST_F(rendering_settings_test, the_effect_list_mirrors_the_renderer_and_moves_the_selected_effect)
{
    rendering_effect_panel& page = *panel().effect_page();
    wxListBox* list = page.effect_list_box();
    ASSERT_EQ(list->GetCount(), 3u);
    // A copy of the order at the start: the later checks compare the live list with it.
    const std::vector<rendering_effect*> before = renderer().effect_list();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->GetString(i), before[i]->label());

    // Up on the first, Down with nothing selected: nothing.
    list->SetSelection(0);
    click(&page, rendering_effect_panel::up_id);
    list->SetSelection(wxNOT_FOUND);
    click(&page, rendering_effect_panel::down_id);
    EXPECT_EQ(renderer().effect_list(), before);

    list->SetSelection(0);
    // Selecting an item in code sends no event, so it is sent here to make the container show the
    // panel of the first effect.
    wxCommandEvent select(wxEVT_LISTBOX, rendering_effect_panel::list_id);
    page.GetEventHandler()->ProcessEvent(select);
    wxWindow* shown = page.container()->current();
    ASSERT_NE(shown, nullptr);
    dynamic_cast<wxNotebook*>(panel().GetWindow2())->SetSelection(1);
    screenshot("effects_page");
    click(&page, rendering_effect_panel::down_id);
    // The selection and the shown panel stay with the moved effect: it goes from index 0 to 1, the
    // list selects 1 and the panel is not switched.
    EXPECT_EQ(renderer().effect_list()[1], before[0]);
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_EQ(list->GetString(1), before[0]->label());
    EXPECT_EQ(page.container()->current(), shown);
}

TEST_F(rendering_settings_test, the_effect_list_cannot_change_while_the_renderer_is_busy)
{
    add_scene();
    // 400 by 300 is about 39 times the pixels of the fixture's 64 by 48, which keeps the render
    // running when is_busy() is checked.
    renderer().resize_image(400, 300);
    renderer().set_anti_alias(4);
    click(panel().image_panel(), 1);
    ASSERT_TRUE(renderer().is_busy());
    EXPECT_THROW_MESSAGE(renderer().move_effect(0, 1), std::logic_error,
                         "the effect list cannot change while rendering");
    renderer().stop();
    // stop() alone does not mean the render has ended; the move is tried only once the renderer is
    // idle and its end has been handled.
    ASSERT_TRUE(pump_until_idle());
    EXPECT_NO_THROW(renderer().move_effect(0, 1));
    // Takes the effect back to index 0, so the order ends as it began.
    renderer().move_effect(1, 0);
}

TEST_F(rendering_settings_test, an_effect_panel_edits_its_effect_and_follows_it)
{
    auto* dof = dynamic_cast<dof_effect*>(renderer().find_effect("dof_effect"));
    ASSERT_NE(dof, nullptr);
    auto* use = find_box<check_property_box<dof_effect>>(panel().effect_page(), "use_dof");
    ASSERT_NE(use, nullptr);
    EXPECT_TRUE(use->IsEnabled());
    // Each step sets the opposite of the current value, so the test holds whatever the effect
    // starts with: first the box writes the effect, then the effect updates the box.
    use->property_ctrl<dof_effect, bool>::set_value(!dof->use_dof());
    EXPECT_EQ(use->GetValue(), dof->use_dof());
    dof->set_use_dof(!dof->use_dof());
    EXPECT_EQ(use->GetValue(), dof->use_dof());

    // Showing another effect's panel after this one unbinds this one.
    panel().effect_page()->container()->show_panel(dof);
    panel().effect_page()->container()->show_panel(renderer().find_effect("fog_effect"));
    // The same pointer is used before and after the switch, so the container must keep a hidden
    // panel alive, disabled while unbound, and bind it again when it returns.
    EXPECT_FALSE(use->IsEnabled());
    panel().effect_page()->container()->show_panel(dof);
    EXPECT_TRUE(use->IsEnabled());
}

} // namespace
} // namespace pelarn
