// The material panel: its rows edit the material one undo step at a time, its
// texture box adds, copies and deletes layers as one step each, and the embedded
// layer panel always shows the first selected layer still in the list.
#include <wx/listctrl.h>

#include "app/ui/modal_answers.h"
#include "controls/choice_property_box.h"
#include "controls/color_property_box.h"
#include "controls/slider_number_property_box.h"
#include "controls/tool_bar.h"
#include "controls/tool_bar_item.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/texture.h"
#include "materials/ui/choose_texture_source_dialog.h"
#include "materials/ui/material_ui_test_fixture.h"
#include "materials/ui/normal_material_panel.h"
#include "materials/ui/texture_panel.h"

namespace pelarn::test {
namespace {

class normal_material_panel_test : public material_ui_test {
protected:
    using slider = slider_number_property_box<normal_material, float>;
    using swatch = color_property_box<normal_material, color_t<float>>;

    // The base SetUp must run first, since it creates the frame the panel is built in. The
    // material exists but is not yet the panel's target; each test calls set_target when it needs
    // it.
    void SetUp() override
    {
        material_ui_test::SetUp();
        panel = new normal_material_panel(frame);
        show_in_frame(panel);
        material = add_material("m");
        hist().clear();
    }

    // Layers added to the material, outside the history.
    texture* add_layer(const std::string& name, bool selected = false)
    {
        // Covers the selection as well as the list change, so a layer added here leaves the step
        // count untouched even when it starts selected.
        const history_suspend_scope quiet;
        auto* t = new texture();
        t->set_name(name);
        document::instance().add_data(t);
        material->textures().push_back(t);
        t->set_select(selected);
        return t;
    }

    // Answers the texture choice dialog by selecting item `index` (none when -1).
    void choose_source(modal_answers& answers, int index, int answer = wxID_OK)
    {
        // The handler runs later, when the dialog opens, so it captures both values by copy. A
        // dialog of another type gets wxID_NONE. Calling choose_source again replaces the earlier
        // answer.
        answers.on_other = [index, answer](wxDialog* d) {
            auto* dialog = dynamic_cast<choose_texture_source_dialog*>(d);
            if (!dialog) return int(wxID_NONE);
            if (index >= 0) dialog->list_ctrl()->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            return answer;
        };
    }

    texture* shown_layer() const { return panel->layer_panel()->target(); }

    normal_material_panel* panel = nullptr;
    normal_material* material = nullptr;
};

TEST_F(normal_material_panel_test, rows_have_their_slider_ends_and_edits_are_one_step_each)
{
    // children_of keeps creation order, so the positions used below are the order in which the
    // panel creates its rows.
    const std::vector<slider*> sliders = children_of<slider>(panel);
    ASSERT_EQ(sliders.size(), 8u);
    EXPECT_EQ(children_of<swatch>(panel).size(), 6u);
    const float ends[] = {1, 1, 50, 1, 1, 3, 1, 1};
    for (std::size_t i = 0; i < sliders.size(); ++i) EXPECT_FLOAT_EQ(sliders[i]->slider_max(), ends[i]) << i;

    panel->set_target(material);
    EXPECT_TRUE(sliders[2]->IsEnabled());
    // The qualified name picks the base box's set_value, which still has to reach the material.
    // The slider ends at 50, so 70 shows that its end does not limit the stored number.
    sliders[2]->slider_number_box::set_value(70.0f); // Sharpness, typed beyond the slider's end
    EXPECT_FLOAT_EQ(material->specular_sharpness(), 70.0f) << "stored as typed";
    sliders[2]->slider_number_box::set_value(70.0f);
    ASSERT_EQ(hist().count(), 1) << "the same value again records nothing";
    EXPECT_EQ(last_step(), "Change property pelarn::normal_material::specular_sharpness");

    swatch* diffuse = children_of<swatch>(panel)[0];
    diffuse->set_color(color_t<float>(0, 0, 1));
    EXPECT_EQ(material->diffuse_color(), color_t<float>(0, 0, 1));
    // Two steps are recorded by now, sharpness and colour. Undo takes back the later one, and the
    // swatch returns to white without set_target being called again.
    hist().undo();
    EXPECT_EQ(diffuse->color(), color_t<float>(1, 1, 1)) << "the box follows the undo";

    panel->set_target(nullptr);
    for (slider* s : sliders) EXPECT_FALSE(s->IsEnabled());
    EXPECT_EQ(panel->texture_list()->list(), nullptr);
}

// The old layer starts selected so that the test also sees the selection move to the new one,
// still within a single step.
TEST_F(normal_material_panel_test, new_adds_a_layer_of_the_chosen_source_as_one_step)
{
    auto* check = add_source<check_texture>("tex1");
    add_layer("old", true);
    panel->set_target(material);
    hist().clear();
    modal_answers answers;
    choose_source(answers, 0);
    panel->new_texture();
    ASSERT_EQ(material->textures().size(), 2);
    texture* added = material->textures()[1];
    EXPECT_EQ(added->source(), check);
    EXPECT_EQ(added->name(), "tex1");
    EXPECT_EQ(listing(material->textures()), "old tex1* ");
    EXPECT_EQ(shown_layer(), added);
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(last_step(), "add a texture to a material");

    // Undo takes the new layer out but does not select "old" again, so no selected layer is left
    // in the list to show.
    hist().undo();
    EXPECT_EQ(material->textures().size(), 1);
    EXPECT_EQ(shown_layer(), nullptr) << "the layer panel lets go of the removed layer";
}

// Covers both ways to end without a source: OK with nothing selected, then Cancel with a source
// selected. The second shows that a selection alone is not enough.
TEST_F(normal_material_panel_test, new_without_a_chosen_source_adds_nothing)
{
    panel->set_target(material);
    modal_answers answers;
    choose_source(answers, -1);
    panel->new_texture(); // an empty source list: OK chooses nothing
    add_source<check_texture>("tex1");
    choose_source(answers, 0, wxID_CANCEL);
    panel->new_texture();
    EXPECT_EQ(material->textures().size(), 0);
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(normal_material_panel_test, the_texture_tool_bar_reaches_the_panel_and_not_the_material_list)
{
    add_layer("a", true);
    int passed_on = 0;
    // Command events climb from a window to its parents until one handles them. The frame sits
    // above the panel, so this counter sees each menu event the panel lets through.
    frame->Bind(wxEVT_MENU, [&passed_on](wxCommandEvent&) { ++passed_on; });
    // Layer "a" is selected, but the panel has no target yet, so the click must change nothing and
    // must still not climb to the frame.
    panel->texture_tools()->item(1)->click(); // Copy, without a material
    EXPECT_EQ(material->textures().size(), 1);
    panel->set_target(material);
    panel->texture_tools()->item(1)->click();
    EXPECT_EQ(listing(material->textures()), "a a* ");
    // Copy left the selection on the new "a*", so Delete removes the copy and the original
    // remains.
    panel->texture_tools()->item(2)->click();
    EXPECT_EQ(listing(material->textures()), "a ");
    EXPECT_EQ(passed_on, 0) << "the ids 0 to 2 would mean New, Copy and Delete of materials above";
}

// Layers 1 and 3 are selected with 2 between them, which shows that a selection with gaps is
// handled as one step and keeps its order.
TEST_F(normal_material_panel_test, copy_and_delete_layers_are_one_named_step_each)
{
    add_layer("1", true);
    add_layer("2");
    add_layer("3", true);
    panel->set_target(material);
    EXPECT_EQ(shown_layer()->name(), "1");
    panel->copy_textures();
    // Each copy goes in right behind its original and takes over the selection: 1 2 3 becomes 1 1*
    // 2 3 3*. The first selected layer is then the copy at index 1, which the layer panel has to
    // show.
    EXPECT_EQ(listing(material->textures()), "1 1* 2 3 3* ");
    EXPECT_EQ(last_step(), "copy texures in a material");
    EXPECT_EQ(shown_layer(), material->textures()[1]);

    // The copies are the selected ones now, so deleting them restores the three originals and
    // leaves nothing selected.
    panel->delete_textures();
    EXPECT_EQ(listing(material->textures()), "1 2 3 ");
    EXPECT_EQ(last_step(), "delete textures in a material");
    EXPECT_EQ(shown_layer(), nullptr);
    EXPECT_EQ(hist().count(), 2);

    // With no selection both calls must return without opening a step; an empty one would raise
    // the count to 3 and give the user an undo that does nothing.
    panel->copy_textures();
    panel->delete_textures();
    EXPECT_EQ(hist().count(), 2) << "nothing selected, no step";
}

TEST_F(normal_material_panel_test, the_layer_panel_never_keeps_a_removed_layer)
{
    texture* a = add_layer("a", true);
    panel->set_target(material);
    EXPECT_EQ(shown_layer(), a);
    // Taken out of the list without touching its select flag: an undo of New does this.
    {
        const history_suspend_scope quiet;
        // The erase sends no change of the select flag, so the panel has to react to the list
        // itself. The layer was also added to the document and can still be read afterwards.
        material->textures().erase(observable_list<texture>::iterator(&material->textures(), 0));
    }
    EXPECT_EQ(shown_layer(), nullptr);
    EXPECT_TRUE(a->select());
}

TEST_F(normal_material_panel_test, showing_the_same_material_again_keeps_one_listener)
{
    add_layer("a");
    texture* b = add_layer("b");
    panel->set_target(material);
    // The count is taken as a baseline instead of a fixed number, so other listeners on the signal
    // do not matter. A set_target that connected again without letting go would raise it.
    const std::size_t slots = material->textures().element_property_changed.num_slots();
    panel->set_target(material);
    EXPECT_EQ(material->textures().element_property_changed.num_slots(), slots);
    // Proves that the listener that was kept still works, since an unchanged count alone would not
    // show it.
    b->set_select(true);
    EXPECT_EQ(shown_layer(), b);

    normal_material* other = add_material("other");
    panel->set_target(other);
    EXPECT_EQ(material->textures().element_property_changed.num_slots(), slots - 2)
        << "the list box and the panel let go of the old material's layers";
}

TEST_F(normal_material_panel_test, the_layer_panel_edits_type_and_alpha)
{
    texture* a = add_layer("a", true);
    {
        // The type is set quietly so that the two edits made through the rows are the only steps
        // counted at the end.
        const history_suspend_scope quiet;
        a->set_texture_type(texture_type::Bump);
    }
    panel->set_target(material);
    texture_panel* layer = panel->layer_panel();
    auto* type = children_of<choice_property_box<texture, texture_type>>(layer).at(0);
    auto* alpha = children_of<slider_number_property_box<texture, float>>(layer).at(0);
    EXPECT_EQ(type->GetSelection(), 4);
    EXPECT_EQ(type->GetString(4), "Bump");
    EXPECT_EQ(type->GetCount(), 9u);
    alpha->slider_number_box::set_value(1.5f);
    EXPECT_FLOAT_EQ(a->alpha(), 1.5f) << "not clamped";
    EXPECT_EQ(last_step(), "Change property pelarn::texture::alpha");
    // SetSelection on a wxChoice sends no event, so the test sends the wxEVT_CHOICE a user's pick
    // would cause. Index 3 is Transmission, just before Bump at 4.
    type->SetSelection(3);
    wxCommandEvent pick(wxEVT_CHOICE, type->GetId());
    pick.SetEventObject(type);
    pick.SetInt(3);
    type->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(a->texture_type(), texture_type::Transmission);
    EXPECT_EQ(hist().count(), 2);
    // Clears the layer panel directly, while the material panel still has its material, so the
    // rows must be disabled by the layer panel's own null target.
    panel->layer_panel()->set_target(nullptr);
    EXPECT_FALSE(type->IsEnabled());
    EXPECT_FALSE(alpha->IsEnabled());
}

} // namespace
} // namespace pelarn::test
