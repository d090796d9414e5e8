// The mesh, skin and skeleton commands: which models each acts on, one undo step
// under its group name, the kept distance dialog, and the bind-skin flow.
#include "commands/mesh_commands.h"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "commands/command_manager.h"
#include "commands/commands_test_fixture.h"
#include "commands/input_number_dialog.h"
#include "controls/slider_number_box.h"
#include "core/document.h"
#include "core/history.h"
#include "core/memento.h"
#include "materials/material_lists.h"
#include "materials/normal_material.h"
#include "models/group_model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/skin/rigid_skin_binder.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

// The helpers that build scenes clear the history as their last act, so a test that counts steps
// afterwards sees only what its commands recorded.
class mesh_commands_test : public test::commands_test {
protected:
    static void exec(const char* name) { command_manager::instance().exec(name); }
    // The description of the newest undo step, empty when there is none.
    static std::string last_step()
    {
        // The index is negative when there is no step, so memento_at is never asked for a negative
        // position.
        const history& h = history::instance();
        return h.index() >= 0 ? h.memento_at(h.index())->description() : std::string();
    }
    // Compares against shown rather than against one hidden state, so any other visibility counts
    // as hidden.
    static bool hidden(const polygon_mesh& m, int v) { return m.vertices()[v].visibility != visibility::shown; }

    // The group goes into the document first and then under the root. Its selection is set before
    // the history is cleared, so neither setup step can show up in a test's count.
    group_model* add_group(bool selected)
    {
        auto* g = new group_model;
        document::instance().add_data(g);
        model::root()->add_child(g);
        g->set_select(selected);
        history::instance().clear();
        return g;
    }

    // Builds the smallest useful chain: joints()[0] is a root at the origin and joints()[1] its
    // child, 20 along y. Moving the root therefore shows in the child's position, which the pose
    // tests rely on.
    skeleton* add_skeleton()
    {
        auto* s = new skeleton;
        document::instance().add_data(s);
        model::root()->add_child(s);
        {
            // The editor lives in its own block so that it has finished before the history is
            // cleared below.
            skeleton_elements edit(*s);
            auto* a = new joint(*s, vector(0, 0, 0));
            edit.add_root(a);
            a->add_child(new joint(*s, vector(0, 20, 0)), true);
        }
        history::instance().clear();
        return s;
    }
};

// Neither a nor b is selected itself. They are reached only through their selected group, while
// outside is neither selected nor below a selected model.
TEST_F(mesh_commands_test, vertex_commands_act_below_a_selected_group_as_one_named_step)
{
    group_model* group = add_group(true);
    polygon_mesh* a = add_box("a", false, group);
    polygon_mesh* b = add_box("b", false, group);
    polygon_mesh* outside = add_box("outside", false);
    // Vertex 0 is selected in all three meshes, so if outside stays unchanged, that is because of
    // which models the command acts on and not for want of selected vertices.
    for (polygon_mesh* m : {a, b, outside}) m->set_vertex_select(0, true);
    history::instance().clear();

    exec("hide_selected_vertices");
    EXPECT_TRUE(hidden(*a, 0) && hidden(*b, 0));
    EXPECT_FALSE(hidden(*outside, 0));
    EXPECT_FALSE(hidden(*a, 1));
    // Two meshes changed, yet one step must cover both, or a single undo would restore only one of
    // them.
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_EQ(last_step(), "hide_selected_vertices");

    exec("show_all_vertices");
    EXPECT_FALSE(hidden(*a, 0) || hidden(*b, 0));
    EXPECT_EQ(last_step(), "show_all_vertices");

    exec("fix_selected_vertices");
    EXPECT_TRUE(a->vertices()[0].fix && b->vertices()[0].fix);
    EXPECT_FALSE(a->vertices()[1].fix || outside->vertices()[0].fix);
    // The step name is not always the command name: fix_selected_vertices records fix_vertices,
    // and the unfix command follows the same pattern.
    EXPECT_EQ(last_step(), "fix_vertices");
    exec("unfix_selected_vertices");
    EXPECT_FALSE(a->vertices()[0].fix);
    EXPECT_EQ(last_step(), "unfix_vertices");

    // The newest step is the unfix, so undoing it brings the fixed flag back on both meshes at
    // once.
    exec("undo");
    EXPECT_TRUE(a->vertices()[0].fix && b->vertices()[0].fix);
}

// The child is selected and also lies below a selected parent, so a careless walk would visit it
// twice. Corners 0 1 2 3 reversed twice are 0 1 2 3 again, and the command would seem to have done
// nothing.
TEST_F(mesh_commands_test, reverse_selected_faces_reverses_a_mesh_and_its_selected_child_once)
{
    polygon_mesh* parent = add_box("parent", true);
    polygon_mesh* child = add_box("child", true, parent);
    parent->set_face_select(0, true);
    child->set_face_select(0, true);
    // Taken by value because the command changes the face in place. The same copy serves for the
    // child too, which relies on both boxes numbering their corners alike.
    const face before = parent->faces()[0];
    exec("reverse_selected_faces");
    EXPECT_EQ(last_step(), "reverse_faces");
    for (polygon_mesh* m : {parent, child}) {
        const face& f = m->faces()[0];
        // Only the first angle_count entries of vertex_indices are compared, so a differing count
        // must end the test before the ranges are built.
        ASSERT_EQ(f.angle_count, before.angle_count);
        // Reversed exactly once: the corner order runs the other way.
        std::vector<int> forward(before.vertex_indices.begin(), before.vertex_indices.begin() + before.angle_count);
        std::vector<int> now(f.vertex_indices.begin(), f.vertex_indices.begin() + f.angle_count);
        std::reverse(now.begin(), now.end());
        EXPECT_TRUE(std::is_permutation(now.begin(), now.end(), forward.begin()));
        EXPECT_NE(std::vector<int>(f.vertex_indices.begin(), f.vertex_indices.begin() + f.angle_count), forward)
            << m->name();
    }
}

TEST_F(mesh_commands_test, merge_selected_vertices_merges_each_mesh_apart)
{
    polygon_mesh* a = add_box("a", true);
    polygon_mesh* b = add_box("b", true);
    const int count = a->vertex_count();
    for (polygon_mesh* m : {a, b}) {
        m->set_vertex_select(0, true);
        m->set_vertex_select(1, true);
    }
    exec("merge_selected_vertices");
    // Two selected vertices become one, so each mesh loses exactly one: 8 vertices would become 7.
    // Both meshes must lose theirs, which shows that the vertices are not merged across meshes.
    EXPECT_EQ(a->vertex_count(), count - 1);
    EXPECT_EQ(b->vertex_count(), count - 1);
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_EQ(last_step(), "merge_selected_vertices");
}

// The group is selected but has no mesh below it. A command that finds nothing to act on must not
// leave an empty step for the user to undo.
TEST_F(mesh_commands_test, a_selection_without_meshes_records_nothing)
{
    add_group(true);
    exec("hide_selected_vertices");
    exec("conform_face_normals");
    EXPECT_EQ(history::instance().count(), 0);
}

// Answers the distance dialog: types the value and presses OK (or cancels).
int answer_distance(wxDialog& dialog, float value, bool ok, float* shown)
{
    // An unexpected dialog is reported as a test failure and cancelled, so the command still gets
    // an answer and returns.
    auto* numbers = dynamic_cast<input_number_dialog*>(&dialog);
    if (!numbers) {
        ADD_FAILURE() << "the distance dialog was expected";
        return wxID_CANCEL;
    }
    // Read before the new value is typed, since afterwards it would only give back what this
    // function set.
    if (shown) *shown = numbers->value();
    // The value is typed even when the answer is cancel. The merge test depends on this: 3 is
    // entered in the cancelled run and must be showing in the next one.
    numbers->number()->set_value(value);
    return ok ? wxID_OK : wxID_CANCEL;
}

TEST_F(mesh_commands_test, merge_near_vertices_asks_for_the_distance_and_keeps_it)
{
    polygon_mesh* mesh = add_box("box", true);
    const int count = mesh->vertex_count();
    // Starts at a value that neither run types, so finding 3 later proves that the dialog was
    // really read.
    float shown = -1;
    {
        test::dialog_answers answers;
        answers.then([&](wxDialog& d) { return answer_distance(d, 3.0f, false, nullptr); });
        exec("merge_near_vertices");
        EXPECT_EQ(answers.titles.at(0), "Input merge distance threshold.");
    }
    // Cancelling must leave both the history and the mesh as they were, although a distance was
    // typed.
    EXPECT_EQ(history::instance().count(), 0);
    EXPECT_EQ(mesh->vertex_count(), count);
    {
        test::dialog_answers answers;
        // The box's corners lie 10 apart: a distance of 20 merges them all.
        answers.then([&](wxDialog& d) { return answer_distance(d, 20.0f, true, &shown); });
        exec("merge_near_vertices");
    }
    EXPECT_FLOAT_EQ(shown, 3.0f);  // the value left by the cancelled run
    // Only a drop in the count is checked, so the test does not depend on how many vertices remain
    // after the merge.
    EXPECT_LT(mesh->vertex_count(), count);
    EXPECT_EQ(last_step(), "merge_near_vertices");
}

TEST_F(mesh_commands_test, select_faces_by_selected_material_selects_the_faces_of_those_materials)
{
    auto* wood = new normal_material;
    document::instance().add_data(wood);
    auto* stone = new normal_material;
    document::instance().add_data(stone);
    find_material_list()->push_back(wood);
    find_material_list()->push_back(stone);
    polygon_mesh* a = add_box("a", true);
    polygon_mesh* b = add_box("b", true);
    // Selected like the other two but given neither material, so it shows that a selected mesh
    // alone does not get its faces selected.
    polygon_mesh* untouched = add_box("c", true);
    {
        polygon_mesh_elements edit_a(a);
        edit_a.faces()[0].material = wood;
        edit_a.faces()[1].material = stone;
        polygon_mesh_elements edit_b(b);
        // A different face index from the one used in a, so the match has to come from the
        // material and not from the position in the face list.
        edit_b.faces()[2].material = wood;
    }
    // Only wood is selected. Face 1 of a carries stone and must therefore stay unselected.
    wood->set_select(true);
    history::instance().clear();

    exec("select_faces_by_selected_material");
    EXPECT_TRUE(a->faces()[0].select);
    EXPECT_FALSE(a->faces()[1].select);
    EXPECT_TRUE(b->faces()[2].select);
    for (const face& f : untouched->faces()) EXPECT_FALSE(f.select);
}

// Something is selected, but the group holds no mesh to bind, so the command must answer with an
// error message.
TEST_F(mesh_commands_test, bind_skin_without_a_bindable_selection_says_so)
{
    add_group(true);
    test::dialog_answers answers;
    answers.then_message(wxID_OK);
    exec("bind_skin");
    EXPECT_EQ(answers.messages.at(0), "No skin bindable model is selected");
    EXPECT_EQ(answers.titles.at(0), "Error");
}

// The bind-skin dialog as the command sees it: a chosen skeleton and a binder that
// reports its own end and may fail.
class fake_bind_skin_dialog : public wxDialog, public skin_binding_choice {
public:
    explicit fake_bind_skin_dialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, wxT("Bind skin")) {}
    skeleton* selected_skeleton() const override { return chosen; }
    // Defined further down, because it needs the complete counted_binder, which in turn uses the
    // counter declared here.
    std::unique_ptr<skin_binder> create_binder() const override;
    // Set by choose_skeleton while the dialog is being answered. The dialog does not own the
    // skeleton.
    skeleton* chosen = nullptr;
    bool failing = false;
    // Raised and lowered by the binder's constructor and destructor. Zero after a command means
    // that every binder it was given has been destroyed, also when binding threw.
    static int live_binders;
};
int fake_bind_skin_dialog::live_binders = 0;

// Binds like the rigid binder but counts its live instances and can be told to fail. The using
// declaration keeps the base's other bind overloads visible, which the override would otherwise
// hide.
class counted_binder : public rigid_skin_binder {
public:
    explicit counted_binder(bool failing) : failing_(failing) { ++fake_bind_skin_dialog::live_binders; }
    ~counted_binder() override { --fake_bind_skin_dialog::live_binders; }
    using rigid_skin_binder::bind;
    void bind(const vector& point, const joint_bones& bones, std::vector<float>& weights) override
    {
        // Throws before the base is called, so the weights are left untouched by the failing call.
        if (failing_) throw std::runtime_error("binding failed");
        rigid_skin_binder::bind(point, bones, weights);
    }

private:
    bool failing_;
};

std::unique_ptr<skin_binder> fake_bind_skin_dialog::create_binder() const
{
    // The caller owns the binder. The failing flag is copied at this moment, so it has to be set
    // on the dialog before the binder is requested.
    return std::make_unique<counted_binder>(failing);
}

// The command keeps its dialog for the process: every test answers whichever it shows.
void use_fake_bind_skin_dialog()
{
    set_bind_skin_dialog_factory([](wxWindow* parent) { return new fake_bind_skin_dialog(parent); });
}

// Both arguments are captured by value because the answer runs later, when the command shows its
// dialog and this function has long returned.
test::dialog_answers::answer choose_skeleton(skeleton* chosen, bool failing)
{
    return [chosen, failing](wxDialog& d) {
        auto* dialog = dynamic_cast<fake_bind_skin_dialog*>(&d);
        if (!dialog) {
            ADD_FAILURE() << "the bind skin dialog was expected";
            // The casts give both return statements the plain type int instead of the library's id
            // type.
            return static_cast<int>(wxID_CANCEL);
        }
        // Both fields are set on every answer. The dialog may be left over from an earlier test,
        // still holding that test's skeleton and failing flag.
        dialog->chosen = chosen;
        dialog->failing = failing;
        return static_cast<int>(wxID_OK);
    };
}

TEST_F(mesh_commands_test, bind_skin_binds_every_selected_mesh_as_one_step)
{
    skeleton* bones = add_skeleton();
    polygon_mesh* a = add_box("a", true);
    polygon_mesh* b = add_box("b", true);
    use_fake_bind_skin_dialog();
    {
        test::dialog_answers answers;
        answers.then(choose_skeleton(bones, false));
        exec("bind_skin");
    }
    EXPECT_EQ(a->bound_skeleton(), bones);
    EXPECT_EQ(b->bound_skeleton(), bones);
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_EQ(last_step(), "bind skin");
    EXPECT_EQ(fake_bind_skin_dialog::live_binders, 0);

    // One undo must release both meshes, since they were bound in a single step.
    exec("undo");
    EXPECT_EQ(a->bound_skeleton(), nullptr);
    EXPECT_EQ(b->bound_skeleton(), nullptr);
}

TEST_F(mesh_commands_test, a_failing_binding_frees_its_binder_and_closes_its_step)
{
    skeleton* bones = add_skeleton();
    add_box("a", true);
    use_fake_bind_skin_dialog();
    {
        test::dialog_answers answers;
        answers.then(choose_skeleton(bones, true));
        // The binder's exception has to pass through the command up to the caller, yet the binder
        // must be freed and the history group closed on the way out.
        EXPECT_THROW_MESSAGE(exec("bind_skin"), std::runtime_error, "binding failed");
    }
    EXPECT_EQ(fake_bind_skin_dialog::live_binders, 0);
    EXPECT_FALSE(history::instance().is_grouping());
}

// The two commands differ in reach. With only the group selected, unbind_skin leaves the mesh
// below it alone, while reset_skin_pose goes down to that mesh and restores its skeleton.
TEST_F(mesh_commands_test, unbind_skin_keeps_unselected_children_bound_and_reset_reaches_them)
{
    skeleton* bones = add_skeleton();
    group_model* group = add_group(true);
    polygon_mesh* child = add_box("child", false, group);
    child->set_bound_skeleton(bones);
    rigid_skin_binder binder;
    child->bind_skeleton(binder);
    // A copy of the child joint's position at the time of binding, which is the pose the reset has
    // to bring back.
    const vector rest = bones->joints()[1]->pos();
    {
        skeleton_elements edit(*bones);
        trs_transform moved = bones->joints()[0]->transform();
        // Only the root is moved, by 5 along x. The child joint is carried along, and its position
        // is what the test compares.
        moved.translation += vector(5, 0, 0);
        bones->joints()[0]->set_transform(moved);
    }
    // Without a real change of pose, the later check for the rest position would pass even if the
    // reset did nothing.
    ASSERT_NE(bones->joints()[1]->pos(), rest);

    exec("unbind_skin");
    EXPECT_EQ(child->bound_skeleton(), bones);
    exec("reset_skin_pose");
    EXPECT_EQ(bones->joints()[1]->pos(), rest);
    EXPECT_EQ(last_step(), "reset_skin_pose");

    // Now the mesh itself is selected, so the same command that skipped it before unbinds it.
    child->set_select(true);
    exec("unbind_skin");
    EXPECT_EQ(child->bound_skeleton(), nullptr);
    EXPECT_EQ(last_step(), "unbind skin");
}

TEST_F(mesh_commands_test, skeleton_commands_act_on_the_selected_skeletons)
{
    skeleton* bones = add_skeleton();
    polygon_mesh* first = add_box("first", false);
    polygon_mesh* second = add_box("second", false);
    rigid_skin_binder binder;
    // Both meshes share one skeleton and stay unselected, so the later unbinding can reach them
    // only through that skeleton.
    for (polygon_mesh* m : {first, second}) {
        m->set_bound_skeleton(bones);
        m->bind_skeleton(binder);
    }
    const vector rest = bones->joints()[1]->pos();
    {
        skeleton_elements edit(*bones);
        trs_transform moved = bones->joints()[0]->transform();
        moved.translation += vector(0, 0, 7);
        bones->joints()[0]->set_transform(moved);
    }
    history::instance().clear();
    exec("reset_skeleton_pose");
    EXPECT_EQ(history::instance().count(), 0);  // the skeleton is not selected
    bones->set_select(true);
    exec("reset_skeleton_pose");
    EXPECT_EQ(bones->joints()[1]->pos(), rest);
    EXPECT_EQ(last_step(), "reset_skeleton_pose");

    // A joint turned away from its child faces it again.
    {
        skeleton_elements edit(*bones);
        trs_transform turned = bones->joints()[0]->transform();
        // A quarter turn about z, while the child lies along y from this joint, so the joint's
        // axes no longer match the direction to the child.
        turned.rotation = quaternion(90.0f, vector(0, 0, 1));
        bones->joints()[0]->set_transform(turned);
    }
    // The joint is selected in addition to its skeleton, which is still selected from the pose
    // reset above.
    bones->joints()[0]->set_select(true);
    history::instance().clear();
    exec("orient_joints");
    EXPECT_EQ(last_step(), "orient_joints");

    exec("unbind_all_skins_from_skeleton");
    EXPECT_EQ(first->bound_skeleton(), nullptr);
    EXPECT_EQ(second->bound_skeleton(), nullptr);
    EXPECT_EQ(last_step(), "unbind_all_skins_from_skeleton");
    // Undo must restore the link to the same skeleton object, not just some binding.
    exec("undo");
    EXPECT_EQ(first->bound_skeleton(), bones);
}

// A material that lifts every point by 2 along its normal.
class lifting_material : public normal_material {
public:
    // The result ignores both arguments, so the test needs no texture coordinates or image to get
    // a displacement.
    float displacement(const uv&, const vector&) const override { return 2.0f; }
};

TEST_F(mesh_commands_test, apply_displacement_moves_the_selected_vertices_of_displaced_faces)
{
    auto* lift = new lifting_material;
    document::instance().add_data(lift);
    polygon_mesh* mesh = add_box("box", true);
    {
        polygon_mesh_elements edit(mesh);
        // Every face gets the displaced material, so the vertex selection alone decides which
        // vertices move.
        for (face& f : edit.faces()) f.material = lift;
    }
    mesh->set_vertex_select(0, true);
    history::instance().clear();
    // Both positions are copied before the command runs; references would follow the vertices and
    // make the comparisons meaningless.
    const vector moved = mesh->vertices()[0].pos;
    const vector kept = mesh->vertices()[1].pos;
    exec("apply_displacement");
    EXPECT_NE(mesh->vertices()[0].pos, moved);
    EXPECT_EQ(mesh->vertices()[1].pos, kept);
    EXPECT_EQ(last_step(), "apply_displacement");
}

TEST_F(mesh_commands_test, merge_selected_edges_welds_onto_the_first_edge)
{
    polygon_mesh* mesh = add_box("box", true);
    const int count = mesh->vertex_count();
    // Two opposite edges of one face.
    const face& f = mesh->faces()[0];
    mesh->set_edge_select(f.edge_indices[0], true);
    // Edges 0 and 2 of a four-sided face share no corner. The face reference points into the mesh,
    // so it is read only before the command changes the mesh.
    mesh->set_edge_select(f.edge_indices[2], true);
    exec("merge_selected_edges");
    // Two separate edges have four end vertices, and welding one onto the other leaves two, so the
    // mesh loses two.
    EXPECT_EQ(mesh->vertex_count(), count - 2);
    EXPECT_EQ(last_step(), "merge_selected_edges");
}

} // namespace
} // namespace pelarn
