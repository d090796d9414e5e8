// The property panels of the model kinds: every row edits its property as one undo
// step and follows changes made elsewhere; values that would break a light are
// refused; placed rows follow an ancestor's move; the mesh's freeze buttons, the
// camera's buttons, the model panel and the matrix dialog.
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>

#include "controls/number_box.h"
#include "controls/slider_number_box.h"
#include "controls/text_property_box.h"
#include "controls/vector_box.h"
#include "core/history.h"
#include "models/camera_view_camera.h"
#include "models/default_model_view_camera.h"
#include "models/group_model.h"
#include "models/model_tree_operations.h"
#include "models/primitive_generator_factories.h"
#include "models/skeleton/skeleton.h"
#include "models/ui/ambient_light_panel.h"
#include "models/ui/camera_panel.h"
#include "models/ui/directional_light_panel.h"
#include "models/ui/line_light_panel.h"
#include "models/ui/matrix_setting_dialog.h"
#include "models/ui/model_panel.h"
#include "models/ui/model_ui_test_fixture.h"
#include "models/ui/plane_light_panel.h"
#include "models/ui/point_light_panel.h"
#include "models/ui/polygon_mesh_panel.h"
#include "models/ui/template_plane_panel.h"
#include "controls/image_box.h"
#include "core/app_directories.h"
#include <cstring>
#include "support/gui_test_helpers.h"
#include "util/string_functions.h"

namespace pelarn::test {
namespace {

// Drives the property panels through their child controls, as a user would, and compares what the
// model holds, what the row shows and how many undo steps were recorded. A panel is laid out in
// the frame by show(), gets its model from set_target(), and its rows are then found by type and
// position, so the indices in the tests depend on the order of the rows in each panel. Ticking a
// box or choosing an item from code sends no event, so two helpers send it themselves. The mesh
// tests share one box and one panel made in SetUp(), and the matrix dialog is tested both alone
// and through the model panel.
bool near_vector(const vector& a, const vector& b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

// SetValue() changes the tick without an event, so the panel would not hear of it. The event built
// here carries the box and the new state, as one from a real click does.
void click_check(wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(value ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

// The event goes out even when the item is already chosen, which lets a test pick the same item
// twice and check that the second pick records nothing.
void choose(wxChoice* box, int index)
{
    box->SetSelection(index);
    wxCommandEvent e(wxEVT_CHOICE, box->GetId());
    e.SetEventObject(box);
    e.SetInt(index);
    box->GetEventHandler()->ProcessEvent(e);
}

class model_panels_test : public model_ui_test {
protected:
    // Returns the panel with its own type, so a test can create it and lay it out in one
    // expression. The frame is the panel's parent and destroys it, so a test must not delete it.
    template <class Panel>
    Panel* show(Panel* panel)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        pump_events();
        return panel;
    }

    // A group moved by (10, 0, 0).
    group_model* moved_group()
    {
        auto* g = add<group_model>("g");
        history_suspend_scope quiet;
        matrix m;
        // A fresh matrix is the identity and its fourth column holds the translation, so row 0,
        // column 3 is the move along x.
        m(0, 3) = 10.0f;
        g->set_transform_matrix(m);
        return g;
    }
};

TEST_F(model_panels_test, ambient_light_rows_edit_and_follow_the_light)
{
    group_model* g = moved_group();
    auto* light = add<ambient_light>("light", g);
    auto* panel = show(new ambient_light_panel(frame));
    // With no target there is nothing to edit, so the rows start disabled. The cast picks out the
    // rows and passes over other children, such as labels.
    for (wxWindow* child : panel->GetChildren())
        if (dynamic_cast<property_ctrl_interface<ambient_light>*>(child)) {
            EXPECT_FALSE(child->IsEnabled());
        }
    panel->set_target(light);
    vector_box* pos = children_of<vector_box>(panel)[0];
    EXPECT_TRUE(near_vector(light->pos(), pos->value()));
    type_into_vector_field(pos, 1, 7.0f);
    EXPECT_TRUE(near_vector(vector(light->pos().x, 7.0f, light->pos().z), light->pos()));
    // The row shows the position in the world, while pos_local() is relative to the group. The
    // group is moved along x only, so y is 7 in both.
    EXPECT_FLOAT_EQ(7.0f, light->pos_local().y) << "stored in the group's frame";
    EXPECT_EQ(1, undo_steps());
    children_of<slider_number_box>(panel)[0]->set_value(2.5f);
    EXPECT_FLOAT_EQ(2.5f, light->intensity()) << "no range check";
    wxCheckBox* view_light = children_of<wxCheckBox>(panel)[0];
    click_check(view_light, false);
    EXPECT_FALSE(light->used_in_model_view());
    // One step each for the position, the intensity and the tick; the undo below takes back the
    // tick alone.
    EXPECT_EQ(3, undo_steps());
    history::instance().undo();
    EXPECT_TRUE(view_light->GetValue()) << "undo ticks the box again";
}

TEST_F(model_panels_test, a_zero_direction_or_radius_is_refused_without_change)
{
    auto* light = add<point_light>("light");
    auto* panel = show(new point_light_panel(frame));
    panel->set_target(light);
    const vector dir = light->dir();
    const float radius = light->radius();
    vector_box* dir_box = children_of<vector_box>(panel)[1];
    {
        // With x and y at zero, typing 0 into z alone makes the whole vector zero. The change is
        // not recorded, so the step count below still starts from nothing.
        history_suspend_scope quiet;
        light->set_dir(vector(0, 0, 1));
    }
    type_into_vector_field(dir_box, 2, 0.0f);
    EXPECT_TRUE(near_vector(vector(0, 0, 1), light->dir()));
    EXPECT_TRUE(near_vector(vector(0, 0, 1), dir_box->value())) << "the box shows the value in effect";
    slider_number_box* radius_box = children_of<slider_number_box>(panel)[0];
    radius_box->set_value(0.0f);
    EXPECT_FLOAT_EQ(radius, light->radius());
    // A refused value must not stay in the row, or it would show something the light does not
    // have.
    EXPECT_FLOAT_EQ(radius, radius_box->value());
    EXPECT_EQ(0, undo_steps());
    // Later edits still work and stay finite.
    radius_box->set_value(50.0f);
    EXPECT_NEAR(50.0f, light->radius(), 1e-3f);
    EXPECT_TRUE(std::isfinite(light->focus().x));
    (void)dir;
}

TEST_F(model_panels_test, plane_light_range_of_zero_is_refused_and_sampling_is_an_int)
{
    auto* light = add<plane_light>("light");
    auto* panel = show(new plane_light_panel(frame));
    panel->set_target(light);
    std::vector<slider_number_box*> sliders = children_of<slider_number_box>(panel);
    const float range = light->radius();
    // The fourth slider is the range, which the light keeps as its radius().
    sliders[3]->set_value(0.0f);
    EXPECT_FLOAT_EQ(range, light->radius());
    number_box* sampling_field = children_of<number_box>(sliders[6])[0];
    // 12.9 is truncated to 12. ChangeValue() sends no event, so the next line reports the edit.
    sampling_field->ChangeValue("12.9");
    sampling_field->send_value_changed();
    EXPECT_EQ(12, light->sampling_count());
    // The sampling edit alone counts; the refused range left no step.
    EXPECT_EQ(1, undo_steps());
}

TEST_F(model_panels_test, placed_rows_follow_an_ancestors_move)
{
    auto* g = add<group_model>("g");
    auto* light = add<directional_light>("light", g);
    auto* panel = show(new directional_light_panel(frame));
    panel->set_target(light);
    vector_box* pos = children_of<vector_box>(panel)[0];
    matrix m;
    m(1, 3) = 20.0f;
    // Only the parent's matrix changes here, not the light's own data, so the row has to react to
    // a change in an ancestor to show the new world position.
    g->set_transform_matrix(m);
    EXPECT_TRUE(near_vector(light->pos(), pos->value()));
    // Editing one field now writes the fresh other two: the light does not jump.
    const vector before = light->pos();
    // Typing x writes all three fields. Had y kept the value from before the group moved up by 20,
    // this edit would pull the light back down by 20.
    type_into_vector_field(pos, 0, before.x + 1.0f);
    EXPECT_TRUE(near_vector(before + vector(1, 0, 0), light->pos()));
}

TEST_F(model_panels_test, line_light_position_moves_the_whole_light_as_one_step)
{
    auto* light = add<line_light>("light");
    auto* panel = show(new line_light_panel(frame));
    panel->set_target(light);
    const float length = light->length();
    const float radius = light->radius();
    const vector focus = light->focus();
    // A shift of 5 along x has to reach the line and the focus point alike. If only the line
    // moved, the radius or the focus check below would fail.
    type_into_vector_field(children_of<vector_box>(panel)[0], 0, light->line_pos().x + 5.0f);
    EXPECT_NEAR(length, light->length(), 1e-3f);
    EXPECT_NEAR(radius, light->radius(), 1e-3f);
    EXPECT_TRUE(near_vector(focus + vector(5, 0, 0), light->focus()));
    EXPECT_EQ(1, undo_steps());
    // A single undo brings the focus point back too, so the move cannot be split over several
    // steps.
    history::instance().undo();
    EXPECT_TRUE(near_vector(focus, light->focus()));
}

TEST_F(model_panels_test, camera_buttons_choose_the_view_camera_and_deleting_resets_it)
{
    auto* cam = add<camera>("cam");
    auto* panel = show(new camera_panel(frame));
    int changes = 0;
    // The scoped connection ends with the test, so the lambda is not called after the counter it
    // refers to is gone.
    boost::signals2::scoped_connection counting =
        camera_view_camera::changed().connect([&changes](const property_event_args&) { ++changes; });
    wxCommandEvent e;
    panel->on_use_default_camera(e); // works without a target
    panel->set_target(cam);
    panel->on_use_this_camera(e);
    panel->on_use_this_camera(e);
    // Three calls but one change: the default camera was already in use, and choosing the same
    // camera again announces nothing.
    EXPECT_EQ(1, changes);
    EXPECT_EQ(static_cast<model_view_camera*>(cam), camera_view_camera::get());
    delete_model(cam);
    // The view must not keep a pointer to a camera that has left the document, so deleting it
    // falls back to the default camera.
    EXPECT_EQ(static_cast<model_view_camera*>(default_model_view_camera::instance()), camera_view_camera::get());
}

TEST_F(model_panels_test, the_yaw_row_keeps_distance_and_pitch)
{
    auto* cam = add<camera>("cam");
    auto* panel = show(new camera_panel(frame));
    panel->set_target(cam);
    std::vector<slider_number_box*> sliders = children_of<slider_number_box>(panel);
    // Taken before the edit, since the yaw row may move the camera but must leave its distance to
    // the focus point and its pitch alone.
    const float distance = (cam->pos() - cam->focus()).length();
    const float pitch = cam->pitch();
    sliders[2]->set_value(45.0f);
    EXPECT_NEAR(45.0f, cam->yaw(), 1e-2f);
    EXPECT_NEAR(distance, (cam->pos() - cam->focus()).length(), 1e-2f);
    EXPECT_NEAR(pitch, cam->pitch(), 1e-2f);
    // The position row has to show where the camera stands after the turn, although the edit was
    // made in another row.
    EXPECT_TRUE(near_vector(cam->pos(), children_of<vector_box>(panel)[0]->value(), 1e-2f));
}

class mesh_panel_test : public model_panels_test {
protected:
    void SetUp() override
    {
        model_panels_test::SetUp();
        // The smart pointer lets go of the mesh because add_model() takes it over on the next
        // line.
        mesh = new_box_mesh(vector(0, 0, 0), vector(10, 10, 10), 1, 1, 1).release();
        add_model(mesh, "obj1", nullptr);
        panel = show(new polygon_mesh_panel(frame));
        panel->set_target(mesh);
    }
    // The first number box in the panel is no count row, so row i is found at 1 + i. Row 2 shows
    // the number of faces.
    int count_row(int i) { return int(children_of<number_box>(panel)[1 + i]->value()); }

    polygon_mesh* mesh = nullptr;
    polygon_mesh_panel* panel = nullptr;
};

TEST_F(mesh_panel_test, freezing_the_subdivision_is_one_undo_step)
{
    const int faces = mesh->face_count();
    EXPECT_EQ(faces, count_row(2));
    panel->freeze(polygon_mesh_panel::freeze_subdiv_id);
    EXPECT_EQ(0, undo_steps()) << "level 0: nothing to bake";
    wxChoice* subdiv = children_of<wxChoice>(panel)[0];
    choose(subdiv, 2);
    EXPECT_EQ(2, mesh->subdiv_level());
    choose(subdiv, 2);
    EXPECT_EQ(1, undo_steps()) << "the same item again records nothing";
    panel->freeze(polygon_mesh_panel::freeze_subdiv_id);
    // The choice of level was the first step and the freeze is the second, although the freeze
    // replaces the faces and also resets the level.
    EXPECT_EQ(2, undo_steps());
    EXPECT_EQ(0, subdiv->GetSelection());
    // Each level turns one face into four, so two levels give 4 * 4 = 16 times as many.
    EXPECT_EQ(faces * 16, mesh->face_count());
    EXPECT_EQ(mesh->face_count(), count_row(2));
    history::instance().undo();
    // One undo has to restore the faces and the level together. With the level alone back at 2,
    // the baked faces would be subdivided again.
    EXPECT_EQ(faces, mesh->face_count());
    EXPECT_EQ(2, subdiv->GetSelection());
    EXPECT_EQ(faces, count_row(2));
}

TEST_F(mesh_panel_test, freezing_mirror_and_thickness_are_one_undo_step_each)
{
    const int faces = mesh->face_count();
    choose(children_of<wxChoice>(panel)[1], 1);
    panel->freeze(polygon_mesh_panel::freeze_mirror_id);
    // The mirrored part now consists of real faces, so the mirror returns to 0; left on, it would
    // mirror them a second time.
    EXPECT_EQ(mesh_mirror_dir(0), mesh->mirror_dir());
    EXPECT_GT(mesh->face_count(), faces);
    // Choosing the mirror and freezing it, one step each.
    EXPECT_EQ(2, undo_steps());
    panel->freeze(polygon_mesh_panel::freeze_thickness_id);
    EXPECT_EQ(2, undo_steps()) << "thickness 0: nothing to bake";
    children_of<slider_number_box>(panel)[0]->set_value(1.0f);
    // Counted anew, because the mirror freeze above has already added faces.
    const int before = mesh->face_count();
    panel->freeze(polygon_mesh_panel::freeze_thickness_id);
    // Two steps from the mirror, one for the thickness and one for its freeze. The freeze at
    // thickness 0 added none.
    EXPECT_EQ(4, undo_steps());
    EXPECT_GT(mesh->face_count(), before);
    EXPECT_FLOAT_EQ(0.0f, mesh->thickness());
}

TEST_F(mesh_panel_test, a_mesh_bound_to_a_skeleton_is_refused_a_freeze)
{
    auto* bones = add<skeleton>("skeleton1");
    {
        // Level 1 gives the subdivision freeze something to bake, so the refusal comes from the
        // skeleton and not from an empty job. The setup is not recorded, which the check for zero
        // steps relies on.
        history_suspend_scope quiet;
        mesh->set_subdiv_level(1);
        mesh->set_bound_skeleton(bones);
    }
    dialog_answers answers;
    panel->freeze(polygon_mesh_panel::freeze_subdiv_id);
    panel->freeze(polygon_mesh_panel::freeze_mirror_id);
    panel->freeze(polygon_mesh_panel::freeze_thickness_id);
    // The thickness is still 0 here and yet its freeze gives a message, so the skeleton is checked
    // before the question whether there is anything to bake.
    ASSERT_EQ(3u, answers.messages.size());
    EXPECT_EQ("To freeze the subdivision surface you need to unbind the skin from the skeleton.", answers.messages[0]);
    EXPECT_EQ("To freeze the mirror mesh you need to unbind the skin from the skeleton.", answers.messages[1]);
    EXPECT_EQ("To freeze the thickened surface you need to unbind the skin from the skeleton.", answers.messages[2]);
    EXPECT_EQ(1, mesh->subdiv_level());
    EXPECT_EQ(0, undo_steps());
    // Without a target the freeze ends before the skeleton check, so no fourth message appears.
    panel->set_target(nullptr);
    panel->freeze(polygon_mesh_panel::freeze_subdiv_id);
    EXPECT_EQ(3u, answers.messages.size()) << "no target: nothing";
}

TEST_F(model_panels_test, model_panel_renames_once_and_applies_an_unedited_matrix_exactly)
{
    auto* g = add<group_model>("g");
    auto* panel = show(new model_panel(frame));
    wxTextCtrl* name = children_of<wxTextCtrl>(panel)[0];
    EXPECT_FALSE(name->IsEnabled());
    panel->edit_matrix(); // no target: no dialog
    panel->set_target(g);
    name->SetValue("renamed");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, name->GetId());
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = WXK_RETURN;
    name->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ("renamed", g->name());
    EXPECT_EQ(1, undo_steps());

    matrix m;
    // Both numbers have more digits than the dialog shows. Read back from the text they would
    // become 1.23 and 0.33, and the exact comparison below would fail.
    m(0, 3) = 1.23456f;
    m(0, 0) = 0.3333333f;
    {
        history_suspend_scope quiet;
        g->set_transform_matrix(m);
    }
    dialog_answers answers;
    // Accepts the dialog without touching a field.
    answers.answer = [](wxDialog*) { return wxID_OK; };
    panel->edit_matrix();
    EXPECT_EQ(1, answers.dialogs);
    EXPECT_TRUE(m == g->globalization_matrix()) << "not rounded to two decimals";
}

// The string constructor repeats a single byte only; this repeats a whole sequence, such as the
// three bytes of one Japanese character.
std::string repeated(const std::string& text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Enter and leaving the name field with the name unchanged keep every byte of it:
// the window shows names as 1,000-character excerpts, and the field holds at most
// 65,535 characters. Leaving records no step. An edit is written as the field shows
// it, also one that keeps the text's length; a name changed elsewhere while the field
// has the focus is left whole by leaving it.
TEST_F(model_panels_test, model_panel_keeps_a_long_name_it_leaves_unchanged)
{
    // The rows lie on both sides of the two limits: 1500 is over the 1,000 shown, and 70000 is
    // over the 65,535 held. The last name takes 3 * 70000 + 1 = 210,001 bytes, and its final byte
    // begins a UTF-8 sequence that never ends, so the name cannot be rebuilt from the text in the
    // field.
    const struct {
        const char* label;
        std::string name;
    } names[] = {
        {"short", "short"},
        {"longer than the window shows", std::string(1500, 'n')},
        {"longer than the field holds", "long " + std::string(70000, 'n') + " end"},
        {"japanese longer than the field holds, a byte not UTF-8 last", repeated("\xe6\x97\xa5", 70000) + "\xe9"},
    };
    // Enter is followed by leaving the field, so the name is offered for writing twice and the
    // second time must not undo or repeat the first.
    const struct {
        const char* label;
        bool enter;
    } ways[] = {{"Enter, then leaving the field", true}, {"leaving the field", false}};
    auto* g = add<group_model>("g");
    auto* panel = show(new model_panel(frame));
    wxTextCtrl* field = children_of<wxTextCtrl>(panel)[0];
    // The events go straight to the field's handler, so the test does not depend on the window
    // system really giving it the focus.
    const auto focus = [field](wxEventType type) {
        wxFocusEvent e(type, field->GetId());
        field->GetEventHandler()->ProcessEvent(e);
    };
    const auto press_enter = [field] {
        wxKeyEvent enter(wxEVT_CHAR);
        enter.m_keyCode = WXK_RETURN;
        field->GetEventHandler()->ProcessEvent(enter);
    };
    // Compared by size first: a failure does not print megabytes.
    const auto named = [g](const std::string& name) { return g->name().size() == name.size() && g->name() == name; };
    for (const auto& row : names) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(row.label) + ", " + way.label);
            g->set_name(row.name);
            panel->set_target(g);
            // Counted after set_name(), which may record a step of its own; only the steps made
            // through the field matter.
            const int steps = history::instance().count();
            focus(wxEVT_SET_FOCUS);
            if (way.enter) {
                press_enter();
                EXPECT_TRUE(named(row.name)) << "Enter";
            }
            focus(wxEVT_KILL_FOCUS);
            EXPECT_TRUE(named(row.name)) << "left";
            EXPECT_EQ(history::instance().count(), steps);

            // The first character typed over: the text keeps its length.
            focus(wxEVT_SET_FOCUS);
            wxString typed = field->GetValue();
            // Swaps X for Y if the text already begins with X, so the text always differs. Its
            // length does not, so comparing lengths would miss the edit.
            typed[0] = typed[0] == 'X' ? 'Y' : 'X';
            // No event is sent, so the panel has to find the edit by looking at the text when
            // Enter is pressed or the focus leaves.
            field->ChangeValue(typed);
            if (way.enter) press_enter();
            focus(wxEVT_KILL_FOCUS);
            // The expected name comes from typed and not from row.name, because for the longer
            // names the field held a shortened text.
            EXPECT_TRUE(named(to_std_string(typed))) << "edited, " << g->name().size() << " bytes";

            // Renamed by a script while the field has the focus.
            const std::string other = "other " + row.name;
            focus(wxEVT_SET_FOCUS);
            // What the field held when it got the focus is now out of date. Leaving the field must
            // not write that old text over the new name.
            g->set_name(other);
            if (way.enter) press_enter();
            focus(wxEVT_KILL_FOCUS);
            EXPECT_TRUE(named(other)) << "renamed elsewhere, " << g->name().size() << " bytes";
            // Lets go of the group, so the next round renames it with no target set and
            // set_target() starts afresh.
            panel->set_target(nullptr);
        }
    }
    // An edited field writes what it shows.
    panel->set_target(g);
    field->ChangeValue(wxT("edited"));
    press_enter();
    EXPECT_EQ(g->name(), "edited");
}

TEST_F(model_panels_test, matrix_dialog_shows_two_decimals_and_resets_to_the_identity)
{
    matrix_setting_dialog dialog(frame);
    matrix m;
    m(1, 2) = 2.345f;
    // The bottom row can be set from code though not typed into, which the checks on this field
    // below rely on.
    m(3, 0) = 4.0f;
    dialog.set_matrix(m);
    EXPECT_EQ("1.00", dialog.field(0, 0)->GetValue());
    EXPECT_EQ("0.00", dialog.field(0, 1)->GetValue());
    EXPECT_FALSE(dialog.field(3, 0)->IsEditable());
    // The field shows 2.345 with two decimals only, so exact equality means that a field nobody
    // has edited gives back the number it was set from and not its text.
    EXPECT_TRUE(m == dialog.matrix());
    // Once edited, a field counts by its text: the leading number is used, here 7.5, and text
    // without one gives 0.
    dialog.field(1, 2)->SetValue("7.5abc");
    dialog.field(2, 2)->SetValue("x");
    EXPECT_FLOAT_EQ(7.5f, dialog.matrix()(1, 2)) << "a number followed by other text";
    EXPECT_FLOAT_EQ(0.0f, dialog.matrix()(2, 2)) << "text that is no number";
    dialog.set_default();
    EXPECT_TRUE(matrix() == dialog.matrix());
    // The reset has to reach the read-only row as well, where the 4 set above stood.
    EXPECT_EQ("0.00", dialog.field(3, 0)->GetValue());
}

// The title bar shows the whole title ("Transformation matrix setting", drawn bold)
// beside its icon and buttons, which take about 90 pixels under openbox.
TEST_F(model_panels_test, matrix_dialog_is_wide_enough_for_its_title)
{
    matrix_setting_dialog dialog(frame);
    wxFont bold = dialog.GetFont();
    bold.MakeBold();
    int title = 0;
    // Measured with the bold copy, since the dialog's own font would give a narrower title and
    // make the check too easy to pass.
    dialog.GetTextExtent(dialog.GetTitle(), &title, nullptr, nullptr, nullptr, &bold);
    EXPECT_GE(dialog.GetSize().x, title + 90) << "title " << title;
}

// Kept up for a screenshot taken from outside (run by hand with the filter).
TEST_F(model_panels_test, DISABLED_show_matrix_dialog_for_screenshot)
{
    // Made with new because Destroy() deletes the window itself; a dialog on the stack would be
    // destroyed twice.
    auto* dialog = new matrix_setting_dialog(frame);
    dialog->set_matrix(matrix());
    dialog->Show();
    // Handling events in between lets the dialog paint and stay responsive while the picture is
    // taken.
    for (int i = 0; i < 60; ++i) pump_events(10);
    dialog->Destroy();
}

} // namespace
} // namespace pelarn::test

namespace pelarn::test {
namespace {

TEST_F(model_panels_test, template_panel_edits_alpha_without_undo_and_follows_loads)
{
    const std::string first = resource_directory() + "camera.png";
    const std::string second = resource_directory() + "skeleton.png";
    // A raw pointer is enough here, as add_model() puts the plane into the document.
    auto* plane = new template_plane(first);
    add_model(plane, "template1", nullptr);
    auto* panel = show(new template_plane_panel(frame));
    panel->set_target(plane);
    wxTextCtrl* filename = children_of<wxTextCtrl>(panel)[0];
    EXPECT_EQ(wxString::FromUTF8(first), filename->GetValue());
    children_of<slider_number_box>(panel)[0]->set_value(0.5f);
    EXPECT_FLOAT_EQ(0.5f, plane->alpha());
    // Unlike the other rows, this one changes its model without a history step.
    EXPECT_EQ(0, undo_steps());

    image_box* thumbnail = children_of<image_box>(panel)[0];
    // ConvertToImage() makes an image of its own, so this one keeps the old picture when the
    // thumbnail changes.
    const wxImage before = thumbnail->bitmap().ConvertToImage();
    plane->load(second);
    EXPECT_EQ(wxString::FromUTF8(second), filename->GetValue());
    const wxImage after = thumbnail->bitmap().ConvertToImage();
    // The thumbnail is 96 by 96 pixels with three colour bytes each, 27,648 bytes in all. One
    // differing byte is enough to show that the picture changed.
    EXPECT_NE(0, memcmp(before.GetData(), after.GetData(), 3 * 96 * 96)) << "the thumbnail follows the load";

    // A failed load keeps the picture and the rows.
    EXPECT_THROW(plane->load(resource_directory() + "no such picture.png"), std::runtime_error);
    // The failed load must leave the plane usable, with the second picture still in place, and the
    // row must not show the path that could not be opened.
    EXPECT_TRUE(plane->ok());
    EXPECT_EQ(wxString::FromUTF8(second), filename->GetValue());
}

} // namespace
} // namespace pelarn::test
