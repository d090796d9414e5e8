// The uv facets of a polygon mesh: uv ids and selection, drawing and picking in a UV
// view, moving, mapping by each projection and detaching, each undone exactly.
//
// The UV view shows uv (0, 0) to (1, 1) on 256 x 256 pixels: uv (u, v) lands on
// window (256 u, 256 (1 - v)).
#include <cmath>
#include <sstream>

#include "core/history.h"
#include "models/mesh/mesh_view_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "models/tools/uv_mapper.h"
#include "models/tools/uv_mover.h"
#include "models/view/rect_region.h"
#include "models/view/uv_view.h"
#include "models/view/uv_view_click_info.h"
#include "models/view/uv_view_drawing.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Records every call of a UV drawing context as one line of text.
class recording_uv_view_drawing : public uv_view_drawing {
public:
    // The base class gets the view and keeps track of begin and end, while this class writes down
    // the calls that reach it. The picking flag is merely reported back through is_picking.
    recording_uv_view_drawing(bool picking, uv_view* view) : uv_view_drawing(view), picking_(picking) {}

    bool is_picking() const override { return picking_; }
    void set_layer(int layer) override
    {
        layer_ = layer;
        record() << "set_layer " << layer;
    }
    int layer() const override { return layer_; }
    void set_color(const color_t<float>& c) override { record() << "set_color " << c.r << ' ' << c.g << ' ' << c.b; }
    void set_point_size(float size) override { record() << "set_point_size " << size; }
    void set_line_width(float width) override { record() << "set_line_width " << width; }
    void set_drawn_object(object* drawn, int element) override
    {
        // Writes a word in place of the pointer, so that expected texts do not depend on an
        // address.
        record() << "set_drawn_object " << (drawn ? "mesh" : "none") << ' ' << element;
    }
    void vertex(const uv& t) override { record() << "vertex " << t.u << ' ' << t.v; }

    std::vector<std::string> calls;

protected:
    // Reached through begin of the base class after its check, so a refused begin leaves no text.
    // The kind is written as a number: 0 for points, 1 for lines.
    void begin_primitive(int kind) override { record() << "begin " << kind; }
    void end_primitive() override { record() << "end"; }

private:
    // A stream whose text becomes one call when the statement ends.
    struct line {
        explicit line(std::vector<std::string>& out) : out_(out) {}
        // The temporary from record() lives until the end of the full statement, so this runs
        // after the last value has been streamed and adds exactly one entry.
        ~line() { out_.push_back(os.str()); }
        template <class T>
        line& operator<<(const T& v)
        {
            os << v;
            return *this;
        }
        // Default formatting drops trailing zeros, so 1.0f is written as 1, and the expected texts
        // rely on that.
        std::ostringstream os;
        std::vector<std::string>& out_;
    };
    // Has to return the new object directly. The stream member makes line impossible to copy, so
    // this relies on the copy elision guaranteed since C++17, and returning a named local would
    // not compile.
    line record() { return line(calls); }

    bool picking_;
    int layer_ = default_layer;
};

class shift_uv : public uv_mover {
public:
    explicit shift_uv(const uv& by) : by_(by) {}
    // The offset is added to the uv passed in and nothing is remembered between calls, so repeated
    // moves add up only if the mesh passes in already moved uvs.
    uv moved(const uv& start) const override { return uv(start.u + by_.u, start.v + by_.v); }

private:
    uv by_;
};

// Adds a UV view to the mesh fixture, with a scale at which uvs in quarters land on whole pixels.
// The tests build a mesh, write its uvs directly and then check ids, events, history and the uvs
// themselves.
class polygon_mesh_uv_test : public mesh_view_test {
protected:
    void SetUp() override
    {
        mesh_view_test::SetUp();
        view.set_client_size(256, 256);
        // 256 pixels at 1/256 each span exactly one uv unit, which gives the window positions used
        // in the tests.
        view.set_uv_per_pixel(1.0f / 256.0f);
    }

    // A unit quad with the uvs (0,0), (1,0), (1,1), (0,1): vertices 0-3, edges 4-7,
    // face 8, uv ids 9-12.
    static polygon_mesh* uv_quad()
    {
        polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face(0, 1, 2, 3, nullptr, false)});
        set_uvs(*mesh, 0, {uv(0, 0), uv(1, 0), uv(1, 1), uv(0, 1)});
        // Building the mesh and writing its uvs must not count, as the tests compare the number of
        // steps with 0 or 1.
        history::instance().clear();
        return mesh;
    }

    static void set_uvs(polygon_mesh& mesh, int face_index, std::initializer_list<uv> uvs)
    {
        polygon_mesh_elements e(&mesh);
        int k = 0;
        // Fills the corners in order from 0. A triangle given three uvs keeps its fourth as it
        // was, and a list must not be longer than four.
        for (const uv& t : uvs) e.faces()[face_index].uv_list[k++] = t;
    }

    static uv uv_at(const polygon_mesh& mesh, int face_index, int corner)
    {
        return mesh.faces()[face_index].uv_list[corner];
    }

    uv_view view;
};

// The value is copied first, so an argument that calls a function runs once though both
// coordinates are checked. The loop around it makes the macro a single statement.
#define EXPECT_UV(actual, u_, v_)              \
    do {                                       \
        const uv uv_value_ = (actual);         \
        EXPECT_NEAR(uv_value_.u, (u_), 1e-5);  \
        EXPECT_NEAR(uv_value_.v, (v_), 1e-5);  \
    } while (false)

TEST_F(polygon_mesh_uv_test, the_view_maps_uvs_to_pixels_and_back)
{
    EXPECT_UV(view.visible_min(), 0, 0);
    EXPECT_UV(view.visible_max(), 1, 1);
    EXPECT_EQ(view.uv_to_pixel(uv(0.25f, 0.25f)), screen_point(64, 192));
    EXPECT_UV(view.pixel_to_uv(screen_point(64, 192)), 0.25f, 0.25f);
    // Moving the centre right shows uvs further right at the same pixel.
    view.set_center(uv(1.0f, 0.5f));
    // With the centre at u = 1 the view shows u from 0.5 to 1.5, so 0.75 is a quarter of the way
    // across: 256 / 4 = 64.
    EXPECT_EQ(view.uv_to_pixel(uv(0.75f, 0.5f)), screen_point(64, 128));
    // The point is 3 pixels right and 4 up, so 5 away in a straight line. A range of 5 includes it
    // and a range of 4 does not.
    EXPECT_TRUE(view.is_within_pixels(screen_point(67, 124), 5, uv(0.75f, 0.5f)));
    EXPECT_FALSE(view.is_within_pixels(screen_point(67, 124), 4, uv(0.75f, 0.5f)));
    screen_point p(3, 3);
    // A uv that is not a number has no pixel, which the function reports by returning false. The
    // next check shows that a large range does not help either.
    EXPECT_FALSE(view.uv_to_pixel(uv(std::nanf(""), 0), p));
    EXPECT_FALSE(view.is_within_pixels(screen_point(0, 0), 1000, uv(0, std::nanf(""))));
}

TEST_F(polygon_mesh_uv_test, the_drawing_context_guards_its_primitives)
{
    recording_uv_view_drawing d(false, &view);
    EXPECT_THROW_MESSAGE(d.end(), std::logic_error, "not begun");
    d.begin(uv_view_drawing::points);
    EXPECT_THROW_MESSAGE(d.begin(uv_view_drawing::lines), std::logic_error, "already begun");
    EXPECT_EQ(d.primitive(), uv_view_drawing::points);
    d.end();
    EXPECT_FALSE(d.in_primitive());
    // The two refused calls have left no trace, neither the early end nor the second begin.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"begin 0", "end"}));
}

TEST_F(polygon_mesh_uv_test, a_frozen_click_record_takes_no_more_ids)
{
    uv_view_click_info hits;
    hits.add_id(4);
    hits.freeze();
    EXPECT_THROW_MESSAGE(hits.add_id(5), std::logic_error, "freezed!");
    EXPECT_EQ(hits.ids(), std::vector<int>{4});
    // A reset lifts the freeze, so one record can be used for several clicks.
    hits.reset(nullptr, 255);
    EXPECT_NO_THROW(hits.add_id(5));
}

TEST_F(polygon_mesh_uv_test, uv_ids_follow_the_faces_and_nothing_else_is_one)
{
    polygon_mesh* mesh = uv_quad();
    event_log events(*mesh);
    for (int id = 9; id <= 12; ++id) EXPECT_NO_THROW(mesh->select_uv(id, true));
    // The ids just outside the range: 8 is the face, 13 is one past the last corner, and -1 is
    // below every id.
    for (int id : {8, 13, -1}) {
        EXPECT_THROW_MESSAGE(mesh->select_uv(id, true), std::invalid_argument, "not an uv id of this mesh");
        EXPECT_THROW_MESSAGE(mesh->is_uv_selected(id), std::invalid_argument, "not an uv id of this mesh");
    }
    // One event for each accepted selection. The refused calls and the queries add none.
    EXPECT_EQ(events.names().size(), 4u);
    EXPECT_TRUE(mesh->is_uv_selected(11));

    // The fourth uv point of a triangle has an id, though it is never drawn.
    polygon_mesh* triangle = add_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face(0, 1, 2, nullptr, false)});
    const int fourth = triangle->uv_id(0, 3);
    // Uv ids follow 3 vertices, 3 edges and 1 face, so corner 3 has the id 10.
    EXPECT_EQ(fourth, 3 + 3 + 1 + 3);
    triangle->select_uv(fourth, true);
    EXPECT_TRUE(triangle->is_uv_selected(fourth));
    triangle->select_all_uvs(false);
    // Clearing all uvs skips the unused fourth corner, so a selection set on it directly stays.
    EXPECT_TRUE(triangle->is_uv_selected(fourth));
}

TEST_F(polygon_mesh_uv_test, a_region_selects_the_corners_whose_pixels_it_contains)
{
    polygon_mesh* mesh = uv_quad();
    event_log events(*mesh);
    // Around uv (1, 1) only: window (256, 0).
    mesh->select_uvs_in_region(rect_region({250, 0}, {256, 5}), view, true);
    EXPECT_FALSE(mesh->is_uv_selected(9));
    // The corner lies at (256, 0), on the border of the rectangle, so the border counts as inside.
    EXPECT_TRUE(mesh->is_uv_selected(11));
    EXPECT_EQ(events.names(), std::vector<std::string>{"uv_selection"});
    // A region with no uv in it raises nothing.
    mesh->select_uvs_in_region(rect_region({100, 100}, {120, 120}), view, true);
    EXPECT_EQ(events.names().size(), 1u);
    // Corners of unselected faces are left out while the view hides them.
    view.set_hide_unselected_faces(true);
    // The region covers the whole view, but the only face is not selected and so none of its
    // corners is taken.
    mesh->select_uvs_in_region(rect_region({0, 0}, {256, 256}), view, true);
    EXPECT_FALSE(mesh->is_uv_selected(9));
}

TEST_F(polygon_mesh_uv_test, a_hit_collects_every_uv_in_range)
{
    // Two quads sharing an edge, their uvs meeting at (0.5, 0) and (0.5, 1).
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                                  {face(0, 1, 2, 3, nullptr, false), face(1, 4, 5, 2, nullptr, false)});
    set_uvs(*mesh, 0, {uv(0, 0), uv(0.5f, 0), uv(0.5f, 1), uv(0, 1)});
    set_uvs(*mesh, 1, {uv(0.5f, 0), uv(1, 0), uv(1, 1), uv(0.5f, 1)});
    uv_view_click_info hits;
    // uv (0.5, 0) is window (128, 256).
    ASSERT_TRUE(mesh->hit_test_uv({130, 254}, 3, view, hits));
    EXPECT_EQ(hits.clicked(), mesh);
    // The same layer that draw_uvs sets for the points.
    EXPECT_EQ(hits.layer(), 2);
    EXPECT_EQ(hits.ids(), (std::vector<int>{mesh->uv_id(0, 1), mesh->uv_id(1, 0)}));
    EXPECT_FALSE(hits.frozen());
    // The click is 2 pixels off in each direction, about 2.83 in all: within 3 but not within 2.
    // The failed test also empties the record from the hit before.
    EXPECT_FALSE(mesh->hit_test_uv({130, 254}, 2, view, hits));
    EXPECT_TRUE(hits.ids().empty());
    // A range below 1 counts as 1.
    EXPECT_TRUE(mesh->hit_test_uv({129, 256}, 0, view, hits));
    view.set_hide_unselected_faces(true);
    mesh->select_element(mesh->face_id(1), true);
    ASSERT_TRUE(mesh->hit_test_uv({128, 256}, 1, view, hits));
    // Corner 1 of face 0 lies at the same place but belongs to a hidden face, so only the corner
    // of face 1 is left.
    EXPECT_EQ(hits.ids(), std::vector<int>{mesh->uv_id(1, 0)});
}

TEST_F(polygon_mesh_uv_test, the_centre_counts_a_uv_once_per_corner)
{
    polygon_mesh* mesh = uv_quad();
    // Starts at a value no count can have, so the check for 0 shows that the call wrote it.
    int count = -1;
    EXPECT_UV(mesh->uv_selection_center(true, count), 0, 0);
    EXPECT_EQ(count, 0);
    EXPECT_UV(mesh->uv_selection_center(false, count), 0.5f, 0.5f);
    EXPECT_EQ(count, 4);
    mesh->select_uv(9, true);
    mesh->select_uv(10, true);
    EXPECT_UV(mesh->uv_selection_center(true, count), 0.5f, 0);
    EXPECT_EQ(count, 2);
}

TEST_F(polygon_mesh_uv_test, drawing_shows_points_by_selection_and_the_outline_of_each_face)
{
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face(0, 1, 2, nullptr, false)});
    set_uvs(*mesh, 0, {uv(0, 0), uv(1, 0), uv(0, 1)});
    mesh->select_uv(mesh->uv_id(0, 1), true);
    recording_uv_view_drawing d(true, &view);
    mesh->draw_uvs(d);
    const int first = mesh->uv_id(0, 0);
    // Points come first, each with its own colour and id: red for the selected corner, blue for
    // the others. The drawn object is then set back to none before the outline, where each edge is
    // a pair of vertices and the last pair closes the triangle.
    const std::vector<std::string> expected{
        "set_layer 2", "set_point_size 3", "begin 0",
        "set_color 0 0 1", "set_drawn_object mesh " + std::to_string(first), "vertex 0 0",
        "set_color 1 0 0", "set_drawn_object mesh " + std::to_string(first + 1), "vertex 1 0",
        "set_color 0 0 1", "set_drawn_object mesh " + std::to_string(first + 2), "vertex 0 1",
        "end", "set_drawn_object none 0",
        "set_layer 3", "set_line_width 1", "set_color 0 0 1", "begin 1",
        "vertex 0 0", "vertex 1 0", "vertex 1 0", "vertex 0 1", "vertex 0 1", "vertex 0 0", "end"};
    EXPECT_EQ(d.calls, expected);

    view.set_hide_unselected_faces(true);
    recording_uv_view_drawing hidden(false, &view);
    mesh->draw_uvs(hidden);
    // rfind with position 0 matches only at the start of the text, so this says that no vertex was
    // drawn at all.
    for (const std::string& c : hidden.calls) EXPECT_NE(c.rfind("vertex", 0), 0u) << c;
}

TEST_F(polygon_mesh_uv_test, a_uv_move_starts_each_step_from_the_start_and_is_one_undo_step)
{
    polygon_mesh* mesh = uv_quad();
    mesh->select_uv(9, true);
    mesh->select_uv(12, true);
    const std::string before = mesh_dump(*mesh);
    event_log events(*mesh);
    mesh->begin_uv_move();
    mesh->move_uvs(shift_uv(uv(0.25f, 0)), true);
    mesh->move_uvs(shift_uv(uv(0.5f, 0.5f)), true);
    mesh->end_uv_move();
    // The last step alone counts: (0, 0) + (0.5, 0.5). Adding both steps would give u = 0.75.
    EXPECT_UV(uv_at(*mesh, 0, 0), 0.5f, 0.5f);
    EXPECT_UV(uv_at(*mesh, 0, 1), 1, 0);
    // The result may leave the range 0 to 1 and is not clamped.
    EXPECT_UV(uv_at(*mesh, 0, 3), 0.5f, 1.5f);
    EXPECT_TRUE(mesh->is_uv_selected(9));
    EXPECT_EQ(events.names()[0], "uv_position");
    // Both moves between begin and end are undone together.
    EXPECT_EQ(history::instance().count(), 1);
    const std::string after = mesh_dump(*mesh);
    history::instance().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
    history::instance().redo();
    EXPECT_EQ(mesh_dump(*mesh), after);

    // Not selected-only: every corner moves.
    mesh->begin_uv_move();
    mesh->move_uvs(shift_uv(uv(0, 1)), false);
    mesh->end_uv_move();
    EXPECT_UV(uv_at(*mesh, 0, 1), 1, 1);
}

TEST_F(polygon_mesh_uv_test, each_projection_maps_the_global_corner_positions)
{
    matrix projector;
    projector.equally_scale(500.0f);
    // For the plane, x = 250 gives (250 + 500) / 1000 = 0.75 and y = -250 gives 0.25. The other
    // rows turn the angle around the y axis into u, with half a turn on each side of the centre.
    const struct {
        uv_map_type type;
        vector p;
        uv expected;
    } cases[] = {
        // The projector's square from (-500, -500) to (500, 500) spans the uv range.
        {uv_map_type::plane, {250, -250, 0}, {0.75f, 0.25f}},
        {uv_map_type::plane, {-500, 500, 0}, {0, 1}},
        // Around the y axis, seam on -z: +z is the centre, +x a quarter turn on.
        {uv_map_type::cylinder, {0, 250, 500}, {0.5f, 0.75f}},
        {uv_map_type::cylinder, {500, -500, 0}, {0.75f, 0}},
        {uv_map_type::sphere, {0, 0, 500}, {0.5f, 0.5f}},
        {uv_map_type::sphere, {500, 0, 0}, {0.75f, 0.5f}},
        // 45 degrees up: a quarter of the v range above the centre.
        {uv_map_type::sphere, {0, 500, 500}, {0.5f, 0.75f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const uv_mapper mapper(c.type, projector, uv(0, 0), uv(1, 1));
        EXPECT_UV(mapper.map(c.p), c.expected.u, c.expected.v);
        // Through a mesh moved by (100, 0, 0): its local corner at p - (100, 0, 0).
        polygon_mesh* mesh = add_mesh({c.p - vector(100, 0, 0), {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}},
                                      {face(0, 1, 2, nullptr, true), face(3, 4, 1, nullptr, false)});
        matrix shift;
        shift.translate(vector(100, 0, 0));
        // The corner is stored 100 to the left and moved back by this matrix, so the expected uv
        // comes out only if the mapping uses global positions.
        mesh->set_transform_matrix(shift);
        set_uvs(*mesh, 1, {uv(0.125f, 0.125f), uv(0.25f, 0.25f), uv(0.375f, 0.375f)});
        // Creating, moving and filling the mesh must not count towards the single step checked
        // below.
        history::instance().clear();
        const std::string before = mesh_dump(*mesh);
        mesh->map_uv(mapper);
        EXPECT_UV(uv_at(*mesh, 0, 0), c.expected.u, c.expected.v);
        // The unselected face keeps its uvs.
        EXPECT_UV(uv_at(*mesh, 1, 2), 0.375f, 0.375f);
        EXPECT_EQ(history::instance().count(), 1);
        history::instance().undo();
        EXPECT_EQ(mesh_dump(*mesh), before);
    }
}

TEST_F(polygon_mesh_uv_test, mapping_without_a_selected_face_or_a_regular_projector_changes_nothing)
{
    polygon_mesh* mesh = uv_quad();
    const std::string before = mesh_dump(*mesh);
    // The projector is usable here, but no face is selected, so neither the uvs nor the history
    // change.
    mesh->map_uv(uv_mapper(uv_map_type::plane, matrix(), uv(0, 0), uv(1, 1)));
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(history::instance().count(), 0);

    mesh->select_element(mesh->face_id(0), true);
    // Now a face is selected, but a zero matrix has no inverse, so positions cannot be taken into
    // the projector's space.
    mesh->map_uv(uv_mapper(uv_map_type::plane, matrix::zero(), uv(0, 0), uv(1, 1)));
    EXPECT_UV(uv_at(*mesh, 0, 2), 1, 1);
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(polygon_mesh_uv_test, detaching_pulls_selected_corners_a_quarter_towards_the_face_centre)
{
    polygon_mesh* mesh = uv_quad();
    mesh->select_uv(9, true);
    const std::string before = mesh_dump(*mesh);
    mesh->detach_uv();
    // The centre of the four uvs is (0.5, 0.5), and a quarter of the way there from (0, 0) is
    // (0.125, 0.125).
    EXPECT_UV(uv_at(*mesh, 0, 0), 0.125f, 0.125f);
    EXPECT_UV(uv_at(*mesh, 0, 1), 1, 0);
    EXPECT_UV(uv_at(*mesh, 0, 2), 1, 1);
    EXPECT_EQ(history::instance().count(), 1);
    history::instance().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
}

// Gives a uv that is not a number to the corners right of u = 0.5.
class poisoning_uv_mover : public uv_mover {
public:
    uv moved(const uv& start) const override
    {
        // On the quad this hits corners 1 and 2, with u = 1, while corners 0 and 3 move a quarter
        // to the right.
        return start.u > 0.5f ? uv(std::nanf(""), start.v) : uv(start.u + 0.25f, start.v);
    }
};

TEST_F(polygon_mesh_uv_test, a_move_that_gives_no_finite_uv_leaves_that_uv_where_it_is)
{
    polygon_mesh* mesh = uv_quad();
    mesh->begin_uv_move();
    mesh->move_uvs(poisoning_uv_mover(), false);
    mesh->end_uv_move();
    EXPECT_UV(uv_at(*mesh, 0, 0), 0.25f, 0);
    // Each corner is judged by itself: this one keeps its old uv while its neighbours at u = 0
    // have moved.
    EXPECT_UV(uv_at(*mesh, 0, 1), 1, 0);
    EXPECT_UV(uv_at(*mesh, 0, 2), 1, 1);
    EXPECT_UV(uv_at(*mesh, 0, 3), 0.25f, 1);
}

#undef EXPECT_UV

} // namespace
} // namespace pelarn::test
