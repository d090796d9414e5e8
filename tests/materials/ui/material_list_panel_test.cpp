// The "Materials" dock window: materials created, copied, deleted, applied to and
// released from the selected faces, each one undo step; the lower pane shows the
// first selected material's panel; the sash position is kept.
#include "controls/property_panel_container.h"
#include "controls/tool_bar.h"
#include "controls/tool_bar_item.h"
#include "core/pelarn_config.h"
#include "materials/ui/material_list_panel.h"
#include "materials/ui/material_property_panels.h"
#include "materials/ui/material_ui_test_fixture.h"
#include "materials/ui/normal_material_panel.h"
#include "models/polygon_mesh.h"

namespace pelarn::test {
namespace {

class material_list_panel_test : public material_ui_test {
protected:
    void SetUp() override
    {
        material_ui_test::SetUp();
        // The configuration is a singleton, so a sash position saved by an earlier test would
        // otherwise be found by this panel.
        pelarn_config::instance().clear();
        panel = new material_list_panel(frame);
        add_material_panels(*panel);
        show_in_frame(panel);
    }

    wxWindow* shown_panel() const { return panel->property_container()->current(); }

    material_list_panel* panel = nullptr;
};

TEST_F(material_list_panel_test, new_names_selects_and_shows_each_material_as_one_step)
{
    panel->run_command(material_list_panel::new_id);
    // A listing writes each name in list order with a star if it is selected and a space after it,
    // so here mat1 is the only entry and is selected.
    EXPECT_EQ(listing(materials()), "mat1* ");
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(last_step(), "create material");
    auto* shown = dynamic_cast<normal_material_panel*>(shown_panel());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->target(), materials()[0]);

    panel->run_command(material_list_panel::new_id);
    EXPECT_EQ(listing(materials()), "mat1 mat2* ");
    // Renaming frees number 1: with other and mat2 in the list the next name is mat1, not mat3.
    materials()[0]->set_name("other");
    panel->run_command(material_list_panel::new_id);
    EXPECT_EQ(materials()[2]->name(), "mat1") << "the first free number";

    // Index 0 means that the first step is still done, not that all are undone: mat2, the rename
    // and the third material go, and the first is called mat1 again.
    hist().set_index(0);
    EXPECT_EQ(listing(materials()), "mat1 ");
    EXPECT_EQ(document::instance().data_list().size(), 1u) << "undo takes it out of the document too";
}

TEST_F(material_list_panel_test, the_tool_bar_buttons_reach_the_panel)
{
    tool_bar* tools = panel->tools();
    ASSERT_EQ(tools->count(), 6) << "five buttons and a separator";
    tools->item(0)->click();
    EXPECT_EQ(listing(materials()), "mat1* ");
    // Unlike new, copy keeps the name. It also moves the selection to the copy, so the delete that
    // follows takes the copy and leaves the original.
    tools->item(1)->click();
    EXPECT_EQ(listing(materials()), "mat1 mat1* ");
    tools->item(2)->click();
    EXPECT_EQ(listing(materials()), "mat1 ");
    EXPECT_EQ(hist().count(), 3);
}

TEST_F(material_list_panel_test, copy_and_delete_act_on_the_selection)
{
    add_material("mat1")->set_select(true);
    add_material("mat2");
    add_material("mat3")->set_select(true);
    panel->run_command(material_list_panel::copy_id);
    // Each copy lands right behind its original and takes over its selection. The count of one
    // without a clear shows that add_material left no steps and that both copies share one.
    EXPECT_EQ(listing(materials()), "mat1 mat1* mat2 mat3 mat3* ");
    EXPECT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(listing(materials()), "mat1 mat2 mat3 ");

    // Undoing the copy did not bring the selection back, so it is set again; undoing the delete
    // below does restore it.
    materials()[0]->set_select(true);
    materials()[2]->set_select(true);
    panel->run_command(material_list_panel::delete_id);
    EXPECT_EQ(listing(materials()), "mat2 ");
    EXPECT_EQ(shown_panel(), nullptr) << "nothing selected, no panel";
    EXPECT_EQ(hist().count(), 1) << "the undone copy gave way to the delete";
    hist().undo();
    EXPECT_EQ(listing(materials()), "mat1* mat2 mat3* ");
}

TEST_F(material_list_panel_test, apply_and_release_reach_the_selected_faces_of_every_selected_mesh)
{
    polygon_mesh* one = add_quad_mesh("one", true);
    polygon_mesh* two = add_quad_mesh("two", true);
    polygon_mesh* other = add_quad_mesh("other", false);
    normal_material* paint = add_material("paint");
    hist().clear();

    materials().select_only(paint);
    panel->run_command(material_list_panel::apply_id);
    EXPECT_EQ(one->faces()[0].material, paint);
    EXPECT_EQ(two->faces()[0].material, paint);
    EXPECT_EQ(other->faces()[0].material, nullptr);
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(last_step(), "apply material");

    panel->run_command(material_list_panel::release_id);
    EXPECT_EQ(one->faces()[0].material, nullptr);
    EXPECT_EQ(two->faces()[0].material, nullptr);
    EXPECT_EQ(last_step(), "release material");
    hist().undo();
    EXPECT_EQ(one->faces()[0].material, paint);
    EXPECT_EQ(two->faces()[0].material, paint);
}

TEST_F(material_list_panel_test, apply_with_no_material_selected_clears_the_selected_faces_as_release_does)
{
    polygon_mesh* one = add_quad_mesh("one", true);
    polygon_mesh* other = add_quad_mesh("other", true);
    normal_material* paint = add_material("paint");
    materials().select_only(paint);
    panel->run_command(material_list_panel::apply_id);
    // Asserted because the test later needs a deselected mesh that really carries the material;
    // otherwise keeping it would prove nothing.
    ASSERT_EQ(other->faces()[0].material, paint);
    other->set_select(false);
    paint->set_select(false);
    hist().clear();

    // With nothing selected the material to apply is null, so the selected mesh is cleared, yet
    // the step keeps the name of the apply command.
    panel->run_command(material_list_panel::apply_id);
    EXPECT_EQ(one->faces()[0].material, nullptr);
    EXPECT_EQ(other->faces()[0].material, paint) << "a model that is not selected keeps its material";
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(last_step(), "apply material");
    hist().undo();
    EXPECT_EQ(one->faces()[0].material, paint);
}

TEST_F(material_list_panel_test, deleting_a_used_material_detaches_it_from_the_faces_in_the_same_step)
{
    polygon_mesh* mesh = add_quad_mesh("mesh", true);
    normal_material* paint = add_material("paint");
    materials().select_only(paint);
    panel->run_command(material_list_panel::apply_id);
    hist().clear();
    panel->run_command(material_list_panel::delete_id);
    EXPECT_EQ(mesh->faces()[0].material, nullptr);
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(mesh->faces()[0].material, paint);
    // Redoing the delete and then clearing the history drops the step that could bring the
    // material back. From here on paint must not be used; only the face is looked at.
    hist().redo();
    hist().clear();
    EXPECT_EQ(mesh->faces()[0].material, nullptr) << "no face keeps the freed material";
}

TEST_F(material_list_panel_test, the_lower_pane_follows_the_first_selected_material)
{
    normal_material* a = add_material("a");
    normal_material* b = add_material("b");
    materials().select_only(b);
    auto* shown = dynamic_cast<normal_material_panel*>(shown_panel());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->target(), b);
    // Here a is selected later but stands earlier in the list, and list order decides. The same
    // panel object is given the new target, and shown stays usable even once it is hidden.
    a->set_select(true);
    EXPECT_EQ(shown->target(), a);
    materials().select_only(nullptr);
    EXPECT_EQ(shown_panel(), nullptr);
    EXPECT_EQ(shown->target(), nullptr) << "a hidden panel lets go of its material";
}

// The list keeps its first selected material as materials come and go and their
// selections change; the pane shows what it keeps, through undo and redo too.
TEST_F(material_list_panel_test, the_lower_pane_keeps_following_as_materials_come_and_go)
{
    normal_material* a = add_material("a");
    normal_material* b = add_material("b");
    add_material("c");
    normal_material* d = add_material("d");
    b->set_select(true);
    d->set_select(true);
    const auto shown_target = [this]() -> material* {
        auto* shown = dynamic_cast<normal_material_panel*>(shown_panel());
        return shown ? shown->target() : nullptr;
    };
    ASSERT_EQ(shown_target(), b);
    // Builds a fresh iterator from a position for every call, since the list changes between them.
    const auto at = [](int index) { return observable_list<material>::iterator(&materials(), index); };
    // Takes a out of the list only; the object lives on and is inserted again below.
    materials().erase(at(0));
    EXPECT_EQ(shown_target(), b) << "one before it removed";
    materials().insert(at(0), a);
    EXPECT_EQ(shown_target(), b) << "one before it added";
    materials().erase(at(1));
    EXPECT_EQ(listing(materials()), "a c d* ");
    EXPECT_EQ(shown_target(), d) << "the selected one removed";
    hist().undo();
    EXPECT_EQ(listing(materials()), "a b* c d* ");
    EXPECT_EQ(shown_target(), b) << "its removal undone";
    hist().redo();
    EXPECT_EQ(shown_target(), d) << "its removal redone";
    // The redo left a, c and d, so position 2 is d.
    materials().erase(at(2));
    EXPECT_EQ(shown_panel(), nullptr) << "the last selected one removed";
    hist().undo();
    EXPECT_EQ(shown_target(), d);
    a->set_select(true);
    EXPECT_EQ(shown_target(), a) << "one before it selected";
    a->set_select(false);
    EXPECT_EQ(shown_target(), d) << "the one shown deselected";
    materials().erase(at(2));
    EXPECT_EQ(shown_panel(), nullptr);
    // d comes back with the selection it had when it was erased, so it is the first selected one
    // at once, with no set_select call after the insert.
    materials().insert(at(0), d);
    EXPECT_EQ(listing(materials()), "d* a c ");
    EXPECT_EQ(shown_target(), d) << "a selected one added before those with none selected";
}

TEST_F(material_list_panel_test, the_sash_position_is_kept_in_the_configuration)
{
    // SetUp emptied the configuration, so 150 is the value without a saved position; -1 would show
    // that the key is missing.
    panel->restore_split_pos();
    EXPECT_EQ(pelarn_config::instance().get_int("material_list_panel.split_pos", -1), 150);
    // The sash may take its place only once events have run, so the test waits instead of reading
    // it at once.
    pump_until([this] { return panel->GetSashPosition() == 150; });
    EXPECT_EQ(panel->GetSashPosition(), 150);
    panel->SetSashPosition(220);
    panel->save_split_pos();
    EXPECT_EQ(pelarn_config::instance().get_int("material_list_panel.split_pos", -1), 220);
}

} // namespace
} // namespace pelarn::test
