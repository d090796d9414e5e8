// What a polygon mesh draws into a recording drawing context: layers, colours,
// picking names, and which vertices, edges and faces are left out.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <sstream>

#include "core/recording_model_view_drawing.h"
#include "models/inner_mesh.h"
#include "models/mesh/mesh_view_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/skin/skin_table.h"

namespace pelarn::test {
namespace {

// Draws meshes into a context that records its calls as lines of text, then checks those lines. A
// test builds a mesh, sets the selection, mode and view that decide what shows, calls draw() and
// reads the calls whole or through the two helpers, which cut out one layer and count by prefix.
// In these recordings layer 2 holds points, 3 lines, 4 the selected faces drawn apart and 5 the
// faces. Calls pile up in a recorder, so a second drawing needs its own. Visibility is stored on
// the mesh's vertices and is therefore shared by all drawings of that mesh.
class polygon_mesh_drawing_test : public mesh_view_test {
protected:
    // Matches from the start of a line, so "vertex" counts corners whatever their coordinates,
    // while a longer prefix narrows the count to one colour or layer.
    static int count_calls(const std::vector<std::string>& calls, const std::string& prefix)
    {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
            return c.compare(0, prefix.size(), prefix) == 0;
        }));
    }
    // The calls between `set_layer <layer>` and the next `set_layer`.
    static std::vector<std::string> layer_calls(const std::vector<std::string>& calls, int layer)
    {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string& c : calls) {
            // A set_layer line switches collecting on or off and is not collected itself. If a
            // layer is entered twice, both stretches land in the result; calls before the first
            // set_layer are dropped. State calls that follow a layer's last primitive still count
            // as part of it, which is why some expected lists end in enable_lighting or
            // enable_depth_test.
            if (c.rfind("set_layer ", 0) == 0) in = c == "set_layer " + std::to_string(layer);
            else if (in) out.push_back(c);
        }
        return out;
    }
};

TEST_F(polygon_mesh_drawing_test, element_editing_draws_selection_colours_points_and_lines)
{
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face(0, 1, 2, nullptr, false)});
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[1].fix = true;
        e.vertices()[2].fix = true;
    }
    // Vertex 0 is selected, 1 is fixed and 2 is both, so the points must come out red, cyan and
    // red.
    mesh->select_element(0, true);
    mesh->select_element(2, true);
    mesh->set_select(true);
    use_element_mode();
    const auto view = axis_view();
    recording_model_view_drawing d(false, view.get());
    mesh->draw(d);
    // Compared as a whole, so an extra or reordered state call fails as well. No face is selected,
    // which leaves both primitives of layer 4 empty.
    const std::vector<std::string> expected{
        "set_matrix 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1",
        // Without rendered faces an element-edit target shows its selected faces only.
        "enable_lighting 1", "enable_texture 0", "set_layer 4", "begin 4", "end", "begin 7", "end",
        "enable_lighting 0", "enable_texture 0", "set_blend 1 0",
        "enable_depth_test 0",
        // Selected (red) beats fixed (cyan); the colour is set only when it changes.
        "set_layer 2", "set_point_size 3", "enable_lighting 0", "begin 0",
        "set_color 1 0 0", "vertex 0 0 0", "set_color 0 1 1", "vertex 1 0 0", "set_color 1 0 0", "vertex 0 1 0",
        "end",
        "set_layer 3", "set_line_width 1", "enable_lighting 0", "begin 1",
        "set_color 0 0 1", "vertex 0 0 0", "vertex 1 0 0", "vertex 1 0 0", "vertex 0 1 0", "vertex 0 0 0",
        "vertex 0 1 0", "end"};
    EXPECT_EQ(d.calls, expected);
}

TEST_F(polygon_mesh_drawing_test, model_mode_draws_faces_and_lines_in_the_model_colour)
{
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face(0, 1, 2, nullptr, false)});
    const auto view = axis_view();
    view->set_face_rendered(true);
    // The mode is static and not tied to this view, so a test that depends on it sets it itself.
    model_view::set_smooth_mode(false);
    recording_model_view_drawing d(false, view.get());
    mesh->draw(d);
    const std::vector<std::string> faces = layer_calls(d.calls, 5);
    // The primitive is opened before a material is set, so the first face closes it, sets its
    // material and opens it again. With flat shading one normal serves all three corners. The last
    // four calls reset state after the faces and are caught here because no other layer has begun
    // yet.
    const std::vector<std::string> expected_faces{
        "begin 4", "normal 0 0 1", "end", "set_flat_material 1 1 1", "begin 4", "vertex 0 0 0", "vertex 1 0 0",
        "vertex 0 1 0", "end", "begin 7", "end", "enable_lighting 0", "enable_texture 0", "set_blend 1 0",
        "enable_depth_test 0"};
    EXPECT_EQ(faces, expected_faces);
    EXPECT_EQ(count_calls(d.calls, "set_layer 2"), 0);
    const std::vector<std::string> lines = layer_calls(d.calls, 3);
    ASSERT_GE(lines.size(), 3u);
    // The third call of the layer sets the grey of the model's lines; in the element-mode list
    // above, "begin 1" stands in that place and the colour follows inside the primitive.
    EXPECT_EQ(lines[2], "set_color 0.5 0.5 0.5");
    EXPECT_EQ(count_calls(lines, "vertex"), 6);
}

TEST_F(polygon_mesh_drawing_test, rendered_faces_without_wireframe_show_the_selected_faces_on_top)
{
    std::vector<vector> positions;
    std::vector<face> faces;
    add_quad(positions, faces, 0, 0, 1, 1, 0);
    add_quad(positions, faces, 2, 0, 3, 1, 0);
    polygon_mesh* mesh = add_mesh(positions, faces);
    // Faces are selected by element id, not by index: their ids come after those of the vertices
    // and edges, so face_id() has to convert.
    mesh->select_element(mesh->face_id(1), true);
    mesh->set_select(true);
    use_element_mode();
    const auto view = axis_view();
    view->set_face_rendered(true);
    view->set_wire_shown(false);
    recording_model_view_drawing d(false, view.get());
    mesh->draw(d);
    // Without a display mesh the faces are drawn once, the selected one highlighted.
    EXPECT_EQ(count_calls(d.calls, "set_layer 4"), 0);
    const std::vector<std::string> all = layer_calls(d.calls, 5);
    // Two quads with 4 corners each. Drawing the selected one a second time on top would make 12.
    EXPECT_EQ(count_calls(all, "vertex"), 8);
    EXPECT_EQ(count_calls(all, "set_flat_material 1 1 1"), 1);
    EXPECT_EQ(count_calls(all, "set_flat_material 1 0 0"), 1);
    EXPECT_EQ(count_calls(d.calls, "set_layer 2"), 0);
    EXPECT_EQ(count_calls(d.calls, "set_layer 3"), 0);

    // With one, the selected quad goes first in layer 4, then the display mesh.
    mesh->set_subdiv_level(1);
    // A new recorder, because d still holds the calls of the first drawing.
    recording_model_view_drawing subdivided(false, view.get());
    mesh->draw(subdivided);
    const std::vector<std::string> selected = layer_calls(subdivided.calls, 4);
    EXPECT_EQ(count_calls(selected, "vertex"), 4);
    EXPECT_EQ(count_calls(selected, "set_flat_material 1 0 0"), 1);
    // One level splits each quad into four, so 2 * 4 = 8 display quads with 4 corners each are
    // drawn, while the highlight in layer 4 keeps to the 4 corners of the mesh's own quad.
    EXPECT_EQ(count_calls(layer_calls(subdivided.calls, 5), "vertex"), 4 * 8);
    EXPECT_EQ(count_calls(subdivided.calls, "set_layer 2"), 0);
    EXPECT_EQ(count_calls(d.calls, "enable_depth_test"), 0);
}

TEST_F(polygon_mesh_drawing_test, a_material_change_inside_a_primitive_reopens_it)
{
    auto* a = new plain_test_material();
    auto* b = new plain_test_material();
    doc().add_data(a);
    doc().add_data(b);
    // The two faces with the first material stand next to each other, so they can share one
    // material change.
    std::vector<face> faces{face(0, 1, 2, a, false), face(0, 2, 3, a, false), face(0, 3, 1, b, false)};
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, faces);
    const auto view = axis_view();
    view->set_face_rendered(true);
    recording_model_view_drawing d(false, view.get());
    mesh->draw(d);
    const std::vector<std::string> calls = layer_calls(d.calls, 5);
    // One change for the first material (the run of two faces), one for the second.
    const auto first = std::find(calls.begin(), calls.end(), "begin 4");
    ASSERT_NE(first, calls.end());
    // The triangles are opened once and reopened for each of the two materials, which gives 3
    // "begin 4" and 3 ends; the empty "begin 7" primitive adds the fourth end. A change for each
    // face would give 5 ends.
    EXPECT_EQ(count_calls(calls, "end"), 4);
    EXPECT_EQ(count_calls(calls, "begin 4"), 3);
}

TEST_F(polygon_mesh_drawing_test, picking_names_the_own_faces_points_and_lines)
{
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}}, {face(0, 1, 2, nullptr, false)},
                                  {edge(2, 3)});
    // With a display mesh present, picking must still answer with the ids of the mesh's own
    // elements. The subdivided faces must add no names, so one face name is expected.
    mesh->set_subdiv_level(1);
    ASSERT_TRUE(mesh->inner_mesh().has_elements());
    mesh->set_select(true);
    use_element_mode();
    const auto view = axis_view();
    view->set_face_rendered(true);
    recording_model_view_drawing d(true, view.get());
    mesh->draw(d);
    // The element id is the last word of a set_drawn_element line. The list keeps the drawing
    // order: faces, then points, then lines.
    std::vector<std::string> names;
    for (const std::string& c : d.calls)
        if (c.rfind("set_drawn_element", 0) == 0) names.push_back(c.substr(c.rfind(' ') + 1));
    // Face 8 (ids: 4 vertices, 4 edges), the four points, then the four edges.
    EXPECT_EQ(names, (std::vector<std::string>{"8", "0", "1", "2", "3", "4", "5", "6", "7"}));
}

TEST_F(polygon_mesh_drawing_test, hidden_corners_leave_out_their_faces_and_edges)
{
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                  {face(0, 1, 2, nullptr, false), face(1, 3, 2, nullptr, false)});
    {
        polygon_mesh_elements e(mesh);
        // Vertex 3 belongs to the second triangle only. The edge (1, 2) is shared by both
        // triangles and must stay, as its two ends are still shown.
        e.vertices()[3].visibility = visibility::hidden;
    }
    mesh->set_select(true);
    use_element_mode();
    const auto view = axis_view();
    view->set_face_rendered(true);
    // Recorded for picking, so the elements left out cannot be picked either.
    recording_model_view_drawing d(true, view.get());
    mesh->draw(d);
    EXPECT_EQ(count_calls(layer_calls(d.calls, 5), "vertex"), 3);
    EXPECT_EQ(count_calls(layer_calls(d.calls, 2), "vertex"), 3);
    // Edges (0,1), (1,2), (0,2) remain; (1,3) and (2,3) are gone.
    EXPECT_EQ(count_calls(layer_calls(d.calls, 3), "vertex"), 6);
}

TEST_F(polygon_mesh_drawing_test, the_far_side_of_a_box_shows_no_points_in_strict_perspective)
{
    const std::vector<vector> positions = centred_box_positions();
    polygon_mesh* box = add_mesh(positions, cube_faces());
    box->set_select(true);
    use_element_mode();
    const auto persp = perspective_view();
    // The order of the two drawings matters: this one leaves the far corners marked as back on the
    // mesh, and the axis drawing must show them all the same.
    recording_model_view_drawing in_perspective(false, persp.get());
    box->draw(in_perspective);
    EXPECT_EQ(count_calls(layer_calls(in_perspective.calls, 2), "vertex"), 4);
    // The axis view drawn next treats back as visible.
    const auto axis = axis_view();
    recording_model_view_drawing in_axis(false, axis.get());
    box->draw(in_axis);
    EXPECT_EQ(count_calls(layer_calls(in_axis.calls, 2), "vertex"), 8);
}

TEST_F(polygon_mesh_drawing_test, free_vertices_and_edges_show_without_faces)
{
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {}, {edge(0, 1), edge(1, 2)});
    {
        polygon_mesh_elements e(mesh);
        // Back is the mark that keeps a vertex from being drawn in strict perspective. No face
        // here can turn away from the viewer, so draw() has to set these vertices to shown again
        // instead of trusting the old marks.
        for (vertex& v : e.vertices()) v.visibility = visibility::back;
    }
    mesh->set_select(true);
    use_element_mode();
    const auto persp = perspective_view();
    recording_model_view_drawing d(false, persp.get());
    mesh->draw(d);
    for (const vertex& v : mesh->vertices()) EXPECT_EQ(v.visibility, visibility::shown);
    EXPECT_EQ(count_calls(layer_calls(d.calls, 2), "vertex"), 3);
    // Two edges with two ends each.
    EXPECT_EQ(count_calls(layer_calls(d.calls, 3), "vertex"), 4);
    EXPECT_EQ(count_calls(d.calls, "set_layer 4"), 0);
}

TEST_F(polygon_mesh_drawing_test, faces_show_the_current_joints_weights_while_it_is_painted)
{
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                  {face(0, 1, 2, nullptr, false), face(1, 3, 2, nullptr, false)});
    auto* bones = new skeleton();
    doc().add_data(bones);
    root()->add_child(bones);
    int joint_id = -1;
    {
        skeleton_elements edit(*bones);
        auto* j = new joint(*bones, vector());
        edit.add_root(j);
        // Kept outside the block, since the skin table and the current joint are both addressed by
        // this id.
        joint_id = j->id();
    }
    // The skeleton is bound before weights are edited for its joint. Only vertex 1 is given a
    // weight below; the white corners expected further down show that the others weigh 1 for this
    // single joint.
    mesh->set_bound_skeleton(bones);
    {
        polygon_mesh_elements e(mesh);
        e.skin_table().set_weight(1, joint_id, 0.25f);
        e.vertices()[3].visibility = visibility::hidden;
    }
    const auto view = axis_view();
    view->set_face_rendered(true);
    recording_model_view_drawing before(false, view.get());
    mesh->draw(before);
    // Binding and weights alone do not shade the faces; that starts once a current joint is set.
    EXPECT_EQ(count_calls(before.calls, "set_color 0.25 0.25 0.25"), 0);

    mesh->set_current_joint(bones, joint_id);
    recording_model_view_drawing d(false, view.get());
    mesh->draw(d);
    // Every face is shaded, the one with a hidden corner too, by its corners' weights.
    // (The skin deformation has moved vertex 1 by its weight: the positions drawn are
    // the mesh's own.)
    const auto at = [mesh](int i) {
        // Read when the expected list is built, after the drawing, so these are the deformed
        // positions. The text has to match the recorder's number format, since the lists are
        // compared as strings.
        const vector& p = mesh->vertices()[i].pos;
        std::ostringstream os;
        os << "vertex " << p.x << ' ' << p.y << ' ' << p.z;
        return os.str();
    };
    // A weight w is drawn as the grey (w, w, w) and is sent at each corner, even when it repeats
    // the last one. A colour may change inside a primitive, so both triangles fit into one "begin
    // 4", where a change of material would have to reopen it.
    const std::vector<std::string> expected{
        "begin 4", "set_color 1 1 1", at(0), "set_color 0.25 0.25 0.25", at(1), "set_color 1 1 1", at(2),
        "set_color 0.25 0.25 0.25", at(1), "set_color 1 1 1", at(3), "set_color 1 1 1", at(2), "end", "begin 7",
        "end", "enable_depth_test 0"};
    EXPECT_EQ(layer_calls(d.calls, 5), expected);
}

// Corners recorded bit for bit; with `retains`, faces come through the kept records
// (the base context's draw_retained gives them back corner by corner).
class exact_recording : public recording_model_view_drawing {
public:
    exact_recording(bool retains, model_view* view) : recording_model_view_drawing(false, view), retains_(retains) {}
    // Chooses the path the mesh takes: corners sent directly when false, kept records when true.
    bool retains_vertices() const override { return retains_; }
    void vertex(const vector& p) override { put("vertex", {p.x, p.y, p.z}); }
    void normal(const vector& n) override { put("normal", {n.x, n.y, n.z}); }
    void tex_coord(const uv& t) override { put("tex_coord", {t.u, t.v}); }

private:
    void put(const char* name, std::initializer_list<float> values)
    {
        std::ostringstream os;
        // Hexadecimal output loses no bits: 0.5 is written as 0x1p-1. The default six digits would
        // print 0.1f and the next float above it alike, and a small difference between the two
        // paths would go unnoticed.
        os << std::hexfloat << name;
        for (const float v : values) os << ' ' << v;
        // Added to the base class's list, so these lines keep their place among the layer and
        // state calls that layer_calls() relies on.
        calls.push_back(os.str());
    }
    bool retains_;
};

TEST_F(polygon_mesh_drawing_test, a_display_mesh_draws_its_faces_as_its_arrays_given_as_a_meshs_own)
{
    // Corner positions, normals (smooth: from the kept side edge normals at creases)
    // and uvs, in both the immediate and the kept-records path.
    plain_test_material m;
    const auto view = axis_view();
    view->set_face_rendered(true);
    // Smooth shading and textures are switched on so that corner normals and uvs take part in the
    // comparison.
    model_view::set_smooth_mode(true);
    model_view::set_texture_shown(true);
    for (const display_case& c : display_cases()) {
        // The test owns both meshes and frees them after each case. The material they are given by
        // address is declared outside the loop and so outlives them.
        const std::unique_ptr<polygon_mesh> shown(display_case_mesh(c, &m));
        ASSERT_TRUE(shown->inner_mesh().has_elements()) << c.name;
        // A case without side edge normals could match without ever testing a crease, so it is
        // stopped here.
        ASSERT_FALSE(shown->inner_mesh().elements().side_edges.empty()) << c.name;
        // Turns the display arrays into the own faces of a second mesh, whose drawing serves as
        // the reference.
        const std::unique_ptr<polygon_mesh> own(mesh_of_display(*shown));
        // Each path is compared with itself on the other mesh, so both recorders of a round get
        // the same flag.
        for (const bool retains : {false, true}) {
            exact_recording display_drawing(retains, view.get());
            shown->draw(display_drawing);
            exact_recording own_drawing(retains, view.get());
            own->draw(own_drawing);
            const std::vector<std::string> faces = layer_calls(display_drawing.calls, 5);
            // Guards the comparison below, which two empty lists would pass as well. The bound of
            // 3 corners per own face asks for more than one triangle's worth for each.
            EXPECT_GT(count_calls(faces, "vertex"), 3 * shown->face_count()) << c.name;
            EXPECT_EQ(faces, layer_calls(own_drawing.calls, 5)) << c.name << (retains ? ", kept records" : "");
        }
    }
}

} // namespace
} // namespace pelarn::test
