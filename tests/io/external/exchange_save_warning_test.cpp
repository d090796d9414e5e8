// A save in an exchange format keeps the document's native name and its modified
// mark, and tells the user what of this document the format leaves out: only what
// the document holds, and nothing when it holds nothing the format drops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/external/exchange_test.h"
#include "materials/normal_material.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/texture.h"
#include "materials/texture_image.h"
#include "models/camera.h"
#include "models/group_model.h"
#include "models/point_light.h"

namespace pelarn::test {
namespace {

class exchange_save_warning_test : public exchange_test {
protected:
    // A cube with every uv at (0, 0): geometry and nothing else.
    static polygon_mesh* add_plain_cube(model* parent = nullptr)
    {
        std::vector<face> faces = unit_cube_faces();
        for (face& f : faces) f.uv_list = {};
        return add_mesh("cube", unit_cube_positions(), faces, parent);
    }
    static void add_model(model* m)
    {
        doc().add_data(m);
        model::root()->add_child(m);
    }

    caught_warnings caught;
    std::vector<std::string>& warnings = caught.texts;
};

struct document_case {
    const char* what;
    std::function<void()> build;
    // What each format leaves out: OBJ, MQO, DXF; empty: nothing.
    const char* obj;
    const char* mqo;
    const char* dxf;
};

TEST_F(exchange_save_warning_test, each_format_warns_of_what_this_document_loses_and_only_of_that)
{
    const auto light = [] { add_model(new point_light()); };
    const auto a_camera = [] { add_model(new camera()); };
    const auto grouped_cube = [] {
        auto* group = new group_model();
        add_model(group);
        add_plain_cube(group);
    };
    const auto two_diffuse_images = [this] {
        normal_material* m = add_material();
        add_image_layer(*m, texture_type::Diffuse, exchange_fixture("tex/wood.png"));
        // MQO names one image of each kind: the second diffuse layer has no place.
        add_image_layer(*m, texture_type::Diffuse, exchange_fixture("tex/wood.png"));
    };
    const auto procedural_texture = [] {
        auto* t = new check_texture();
        doc().add_data(t);
        find_texture_source_list()->push_back(t);
    };
    const document_case cases[] = {
        {"meshes only", [] { add_plain_cube(); }, "", "", ""},
        {"meshes with uvs", [] { add_mesh("cube", unit_cube_positions(), unit_cube_faces()); }, "", "",
         "texture coordinates"},
        {"a light", light, "lights", "lights", "lights"},
        {"a camera", a_camera, "cameras", "cameras", "cameras"},
        {"a group", grouped_cube, "the model tree", "the model tree", "the model tree"},
        {"a material", [] { add_material(); }, "materials", "", "materials"},
        {"two diffuse images", two_diffuse_images, "materials and textures", "textures", "materials and textures"},
        {"a procedural texture", procedural_texture, "textures", "textures", "textures"},
        {"light, camera and material",
         [&] {
             light();
             a_camera();
             add_material();
         },
         "materials, lights and cameras", "lights and cameras", "materials, lights and cameras"},
    };
    for (const document_case& c : cases) {
        for (const std::string type : {"obj", "mqo", "dxf"}) {
            SCOPED_TRACE(std::string(c.what) + " as " + type);
            reset();
            const std::string native = path_in_folder("scene.pelarn");
            c.build();
            doc().save(native);
            add_plain_cube();
            ASSERT_TRUE(doc().is_modified());
            warnings.clear();

            const std::string path = path_in_folder("scene." + type);
            doc().save(path);
            const std::string left_out = type == "obj" ? c.obj : type == "mqo" ? c.mqo : c.dxf;
            if (left_out.empty()) {
                EXPECT_TRUE(warnings.empty()) << warnings.front();
            } else {
                ASSERT_EQ(warnings.size(), 1u);
                EXPECT_EQ(warnings[0], "\"" + path + "\" holds the models only; its format leaves out " + left_out +
                                           ": the document stays unsaved until it is saved as a pelarn file");
            }
            // Lost or not, the work is saved only in a native file.
            EXPECT_EQ(doc().filename(), native);
            EXPECT_TRUE(doc().is_modified());
        }
    }
}

} // namespace
} // namespace pelarn::test
