// Faces in the four views of the view container draw in their materials' colours,
// lit, textured where their material holds a picture, and a selected face is the only
// one in the selected colour, whatever was drawn before it. Read back from the views'
// pixels over the shipped example document.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include "app/application_startup.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "materials/material_lists.h"
#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_image.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/primitive_generators.h"
#include "models/root_model.h"
#include "models/view/ui/model_view_container.h"
#include "models/view/ui/model_view_pane.h"
#include "models/view/ui/model_view_window.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "view_capture.h"
#include "view_test_support.h"

namespace pelarn {
namespace {

namespace fs = std::filesystem;

// The hue a material colour keeps under the views' white light: one channel clearly
// above the others (or two above the third, for yellow).
enum class hue { red, green, blue, yellow };

const char* hue_name(hue h)
{
    switch (h) {
    case hue::red: return "red";
    case hue::green: return "green";
    case hue::blue: return "blue";
    case hue::yellow: return "yellow";
    }
    return "";
}

bool has_hue(const wxImage& image, int x, int y, hue h)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    // Clearly apart: lighting scales the channels alike, so a material's hue survives.
    const auto above = [](int a, int c) { return a > 30 && a > c * 3 / 2 + 10; };
    switch (h) {
    case hue::red: return above(r, g) && above(r, b);
    case hue::green: return above(g, r) && above(g, b);
    case hue::blue: return above(b, r) && above(b, g);
    case hue::yellow: return above(r, b) && above(g, b) && std::abs(r - g) < (r + g) / 3;
    }
    return false;
}

bool same_rgb(const wxImage& image, const screen_point& a, const screen_point& b)
{
    return image.GetRed(a.x, a.y) == image.GetRed(b.x, b.y) && image.GetGreen(a.x, a.y) == image.GetGreen(b.x, b.y) &&
           image.GetBlue(a.x, a.y) == image.GetBlue(b.x, b.y);
}

std::string pixel_text(const wxImage& image, int x, int y)
{
    return std::to_string(image.GetRed(x, y)) + " " + std::to_string(image.GetGreen(x, y)) + " " +
           std::to_string(image.GetBlue(x, y));
}

polygon_mesh* mesh_named(const std::string& name)
{
    for (model* m : model::all())
        if (m->name() == name) return dynamic_cast<polygon_mesh*>(m);
    return nullptr;
}

class material_faces_test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The example needs the renderer, the material lists and the default camera.
        static bool registered = false;
        if (!registered) {
            register_static_objects();
            register_file_handlers();
            registered = true;
        }
    }

    void SetUp() override
    {
        test::fail_on_wx_asserts();
        home_ = std::make_unique<test::temporary_home>();
        pelarn_config::instance().clear();
        test::reset_view_settings();
        document::instance().init();
        history::instance().clear();
        document::instance().load((fs::path(PELARN_SOURCE_DIR) / "examples" / "box_path_tracing.pelarn").string());
        model_view::set_center(vector(0, 500, 0));
        model_view::set_mm_per_pixel(4.0f);
        model_view::set_camera_view_camera(nullptr);

        // The views of a first start: Top, Camera; Front, Right.
        frame_ = new wxFrame(nullptr, wxID_ANY, "views", wxDefaultPosition, wxSize(1000, 900));
        container_ = new model_view_container(frame_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(container_, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Layout();
        test::pump_events(20);
        // "Render faces" in every pane, as the user turns it on.
        for (int i = 0; i < 4; ++i) {
            model_view_pane* pane = container_->pane_at(i / 2, i % 2);
            wxCommandEvent on(wxEVT_TOOL, model_view_pane::face_rendered_id);
            on.SetInt(1);
            pane->on_tool(on);
            ASSERT_TRUE(pane->view()->face_rendered());
        }
    }

    void TearDown() override
    {
        model_editor_manager::instance().set_edit_mode(edit_mode::models);
        test::reset_view_settings();
        frame_->Destroy();
        test::pump_events(5);
        document::instance().init();
        history::instance().clear();
        pelarn_config::instance().clear();
        home_.reset();
    }

    model_view_window& view(model_view_type type)
    {
        for (int i = 0; i < 4; ++i) {
            model_view_window* v = container_->view_at(i / 2, i % 2);
            if (v->type() == type) return *v;
        }
        ADD_FAILURE() << "no view of type " << static_cast<int>(type);
        return *container_->view_at(0, 0);
    }

    // The window pixel of a world point, inside the view.
    static screen_point pixel_of(const model_view_window& v, const vector& p)
    {
        screen_point s;
        EXPECT_TRUE(v.project(p, s));
        EXPECT_TRUE(s.x >= 1 && s.y >= 1 && s.x < v.client_width() - 1 && s.y < v.client_height() - 1)
            << s.x << "," << s.y;
        return s;
    }

    static void save_shot(const wxImage& image, const std::string& name)
    {
        if (const char* dir = std::getenv("PELARN_SCREENSHOT_DIR"))
            image.SaveFile(wxString::FromUTF8(std::string(dir) + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
    }

    static void save_screen(const std::string& name)
    {
        if (const char* dir = std::getenv("PELARN_SCREENSHOT_DIR")) {
            model_view_window::refresh_model_views(true);
            const std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
    }

    std::unique_ptr<test::temporary_home> home_;
    wxFrame* frame_ = nullptr;
    model_view_container* container_ = nullptr;
};

// Points on surfaces each view sees with nothing in front: the walls of the room (red
// on the -x side, green on the +x side), the yellow sphere and the blue cylinder.
TEST_F(material_faces_test, every_view_draws_the_faces_in_their_materials_colours)
{
    save_screen("material_faces_four_views");
    // The wires over the faces off, so that every point looked at shows a face.
    for (int i = 0; i < 4; ++i) {
        wxCommandEvent off(wxEVT_TOOL, model_view_pane::wire_shown_id);
        off.SetInt(0);
        container_->pane_at(i / 2, i % 2)->on_tool(off);
    }
    const struct {
        model_view_type type;
        vector at;
        hue expected;
        const char* what;
    } cases[] = {
        {model_view_type::camera, vector(-499, 500, -300), hue::red, "red wall"},
        {model_view_type::camera, vector(499, 500, -300), hue::green, "green wall"},
        {model_view_type::camera, vector(-220, 300, -120), hue::yellow, "sphere"},
        {model_view_type::camera, vector(260, 350, -300), hue::blue, "cylinder"},
        {model_view_type::front, vector(-220, 180, -120), hue::yellow, "sphere"},
        {model_view_type::front, vector(260, 350, -300), hue::blue, "cylinder"},
        {model_view_type::top, vector(-220, 180, -120), hue::yellow, "sphere"},
        {model_view_type::top, vector(260, 400, -300), hue::blue, "cylinder top"},
        {model_view_type::right, vector(-499, 800, 300), hue::red, "red wall"},
        {model_view_type::right, vector(-220, 300, -120), hue::yellow, "sphere"},
    };
    for (const auto& c : cases) {
        model_view_window& v = view(c.type);
        const wxImage image = test::grab_view(v);
        save_shot(image, "material_faces_view_" + std::to_string(static_cast<int>(c.type)));
        const screen_point p = pixel_of(v, c.at);
        EXPECT_TRUE(has_hue(image, p.x, p.y, c.expected))
            << c.what << " in view type " << static_cast<int>(c.type) << " at " << p.x << "," << p.y << ": "
            << pixel_text(image, p.x, p.y) << " is not " << hue_name(c.expected);
    }
}

// Lit as the view's light gives it: a face turned toward the light is brighter than
// one of the same material turned across it.
TEST_F(material_faces_test, faces_of_one_material_are_shaded_by_their_turn_to_the_light)
{
    model_view_window& v = view(model_view_type::camera);
    const wxImage image = test::grab_view(v);
    // The sphere's side toward the default light's direction (-1 -1 -1, from the upper
    // right front) and its far side.
    const screen_point lit = pixel_of(v, vector(-220 + 90, 180 + 90, -120 + 110));
    const screen_point dim = pixel_of(v, vector(-220 - 150, 180 - 40, -120 + 80));
    ASSERT_TRUE(has_hue(image, lit.x, lit.y, hue::yellow)) << pixel_text(image, lit.x, lit.y);
    ASSERT_TRUE(has_hue(image, dim.x, dim.y, hue::yellow)) << pixel_text(image, dim.x, dim.y);
    EXPECT_GT(image.GetRed(lit.x, lit.y), image.GetRed(dim.x, dim.y) + 20)
        << pixel_text(image, lit.x, lit.y) << " against " << pixel_text(image, dim.x, dim.y);
}

// The sphere subdivided: its faces are drawn from its display mesh, which a change of
// the faces' materials leaves to be made again when next read. Deleting the sphere's
// material, undoing and redoing that each show at the next frame of every view.
TEST_F(material_faces_test, a_subdivided_mesh_shows_its_faces_materials_after_each_change)
{
    polygon_mesh* sphere = mesh_named("sphere");
    ASSERT_NE(sphere, nullptr);
    sphere->set_subdiv_level(1);
    material_list* materials = find_material_list();
    ASSERT_NE(materials, nullptr);
    material* yellow = nullptr;
    for (material* m : *materials)
        if (m == sphere->faces()[0].material) yellow = m;
    ASSERT_NE(yellow, nullptr);
    for (int i = 0; i < 4; ++i) container_->view_at(i / 2, i % 2)->set_wire_shown(false);
    // A point inside the sphere's outline in each view.
    const struct {
        model_view_type type;
        vector at;
    } points[] = {
        {model_view_type::camera, vector(-220, 300, -120)},
        {model_view_type::front, vector(-220, 180, -120)},
        {model_view_type::top, vector(-220, 180, -120)},
        {model_view_type::right, vector(-220, 300, -120)},
    };
    const auto expect_sphere = [&](bool in_yellow, const std::string& step) {
        for (const auto& p : points) {
            model_view_window& v = view(p.type);
            const wxImage image = test::grab_view(v);
            const screen_point s = pixel_of(v, p.at);
            const int r = image.GetRed(s.x, s.y), g = image.GetGreen(s.x, s.y), b = image.GetBlue(s.x, s.y);
            const std::string where = step + ", view type " + std::to_string(static_cast<int>(p.type)) + ": " +
                                      pixel_text(image, s.x, s.y);
            if (in_yellow) {
                EXPECT_TRUE(has_hue(image, s.x, s.y, hue::yellow)) << where;
            } else {
                // Without a material: lit grey, no hue.
                EXPECT_TRUE(r > 30 && std::abs(r - g) < 10 && std::abs(g - b) < 10) << where;
            }
        }
    };
    expect_sphere(true, "subdivided");
    materials->select_only(yellow);
    materials->delete_selected();
    expect_sphere(false, "its material deleted");
    ASSERT_TRUE(history::instance().undo());
    expect_sphere(true, "the deletion undone");
    ASSERT_TRUE(history::instance().redo());
    expect_sphere(false, "the deletion redone");
}

// One click on one face of the sphere, in element editing with only faces pickable:
// the pixels that change are those of that face, and the rest of the sphere stays
// yellow, in every view.
TEST_F(material_faces_test, a_selected_face_of_the_sphere_is_the_only_one_highlighted)
{
    polygon_mesh* sphere = mesh_named("sphere");
    ASSERT_NE(sphere, nullptr);
    sphere->set_select(true);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    model_editor_manager::instance().set_selectable_element(plane_element);
    for (int i = 0; i < 4; ++i) container_->view_at(i / 2, i % 2)->set_wire_shown(false);

    model_view_window& camera = view(model_view_type::camera);
    std::vector<wxImage> before;
    for (int i = 0; i < 4; ++i) before.push_back(test::grab_view(*container_->view_at(i / 2, i % 2)));

    const screen_point at = pixel_of(camera, vector(-220 + 40, 180 + 60, -120 + 160));
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.m_x = at.x;
    down.m_y = at.y;
    down.m_leftDown = true;
    camera.on_mouse_down(down);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.m_x = at.x;
    up.m_y = at.y;
    camera.on_mouse_up(up);

    int selected_face = -1, selected_faces = 0;
    for (int f = 0; f < sphere->face_count(); ++f)
        if (sphere->is_element_selected(sphere->face_id(f))) {
            selected_face = f;
            ++selected_faces;
        }
    ASSERT_EQ(selected_faces, 1);
    save_screen("material_faces_selected_face");

    const face& chosen = sphere->faces()[static_cast<std::size_t>(selected_face)];
    std::vector<vector> corners;
    for (int k = 0; k < chosen.angle_count; ++k)
        corners.push_back(sphere->globalization_matrix() * sphere->vertices()[chosen.vertex_indices[k]].pos);
    for (int i = 0; i < 4; ++i) {
        model_view_window& v = *container_->view_at(i / 2, i % 2);
        const wxImage after = test::grab_view(v);
        save_shot(after, "material_faces_selected_" + std::to_string(i));
        // The face's pixel box, with a pixel of slack for the rasterizer.
        int x0 = v.client_width(), y0 = v.client_height(), x1 = -1, y1 = -1;
        for (const vector& c : corners) {
            screen_point s;
            ASSERT_TRUE(v.project(c, s));
            x0 = std::min(x0, s.x - 2);
            y0 = std::min(y0, s.y - 2);
            x1 = std::max(x1, s.x + 2);
            y1 = std::max(y1, s.y + 2);
        }
        int changed_outside = 0, changed_inside = 0;
        for (int y = 0; y < after.GetHeight(); ++y)
            for (int x = 0; x < after.GetWidth(); ++x) {
                const bool same = after.GetRed(x, y) == before[i].GetRed(x, y) &&
                                  after.GetGreen(x, y) == before[i].GetGreen(x, y) &&
                                  after.GetBlue(x, y) == before[i].GetBlue(x, y);
                if (same) continue;
                const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                ++(inside ? changed_inside : changed_outside);
                if (inside) {
                    EXPECT_TRUE(has_hue(after, x, y, hue::red)) << pixel_text(after, x, y);
                }
            }
        EXPECT_EQ(changed_outside, 0) << "view " << i;
        if (&v == &camera) {
            EXPECT_GT(changed_inside, 20);
        }
    }
}

// A material with an orange diffuse colour and an image layer on the faces of a box:
// untextured views show orange, with textures shown the faces show the picture.
TEST_F(material_faces_test, a_textured_face_shows_its_picture)
{
    const std::string folder = test::make_temp_dir("material_faces");
    // Two halves: black on the left, white on the right of the picture.
    wxImage picture(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const unsigned char c = x < 4 ? 0 : 255;
            picture.SetRGB(x, y, c, c, c);
        }
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(folder + "/halves.png"), wxBITMAP_TYPE_PNG));

    auto* image = new texture_image(folder + "/halves.png");
    document::instance().add_data(image);
    find_texture_source_list()->push_back(image);
    auto* layer = new texture;
    layer->set_source(image);
    document::instance().add_data(layer);
    auto* orange = new normal_material;
    orange->set_diffuse_color(color_t<float>(1.0f, 0.5f, 0.0f));
    document::instance().add_data(orange);
    find_material_list()->push_back(orange);
    orange->textures().push_back(layer);

    // A box in front of everything in the Front view, each face mapped over the picture.
    std::vector<vertex> vertices;
    std::vector<face> faces;
    box_mesh(vertices, faces, vector(0, 500, 700), vector(400, 400, 100), 1, 1, 1);
    for (face& f : faces) {
        f.material = orange;
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int k = 0; k < f.angle_count; ++k) f.uv_list[k] = uv(us[k], vs[k]);
    }
    auto* box = new polygon_mesh();
    {
        polygon_mesh_elements e(box);
        e.vertices() = vertices;
        e.faces() = faces;
        box->build_edges({});
    }
    document::instance().add_data(box);
    model::root()->add_child(box);
    model_view_window& front = view(model_view_type::front);
    front.set_wire_shown(false);

    // One point in each quarter of the box's front face: the picture's halves fall
    // on two of them whichever way the face's uvs run.
    std::vector<screen_point> points;
    for (const float dx : {-120.0f, 120.0f})
        for (const float dy : {-120.0f, 120.0f}) points.push_back(pixel_of(front, vector(dx, 500 + dy, 750)));
    const wxImage plain = test::grab_view(front);
    for (const screen_point& p : points) {
        const int r = plain.GetRed(p.x, p.y), g = plain.GetGreen(p.x, p.y), b = plain.GetBlue(p.x, p.y);
        // Orange: green about half of red, no blue.
        EXPECT_TRUE(r > 30 && g * 10 > r * 3 && g * 10 < r * 7 && b * 10 < r) << "orange: " << pixel_text(plain, p.x, p.y);
        EXPECT_TRUE(same_rgb(plain, p, points[0]));
    }

    model_view::set_texture_shown(true);
    const wxImage textured = test::grab_view(front);
    save_shot(textured, "material_faces_textured");
    // Black under the picture's black half; grey (white under white light) under the
    // other: the picture, not the material's orange.
    int dark = 255, bright = 0;
    for (const screen_point& p : points) {
        dark = std::min(dark, static_cast<int>(textured.GetRed(p.x, p.y)));
        bright = std::max(bright, static_cast<int>(textured.GetRed(p.x, p.y)));
        EXPECT_EQ(textured.GetRed(p.x, p.y), textured.GetGreen(p.x, p.y)) << pixel_text(textured, p.x, p.y);
        EXPECT_EQ(textured.GetGreen(p.x, p.y), textured.GetBlue(p.x, p.y)) << pixel_text(textured, p.x, p.y);
    }
    EXPECT_EQ(dark, 0);
    EXPECT_GT(bright, 30);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
} // namespace pelarn
