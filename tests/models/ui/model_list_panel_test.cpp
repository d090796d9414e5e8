// The "Models" dock window: new models are named, placed and selected as one undo
// step, a template comes from an image file, the lower pane shows the panel of the
// main selection, and the sash position is kept in the configuration.
#include <filesystem>
#include <functional>
#include <vector>

#include <unistd.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>

#include "controls/property_panel_container.h"
#include "core/app_directories.h"
#include "core/document.h"
#include "core/history.h"
#include "core/memento.h"
#include "core/pelarn_config.h"
#include "io/pelarn_file_handler.h"
#include "models/camera.h"
#include "models/group_model.h"
#include "models/model_selection_operations.h"
#include "models/point_light.h"
#include "models/polygon_mesh.h"
#include "models/root_model.h"
#include "models/template_plane.h"
#include "models/ui/camera_panel.h"
#include "models/ui/model_list_panel.h"
#include "models/ui/model_property_panels.h"
#include "models/ui/model_ui_test_fixture.h"
#include "models/ui/point_light_panel.h"
#include "models/ui/polygon_mesh_panel.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {
namespace {

class model_list_panel_test : public model_ui_test {
protected:
    void SetUp() override
    {
        model_ui_test::SetUp();
        pelarn_config::instance().clear();
        panel = new model_list_panel(frame);
        add_model_property_panels(*panel->property_container());
        panel->restore_split_pos();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        pump_events();
    }

    model* newest() const { return model::first_selection(); }
    // The pane once the step has run its course: it is worked out after the step.
    wxWindow* pane() const
    {
        wxTheApp->ProcessPendingEvents();
        return panel->property_container()->current();
    }

    model_list_panel* panel = nullptr;
};

TEST_F(model_list_panel_test, a_new_model_is_named_placed_and_selected_as_one_step)
{
    panel->run_command(model_list_panel::new_polygon_mesh_id);
    model* obj1 = newest();
    EXPECT_EQ("obj1", obj1->name());
    EXPECT_EQ(model::root(), obj1->parent());
    ASSERT_EQ(1, undo_steps());
    EXPECT_EQ("new polygon_mesh", history::instance().memento_at(0)->description());

    // Right after the selected model, under its parent.
    auto* g = add<group_model>("g");
    auto* inner = add<group_model>("inner", g);
    select_only_model(inner);
    panel->run_command(model_list_panel::new_point_light_id);
    EXPECT_EQ("light1", newest()->name());
    EXPECT_EQ(g, newest()->parent());
    EXPECT_EQ(1, g->child_index_of(newest()));

    // With the root selected: the root's first child.
    select_only_model(model::root());
    panel->run_command(model_list_panel::new_directional_light_id);
    EXPECT_EQ("light2", newest()->name()) << "all light kinds share one base";
    EXPECT_EQ(0, model::root()->child_index_of(newest()));

    history::instance().undo();
    history::instance().undo();
    history::instance().undo();
    EXPECT_EQ("g(inner)", tree_text());
}

TEST_F(model_list_panel_test, names_fill_the_first_gap)
{
    add<polygon_mesh>("obj1");
    add<polygon_mesh>("obj3");
    panel->run_command(model_list_panel::new_polygon_mesh_id);
    EXPECT_EQ("obj2", newest()->name());
}

TEST_F(model_list_panel_test, a_template_is_named_after_its_file_in_a_second_step)
{
    panel->add_template(resource_directory() + "camera.png");
    model* t = newest();
    EXPECT_EQ("camera.png", t->name());
    EXPECT_EQ(2, undo_steps());
    history::instance().undo();
    EXPECT_EQ("template1", t->name());
    history::instance().undo();
    EXPECT_EQ("", tree_text());
}

TEST_F(model_list_panel_test, an_unreadable_template_image_is_reported_and_adds_nothing)
{
    dialog_answers answers;
    const std::string path = resource_directory() + "no such picture.png";
    answers.answer = [path](wxDialog* dialog) {
        static_cast<wxFileDialog*>(dialog)->SetPath(wxString::FromUTF8(path));
        return wxID_OK;
    };
    panel->run_command(model_list_panel::new_template_id);
    ASSERT_EQ(1u, answers.messages.size());
    EXPECT_NE(std::string::npos, answers.messages[0].find("failed to open the template image '"));
    EXPECT_EQ("", tree_text());
    EXPECT_EQ(0, undo_steps());
}

TEST_F(model_list_panel_test, a_cancelled_file_dialog_creates_nothing)
{
    dialog_answers answers;
    panel->run_command(model_list_panel::new_template_id);
    EXPECT_EQ(1, answers.dialogs);
    EXPECT_EQ("", tree_text());
}

TEST_F(model_list_panel_test, the_lower_pane_shows_the_panel_of_the_main_selection)
{
    auto* g = add<group_model>("g");
    auto* cam = add<camera>("cam", g);
    auto* light = add<point_light>("light");
    EXPECT_EQ(nullptr, pane());
    select_only_model(cam);
    ASSERT_NE(nullptr, dynamic_cast<camera_panel*>(pane()));
    EXPECT_EQ(cam, static_cast<camera_panel*>(pane())->target());
    light->set_select(true);
    EXPECT_NE(nullptr, dynamic_cast<camera_panel*>(pane())) << "the first in tree order";
    select_only_model(g);
    EXPECT_EQ(nullptr, pane());
    select_only_model(light);
    EXPECT_NE(nullptr, dynamic_cast<point_light_panel*>(pane()));
    // A tree change (here deleting the shown light) switches the pane as well.
    panel->run_command(model_list_panel::delete_id);
    EXPECT_EQ(nullptr, pane());
    history::instance().undo();
    EXPECT_NE(nullptr, dynamic_cast<point_light_panel*>(pane()));
}

// The pane follows every tree change that moves the main selection, also where it
// answers without walking the tree: an unselected model added leaves it, a selected
// one linked ahead of it takes it, one linked into a free subtree takes it only when
// the subtree joins the tree, and removing it hands the pane on.
TEST_F(model_list_panel_test, the_pane_follows_tree_changes_that_move_the_main_selection)
{
    auto* light = add<point_light>("light");
    select_only_model(light);
    ASSERT_NE(nullptr, dynamic_cast<point_light_panel*>(pane()));
    const history_suspend_scope quiet;
    add<group_model>("plain");
    EXPECT_NE(nullptr, dynamic_cast<point_light_panel*>(pane()));

    auto* cam = new camera();
    document::instance().add_data(cam);
    cam->set_select(true);
    model::root()->insert_child(0, cam);
    EXPECT_NE(nullptr, dynamic_cast<camera_panel*>(pane())) << "selected, ahead of the light";
    model::root()->remove_child(cam);
    EXPECT_NE(nullptr, dynamic_cast<point_light_panel*>(pane()));

    auto* free_group = new group_model();
    document::instance().add_data(free_group);
    free_group->add_child(cam);
    EXPECT_NE(nullptr, dynamic_cast<point_light_panel*>(pane())) << "not in the tree yet";
    model::root()->insert_child(0, free_group);
    EXPECT_NE(nullptr, dynamic_cast<camera_panel*>(pane()));
    model::root()->remove_child(free_group);
    EXPECT_NE(nullptr, dynamic_cast<point_light_panel*>(pane())) << "gone with its group";
}

// Opening a document raises an event for every model read; models that are not
// selected leave the main selection as it was, and the pane is worked out a few
// times for the whole document, not once per model (a walk of the tree each).
TEST_F(model_list_panel_test, opening_a_document_of_many_unselected_models_works_out_the_pane_a_few_times)
{
    constexpr int models = 500;
    if (!document::instance().find_file_handler("pelarn", true, true))
        document::instance().add_file_handler(new pelarn_file_handler);
    {
        const history_suspend_scope quiet;
        for (int i = 0; i < models; ++i) add<polygon_mesh>("m" + std::to_string(i));
    }
    auto* cam = add<camera>("cam");
    select_only_model(cam);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("pelarn_panel_" + std::to_string(::getpid()) + ".pelarn");
    document::instance().save(path.string());
    document::instance().init();
    history::instance().clear();

    const std::size_t before = panel->main_selection_lookups();
    document::instance().load(path.string());
    std::filesystem::remove(path);
    ASSERT_EQ(model::count(), models + 2);
    EXPECT_NE(nullptr, dynamic_cast<camera_panel*>(pane()))
        << "the selected camera read from the file";
    EXPECT_LE(panel->main_selection_lookups() - before, 10u);
}

// A step on every selected model (selecting them one by one as a range click does,
// deleting them, undoing and redoing that) moves the main selection from model to
// model: the pane is worked out once for the step, not once per model, and shows
// the first selected model after it. The model shown is let go as soon as it
// leaves the tree, before the pane is worked out again.
TEST_F(model_list_panel_test, a_step_on_many_selected_models_works_out_the_pane_once)
{
    constexpr int models = 200;
    std::vector<polygon_mesh*> meshes;
    for (int i = 0; i < models; ++i) meshes.push_back(add<polygon_mesh>("m" + std::to_string(i)));
    const auto shown = [this]() -> polygon_mesh* {
        auto* face = dynamic_cast<polygon_mesh_panel*>(panel->property_container()->current());
        return face ? face->target() : nullptr;
    };
    const struct {
        const char* step;
        std::function<void()> run;
        polygon_mesh* first;
    } steps[] = {
        {"select each from the last up", [&] { for (int i = models; i-- > 0;) meshes[i]->set_select(true); },
         meshes[0]},
        {"delete", [this] { panel->run_command(model_list_panel::delete_id); }, nullptr},
        {"undo", [] { history::instance().undo(); }, meshes[0]},
        {"redo", [] { history::instance().redo(); }, nullptr},
    };
    for (const auto& step : steps) {
        polygon_mesh* before_step = shown();
        const std::size_t before = panel->main_selection_lookups();
        step.run();
        if (before_step) {
            EXPECT_NE(before_step, shown()) << step.step << ": the model that left is let go at once";
        }
        pane();
        EXPECT_LE(panel->main_selection_lookups() - before, 2u) << step.step;
        EXPECT_EQ(step.first, shown()) << step.step;
    }
    EXPECT_EQ("", tree_text());
}

TEST_F(model_list_panel_test, the_sash_position_is_kept_in_the_configuration)
{
    pelarn_config& config = pelarn_config::instance();
    EXPECT_EQ(model_list_panel::default_split_pos, panel->GetSashPosition());
    panel->SetSashPosition(220);
    panel->Destroy();
    pump_events();
    EXPECT_EQ(220, config.get_int("model_list_panel.split_pos", 0));
    config.set_int("model_list_panel.split_pos", model_list_panel::default_split_pos);
}

// Kept up for a screenshot taken from outside (run by hand with the filter).
TEST_F(model_list_panel_test, DISABLED_show_for_screenshot)
{
    const char* which = std::getenv("PELARN_SHOW_MODEL");
    const std::string kind = which ? which : "polygon_mesh";
    auto* g = add<group_model>("group1");
    add<polygon_mesh>("obj1", g);
    add<camera>("camera1");
    add<point_light>("light1");
    for (model* m : model::all())
        if (m->type()->name == kind) select_only_model(m);
    if (kind == "template_plane") {
        panel->add_template(resource_directory() + "camera.png");
    } else if (kind != "polygon_mesh" && kind != "camera" && kind != "point_light") {
        panel->run_command(kind == "directional_light" ? model_list_panel::new_directional_light_id
                           : kind == "line_light"      ? model_list_panel::new_line_light_id
                           : kind == "plane_light"     ? model_list_panel::new_plane_light_id
                                                       : model_list_panel::new_ambient_light_id);
    }
    frame->SetSize(420, 760);
    panel->SetSashPosition(170);
    for (int i = 0; i < 60; ++i) pump_events(10);
}

} // namespace
} // namespace pelarn::test
