// The mesh's content in the document file: through the serializer, and once through
// the native file with materials.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <xercesc/dom/DOM.hpp>

#include "core/document.h"
#include "core/history.h"
#include "core/value_test_helpers.h"
#include "io/document_serializer.h"
#include "io/pelarn_file_handler.h"
#include "models/inner_mesh.h"
#include "models/mesh_test_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "support/test_helpers.h"
#include "util/xml_document.h"

namespace pelarn::test {
namespace {

// Fixture around one "object" element held in memory. The writer and the reader both work on that
// element, so a test can serialize a mesh into it, or fill it by hand, and then read it back
// without touching a file.
class mesh_serialization_test : public mesh_test {
protected:
    // file_ is declared before element_, so the root already exists when the element is appended
    // to it. Swapping the two members would break this.
    mesh_serialization_test()
        : file_("urn:pelarn:document", "pelarn-document"), element_(&append_element(file_.root(), "object"))
    {
    }

    // The last argument selects the direction: true writes, false reads. Each call gives a fresh
    // serializer on the same element, so a second writer adds to what the first one left.
    document_serializer writer() { return document_serializer(element_, nullptr, true); }
    document_serializer reader() { return document_serializer(element_, nullptr, false); }

    // "<tag> <name>" of every child element, in order.
    std::vector<std::string> written() const
    {
        std::vector<std::string> list;
        for (const xercesc::DOMElement* e : child_elements(*element_))
            list.push_back(local_name_of(*e) + ' ' + attribute_of(*e, "name"));
        return list;
    }
    // Looks only at the name attribute, not at the tag, and returns the first match; null when
    // there is none.
    const xercesc::DOMElement* child(const std::string& name) const
    {
        for (const xercesc::DOMElement* e : child_elements(*element_)) {
            if (attribute_of(*e, "name") == name) return e;
        }
        return nullptr;
    }
    std::string text(const std::string& name) const
    {
        // "(absent)" keeps a row that is missing apart from one that is present with empty text.
        const xercesc::DOMElement* e = child(name);
        return e ? text_of(*e) : "(absent)";
    }
    std::vector<std::string> items(const std::string& name) const
    {
        std::vector<std::string> list;
        // A missing list and a list without items both come back as an empty vector.
        if (const xercesc::DOMElement* e = child(name)) {
            for (const xercesc::DOMElement* item : child_elements(*e)) list.push_back(text_of(*item));
        }
        return list;
    }

    // A mesh with a quad and a triangle, one free edge, one hidden, one fixed and one
    // back vertex, uvs on every corner and display properties away from their defaults.
    static polygon_mesh* sample_mesh()
    {
        // The triangle shares the side between vertices 1 and 2 with the quad. Vertex 5 belongs to
        // no face and is reached only by the free edge from 3 to 5. The caller owns the returned
        // mesh.
        face quad(0, 1, 2, 3, nullptr, false);
        face tri(1, 4, 2, nullptr, false);
        // Steps of 1/8 and 1/4 are exact in binary, so corner 3 is written as plain "0.375 0.25".
        for (int k = 0; k < 4; ++k) quad.uv_list[k] = uv(0.125f * k, 1.0f - 0.25f * k);
        // At k = 0 the product -0.1f * 0 is negative zero, which is why the expected text of this
        // face holds "-0".
        for (int k = 0; k < 3; ++k) tri.uv_list[k] = uv(0.5f, -0.1f * k);
        polygon_mesh* mesh =
            make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 0.25f}, {-1.5f, 3, 1e-7f}}, {quad, tri},
                      {edge(3, 5)});
        {
            polygon_mesh_elements e(mesh);
            e.vertices()[3].visibility = visibility::hidden;
            e.vertices()[4].fix = true;
            e.vertices()[5].visibility = visibility::back;
        }
        mesh->set_subdiv_level(2);
        mesh->set_mirror_dir(mesh_mirror_dir::z);
        mesh->set_mirror_pos(-0.5f);
        mesh->set_mirror_interpolate(true);
        mesh->set_thickness(0.1f);
        mesh->set_crease_angle(45.0f);
        return mesh;
    }

    // Writes vertices at (i, 0, 0) and the three face lists by hand, so that a test can store face
    // texts no mesh would produce. A face text is the corner count followed by the vertex indices.
    // The three lists stay equally long: a face without a uv item gets an empty string, and each
    // face gets a null material.
    void write_faces(const std::vector<std::string>& face_items, const std::vector<std::string>& uv_items,
                     int vertices = 3)
    {
        document_serializer s = writer();
        auto positions = s.write_list<vector>("verteces");
        for (int i = 0; i < vertices; ++i) positions.add(vector(static_cast<float>(i), 0, 0));
        auto f = s.write_list<std::string>("faces");
        auto u = s.write_list<std::string>("face_uv");
        auto m = s.write_reflist("face_materials");
        for (std::size_t i = 0; i < face_items.size(); ++i) {
            f.add(face_items[i]);
            u.add(i < uv_items.size() ? uv_items[i] : std::string());
            m.add(nullptr);
        }
    }

    xml_document file_;
    xercesc::DOMElement* element_;
};

TEST_F(mesh_serialization_test, writes_its_rows_in_order_in_their_text_forms)
{
    std::unique_ptr<polygon_mesh> mesh(sample_mesh());
    document_serializer s = writer();
    mesh->serialize(s);
    // The order of the rows is part of what is tested, as is the spelling "verteces": it is the
    // name the writer puts in the file, so correcting it here would make the test fail.
    const std::vector<std::string> expected{
        "property subdiv_level",    "property mirror_dir",  "property mirror_pos",   "property mirror_interpolate",
        "property thickness",       "property crease_angle", "reference bound_skeleton", "list verteces",
        "list vertex_visibilities", "list vertex_fix",      "list faces",            "list face_uv",
        "reflist face_materials",   "list edges",           "property visible",      "property expand",
        "property matrix",          "reflist children",     "property name",         "property select"};
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(text("subdiv_level"), "2");
    EXPECT_EQ(text("mirror_dir"), "3");
    EXPECT_EQ(text("mirror_pos"), "-0.5");
    // Properties carry nine significant digits, enough to restore any float exactly, so 0.1f shows
    // its rounding. The list items below use a shorter form, where the same value is written as
    // 0.1.
    EXPECT_EQ(text("thickness"), "0.100000001");
    EXPECT_EQ(text("bound_skeleton"), "null");
    EXPECT_EQ(items("verteces")[4], "2 0.5 0.25");
    EXPECT_EQ(items("verteces")[5], "-1.5 3 1e-07");
    // Only the hidden vertex 3 gives 0. Vertex 5 is a back vertex and is written as 1, just like a
    // shown one, so that difference is lost in the file.
    EXPECT_EQ(items("vertex_visibilities"), (std::vector<std::string>{"1", "1", "1", "0", "1", "1"}));
    EXPECT_EQ(items("vertex_fix"), (std::vector<std::string>{"0", "0", "0", "0", "1", "0"}));
    // The blank after the last index belongs to the text.
    EXPECT_EQ(items("faces"), (std::vector<std::string>{"4 0 1 2 3 ", "3 1 4 2 "}));
    EXPECT_EQ(items("face_uv")[0], "0 1 0.125 0.75 0.25 0.5 0.375 0.25 ");
    EXPECT_EQ(items("face_uv")[1], "0.5 -0 0.5 -0.1 0.5 -0.2 ");
    EXPECT_EQ(items("face_materials"), (std::vector<std::string>{"null", "null"}));
    // The sides of the quad and the triangle are not listed; only the edge that no face has is
    // stored.
    EXPECT_EQ(items("edges"), std::vector<std::string>{"3 5"});
}

TEST_F(mesh_serialization_test, reading_back_gives_the_same_mesh_with_back_vertices_shown)
{
    std::unique_ptr<polygon_mesh> source(sample_mesh());
    document_serializer w = writer();
    source->serialize(w);
    {
        // The file cannot tell back from shown, so the source is changed to what a reader must
        // produce before the two dumps are compared.
        polygon_mesh_elements e(source.get());
        e.vertices()[5].visibility = visibility::shown;
    }

    std::unique_ptr<polygon_mesh> loaded(new polygon_mesh);
    loaded->set_name(source->name());
    document_serializer r = reader();
    loaded->serialize(r);
    EXPECT_EQ(mesh_dump(*loaded), mesh_dump(*source));
    EXPECT_EQ(loaded->subdiv_level(), 2);
    EXPECT_EQ(loaded->mirror_dir(), mesh_mirror_dir::z);
    EXPECT_EQ(loaded->mirror_pos(), -0.5f);
    EXPECT_TRUE(loaded->mirror_interpolate());
    EXPECT_EQ(loaded->thickness(), 0.1f);
    EXPECT_EQ(loaded->crease_angle(), 45.0f);
    // The subdivision level was read as 2, and reading must also leave the display mesh built, not
    // just the number set.
    EXPECT_TRUE(loaded->inner_mesh().has_elements());
    EXPECT_EQ(loaded->edges().back().vertex_indices, (std::array<int, 2>{{3, 5}}));
}

// Both names are present with different contents: one vertex under the old name, two under the
// new. A count of 2 shows that the old list was neither used nor joined to the new one.
TEST_F(mesh_serialization_test, the_list_named_vertices_wins_over_the_old_name)
{
    document_serializer s = writer();
    s.write_list<vector>("verteces").add(vector(1, 1, 1));
    auto right = s.write_list<vector>("vertices");
    right.add(vector(2, 0, 0));
    right.add(vector(0, 2, 0));
    polygon_mesh mesh;
    document_serializer r = reader();
    mesh.serialize(r);
    ASSERT_EQ(mesh.vertex_count(), 2);
    EXPECT_EQ(mesh.vertices()[1].pos, vector(0, 2, 0));
    // The file has one position per vertex, and it fills both pos and orgpos.
    EXPECT_EQ(mesh.vertices()[1].orgpos, vector(0, 2, 0));
    // No crease_angle row was written; a new mesh read without one ends up at 89 degrees.
    EXPECT_EQ(mesh.crease_angle(), 89.0f);
}

TEST_F(mesh_serialization_test, faces_need_all_three_face_lists)
{
    write_faces({"3 0 1 2 ", "3 2 1 0 "}, {"0 0 1 0 0 1 "});
    // The uv list holds one empty and one full item here; drop it entirely instead.
    xercesc::DOMElement* uv_list = const_cast<xercesc::DOMElement*>(child("face_uv"));
    // removeChild only detaches the node and hands it back; release then frees it. The vertices
    // must still load without this list, while both faces are dropped.
    element_->removeChild(uv_list)->release();
    polygon_mesh mesh;
    document_serializer r = reader();
    mesh.serialize(r);
    EXPECT_EQ(mesh.vertex_count(), 3);
    EXPECT_EQ(mesh.face_count(), 0);
}

// One broken file and the message it must be refused with. The label becomes part of the test's
// name, so it has to be unique and made of letters, digits and underscores.
struct bad_file_case {
    const char* label;
    std::vector<std::string> faces;
    std::vector<std::string> edges;
    const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const bad_file_case& c, std::ostream* os)
{
    *os << c.label;
}

class mesh_bad_file_test : public mesh_serialization_test, public ::testing::WithParamInterface<bad_file_case> {};

TEST_P(mesh_bad_file_test, is_refused_and_the_mesh_stays_as_it_was)
{
    const bad_file_case& c = GetParam();
    // Eight numbers are enough for a face of four corners, and there are two items because one
    // case has two faces.
    write_faces(c.faces, {"0 0 1 0 0 1 0 0 ", "0 0 1 0 0 1 0 0 "});
    {
        document_serializer s = writer();
        // A valid value, different from the target mesh's 0. A reader that applied rows before
        // checking the faces and edges would leave 3 behind, and the last expectation would catch
        // it.
        s.write_property("subdiv_level", 3);
        auto edges = s.write_list<std::string>("edges");
        for (const std::string& e : c.edges) edges.add(e);
    }
    // The target already has content, so the dumps also show that a refused read does not empty
    // the mesh.
    std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), cube_faces()));
    const std::string before = mesh_dump(*mesh);
    document_serializer r = reader();
    EXPECT_THROW_MESSAGE(mesh->serialize(r), std::runtime_error, c.message);
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(mesh->subdiv_level(), 0);
}

// write_faces gives three vertices, so valid indices are 0 to 2 and index 3 is the first one past
// the end. In negative_count the first face is good and the second is bad: a failure after a valid
// face must still leave nothing behind.
INSTANTIATE_TEST_SUITE_P(
    cases, mesh_bad_file_test,
    ::testing::Values(bad_file_case{"two_corners", {"2 0 1 "}, {}, "invalid face angle count"},
                      bad_file_case{"no_corners", {"0 "}, {}, "invalid face angle count"},
                      bad_file_case{"five_corners", {"5 0 1 2 0 1 "}, {}, "invalid face angle count"},
                      bad_file_case{"negative_count", {"3 0 1 2 ", "-1 "}, {}, "invalid face angle count"},
                      bad_file_case{"corner_past_the_vertices", {"3 0 1 3 "}, {}, "face vertex index out of range"},
                      bad_file_case{"negative_corner", {"4 0 -1 2 1 "}, {}, "face vertex index out of range"},
                      bad_file_case{"edge_past_the_vertices", {"3 0 1 2 "}, {"0 3"}, "edge vertex index out of range"}),
    [](const ::testing::TestParamInfo<bad_file_case>& info) { return std::string(info.param.label); });

TEST_F(mesh_serialization_test, an_unknown_mirror_axis_is_refused)
{
    // The z axis is stored as 3; 7 stands for no axis and must not be cast blindly into the enum.
    writer().write_property("mirror_dir", 7);
    polygon_mesh mesh;
    document_serializer r = reader();
    EXPECT_THROW_MESSAGE(mesh.serialize(r), std::runtime_error, "invalid mirror_dir");
    EXPECT_EQ(mesh.mirror_dir(), mesh_mirror_dir::none);
}

// --- the native file ---

class mesh_file_test : public mesh_test {
protected:
    void SetUp() override
    {
        mesh_test::SetUp();
        // The handler is added only if the lookup finds none, so running several tests of this
        // fixture does not register it again each time.
        if (!doc().find_file_handler("pelarn", true, true)) doc().add_file_handler(new pelarn_file_handler);
        dir_ = make_temp_dir("pelarn_mesh_");
    }
    void TearDown() override
    {
        mesh_test::TearDown();
        std::filesystem::remove_all(dir_);
    }

    std::string dir_;
};

// Finds an object by type and name, so a material and a model may share a name. The first match
// wins, and null means none. Tests use it after a load instead of pointers taken before it.
template <class T>
T* find_named(const std::string& name)
{
    for (document_data* d : document::instance().data_list()) {
        if (auto* t = dynamic_cast<T*>(d); t && d->name() == name) return t;
    }
    return nullptr;
}

// A script can nest models far deeper than the call stack could follow reference by
// reference; what is saved opens again, every level in place.
TEST_F(mesh_file_test, a_model_chain_deeper_than_the_call_stack_saves_and_opens)
{
    constexpr int depth = 20000;
    {
        history_suspend_scope quiet;
        model* parent = root();
        // Each group becomes the parent of the next and stands one unit further along z than its
        // parent, so level 3 is at z = 3 in the world.
        for (int i = 0; i < depth; ++i)
            parent = add_group("level" + std::to_string(i + 1), parent, translation(0, 0, 1));
    }
    const std::string path = dir_ + "/chain.pelarn";
    doc().save(path);
    doc().load(path);
    int levels = 0;
    const model* deepest = root();
    // Walks down in a loop, since recursion here would run into the very depth being tested. The
    // root is not counted, so levels must equal depth.
    while (deepest->first_child()) {
        EXPECT_EQ(deepest->child_count(), 1);
        deepest = deepest->first_child();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(item_name(deepest), "level" + std::to_string(depth));
    // The sum of 20000 unit steps is a whole number far below 2^24, so a float holds it exactly
    // and the comparison needs no tolerance. The local matrix is checked too: it must still be a
    // single step.
    EXPECT_EQ(deepest->globalization_matrix() * vector(), vector(0, 0, static_cast<float>(depth)));
    EXPECT_EQ(deepest->transform_matrix(), translation(0, 0, 1));
}

TEST_F(mesh_file_test, a_mesh_with_free_edges_flags_and_materials_survives_save_and_open)
{
    auto* red = new plain_test_material;
    red->set_name("red");
    auto* blue = new plain_test_material;
    blue->set_name("blue");
    doc().add_data(red);
    doc().add_data(blue);
    std::vector<face> faces = grid_faces(3);
    // Faces 0 and 8 share one material, face 4 has another and the rest have none, so shared,
    // single and null references all pass through the file.
    faces[0].material = red;
    faces[4].material = blue;
    faces[8].material = red;
    // Sets one corner per face, a different one from face to face: face 5 gets (0.5, 0.3) at
    // corner 1. A reader that mixed up the corner order would be noticed.
    for (std::size_t i = 0; i < faces.size(); ++i) faces[i].uv_list[i % 4] = uv(0.1f * i, 0.3f);
    polygon_mesh* mesh = add_mesh(grid_positions(3), faces, {edge(0, 15), edge(5, 10)});
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[6].visibility = visibility::hidden;
        e.vertices()[9].fix = true;
        // Six digits keep these exactly; a loaded vertex starts where it stands.
        e.vertices()[2].pos = vector(0.375f, -7.25f, 1e-6f);
        e.vertices()[2].orgpos = e.vertices()[2].pos;
    }
    mesh->set_name("grid");
    mesh->set_crease_angle(30.0f);
    root()->add_child(mesh);
    // Kept as text, so the comparison after loading does not depend on the old mesh object still
    // existing.
    const std::string saved = mesh_dump(*mesh);

    const std::string path = dir_ + "/mesh.pelarn";
    doc().save(path);
    doc().load(path);

    polygon_mesh* loaded = find_named<polygon_mesh>("grid");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(mesh_dump(*loaded), saved);
    EXPECT_EQ(loaded->crease_angle(), 30.0f);
    EXPECT_EQ(loaded->parent(), root());
    EXPECT_EQ(loaded->faces()[0].material, find_named<material>("red"));
    EXPECT_EQ(loaded->faces()[4].material, find_named<material>("blue"));
    // Both faces must refer to the same object, not to two equal copies.
    EXPECT_EQ(loaded->faces()[8].material, loaded->faces()[0].material);
}

} // namespace
} // namespace pelarn::test

namespace pelarn::test {
namespace {

TEST_F(mesh_file_test, a_file_with_a_two_corner_face_is_refused_and_the_open_document_stays)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    mesh->set_name("kept");
    root()->add_child(mesh);
    const std::string path = dir_ + "/bad.pelarn";
    doc().save(path);
    std::string text = read_file(path);
    // The angle brackets tie the match to the whole text of an element, trailing blank included,
    // so the same digits inside a longer item are not hit.
    const std::string quad_item = ">4 0 1 3 2 <";
    const std::size_t at = text.find(quad_item);
    // Stops here if the quad is written in another form; otherwise nothing would be replaced and
    // the test would not be loading a bad file.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, quad_item.size(), ">2 0 1 <");
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before load opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

    try {
        doc().load(path);
        ADD_FAILURE() << "the file was accepted";
    } catch (const std::runtime_error& e) {
        // Searches for the message as a part of the text, which leaves room for other words around
        // it.
        EXPECT_NE(std::string(e.what()).find("invalid face angle count"), std::string::npos) << e.what();
    }
    // The mesh was in the document before the failed load. Finding it with its one face shows that
    // the open content is not dropped until the new file has been accepted.
    polygon_mesh* still = find_named<polygon_mesh>("kept");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->face_count(), 1);
}

} // namespace
} // namespace pelarn::test
