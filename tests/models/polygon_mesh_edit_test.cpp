// The edit protocol and the elements undo record.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "core/document.h"
#include "core/history.h"
#include "models/mesh_normals.h"
#include "models/mesh_normals_beside.h"
#include "models/mesh_test_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "models/polygon_mesh_elements_memento.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Gives null if the newest record is of another kind. Needs at least one record, and looks at the
// end of the history, not at the current undo position.
const polygon_mesh_elements_memento* last_record()
{
    const history& h = history::instance();
    return dynamic_cast<const polygon_mesh_elements_memento*>(h.memento_at(h.count() - 1));
}

TEST_F(mesh_test, nested_levels_only_count_and_the_outermost_close_decides)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    mesh->begin_edit();
    mesh->begin_edit();
    // The temporary opens a third level and closes it at the end of this statement, so the write
    // is made inside an edit.
    polygon_mesh_elements(mesh).vertices()[0].pos.z = 1.0f;
    // This inner close asks for no record, but only the outermost close counts, and that one
    // passes true.
    mesh->end_edit(false);
    EXPECT_TRUE(mesh->is_editing());
    EXPECT_EQ(hist().count(), 0);
    mesh->end_edit(true);
    EXPECT_FALSE(mesh->is_editing());
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(mesh->vertices()[0].pos.z, 0.0f);
}

// Dropping concerns the record and the events, not the data: the vertex keeps its new position and
// there is nothing to undo.
TEST_F(mesh_test, an_outermost_close_without_record_drops_the_change_silently)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    event_log log(*mesh);
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[0].pos.z = 1.0f;
        e.set_record(false);
    }
    EXPECT_EQ(hist().count(), 0);
    EXPECT_TRUE(log.names().empty());
    EXPECT_EQ(mesh->vertices()[0].pos.z, 1.0f);
}

// Selections of vertices, edges, faces and face corners are not part of what the record compares,
// and neither is a vertex normal. Writing them alone therefore counts as no change.
TEST_F(mesh_test, an_edit_that_changes_nothing_saved_records_nothing_and_fires_nothing)
{
    polygon_mesh* mesh = add_mesh(grid_positions(2), grid_faces(2));
    event_log log(*mesh);
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[3].select = true;
        e.edges()[2].select = true;
        e.faces()[1].select = true;
        e.faces()[1].set_uv_selected(2, true);
        e.vertices()[0].normal = vector(5, 5, 5);
    }
    EXPECT_EQ(hist().count(), 0);
    EXPECT_TRUE(log.names().empty());
}

TEST_F(mesh_test, moving_one_vertex_of_a_large_mesh_keeps_one_record)
{
    // A grid of 31 cells per side has 32 * 32 = 1024 vertices.
    polygon_mesh* mesh = add_mesh(grid_positions(31), grid_faces(31));
    ASSERT_EQ(mesh->vertex_count(), 1024);
    const std::string before = mesh_dump(*mesh);
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[500].pos.z = 2.0f;
    }
    const std::string after = mesh_dump(*mesh);
    const polygon_mesh_elements_memento* record = last_record();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->vertex_records().size(), 1u);
    // The record names the vertex by index and holds its position from before the edit, so z is 0
    // here and not 2.
    EXPECT_EQ(record->vertex_records()[0].index, 500);
    EXPECT_EQ(record->vertex_records()[0].pos.z, 0.0f);
    EXPECT_TRUE(record->edge_records().empty());
    // Moving a vertex also tilts the faces around it, but their normals are derived again and need
    // no face records.
    EXPECT_TRUE(record->face_records().empty());

    // The log is connected only now, so it holds the events of the undo alone, and it is cleared
    // before the redo for the same reason.
    event_log log(*mesh);
    hist().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(log.names(), element_events());
    log.clear();
    hist().redo();
    EXPECT_EQ(mesh_dump(*mesh), after);
    EXPECT_EQ(log.names(), element_events());
}

// Changing a single flag of one vertex is enough to send all eight events. For one quad the first
// three carry the counts 4, 4 and 1 as new values, and the fourth carries none.
TEST_F(mesh_test, the_end_of_an_edit_fires_the_eight_element_events_with_counts)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    std::vector<property_event_args> events;
    auto c = mesh->property_changed.connect([&](property_event_args e) { events.push_back(e); });
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[0].fix = true;
    }
    // Disconnected before the checks because the handler refers to the local vector, while the
    // mesh lives on in the document until TearDown.
    c.disconnect();
    ASSERT_EQ(events.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(events[i].name(), element_events()[i]);
    EXPECT_EQ(boost::any_cast<int>(events[0].new_value()), 4);
    EXPECT_FALSE(events[0].has_old_value());
    EXPECT_EQ(boost::any_cast<int>(events[1].new_value()), 4);
    EXPECT_EQ(boost::any_cast<int>(events[2].new_value()), 1);
    EXPECT_FALSE(events[3].has_new_value());
}

TEST_F(mesh_test, appended_elements_go_on_undo_and_come_back_on_redo)
{
    plain_test_material red;
    red.set_name("red");
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    const std::string before = mesh_dump(*mesh);
    {
        polygon_mesh_elements e(mesh);
        e.vertices().emplace_back(vector(2, 0, 0));
        e.vertices().emplace_back(vector(2, 1, 0));
        // The grid has vertices 0 to 3, so the two appended ones are 4 and 5, and the new face
        // joins them to the existing vertex 1.
        face f(1, 4, 5, &red, true);
        f.uv_list[1] = uv(0.25f, 0.75f);
        f.set_uv_selected(1, true);
        e.faces().push_back(f);
        // The edges have to be built again after the faces change; the empty list says that there
        // are no edges apart from those of the faces.
        mesh->build_edges({});
    }
    const polygon_mesh_elements_memento* record = last_record();
    ASSERT_NE(record, nullptr);
    // The saved count is the one before the edit. Undo cuts the array back to 4, and the two
    // vertex records stand for the appended vertices that redo has to bring back.
    EXPECT_EQ(record->saved_vertex_count(), 4);
    EXPECT_EQ(record->vertex_records().size(), 2u);

    hist().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
    hist().redo();
    ASSERT_EQ(mesh->vertex_count(), 6);
    ASSERT_EQ(mesh->face_count(), 2);
    const face& back = mesh->faces()[1];
    EXPECT_EQ(back.vertex_indices[1], 4);
    EXPECT_EQ(back.uv_list[1].v, 0.75f);
    // The corner was selected when the face was added, but selection is not recorded, so redo
    // returns the face unselected with its coordinates and material intact.
    EXPECT_FALSE(back.uv_selected(1));
    EXPECT_FALSE(back.select);
    EXPECT_EQ(back.material, &red);
    EXPECT_EQ(mesh->vertices()[5].pos, vector(2, 1, 0));
}

TEST_F(mesh_test, a_deleted_face_comes_back_with_its_material)
{
    plain_test_material red;
    red.set_name("red");
    std::vector<face> faces = grid_faces(2);
    faces[3].material = &red;
    polygon_mesh* mesh = add_mesh(grid_positions(2), faces);
    const std::string before = mesh_dump(*mesh);
    {
        polygon_mesh_elements e(mesh);
        // Removes face 3, the only one with a material, so the undo has to restore the pointer as
        // well as the corners.
        e.faces().pop_back();
        mesh->build_edges({});
    }
    EXPECT_EQ(mesh->face_count(), 3);
    hist().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(mesh->faces()[3].material, &red);
}

// Without a place in the document the mesh leaves no undo step, but closing the edit still derives
// the normals and sends the events. Lifting vertex 2 tilts the only face away from (0, 0, 1).
TEST_F(mesh_test, a_mesh_outside_the_document_updates_and_fires_but_records_nothing)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(1), grid_faces(1)));
    event_log log(*mesh);
    {
        polygon_mesh_elements e(mesh.get());
        e.vertices()[2].pos.z = 1.0f;
    }
    EXPECT_EQ(log.names(), element_events());
    EXPECT_EQ(hist().count(), 0);
    EXPECT_NE(mesh->faces()[0].normal, vector(0, 0, 1));
}

// The failed close must not push the nesting level below zero, or the next begin_edit would not
// count as an open edit.
TEST_F(mesh_test, closing_an_edit_that_is_not_open_fails)
{
    std::unique_ptr<polygon_mesh> mesh(new polygon_mesh);
    EXPECT_THROW_MESSAGE(mesh->end_edit(true), std::logic_error, "not being edited");
    EXPECT_FALSE(mesh->is_editing());
}

TEST_F(mesh_test, the_record_names_the_mesh_by_its_current_id)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    // The call opens and closes its own edit, so it is recorded without a scope around it.
    mesh->reverse_faces(false);
    ASSERT_NE(last_record(), nullptr);
    EXPECT_EQ(last_record()->description(), "edit polygon_mesh id:" + std::to_string(mesh->id()));
}

// The record takes its snapshot when constructed, and set_diff compares the mesh with it. False
// means that nothing changed, and even that result uses up the one allowed call.
TEST_F(mesh_test, a_record_is_diffed_once)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(1), grid_faces(1)));
    polygon_mesh_elements_memento record(mesh.get());
    EXPECT_FALSE(record.set_diff());
    EXPECT_THROW_MESSAGE(record.set_diff(), std::logic_error, "set_diff has been already called once!");
}

TEST_F(mesh_test, a_released_scope_refuses_access_and_releases_once)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    polygon_mesh_elements e(mesh);
    e.vertices()[0].pos.x = -1.0f;
    e.release();
    EXPECT_FALSE(mesh->is_editing());
    EXPECT_EQ(hist().count(), 1);
    // A second release has to do nothing, because closing an edit that is not open throws. The
    // destructor relies on the same rule when the scope ends after an explicit release.
    e.release();
    EXPECT_THROW_MESSAGE(e.vertices(), std::logic_error, "cleared!");
    EXPECT_THROW_MESSAGE(e.edges(), std::logic_error, "cleared!");
    EXPECT_THROW_MESSAGE(e.faces(), std::logic_error, "cleared!");
}

// Stack unwinding destroys the scope before the handler runs, so the edit is already closed there.
// The partial change stays in the mesh and can be undone like any other.
TEST_F(mesh_test, an_exception_leaving_the_scope_closes_and_records_the_edit)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    try {
        polygon_mesh_elements e(mesh);
        e.vertices()[1].pos.y = 7.0f;
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(mesh->is_editing());
    EXPECT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(mesh->vertices()[1].pos.y, 0.0f);
}

// --- randomized ---

// One random change of the arrays inside an open edit; every kind of change the
// edit protocol must take back.
class random_editor {
public:
    // The list must not be empty, as materials are picked from it by index; a null entry stands
    // for a face without material.
    random_editor(unsigned seed, std::vector<material*> materials) : rng_(seed), materials_(std::move(materials)) {}

    void edit(polygon_mesh* mesh)
    {
        // This scope is the outermost level, so edits opened inside by the mesh's own methods join
        // it and each call leaves at most one record.
        polygon_mesh_elements e(mesh);
        // The numbers run from 0 to 8, so the default branch is case 8 alone.
        switch (pick(9)) {
        case 0: move_vertices(e); break;
        case 1: add_geometry(e, mesh); break;
        case 2: remove_faces(e, mesh); break;
        case 3: change_uvs(e); break;
        case 4: change_materials(e); break;
        case 5: flags(e); break;
        case 6: mesh->reverse_faces(false); break;
        case 7: merge(e, mesh); break;
        default: remove_vertices(e, mesh); break;
        }
    }

private:
    // Gives 0 to n - 1 and needs n to be at least 1, which is why the callers return early on
    // empty arrays.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    float coordinate() { return std::uniform_real_distribution<float>(-4.0f, 4.0f)(rng_); }

    void move_vertices(polygon_mesh_elements& e)
    {
        if (e.vertices().empty()) return;
        // Makes one to four moves; the same vertex may be drawn more than once.
        for (int n = pick(4) + 1; n > 0; --n) {
            vertex& v = e.vertices()[pick(static_cast<int>(e.vertices().size()))];
            v.pos = vector(coordinate(), coordinate(), coordinate());
            if (pick(2)) v.orgpos = v.pos;
        }
    }

    void add_geometry(polygon_mesh_elements& e, polygon_mesh* mesh)
    {
        // Read before the vertices are appended: with 8 vertices present the new ones are 8 to 11.
        const int first = static_cast<int>(e.vertices().size());
        for (int i = 0; i < 4; ++i) e.vertices().emplace_back(vector(coordinate(), coordinate(), coordinate()));
        // The triangle leaves the fourth new vertex unused, so loose vertices occur as well. The
        // edge added below from first to first + 3 is then a free one, while for the quad it is
        // already a side.
        face f = pick(2) ? face(first, first + 1, first + 2, first + 3, nullptr, false)
                         : face(first, first + 1, first + 2, nullptr, false);
        for (int k = 0; k < 4; ++k) f.uv_list[k] = uv(coordinate(), coordinate());
        e.faces().push_back(f);
        std::vector<edge> free_edges;
        // Edges that belong to no face cannot be found again from the faces, so they are collected
        // first and handed back to build_edges.
        mesh->detached_edges(free_edges);
        if (pick(2)) free_edges.emplace_back(first, first + 3);
        mesh->build_edges(free_edges);
    }

    void remove_faces(polygon_mesh_elements& e, polygon_mesh* mesh)
    {
        if (e.faces().empty()) return;
        std::vector<edge> free_edges;
        // Collected while the face is still present, so its sides do not count as free edges and
        // disappear with it unless another face uses them.
        mesh->detached_edges(free_edges);
        e.faces().erase(e.faces().begin() + pick(static_cast<int>(e.faces().size())));
        mesh->build_edges(free_edges);
    }

    void change_uvs(polygon_mesh_elements& e)
    {
        if (e.faces().empty()) return;
        face& f = e.faces()[pick(static_cast<int>(e.faces().size()))];
        // Limited to the corners in use, so a triangle never has its fourth entry changed here.
        f.uv_list[pick(f.angle_count)] = uv(coordinate(), coordinate());
    }

    void change_materials(polygon_mesh_elements& e)
    {
        for (face& f : e.faces()) {
            // About one face in three is assigned, possibly the material it already has; an edit
            // made only of such assignments records nothing.
            if (pick(3) == 0) f.material = materials_[pick(static_cast<int>(materials_.size()))];
        }
    }

    void flags(polygon_mesh_elements& e)
    {
        for (vertex& v : e.vertices()) {
            if (pick(4) == 0) v.fix = !v.fix;
            if (pick(5) == 0) v.visibility = static_cast<visibility>(pick(3));
        }
    }

    void merge(polygon_mesh_elements& e, polygon_mesh* mesh)
    {
        const int n = static_cast<int>(e.vertices().size());
        if (n < 2) return;
        // An entry of -1 marks a vertex that takes no part in the merge; any other entry is the
        // index of the vertex it merges into.
        vertex_map map(n, -1);
        const int target = pick(n);
        map[target] = target;
        // The draws may repeat or hit the target itself. With target 3 and draws 5 and 3 only
        // vertex 5 is merged, and with 3 twice nothing is.
        for (int k = 0; k < 2; ++k) map[pick(n)] = target;
        mesh->apply_vertex_map(map);
    }

    void remove_vertices(polygon_mesh_elements& e, polygon_mesh* mesh)
    {
        // Merging the last vertices into the first removes them from the end.
        const int n = static_cast<int>(e.vertices().size());
        if (n < 3) return;
        vertex_map map(n, -1);
        // Vertex 0 keeps -1 although it receives the merge, so a target need not be mapped to
        // itself as merge() does.
        map[n - 1] = 0;
        mesh->apply_vertex_map(map);
    }

    std::mt19937 rng_;
    std::vector<material*> materials_;
};

// A mesh keeps no corner normals: they follow from its face, vertex and edge normals
// and crease flags. After an edit that makes creases, its undo and its redo, they are
// what a fresh computation over a copy of the arrays gives.
TEST_F(mesh_test, corner_normals_after_edit_undo_and_redo_equal_a_fresh_computation)
{
    polygon_mesh* mesh = add_mesh(grid_positions(2), grid_faces(2));
    mesh->set_crease_angle(45.0f);
    // Computes the corners from the arrays as they stand at each call, so the same lambda serves
    // before the edit, after it, and after undo and redo.
    const auto corners = [mesh] {
        std::vector<vector> out;
        for (const face& f : mesh->faces())
            for (int k = 0; k < f.angle_count; ++k) out.push_back(corner_normal(mesh->vertices(), mesh->edges(), f, k));
        return out;
    };
    const auto fresh = [mesh] {
        // Works on a copy, so whatever derive does to the vertices cannot reach the mesh it is
        // compared with.
        std::vector<vertex> vertices = mesh->vertices();
        face_normals_beside normals;
        normals.derive(vertices, mesh->edges(), mesh->faces(), mesh->crease_angle());
        std::vector<vector> out;
        for (std::size_t i = 0; i < mesh->faces().size(); ++i) {
            const face& f = mesh->faces()[i];
            for (int k = 0; k < f.angle_count; ++k) out.push_back(normals.corner_normal(vertices, f, i, k));
        }
        return out;
    };
    const auto creases = [mesh] {
        int count = 0;
        for (const edge& e : mesh->edges()) count += e.crease ? 1 : 0;
        return count;
    };
    const std::vector<vector> flat = corners();
    ASSERT_EQ(creases(), 0);
    EXPECT_EQ(flat, fresh());
    {
        polygon_mesh_elements e(mesh);
        // Vertex 4 is the middle of the 3 by 3 vertices, so raising it bends all four faces
        // against each other and makes creases at the 45 degree limit.
        e.vertices()[4].pos.z = 1.0f;
    }
    const std::vector<vector> peaked = corners();
    ASSERT_GT(creases(), 0);
    // Keeps the later comparisons meaningful: if the peak left the corner normals as they were,
    // undo and redo would have nothing to show.
    EXPECT_NE(peaked, flat);
    EXPECT_EQ(peaked, fresh());
    hist().undo();
    EXPECT_EQ(creases(), 0);
    EXPECT_EQ(corners(), flat);
    EXPECT_EQ(corners(), fresh());
    hist().redo();
    EXPECT_EQ(corners(), peaked);
    EXPECT_EQ(corners(), fresh());
}

TEST_F(mesh_test, random_edits_undone_to_the_start_give_back_the_original_mesh)
{
    auto* red = new plain_test_material;
    red->set_name("red");
    auto* blue = new plain_test_material;
    blue->set_name("blue");
    doc().add_data(red);
    doc().add_data(blue);
    std::vector<face> faces = cube_faces();
    faces[2].material = red;
    // The additional edge from 0 to 6 gives the edits a free edge to carry along from the start.
    polygon_mesh* mesh = add_mesh(cube_positions(), faces, {edge(0, 6)});

    for (unsigned seed : {1u, 2u, 3u}) {
        random_editor editor(seed, {nullptr, red, blue});
        std::vector<std::string> states{mesh_dump(*mesh)};
        // Adding the materials and the mesh, and the runs of earlier seeds, may have left records,
        // so steps are counted from here. Each seed starts from the mesh the previous one ended
        // with.
        const int first_step = hist().count();
        for (int step = 0; step < 60; ++step) {
            editor.edit(mesh);
            // An edit that changed nothing made no record and left no new state.
            if (hist().count() - first_step == static_cast<int>(states.size())) states.push_back(mesh_dump(*mesh));
            // Holds one state more than there are records, the starting state being the first. An
            // edit that made two records would break this.
            ASSERT_EQ(hist().count() - first_step + 1, static_cast<int>(states.size())) << "seed " << seed;
        }
        // Stops at states[0], the start of this seed's run, and leaves older records alone.
        for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
            ASSERT_TRUE(hist().undo());
            ASSERT_EQ(mesh_dump(*mesh), states[i]) << "seed " << seed << " undo to " << i;
        }
        // Besides checking redo, this returns the mesh to its last state with nothing left to
        // redo, so the next seed's records follow directly on these.
        for (std::size_t i = 1; i < states.size(); ++i) {
            ASSERT_TRUE(hist().redo());
            ASSERT_EQ(mesh_dump(*mesh), states[i]) << "seed " << seed << " redo to " << i;
        }
    }
}

} // namespace
} // namespace pelarn::test
