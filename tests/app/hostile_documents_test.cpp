// Documents with values no setter would take, files that are no documents, and the
// things a document may lose on its way in. Every document is a few lines made here;
// each table row differs from the others by data only.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/set_up_render_scene.h"
#include "core/document.h"
#include "core/history.h"
#include "models/camera.h"
#include "models/camera_view_camera.h"
#include "models/root_model.h"
#include "models/line_light.h"
#include "models/plane_light.h"
#include "models/polygon_mesh.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/pelarn_renderer_run.h"
#include "rendering/photon_map.h"
#include "rendering/rendering_back.h"
#include "rendering/rendering_light.h"
#include "support/test_helpers.h"
#include "util/input_file.h"
#include "util/warnings.h"

namespace pelarn {
namespace {

namespace fs = std::filesystem;

// The value goes into the markup unescaped, so callers pass text without "<" or "&".
// property("width", "-100") gives <property name="width">-100</property>.
std::string property(const std::string& name, const std::string& value)
{
    return "<property name=\"" + name + "\">" + value + "</property>";
}

// The name property always holds "it", so the messages expected in the tables below read like
// point_light "it" (id3). The content follows the name and may be properties, lists or reflists
// already in markup. Ids must differ within one document, because refitems find their targets by
// id.
std::string object(const std::string& class_name, const std::string& id, const std::string& content)
{
    return "<object classname=\"" + class_name + "\" id=\"" + id + "\">" + property("name", "it") + content +
           "</object>\n";
}

// Static objects carry a name in place of a class and an id. Messages about them therefore read
// static object "pelarn_renderer", with no id after the name.
std::string static_object(const std::string& name, const std::string& content)
{
    return "<static-object name=\"" + name + "\">" + content + "</static-object>\n";
}

// A quad of the mesh in the plane z = 0, seen by the default view camera.
std::string mesh(const std::string& vertices, const std::string& face = "4 0 1 2 3",
                 const std::string& uvs = "0 0 1 0 1 1 0 1")
{
    // Vertices are separated by '|'. For "a|b" the first round takes characters 0 to 1 and moves
    // start to 2. The second finds no '|', so end is npos, substr cuts the oversized count down to
    // the rest, and the break keeps npos + 1 from wrapping start back to 0. An empty string gives
    // an empty list.
    std::string items;
    for (std::size_t start = 0; start < vertices.size();) {
        const std::size_t end = vertices.find('|', start);
        items += "<item>" + vertices.substr(start, end - start) + "</item>";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The id is fixed at id9, so a document can hold one such mesh and other objects refer to it
    // by that id. The face text starts with the corner count, followed by that many vertex
    // indices. The material reference is null, so no material object is needed.
    return object("polygon_mesh", "id9",
                  "<list name=\"verteces\">" + items + "</list><list name=\"faces\"><item>" + face +
                      "</item></list><list name=\"face_uv\"><item>" + uvs +
                      "</item></list><reflist name=\"face_materials\"><refitem>null</refitem></reflist>");
}

// Indices count from 0, so the third corner is the "vertex 2" that the messages about bad vertices
// name. The valid indices for a face are 0 to 3.
const char* const quad_vertices = "-100 -100 0|100 -100 0|100 100 0|-100 100 0";

std::string document_text(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">\n" +
           body + "</pelarn-document>\n";
}

// The label is put into the failure trace. The material text becomes the content of object id5,
// and the extra text is appended after the point light; an extra light must use id7 to hang under
// the root model.
struct shading_case {
    const char* label;
    std::string material;  // properties of the quad's material
    std::string extra;     // more objects
};

// The document and the history are single instances shared by the whole test program, so each test
// starts from an initialised document and resets both at the end. Warnings raised during a test
// are collected in order for the tests to check.
class hostile_documents_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        document::instance().init();
        folder_ = test::make_temp_dir("pelarn-hostile");
        // The lambda holds a pointer to this fixture object, so it must be taken out again before
        // the fixture is destroyed; TearDown does that first.
        set_warning_receiver([this](const std::string& text) { warnings_.push_back(text); });
    }
    void TearDown() override
    {
        // Removed before the document is reset, so that a warning raised from here on does not
        // reach this fixture.
        set_warning_receiver({});
        document::instance().init();
        history::instance().clear();
        // remove_all deletes a symbolic link itself and does not follow it, so the link to
        // /dev/zero made by one of the tests below goes without its target being touched.
        fs::remove_all(folder_);
    }

    // A second call with the same name overwrites the first file. A test that needs two files at
    // once must pass a different name.
    std::string write(const std::string& body, const std::string& name = "doc.pelarn")
    {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the path is returned.
        std::ofstream(path) << document_text(body);
        return path;
    }

    // Opens the text and expects the refusal; the open document stays as it was.
    void expect_refused(const std::string& body, const std::string& message)
    {
        // A good document with one group_model is opened first, so that the checks at the end can
        // tell an untouched document from one that was emptied or half replaced. The message is
        // searched for as a fragment, so a table row may give just the part that matters. An
        // exception that is not a std::runtime_error is not caught here and fails the test.
        document& doc = document::instance();
        const std::string before = folder_ + "/before.pelarn";
        std::ofstream(before) << document_text(object("group_model", "id1", ""));
        doc.load(before);
        const std::string path = write(body);
        try {
            doc.load(path);
            ADD_FAILURE() << "opened: " << body;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
        EXPECT_EQ(doc.filename(), before);
        // This has to be an ASSERT, because the next line reads element 0.
        ASSERT_EQ(doc.data_list().size(), 1u);
        EXPECT_EQ(std::string(doc.data_list()[0]->type()->name), "group_model");
    }

    // Returns null when no object has the class, and the last match when several do. Callers use
    // the result without a check, so the document they load must hold exactly one object of the
    // class.
    template <class T>
    T* only_object_of_class()
    {
        T* found = nullptr;
        for (document_data* d : document::instance().data_list())
            if (auto* t = dynamic_cast<T*>(d)) found = t;
        return found;
    }

    void expect_sound_picture(const shading_case& c);

    std::string folder_;
    std::vector<std::string> warnings_;
};

// The message is a fragment that must occur in the text of the exception, not the whole text.
struct refused_case {
    const char* label;
    std::string body;
    const char* message;
};

class refused_values_test : public hostile_documents_test, public ::testing::WithParamInterface<refused_case> {};

TEST_P(refused_values_test, the_file_is_refused_naming_the_object_and_the_property)
{
    expect_refused(GetParam().body, GetParam().message);
}

// Some values are chosen for how they fit the type. 3e38 is still a finite float (the largest is
// about 3.4e38), so it must be stopped by the emission limit and not by the finite check, while
// 1e39 does not fit a float at all. 4294967296 is 2^32: cut down to 32 bits it would become 0, a
// valid vertex index, so it has to be refused before narrowing. The labels become test names, so
// they must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    hostile, refused_values_test,
    ::testing::Values(
        refused_case{"nan_light_colour", object("point_light", "id3", property("color", "nan 1 1")),
                     "point_light \"it\" (id3): property \"color\" is not a finite number"},
        refused_case{"infinite_intensity", object("directional_light", "id3", property("intensity", "inf")),
                     "directional_light \"it\" (id3): property \"intensity\" is not a finite number"},
        refused_case{"negative_light_power", object("point_light", "id3", property("intensity", "-5")),
                     "point_light \"it\" (id3): property \"intensity\" must not be negative"},
        refused_case{"light_power_that_overflows", object("point_light", "id3", property("intensity", "3e38")),
                     "point_light \"it\" (id3): property \"intensity\" is beyond the largest emission, 1000000"},
        refused_case{"radiance_that_overflows", object("normal_material", "id3", property("radiance_color", "3e38 0 0")),
                     "normal_material \"it\" (id3): property \"radiance_color\" is beyond the largest emission"},
        refused_case{"negative_light_size", object("plane_light", "id3", property("width", "-100")),
                     "plane_light \"it\" (id3): property \"width\" must not be negative"},
        refused_case{"nan_line_light_colour", object("line_light", "id3", property("color", "1 -inf 1")),
                     "line_light \"it\" (id3): property \"color\" is not a finite number"},
        refused_case{"negative_ambient_light", object("ambient_light", "id3", property("intensity", "-1")),
                     "ambient_light \"it\" (id3): property \"intensity\" must not be negative"},
        refused_case{"nan_radiance", object("normal_material", "id3", property("radiance", "nan")),
                     "normal_material \"it\" (id3): property \"radiance\" is not a finite number"},
        refused_case{"negative_radiance_colour", object("normal_material", "id3", property("radiance_color", "1 1 -1")),
                     "normal_material \"it\" (id3): property \"radiance_color\" must not be negative"},
        refused_case{"nan_model_matrix",
                     object("group_model", "id3", property("matrix", "1 0 0 0 0 1 0 0 0 0 1 0 nan 0 0 1")),
                     "group_model \"it\" (id3): property \"matrix\" is not a finite number"},
        refused_case{"nan_vertex", mesh("-100 -100 0|nan -100 0|100 100 0|-100 100 0"),
                     "polygon_mesh \"it\" (id9): property \"verteces\" holds a vertex that is not a finite point"},
        refused_case{"infinite_vertex", mesh("-100 -100 0|100 -100 0|100 inf 0|-100 100 0"),
                     "property \"verteces\" holds a vertex that is not a finite point (vertex 2)"},
        refused_case{"vertex_beyond_the_float_range", mesh("-100 -100 0|100 -100 0|100 100 1e39|-100 100 0"),
                     "property \"verteces\" holds a vertex that is not a finite point (vertex 2)"},
        refused_case{"face_index_beyond_int", mesh(quad_vertices, "4 0 1 2 4294967296"),
                     "face vertex index out of range"},
        refused_case{"nan_uv", mesh(quad_vertices, "4 0 1 2 3", "0 0 nan 0 1 1 0 1"),
                     "property \"face_uv\" holds a uv that is not a finite number"},
        refused_case{"integer_beyond_int", static_object("pelarn_renderer", property("anti_alias", "4294967296")),
                     "static object \"pelarn_renderer\": property \"anti_alias\" is out of range"}),
    [](const ::testing::TestParamInfo<refused_case>& info) { return std::string(info.param.label); });

TEST_F(hostile_documents_test, counts_beyond_their_bounds_are_clamped_as_their_setters_clamp)
{
    // The largest 32-bit int: it can still be read as an int, so the clamp is what gets tested. A
    // number beyond int, such as 4294967296, is refused instead, as the table above shows.
    const std::string huge = "2147483647";
    // sampling_count occurs both directly in the renderer and in its "back" sub-object. The two
    // are separate settings, and each is checked on its own below.
    document::instance().load(write(
        static_object("pelarn_renderer",
                      property("anti_alias", huge) + property("sampling_count", huge) + property("max_trace", huge) +
                          "<sub-object name=\"photons\">" + property("max_photon_count", huge) +
                          property("max_gather_count", huge) + "</sub-object>" + "<sub-object name=\"back\">" +
                          property("sampling_count", huge) + "</sub-object>") +
        object("plane_light", "id3", property("sampling_count", huge)) +
        object("line_light", "id4", property("sampling_count", "-7"))));
    const pelarn_renderer& renderer = *find_renderer();
    EXPECT_EQ(renderer.anti_alias(), pelarn_renderer::max_anti_alias);
    EXPECT_EQ(renderer.sampling_count(), pelarn_renderer::max_sampling_count);
    EXPECT_EQ(renderer.max_trace(), pelarn_renderer::max_trace_limit);
    EXPECT_EQ(renderer.photon_map().max_photon_count(), photon_map::photon_count_limit);
    EXPECT_EQ(renderer.photon_map().max_gather_count(), photon_map::photon_count_limit);
    EXPECT_EQ(renderer.back().sampling_count(), rendering_light::max_sampling_count);
    EXPECT_EQ(only_object_of_class<plane_light>()->sampling_count(), rendering_light::max_sampling_count);
    // The lower bound: -7 is raised to 1, so a light is never left with zero or a negative number
    // of samples.
    EXPECT_EQ(only_object_of_class<line_light>()->sampling_count(), 1);
    // Clamping is silent, unlike the dropped items tested further down, which each give a warning.
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(hostile_documents_test, the_setters_refuse_what_reading_refuses)
{
    // The setters throw std::invalid_argument, which is a std::logic_error. Loading reports a bad
    // value as a std::runtime_error, so a handler for the one does not catch the other.
    plane_light light;
    EXPECT_THROW(light.set_width(-1.0f), std::invalid_argument);
    EXPECT_THROW(light.set_intensity(std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(light.set_color(color_t<float>(1, -1, 1)), std::invalid_argument);
    EXPECT_THROW(light.set_pos_local(vector(0, std::numeric_limits<float>::infinity(), 0)), std::invalid_argument);
    // A refused call leaves the old value in place: after set_width(-1) the width is still that of
    // a freshly made light.
    EXPECT_EQ(light.width(), plane_light().width());
    light.set_sampling_count(1 << 30);
    EXPECT_EQ(light.sampling_count(), rendering_light::max_sampling_count);
    pelarn_renderer& renderer = *find_renderer();
    // The same property read from a document as "nan" gives a warning and the default value, while
    // the setter throws.
    EXPECT_THROW(renderer.set_cache_error(std::numeric_limits<float>::infinity()), std::invalid_argument);
    // The renderer is shared with other tests, so its anti_alias is kept here and put back at the
    // end. The checks in between are EXPECTs, which do not leave the test early, so the last line
    // is reached.
    const int anti_alias = renderer.anti_alias();
    renderer.set_anti_alias(1 << 30);
    EXPECT_EQ(renderer.anti_alias(), pelarn_renderer::max_anti_alias);
    renderer.set_anti_alias(anti_alias);
}

struct warned_case {
    const char* label;
    std::string body;
    const char* warning;
};

class dropped_items_test : public hostile_documents_test, public ::testing::WithParamInterface<warned_case> {};

// Here load must not throw, and the warning count must be exactly one, so a row may contain a
// single fault. A second problem in the same document would fail the test even if the expected
// warning is present.
TEST_P(dropped_items_test, the_document_opens_with_one_warning_for_the_dropped_item)
{
    document::instance().load(write(GetParam().body));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find(GetParam().warning), std::string::npos) << warnings_[0];
}

// These faults cost one item and not the whole document. A cache_error of "nan" in the renderer
// falls back to the default, whereas "nan" in a light's colour refuses the file in the table
// above.
INSTANTIATE_TEST_SUITE_P(
    hostile, dropped_items_test,
    ::testing::Values(
        warned_case{"unknown_class", object("teapot_of_the_future", "id3", ""),
                    "object \"id3\" of class \"teapot_of_the_future\" is left out: this program does not know the "
                    "class"},
        warned_case{"missing_reference",
                    object("group_model", "id3", "<reflist name=\"children\"><refitem>id77</refitem></reflist>"),
                    "a reference to \"id77\", which no object of the file has, is left empty"},
        warned_case{"unreadable_tone_curve", static_object("pelarn_renderer", property("tone_curve", "2 0 0 x")),
                    "the renderer's \"tone_curve\" is no curve; the current curve is kept"},
        warned_case{"non_finite_setting", static_object("pelarn_renderer", property("cache_error", "nan")),
                    "static object \"pelarn_renderer\": property \"cache_error\" is not a finite number; the default "
                    "is used"},
        warned_case{"missing_background_image",
                    static_object("pelarn_renderer", "<sub-object name=\"back\">" +
                                                         property("image_filename", "no-such-sky.hdr") +
                                                         "</sub-object>"),
                    "the background image is left out"}),
    [](const ::testing::TestParamInfo<warned_case>& info) { return std::string(info.param.label); });

// Values a file may hold that shading would turn into infinite, NaN or negative
// pixels: each is brought into the range where it stays finite and not negative.


// Renders the quad lit by a point light with the case's material; every pixel must be
// finite, not negative, and some lit.
void hostile_documents_test::expect_sound_picture(const shading_case& c)
{
    SCOPED_TRACE(c.label);
    // Not built with mesh(), because that one has a null material and this quad must refer to id5,
    // the material under test.
    const std::string quad = object("polygon_mesh", "id9",
                                    "<list name=\"verteces\"><item>-100 -100 0</item><item>100 -100 0</item><item>100 100 "
                                    "0</item><item>-100 100 0</item></list><list name=\"faces\"><item>4 0 1 2 3</item>"
                                    "</list><list name=\"face_uv\"><item>0 0 1 0 1 1 0 1</item></list>"
                                    "<reflist name=\"face_materials\"><refitem>id5</refitem></reflist>");
    // The root model lists id9, id6 and id7, but id7 exists only when the case's extra text
    // defines it. In the other cases the reference dangles and is left empty with a warning, which
    // this test does not check. Camera and point light both stand on the positive z side of the
    // quad, looking at its centre.
    const std::string path = write(
        // The camera is a static object: earlier documents may have left it anywhere.
        static_object("default_model_view_camera",
                      property("pos", "0 0 500") + property("focus", "0 0 0") + property("zoom", "35")) +
        static_object("root_model", "<reflist name=\"children\"><refitem>id9</refitem><refitem>id6</refitem>"
                                    "<refitem>id7</refitem></reflist>") +
        static_object("pelarn_renderer", property("use_gi", "0") + property("anti_alias", "1")) +
        object("normal_material", "id5", c.material) + quad +
        object("point_light", "id6", property("pos", "0 0 300") + property("focus", "0 0 0")) + c.extra);
    document::instance().load(path);
    pelarn_renderer& renderer = *find_renderer();
    renderer.clear_scene();  // a scene an earlier render left
    // 16 by 12 gives 192 pixels, few enough to render one picture per case quickly.
    renderer.resize_image(16, 12);
    // The scene is built from the loaded document, so this comes after load and before the render.
    set_up_render_scene(true);
    // A failed ASSERT returns from this function only, so the clear_scene at the end is skipped.
    // The call at the start of the next picture makes up for that.
    ASSERT_TRUE(render_to_completion(renderer, 1, {}));
    const hdri& image = renderer.image();
    float brightest = 0.0f;
    for (int i = 0; i < image.pixel_count(); ++i) {
        const color_t<float>& p = image.data()[i];
        for (float v : {p.r, p.g, p.b}) {
            // Both checks are needed: infinity would pass the comparison with 0. The maximum is
            // taken after them, so it is built from finite values.
            ASSERT_TRUE(std::isfinite(v)) << "pixel " << i;
            ASSERT_GE(v, 0.0f) << "pixel " << i;
            brightest = std::max(brightest, v);
        }
    }
    // Without this, a picture that is black throughout would pass the checks in the loop.
    EXPECT_GT(brightest, 0.0f);
    renderer.clear_scene();
}

// One test over the table.
TEST_F(hostile_documents_test, extreme_material_values_render_finite_non_negative_lit_pixels)
{
    // 1e30 is itself a finite float, but the product of two such values, 1e60, is far beyond the
    // float range. The refraction cases also set transparency to 0.5.
    const std::vector<shading_case> cases = {
        shading_case{"diffuse_1e30", property("diffuse", "1e30"), ""},
        shading_case{"specular_1e30", property("specular", "1e30"), ""},
        shading_case{"reflection_1e30", property("reflection", "1e30"), ""},
        shading_case{"negative_sharpness", property("specular", "1") + property("specular_sharpness", "-5"), ""},
        shading_case{"backlight_1e30", property("backlight", "1e30"), ""},
        shading_case{"refraction_1e30", property("transparency", "0.5") + property("refraction", "1e30"), ""},
        shading_case{"refraction_0", property("transparency", "0.5") + property("refraction", "0"), ""},
        shading_case{"negative_diffuse_beside_a_specular",
                     property("diffuse", "-1") + property("specular", "0.5"), ""},
        shading_case{"negative_colour_beside_a_specular",
                     property("diffuse_color", "-1 -1 -1") + property("specular", "0.5"), ""},
        // A plane light without a direction adds nothing; the point light still lights the quad.
        shading_case{"plane_light_at_its_focus", "",
                     object("plane_light", "id7", property("pos", "0 0 200") + property("focus", "0 0 200"))}};
    // When one case fails, the loop goes on with the next, and the trace in the output tells which
    // case it was.
    for (const shading_case& c : cases) expect_sound_picture(c);
}

// The error names the camera as the user knows it, and what is wrong with it.
TEST_F(hostile_documents_test, a_camera_that_cannot_make_an_image_is_an_error_not_a_black_picture)
{
    document::instance().load(write(
        static_object("default_model_view_camera",
                      property("pos", "0 0 500") + property("focus", "0 0 500") + property("zoom", "0")) +
        static_object("root_model", "<reflist name=\"children\"><refitem>id9</refitem></reflist>") +
        mesh(quad_vertices)));
    pelarn_renderer& renderer = *find_renderer();
    // Builds the scene afresh for each camera and compares the whole message, not a fragment.
    // After the exception the renderer must not count as busy, and the scene is cleared so that
    // the next call can start again.
    const auto expect_refusal = [&](const std::string& message) {
        set_up_render_scene(true);
        try {
            render_to_completion(renderer, 1, {});
            ADD_FAILURE() << "rendered";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(test::message_of(e), message);
        }
        EXPECT_FALSE(renderer.is_busy());
        renderer.clear_scene();
    };
    // The stored zoom of 0 is not taken (the camera keeps a zoom above 0), so what is
    // left wrong is the direction.
    expect_refusal("the default view camera cannot make an image: its position and its focus are the same point "
                   "(0 0 500)");

    // The camera joins the document before it is hung under the root model. The test does not
    // delete it.
    auto* cam = new camera();
    document::instance().add_data(cam);
    model::root()->add_child(cam);
    cam->set_name("Close-up");
    cam->set_pos(vector(0, 0, 5));
    cam->set_focus(vector(0, 0, 5));
    // From here on the render uses this camera, so the message names "Close-up" in place of the
    // default view camera.
    camera_view_camera::set(cam);
    expect_refusal("the camera \"Close-up\" cannot make an image: its position and its focus are the same point "
                   "(0 0 5)");
    // Drops the choice of this camera before TearDown resets the document it was added to.
    camera_view_camera::set(nullptr);
}

// Imports that fail half-way leave the document and the history as they were.
struct refused_import_case {
    const char* label;
    std::string body;
};

class refused_import_test : public hostile_documents_test,
                            public ::testing::WithParamInterface<refused_import_case> {};

// The count of history steps is taken after the first load, so it is the import alone that must
// add nothing. The last check makes sure that a failed import does not leave a history group open,
// into which later edits would fall.
TEST_P(refused_import_test, changes_nothing)
{
    document& doc = document::instance();
    const std::string before = folder_ + "/before.pelarn";
    std::ofstream(before) << document_text(object("group_model", "id1", ""));
    doc.load(before);
    const int steps = history::instance().count();
    // Only the type of the exception is checked here, not its text.
    EXPECT_THROW(doc.import_other_file(write(GetParam().body, "part.pelarn")), std::runtime_error);
    ASSERT_EQ(doc.data_list().size(), 1u);
    EXPECT_EQ(std::string(doc.data_list()[0]->type()->name), "group_model");
    EXPECT_EQ(history::instance().count(), steps);
    EXPECT_FALSE(history::instance().is_grouping());
}

// In the first row, id3 and id4 both list the mesh id9 as a child, and a model may have one
// parent. In the second, two good groups stand before the light with the negative intensity, so
// the failure comes with valid objects ahead of it in the file.
INSTANTIATE_TEST_SUITE_P(
    hostile, refused_import_test,
    ::testing::Values(
        refused_import_case{"a_model_with_two_parents",
                            object("group_model", "id3", "<reflist name=\"children\"><refitem>id9</refitem></reflist>") +
                                object("group_model", "id4",
                                       "<reflist name=\"children\"><refitem>id9</refitem></reflist>") +
                                mesh(quad_vertices)},
        refused_import_case{"a_bad_value_after_good_objects",
                            object("group_model", "id3", "") + object("group_model", "id4", "") +
                                object("point_light", "id5", property("intensity", "-5"))}),
    [](const ::testing::TestParamInfo<refused_import_case>& info) { return std::string(info.param.label); });

TEST_F(hostile_documents_test, many_dangling_references_are_named_a_few_times_then_counted)
{
    std::string items;
    // Makes 200 references, gone0 to gone199, in one list, and no object of the file has such an
    // id.
    for (int i = 0; i < 200; ++i) items += "<refitem>gone" + std::to_string(i) + "</refitem>";
    document::instance().load(write(object("group_model", "id3", "<reflist name=\"children\">" + items + "</reflist>")));
    ASSERT_LE(warnings_.size(), 10u);
    // 195 is 200 less 5: five references are named one by one, and the last warning gives the
    // number of the others.
    EXPECT_NE(warnings_.back().find("195"), std::string::npos) << warnings_.back();
}

// make is a plain function pointer, so the lambdas in the table cannot capture anything and get
// what they need through the path. The reason must come directly after the path and colon in the
// error text.
struct not_a_document_case {
    const char* label;
    // Makes the path; returns false where the machine cannot make it.
    bool (*make)(const std::string& path);
    const char* reason;
};

class not_a_document_test : public hostile_documents_test,
                            public ::testing::WithParamInterface<not_a_document_case> {};

// The kind and size of the file have to be checked before reading: /dev/zero never ends, and
// opening a pipe for reading waits until something opens it for writing. A load without the check
// could hang here instead of failing.
TEST_P(not_a_document_test, is_refused_before_anything_is_read)
{
    const std::string path = folder_ + "/thing.pelarn";
    // Not each system lets a test make links or pipes, so a failure to make the path skips the row
    // and does not count as an error.
    if (!GetParam().make(path)) GTEST_SKIP() << "cannot make " << GetParam().label;
    try {
        document::instance().load(path);
        ADD_FAILURE() << "opened " << GetParam().label;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot read file \"" + path + "\": " + GetParam().reason),
                  std::string::npos)
            << e.what();
    }
    // SetUp left the document empty, and the refused file must not have added anything to it.
    EXPECT_TRUE(document::instance().data_list().empty());
}

INSTANTIATE_TEST_SUITE_P(
    hostile, not_a_document_test,
    ::testing::Values(
        not_a_document_case{"link_to_dev_zero",
                            [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
                            "it is not a regular file"},
        not_a_document_case{"pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
                            "it is not a regular file"},
        not_a_document_case{"folder", [](const std::string& p) { return fs::create_directory(p); },
                            "it is a folder"},
        // Sparse: takes no room on the disk, only its length is large.
        not_a_document_case{"file_over_the_limit",
                            [](const std::string& p) {
                                // Creates the file with a single byte and closes it at once, since
                                // truncate needs an existing file.
                                std::ofstream(p) << "<";
                                // Extends the file to one byte over the limit, the smallest length
                                // that must be refused.
                                return ::truncate(p.c_str(), static_cast<off_t>(max_document_file_size + 1)) == 0;
                            },
                            "it is too large"}),
    [](const ::testing::TestParamInfo<not_a_document_case>& info) { return std::string(info.param.label); });

} // namespace
} // namespace pelarn
