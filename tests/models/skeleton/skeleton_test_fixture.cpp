/*
 * Puts the state shared by the whole test program into a known condition around each skeleton or
 * skin test, and builds and prints the objects those tests use. SetUp resets the history and the
 * document, then installs view services that work directly in world x and y, and a message sink
 * that writes into the fixture. TearDown takes these out again. The builders for skeletons and
 * meshes clear the history when done, while add_chain leaves the record of its edit, so tests that
 * count records must allow for it.
 */
#include "models/skeleton/skeleton_test_fixture.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/static_object_registry.h"
#include "models/model_edit_mode.h"
#include "models/model_view_message.h"
#include "models/model_view_services.h"
#include "models/polygon_mesh_elements.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/view/model_view.h"

namespace pelarn::test {

namespace {

std::string exact(float f)
{
    char text[32];
    // Hexadecimal output keeps each bit of the value, so two floats that differ in the last place
    // give different texts. Rounded decimals could hide that.
    std::snprintf(text, sizeof text, "%a", static_cast<double>(f));
    return text;
}

std::string exact(const vector& v)
{
    return exact(v.x) + ',' + exact(v.y) + ',' + exact(v.z);
}

float flat_distance(const screen_point& a, float x, float y)
{
    return std::hypot(static_cast<float>(a.x) - x, static_cast<float>(a.y) - y);
}

} // namespace

root_model* skeleton_test::root()
{
    return model::root();
}

model_view& skeleton_test::view()
{
    // One view is made at the first call and shared by the tests that follow.
    static model_view view;
    return view;
}

void skeleton_test::SetUp()
{
    static_object_registry& registry = static_object_registry::instance();
    // The registry outlasts a single test, so the root is added just once and later runs find it
    // by name.
    if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
    model_edit_mode::set_source({});
    history& h = history::instance();
    // A test that stopped halfway may leave groupings open or the history suspended. Suspensions
    // can be stacked, hence the loop that resumes until none is left.
    h.end_all_groupings();
    while (h.is_suspended()) h.resume();
    document::instance().init();
    // Clearing after init drops whatever the history holds by then, so a test starts counting from
    // zero.
    h.clear();
    h.set_capacity(100000);

    model_view_services::functions f;
    f.projection_view_matrix = [](model_view&) { return matrix(); };
    f.inverse_view_matrix = [](model_view&) { return matrix(); };
    // The range is inclusive, and the depth is optional: it is written on a hit and left alone on
    // a miss.
    f.hit_test_point = [](model_view&, const screen_point& q, int range, const vector& p, float* depth) {
        if (flat_distance(q, p.x, p.y) > static_cast<float>(range)) return false;
        if (depth) *depth = p.z;
        return true;
    };
    f.hit_test_segment = [](model_view&, const screen_point& q, int range, const vector& a, const vector& b,
                            float* depth) {
        const vector ab = b - a;
        const float len2 = ab.x * ab.x + ab.y * ab.y;
        // Finds the point of the segment nearest to q in x and y. For a = (0, 0, 0), b = (10, 0,
        // 4) and q = (5, 3), t is 50 / 100 = 0.5, the point is (5, 0, 2), the distance 3 and the
        // depth 2. A segment without length in the plane uses a, which avoids dividing by zero.
        float t = len2 > 0.0f ? ((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / len2 : 0.0f;
        t = std::fmin(1.0f, std::fmax(0.0f, t));
        const vector c = a + ab * t;
        if (flat_distance(q, c.x, c.y) > static_cast<float>(range)) return false;
        if (depth) *depth = c.z;
        return true;
    };
    f.hit_test_triangle = [](model_view&, const screen_point& q, const vector& a, const vector& b, const vector& c,
                             float* depth) {
        const auto side = [&](const vector& p0, const vector& p1) {
            return (p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x);
        };
        const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
        // Equal signs on all three sides mean inside, whichever way the corners run, and a point
        // on an edge counts too. The depth is the mean of the corners, not the depth at q.
        const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
        if (inside && depth) *depth = (a.z + b.z + c.z) / 3.0f;
        return inside;
    };
    f.world_to_pixels = [](model_view&, float length, const vector&) { return length; };
    model_view_services::install(f);
    set_model_view_message_sink([this](const std::string& text) { messages.push_back(text); });
}

void skeleton_test::TearDown()
{
    // The sink holds a pointer to this fixture, so it has to go before the fixture is destroyed.
    set_model_view_message_sink({});
    model_view_services::install(model_view_services::functions());
    history::instance().end_all_groupings();
    document::instance().init();
    history::instance().clear();
}

skeleton* skeleton_test::add_skeleton(const std::string& name)
{
    auto* s = new skeleton();
    s->set_name(name);
    document::instance().add_data(s);
    root()->add_child(s);
    history::instance().clear();
    return s;
}

std::vector<joint*> skeleton_test::add_chain(skeleton& s, const std::vector<vector>& points)
{
    // Ids are kept instead of pointers. The joints are looked up once the edit has closed, so the
    // caller gets those the skeleton holds at that time.
    std::vector<int> ids;
    {
        skeleton_elements edit(s);
        joint* previous = nullptr;
        for (const vector& p : points) {
            auto* j = new joint(s, p);
            // The first point becomes a root and each later one a child of the joint before it.
            if (previous)
                previous->add_child(j, true);
            else
                edit.add_root(j);
            ids.push_back(j->id());
            previous = j;
        }
    }
    std::vector<joint*> chain;
    for (int id : ids) chain.push_back(s.find_joint(id));
    return chain;
}

polygon_mesh* skeleton_test::add_grid_mesh(int n, float spacing)
{
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        for (int y = 0; y <= n; ++y) {
            for (int x = 0; x <= n; ++x) e.vertices().emplace_back(vector(x * spacing, y * spacing, 0.0f));
        }
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // Vertices are stored row by row, n + 1 to a row. With n = 2, the quad at x = 1, y
                // = 1 starts at a = 4 and runs round through 5, 8 and 7.
                const int a = y * (n + 1) + x;
                e.faces().emplace_back(a, a + 1, a + n + 2, a + n + 1, nullptr, false);
            }
        }
        mesh->build_edges({});
    }
    mesh->set_name("grid");
    document::instance().add_data(mesh);
    root()->add_child(mesh);
    history::instance().clear();
    return mesh;
}

void expect_near(const vector& a, const vector& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << "x";
    EXPECT_NEAR(a.y, b.y, tolerance) << "y";
    EXPECT_NEAR(a.z, b.z, tolerance) << "z";
}

std::string joints_dump(const skeleton& s)
{
    std::ostringstream os;
    for (const joint* j : s.joints()) {
        const trs_transform& t = j->transform();
        // A root prints -1 as its parent, which no joint can be mistaken for since ids start at 0.
        os << j->id() << " parent " << (j->parent() ? j->parent()->id() : -1) << " '" << j->name() << "' "
           << j->select() << ' ' << exact(j->flexibility()) << " T " << exact(t.translation) << " R "
           << exact(t.rotation.w) << ',' << exact(t.rotation.v) << " S " << exact(t.scale) << '\n';
    }
    return os.str();
}

std::string vertices_dump(const polygon_mesh& m)
{
    std::ostringstream os;
    for (const vertex& v : m.vertices()) os << exact(v.pos) << ' ' << exact(v.orgpos) << '\n';
    return os.str();
}

event_names::event_names(document_data& item)
{
    // The slot captures this object, so the destructor disconnects it before the list of names
    // goes away.
    connection_ = item.property_changed.connect([this](property_event_args e) { names_.push_back(e.name()); });
}

} // namespace pelarn::test
