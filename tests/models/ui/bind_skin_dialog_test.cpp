// The bind-skin dialog alone and through "bind_skin": its defaults and option
// switching, the refusal of a non-skeleton, the binders it makes, and bindings from
// the dialog that weigh exactly as the skinning code does when called directly.
#include <wx/radiobox.h>
#include <wx/treectrl.h>

#include "commands/mesh_commands.h"
#include "controls/number_box.h"
#include "controls/slider_number_box.h"
#include "core/document.h"
#include "core/history.h"
#include "models/model_selection_operations.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/skin/rigid_skin_binder.h"
#include "models/skin/smooth_skin_binder.h"
#include "models/ui/bind_skin_dialog.h"
#include "models/ui/model_ui_test_fixture.h"
#include "models/ui/wx_model_tree_ctrl.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {
namespace {

// Checks the controls of the dialog and the binder built from them, first on a dialog the test
// constructs itself and then through the command, where a factory supplies the dialog and an
// answer callback fills it in. The fixture builds a skeleton of three joints and a box mesh, and
// the parameterized suites derive from it to reuse both. A binder reflects the controls at the
// moment create_binder() is called, so a test sets them first. The weight comparison takes its
// reference binder from the command's own dialog and binds a second, equal box with it directly.
class bind_skin_dialog_test : public model_ui_test {
protected:
    skeleton* add_bones()
    {
        auto* s = add<skeleton>("skeleton1");
        // Keeps the joint edits out of the undo history, so a test that counts steps sees none
        // from here.
        history_suspend_scope quiet;
        skeleton_elements edit(*s);
        auto* a = new joint(*s, vector(0, -10, 0));
        edit.add_root(a);
        auto* b = new joint(*s, vector(0, 10, 0));
        a->add_child(b, true);
        b->add_child(new joint(*s, vector(10, 20, 0)), true);
        return s;
    }
    polygon_mesh* add_box(const std::string& name)
    {
        // release() gives up the smart pointer's ownership; without it the mesh would be destroyed
        // on return while the document still held it.
        polygon_mesh* mesh = new_box_mesh(vector(0, 0, 0), vector(20, 40, 20), 2, 4, 2).release();
        add_model(mesh, name, nullptr);
        return mesh;
    }
    static void choose_type(bind_skin_dialog& dialog, int type)
    {
        dialog.binding_type_box()->SetSelection(type);
        // SetSelection() on a radio box sends no event, so the options are brought up to date by
        // hand.
        dialog.update_option_boxes();
    }
};

TEST_F(bind_skin_dialog_test, a_fresh_dialog_binds_smoothly_and_switches_its_options)
{
    bind_skin_dialog dialog(frame);
    EXPECT_EQ(0, dialog.binding_type_box()->GetSelection());
    EXPECT_FLOAT_EQ(3.0f, dialog.falloff_rate_box()->value());
    EXPECT_FLOAT_EQ(3.0f, dialog.max_influences_box()->value());
    EXPECT_TRUE(dialog.falloff_rate_box()->IsEnabled());
    choose_type(dialog, 1);
    EXPECT_FALSE(dialog.falloff_rate_box()->IsEnabled());
    EXPECT_FALSE(dialog.max_influences_box()->IsEnabled());
    EXPECT_NE(nullptr, dynamic_cast<rigid_skin_binder*>(dialog.create_binder().get()));
    choose_type(dialog, 0);
    EXPECT_TRUE(dialog.max_influences_box()->IsEnabled());
    // The binder is held in a local because smooth only borrows it.
    auto binder = dialog.create_binder();
    auto* smooth = dynamic_cast<smooth_skin_binder*>(binder.get());
    ASSERT_NE(nullptr, smooth);
    EXPECT_FLOAT_EQ(3.0f, smooth->falloff_rate());
    EXPECT_EQ(3, smooth->max_joint());
}

// The text put into the influences field and the max_joint() the binder must then carry.
struct influence_case {
    const char* typed;
    int expected;
};

class bind_skin_influence_test : public bind_skin_dialog_test, public ::testing::WithParamInterface<influence_case> {};

TEST_P(bind_skin_influence_test, max_influences_is_truncated_and_kept_at_least_one)
{
    bind_skin_dialog dialog(frame);
    // ChangeValue() sets the text without sending an event, so create_binder() has to pick up by
    // itself what stands in the field.
    number_box* field = children_of<number_box>(dialog.max_influences_box())[0];
    field->ChangeValue(GetParam().typed);
    auto binder = dialog.create_binder();
    EXPECT_EQ(GetParam().expected, static_cast<smooth_skin_binder*>(binder.get())->max_joint());
}

// 4.9 is cut to 4, not rounded to 5, and 0.7 would be cut to 0 but is raised to 1. 1e30 does not
// fit an int and ends at the largest one.
INSTANTIATE_TEST_SUITE_P(cases, bind_skin_influence_test,
                         ::testing::Values(influence_case{"0", 1}, influence_case{"-5", 1},
                                           influence_case{"0.7", 1}, influence_case{"4.9", 4},
                                           influence_case{"1e30", 2147483647}));

TEST_F(bind_skin_dialog_test, ok_without_a_skeleton_says_so_and_stays_open)
{
    add_bones();
    polygon_mesh* mesh = add_box("obj1");
    bind_skin_dialog dialog(frame);
    dialog_answers answers;
    // A code that closing with OK would replace, so the last check can tell that the dialog stayed
    // open.
    dialog.SetReturnCode(wxID_NONE);
    dialog.press_ok();
    // The first press had nothing selected. This one has a model that is no skeleton and must get
    // the same message, the second in the list.
    dialog.skeleton_tree()->select_model(mesh, true);
    dialog.press_ok();
    ASSERT_EQ(2u, answers.messages.size());
    EXPECT_EQ("No skeleton is selected!", answers.messages[1]);
    EXPECT_EQ(wxID_NONE, dialog.GetReturnCode());
}

class bind_skin_weights_test : public bind_skin_dialog_test, public ::testing::WithParamInterface<int> {};

TEST_P(bind_skin_weights_test, binding_from_the_dialog_weighs_as_the_skinning_code_does)
{
    skeleton* bones = add_bones();
    polygon_mesh* through_dialog = add_box("obj1");
    polygon_mesh* direct = add_box("obj2");
    set_bind_skin_dialog_factory([](wxWindow* parent) -> wxDialog* { return new bind_skin_dialog(parent); });
    const int type = GetParam();
    std::unique_ptr<skin_binder> reference;
    dialog_answers answers;
    answers.answer = [&](wxDialog* d) {
        auto* dialog = dynamic_cast<bind_skin_dialog*>(d);
        // Any other dialog is cancelled; reference then stays empty and the assertion after the
        // command stops the test.
        if (!dialog) return static_cast<int>(wxID_CANCEL);
        choose_type(*dialog, type);
        dialog->falloff_rate_box()->set_value(2.5f);
        dialog->max_influences_box()->set_value(2.0f);
        dialog->skeleton_tree()->select_model(bones, true);
        // Taken after the last control is set, so it carries the same settings as the command's
        // binder.
        reference = dialog->create_binder();
        return static_cast<int>(wxID_OK);
    };
    select_only_model(through_dialog);
    bind_skin_command();
    ASSERT_TRUE(reference);
    ASSERT_EQ(bones, through_dialog->bound_skeleton());
    EXPECT_EQ(1, undo_steps());
    {
        history_suspend_scope quiet;
        direct->set_bound_skeleton(bones);
        direct->bind_skeleton(*reference);
    }
    int compared = 0;
    for (joint* j : bones->joints()) {
        for (int v = 0; v < direct->vertex_count(); ++v) {
            // Equal boxes and equal settings must give the same floats, so no tolerance is
            // allowed.
            EXPECT_EQ(direct->skin_table().weight(v, j->id()), through_dialog->skin_table().weight(v, j->id()));
            ++compared;
        }
    }
    // Three joints for each vertex: a short or empty joint list would otherwise let the loops pass
    // with little or nothing compared.
    EXPECT_EQ(3 * direct->vertex_count(), compared);
    // Every vertex's weights were written: they add up to one.
    for (int v = 0; v < through_dialog->vertex_count(); ++v) {
        float sum = 0.0f;
        for (joint* j : bones->joints()) sum += through_dialog->skin_table().weight(v, j->id());
        EXPECT_NEAR(1.0f, sum, 1e-4f);
    }
    // An empty factory takes the lambda out again, so later tests do not get it.
    set_bind_skin_dialog_factory({});
}

INSTANTIATE_TEST_SUITE_P(types, bind_skin_weights_test, ::testing::Values(0, 1));

// Kept up for a screenshot taken from outside (run by hand with the filter).
TEST_F(bind_skin_dialog_test, DISABLED_show_for_screenshot)
{
    add_bones();
    add_box("obj1");
    auto* dialog = new bind_skin_dialog(frame);
    dialog->Show();
    for (int i = 0; i < 60; ++i) pump_events(10);
    dialog->Destroy();
}

} // namespace
} // namespace pelarn::test
