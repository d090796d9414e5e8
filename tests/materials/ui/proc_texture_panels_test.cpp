// The procedural texture panels: the six shared rows plus each kind's own sliders,
// edits that are one undo step each, and rows that follow the texture whoever
// changes it.
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "controls/choice_property_box.h"
#include "controls/color_property_box.h"
#include "controls/image_property_box.h"
#include "controls/number_box.h"
#include "controls/slider_number_property_box.h"
#include "controls/vector_property_box.h"
#include "materials/ui/material_ui_test_fixture.h"
#include "materials/ui/proc_texture_panels.h"

namespace pelarn::test {
namespace {

// Adds nothing to the base fixture; it gives these tests a suite of their own and a base for the
// parameterized one below.
class proc_texture_panels_test : public material_ui_test {};

// The texts of the panel's labels, in order.
std::vector<std::string> labels_of(wxWindow* panel)
{
    // The buffer from utf8_str lives until the end of the statement, long enough for push_back to
    // build its string from it.
    std::vector<std::string> texts;
    for (wxStaticText* label : children_of<wxStaticText>(panel)) texts.push_back(label->GetLabel().utf8_str().data());
    return texts;
}

// One row of the table below: the panel to build and the labels that must follow the shared ones,
// in order.
struct panel_case {
    const char* kind;
    std::vector<std::string> own_labels;
};

class proc_texture_panel_rows_test : public proc_texture_panels_test,
                                     public ::testing::WithParamInterface<panel_case> {};

// Each kind has its own panel class, so the name selects the constructor. A name that matches none
// leaves the pointer null, and the ASSERT stops the test before the labels are read.
TEST_P(proc_texture_panel_rows_test, shows_the_shared_rows_and_the_kinds_own)
{
    const panel_case& c = GetParam();
    wxWindow* panel = nullptr;
    const std::string kind = c.kind;
    if (kind == "check") panel = new check_texture_panel(frame);
    if (kind == "dot") panel = new dot_texture_panel(frame);
    if (kind == "lattice") panel = new lattice_texture_panel(frame);
    if (kind == "marble") panel = new marble_texture_panel(frame);
    if (kind == "noise") panel = new noise_texture_panel(frame);
    if (kind == "windy") panel = new windy_texture_panel(frame);
    if (kind == "wrinkled") panel = new wrinkled_texture_panel(frame);
    ASSERT_NE(panel, nullptr);
    // The whole list is compared, so order and extra labels count too. For "dot" it is these five
    // followed by "Shift:" and "Radius:", seven in all.
    std::vector<std::string> expected = {"Center:", "Size:", "Color1:", "Color2:", "Type:"};
    expected.insert(expected.end(), c.own_labels.begin(), c.own_labels.end());
    EXPECT_EQ(labels_of(panel), expected);
}

INSTANTIATE_TEST_SUITE_P(kinds, proc_texture_panel_rows_test,
                         ::testing::Values(panel_case{"check", {}}, panel_case{"noise", {}},
                                           panel_case{"dot", {"Shift:", "Radius:"}},
                                           panel_case{"lattice", {"Lattice width:"}},
                                           panel_case{"marble", {"Roughness:", "Variation:"}},
                                           panel_case{"windy", {"Roughness:"}},
                                           panel_case{"wrinkled", {"Roughness:"}}));

// Tab order in wxWidgets follows the order of the children by default, so the first child that is
// not a static box is where the keyboard starts.
TEST_F(proc_texture_panels_test, the_projection_choice_comes_first_in_keyboard_order)
{
    auto* panel = new check_texture_panel(frame);
    wxWindow* first = nullptr;
    for (wxWindow* child : panel->GetChildren()) {
        if (dynamic_cast<wxStaticBox*>(child)) continue;
        first = child;
        break;
    }
    auto* choice = dynamic_cast<choice_property_box<check_texture, proc_texture_project_type>*>(first);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetCount(), 5u);
    EXPECT_EQ(choice->GetString(4), "UV plane");
}

TEST_F(proc_texture_panels_test, edits_are_one_undo_step_and_the_thumbnail_follows)
{
    auto* marble = add_source<marble_texture>("tex1");
    auto* panel = new marble_texture_panel(frame);
    show_in_frame(panel);
    panel->set_target(marble);
    hist().clear();

    // Marble has two sliders, Roughness and then Variation, so position 0 is the roughness row.
    auto* roughness = children_of<slider_number_property_box<marble_texture, float>>(panel).at(0);
    // The number goes past the slider's range: the texture keeps 2.5 while the slider can only
    // stand at its end, 100. The slider's limited position must not be written back over the
    // number.
    roughness->slider_number_box::set_value(2.5f);
    EXPECT_FLOAT_EQ(marble->roughness(), 2.5f) << "typed values are not clamped";
    wxSlider* slider = children_of_type<wxSlider>(roughness);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 100) << "the slider stands at its end";
    ASSERT_EQ(hist().count(), 1);

    auto* projection = children_of<choice_property_box<marble_texture, proc_texture_project_type>>(panel).at(0);
    projection->SetSelection(4);
    // The event carries no index, so the new type has to come from the control's own selection,
    // set just above.
    wxCommandEvent pick(wxEVT_CHOICE, projection->GetId());
    pick.SetEventObject(projection);
    projection->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(marble->project_type(), proc_texture_project_type::uv);
    EXPECT_EQ(hist().count(), 2);
    // Sending the same event again stands for picking the current item once more; the value is
    // unchanged, so the count must stay at 2.
    projection->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(hist().count(), 2) << "the item already chosen records nothing";

    auto* thumbnail = children_of<image_property_box<marble_texture>>(panel).at(0);
    // ConvertToImage makes a separate copy of the pixels, so this picture stays as it was while
    // the row draws new ones.
    const wxImage before = thumbnail->bitmap().ConvertToImage();
    auto* color1 = children_of<color_property_box<marble_texture, color_t<float>>>(panel).at(0);
    color1->set_color(color_t<float>(1, 0, 0));
    const wxImage changed = thumbnail->bitmap().ConvertToImage();
    // Compares the raw pixels, three bytes each for 96 by 96, which is 27648 bytes. The pointers
    // from GetData would differ in any case, hence the vectors.
    EXPECT_NE(std::vector<unsigned char>(before.GetData(), before.GetData() + 96 * 96 * 3),
              std::vector<unsigned char>(changed.GetData(), changed.GetData() + 96 * 96 * 3));
    // Undo changes the texture, not the panel, so the colour row and the thumbnail must both pick
    // it up from there. The picture has to match the first one byte for byte.
    hist().undo();
    EXPECT_EQ(color1->color(), marble->color1()) << "the row follows the undo";
    const wxImage restored = thumbnail->bitmap().ConvertToImage();
    EXPECT_EQ(std::vector<unsigned char>(before.GetData(), before.GetData() + 96 * 96 * 3),
              std::vector<unsigned char>(restored.GetData(), restored.GetData() + 96 * 96 * 3));
}

// The value is typed after the second set_target, so if the panel were still tied to the first
// texture, its center would change as well.
TEST_F(proc_texture_panels_test, a_second_texture_of_the_kind_takes_the_panel_and_null_disables_it)
{
    auto* first = add_source<dot_texture>("a");
    auto* second = add_source<dot_texture>("b");
    auto* panel = new dot_texture_panel(frame);
    panel->set_target(first);
    panel->set_target(second);
    auto* center = children_of<vector_property_box<dot_texture>>(panel).at(0);
    center->vector_box::set_value(vector(1, 2, 3));
    EXPECT_EQ(second->center(), vector(1, 2, 3));
    EXPECT_NE(first->center(), vector(1, 2, 3));
    panel->set_object(nullptr);
    EXPECT_FALSE(center->IsEnabled());
    // Changes the texture behind the panel's back. The box must keep 1, 2, 3, which shows that it
    // has let go of the texture and is not merely disabled.
    second->set_center(vector(0, 0, 0));
    EXPECT_EQ(center->value(), vector(1, 2, 3)) << "a cleared panel no longer follows";
}

} // namespace
} // namespace pelarn::test
