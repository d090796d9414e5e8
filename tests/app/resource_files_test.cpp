// Every picture the program reads from its resource folder is there and loads as
// an image without any display: the icons at 16 x 16 with a transparent
// background, the empty thumbnail, the program icon and the splash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "core/app_directories.h"
#include "materials/empty_thumbnail.h"
#include "materials/image_handlers.h"
#include "util/string_functions.h"

namespace pelarn::test {
namespace {

constexpr int resource_icon_size = 16;

const std::vector<std::string>& resource_icon_files()
{
    static const std::vector<std::string> files = {
    // model kinds, the new-model menu and the model tree
    "root_model.png", "group_model.png", "polygon_mesh.png", "camera.png", "directional_light.png",
    "point_light.png", "line_light.png", "plane_light.png", "ambient_light.png", "skeleton.png",
    "template_plane.png", "joint.png",
    // model tree toggles and visibility
    "toggle_opened.png", "toggle_closed.png", "model_shown.png", "model_hidden.png",
    // model view option tool bar
    "handle.png", "smooth.png", "grid.png", "hide.png", "texture.png", "snap.png", "point_selectable.png",
    "line_selectable.png", "plane_selectable.png",
    // model editor tool bar (the UV editors share five)
    "default_editor.png", "primitive.png", "translation_editor.png", "rotation_editor.png", "scale_editor.png",
    "magnet_editor.png", "clay_editor.png", "add_vertex_editor.png", "knife_editor.png", "extrusion_editor.png",
    "merge_editor.png", "advanced_selector.png", "uv_map_editor.png", "joint_rotation_editor.png",
    "joint_scale_editor.png", "skin_weight_painter.png", "ik_editor.png",
    // view pane tool bar and split menu
    "render_faces.png", "wire.png", "perspective.png", "model_view_split_one.png", "model_view_split_hv.png",
    "model_view_split_h.png", "model_view_split_v.png",
    // UV view tool bar
    "hide_unselected_face_uv.png", "separate_select.png", "uv_unify.png", "uv_detach.png", "save.png",
    // model list tool bar
    "create_model.png", "copy_model.png", "delete.png", "compose_model.png", "divide_model.png",
    // primitive buttons
    "rect.png", "box.png", "circle.png", "sphere.png", "cylinder.png", "corn.png", "ring.png",
    // material list tool bar
    "create_material.png", "copy_material.png", "attach_material.png", "detach_material.png",
    // texture tool bars
    "create_texture.png", "copy_texture.png", "load_texture.png", "proc_texture.png", "reload.png",
    // script panel tool bar
    "new.png", "open.png", "save_as.png", "undo.png", "redo.png", "search.png", "run.png", "font.png",
    "config.png",
    };
    return files;
}

wxImage load_resource_file(const std::string& file_name, wxBitmapType type)
{
    ensure_image_handlers();
    const wxString path = to_wx_string(resource_directory() + file_name);
    EXPECT_TRUE(wxFileName::FileExists(path)) << file_name;
    wxImage image;
    image.LoadFile(path, type);
    return image;
}

class resource_icon_test : public ::testing::TestWithParam<std::string> {};

TEST_P(resource_icon_test, loads_at_16_by_16_on_a_transparent_background)
{
    const wxImage image = load_resource_file(GetParam(), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk()) << GetParam();
    EXPECT_EQ(image.GetWidth(), resource_icon_size);
    EXPECT_EQ(image.GetHeight(), resource_icon_size);
    ASSERT_TRUE(image.HasAlpha());
    int transparent = 0;
    int drawn = 0;
    for (int y = 0; y < resource_icon_size; ++y) {
        for (int x = 0; x < resource_icon_size; ++x) {
            const unsigned char a = image.GetAlpha(x, y);
            transparent += a == 0;
            drawn += a >= 128;
        }
    }
    // A picture, not a blank or filled square.
    EXPECT_GT(transparent, 0) << GetParam();
    EXPECT_GE(drawn, 24) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(icons, resource_icon_test, ::testing::ValuesIn(resource_icon_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(0, info.param.size() - 4);
                         });

TEST(resource_files_test, every_file_of_the_folder_is_one_the_program_reads)
{
    std::vector<std::string> known = resource_icon_files();
    known.insert(known.end(), {"empty.png", "splash.png", "pelarn.ico", "pelarn.xsd"});
    wxArrayString found;
    wxDir::GetAllFiles(to_wx_string(resource_directory()), &found, wxEmptyString, wxDIR_FILES);
    for (const wxString& path : found) {
        const std::string name = to_std_string(wxFileName(path).GetFullName());
        EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << name;
    }
    EXPECT_EQ(found.size(), known.size());
}

TEST(resource_files_test, the_program_icon_is_a_16_by_16_icon_file)
{
    const wxImage image = load_resource_file("pelarn.ico", wxBITMAP_TYPE_ICO);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(16, 16));
}

TEST(resource_files_test, the_splash_is_a_png_picture)
{
    const wxImage image = load_resource_file("splash.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk());
    EXPECT_GE(image.GetWidth(), 300);
    EXPECT_GE(image.GetHeight(), 200);
}

TEST(resource_files_test, the_empty_thumbnail_comes_from_its_file_at_both_sizes)
{
    const wxImage file = load_resource_file("empty.png", wxBITMAP_TYPE_ANY);
    ASSERT_TRUE(file.IsOk());
    for (const int size : {thumbnail_size, large_thumbnail_size}) {
        const wxImage thumbnail = load_empty_image(size);
        ASSERT_EQ(thumbnail.GetSize(), wxSize(size, size));
        // The file's frame, not the blank picture made when it is missing.
        ASSERT_TRUE(thumbnail.HasAlpha());
        EXPECT_EQ(thumbnail.GetAlpha(0, 0), 0);
        EXPECT_GT(thumbnail.GetAlpha(size / 2, size / 2), 0);
    }
}

} // namespace
} // namespace pelarn::test
