// A dense mesh in four GL views drawn the fast way (records kept in GL buffers, points
// before faces, what changes no pixel left out) against plain immediate mode: the same
// bytes in every view, in every display mode, after edits, selection changes, mode
// changes and undo, and when something drawn later reads the depth under the points.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "core/static_object_registry.h"
#include "materials/normal_material.h"
#include "model_editors/model_editor_manager.h"
#include "models/model_view_camera_impl.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/primitive_generator_factories.h"
#include "models/primitive_generators.h"
#include "models/root_model.h"
#include "models/view/ui/gl_model_view_drawing.h"
#include "models/view/ui/gl_retained_buffers.h"
#include "models/view/ui/model_view_window.h"
#include "models/view/ui/shared_gl_window.h"
#include "support/gui_test_helpers.h"
#include "view_capture.h"
#include "view_test_support.h"

namespace pelarn {
namespace {

// A square far behind the sphere in every view, drawn with the depth test in the
// point layer: where the sphere's faces left their depth it stays hidden.
class depth_reading_square : public model {
public:
    model* clone() const override { return new depth_reading_square(); }
    void draw(model_view_drawing& d) override
    {
        d.set_layer(model_view_drawing::point_layer);
        d.set_color(color_t<float>(1.0f, 0.0f, 0.0f));
        // Square to each camera's direction of view, 1000 units beyond the centre.
        const vector ahead = d.view()->view_direction().get_normalized();
        const vector back = ahead * 1000.0f;
        vector across = cross_product(ahead, vector(0, 1, 0));
        if (across.length() < 0.1f) across = vector(1, 0, 0);
        const vector side = across.get_normalized() * 2000.0f;
        const vector up = cross_product(side, ahead).get_normalized() * 2000.0f;
        d.begin(model_view_drawing::quads);
        d.vertex(back - side - up);
        d.vertex(back + side - up);
        d.vertex(back + side + up);
        d.vertex(back - side + up);
        d.end();
    }
};

// Cells in rows 6 pixels apart, face-on in the front view at one unit per pixel: per
// cell two points of size 3 side by side whose squares cover a strip of 6 x 3 pixels,
// a third one 2 pixels right of the right one (after all others, so that the squares
// around it leave it out), a line along the strip and two faces of one pixel under it
// (one under the cell's right point's pixel at its centre and one left of it), so every
// line and face is left out. The points, the lines' ends and the faces' corners are three sets of
// records, moved as a mesh moves its vertices: the moved records under a new key,
// patched over those of the last key.
class patched_cells : public model {
public:
    static constexpr int side = 34;
    static constexpr int cells = side * side;
    enum set { points_set, lines_set, faces_set };

    patched_cells()
    {
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                // The right point at a pixel centre of the front view.
                const float x = -101.5f + 6.0f * static_cast<float>(i), y = -101.5f + 6.0f * static_cast<float>(j);
                add(points_set, x, y);
                add(lines_set, x - 4.4f, y);
                add(lines_set, x + 0.4f, y);
                for (const float dx : {0.0f, -1.0f})
                    for (const float c : {0.0f, 1.0f, 2.0f, 3.0f})
                        add(faces_set, x + dx + ((c == 1.0f || c == 2.0f) ? 0.25f : -0.25f),
                            y + (c >= 2.0f ? 0.25f : -0.25f), dx == 0.0f ? -1 : 0);
            }
        // The left points after all the right ones, and the third ones last.
        for (const float dx : {-3.0f, 2.0f})
            for (int k = 0; k < cells; ++k)
                add(points_set, records_[points_set][k].position[0] + dx, records_[points_set][k].position[1]);
        for (int k = 0; k < 3 * cells; ++k) point_indices_.push_back(static_cast<unsigned int>(k));
        for (int k = 0; k < 2 * cells; ++k) line_indices_.push_back(static_cast<unsigned int>(k));
        for (std::uint64_t& key : keys_) key = model_view_drawing::new_retained_key();
    }
    model* clone() const override { return new patched_cells(); }

    // Moves record `record` of `s` to (x, y), patched in the next display pass.
    void move(set s, std::size_t record, float x, float y)
    {
        if (from_[s] == 0) {
            from_[s] = keys_[s];
            keys_[s] = model_view_drawing::new_retained_key();
        }
        records_[s][record].position[0] = x;
        records_[s][record].position[1] = y;
        moved_[s].push_back(record);
    }
    // Takes point `record` out of the run of points, as a selection change takes a
    // vertex out of its colour's run.
    void take_out_point(unsigned int record)
    {
        point_indices_.erase(std::remove(point_indices_.begin(), point_indices_.end(), record), point_indices_.end());
    }
    // Where record `record` of `s` is now.
    vector at(set s, std::size_t record) const
    {
        return vector(records_[s][record].position[0], records_[s][record].position[1], 0.0f);
    }

    void draw(model_view_drawing& d) override
    {
        for (int s = 0; s < 3; ++s) {
            if (from_[s] == 0) continue;
            std::sort(moved_[s].begin(), moved_[s].end());
            std::vector<std::size_t> ranges;
            std::vector<model_view_drawing::retained_vertex> changed;
            for (const std::size_t r : moved_[s]) {
                if (!ranges.empty() && ranges.back() > r) continue;
                ranges.insert(ranges.end(), {r, r + 1});
                changed.push_back(records_[s][r]);
            }
            d.patch_retained(keys_[s], from_[s], ranges, changed);
            from_[s] = 0;
            moved_[s].clear();
        }
        const auto fill = [this](int s) {
            return [this, s](std::vector<model_view_drawing::retained_vertex>& out) { out = records_[s]; };
        };
        d.set_matrix(matrix());
        d.set_layer(model_view_drawing::point_layer);
        d.set_point_size(3.0f);
        d.enable_depth_test(false);
        d.set_color(color_t<float>(1.0f, 0.0f, 0.0f));
        d.draw_retained_indexed(keys_[points_set], fill(points_set), model_view_drawing::points, point_indices_);
        d.enable_depth_test(true);
        d.set_layer(model_view_drawing::plane_layer);
        d.set_color(color_t<float>(0.0f, 0.0f, 1.0f));
        d.draw_retained(keys_[faces_set], fill(faces_set), model_view_drawing::quads, {0}, {8 * cells});
        d.enable_depth_test(false);
        d.set_layer(model_view_drawing::line_layer);
        d.set_line_width(1.0f);
        d.set_color(color_t<float>(0.0f, 1.0f, 0.0f));
        d.draw_retained_indexed(keys_[lines_set], fill(lines_set), model_view_drawing::lines, line_indices_);
    }

private:
    void add(set s, float x, float y, int at = -1)
    {
        const model_view_drawing::retained_vertex r{{x, y, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f}};
        std::vector<model_view_drawing::retained_vertex>& to = records_[s];
        // The faces left of a cell's centre after every cell's centre face.
        if (at >= 0) {
            left_.push_back(r);
            if (left_.size() == 4u * cells) to.insert(to.end(), left_.begin(), left_.end());
            return;
        }
        to.push_back(r);
    }

    std::vector<model_view_drawing::retained_vertex> records_[3];
    std::vector<model_view_drawing::retained_vertex> left_;
    std::uint64_t keys_[3] = {};
    std::uint64_t from_[3] = {};
    std::vector<std::size_t> moved_[3];
    std::vector<unsigned int> point_indices_, line_indices_;
};

class retained_mesh_drawing_test : public ::testing::Test {
protected:
    static constexpr int side = 300;

    void SetUp() override
    {
        test::fail_on_wx_asserts();
        test::start_view_scene();
        home = std::make_unique<test::temporary_home>();
        pelarn_config::instance().clear();
        gl_model_view_drawing::set_fast_drawing(true);
        make_views();

        // About 48,000 faces on a sphere 200 units wide: in 300-pixel views most of its
        // vertices share pixels, so most points, lines and faces are left out.
        std::vector<vertex> vertices;
        std::vector<face> faces;
        sphere_mesh(vertices, faces, vector(0, 0, 0), vector(200, 200, 200), 220, 220);
        mesh = new polygon_mesh();
        {
            polygon_mesh_elements e(mesh);
            e.vertices() = vertices;
            e.faces() = faces;
            mesh->build_edges({});
        }
        document::instance().add_data(mesh);
        model::root()->add_child(mesh);
        mesh->set_select(true);
        history::instance().clear();
    }

    // Front, top, right and perspective views of side x side pixels in a frame.
    void make_views()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "views", wxDefaultPosition, wxSize(2 * side + 100, 2 * side + 100));
        auto* grid = new wxGridSizer(2, 2, 0, 0);
        for (model_view_type t : {model_view_type::front, model_view_type::top, model_view_type::right,
                                  model_view_type::perspective}) {
            auto* v = new model_view_window(frame);
            v->set_type(t);
            v->set_face_rendered(true);
            v->set_wire_shown(true);
            grid->Add(v, 1, wxEXPAND);
            views.push_back(v);
        }
        views[3]->own_camera().set_pos(vector(300, 250, 400));
        views[3]->own_camera().set_focus(vector(0, 0, 0));
        frame->SetSizer(grid);
        frame->Show();
        frame->SetClientSize(2 * side, 2 * side);
        test::pump_until([&] { return views[3]->GetClientSize() == wxSize(side, side); });
        test::pump_events(5);
    }

    void remove_views()
    {
        frame->Destroy();
        for (int i = 0; i < 5; ++i) wxYield();
        views.clear();
    }

    void TearDown() override
    {
        gl_model_view_drawing::set_fast_drawing(true);
        model_editor_manager::instance().set_edit_mode(edit_mode::models);
        test::reset_view_settings();
        remove_views();
        document::instance().init();
        history::instance().clear();
        pelarn_config::instance().clear();
        home.reset();
    }

    // The fast picture of every view, each checked against plain immediate mode.
    std::vector<wxImage> fast_pictures_checked(const std::string& step)
    {
        std::vector<wxImage> pictures(views.size());
        // The last view (the perspective one) first: its frame follows the change, and
        // the frames the view drew of itself, with nothing drawn in between.
        for (std::size_t i = views.size(); i-- > 0;)
            pictures[i] = fast_picture_checked(*views[i], step + ", view " + std::to_string(i));
        return pictures;
    }

    // `count` boxes of 10 units in rows of 32, 25 units apart, added to the root.
    static std::vector<polygon_mesh*> add_small_boxes(int count)
    {
        std::vector<polygon_mesh*> added;
        for (int i = 0; i < count; ++i) {
            const vector at(-400.0f + 25.0f * static_cast<float>(i % 32), -400.0f + 25.0f * static_cast<float>(i / 32),
                            0.0f);
            polygon_mesh* box = new_box_mesh(at, vector(10, 10, 10), 1, 1, 1).release();
            document::instance().add_data(box);
            model::root()->add_child(box);
            added.push_back(box);
        }
        return added;
    }

    // The fast picture of one view, checked against plain immediate mode.
    static wxImage fast_picture_checked(model_view_window& view, const std::string& step)
    {
        gl_model_view_drawing::set_fast_drawing(true);
        const wxImage fast = test::grab_view(view);
        gl_model_view_drawing::set_fast_drawing(false);
        const wxImage immediate = test::grab_view(view);
        gl_model_view_drawing::set_fast_drawing(true);
        EXPECT_TRUE(test::same_pixels(fast, immediate)) << step;
        return fast;
    }

    // A grid of cells in place of the sphere, for the tests that follow one view's kept
    // window positions from edit to edit.
    patched_cells* grid_in_place_of_mesh()
    {
        model::root()->remove_child(mesh);
        auto* grid = new patched_cells();
        document::instance().add_data(grid);
        model::root()->add_child(grid);
        return grid;
    }

    // One edit of a test that follows the front view from edit to edit.
    struct picture_step {
        const char* name;
        std::function<void()> apply;
    };
    // Runs the steps in turn: each must change the front view's picture (checked against
    // plain immediate mode), and test again fewer than `most_tested` primitives (0: any
    // number). Then takes the grid away.
    void expect_each_step_changes_the_front_view(patched_cells* grid, const std::vector<picture_step>& steps,
                                                 std::uint64_t most_tested)
    {
        model_view_window& front = *views[0];
        wxImage before = fast_picture_checked(front, "first");
        for (const picture_step& step : steps) {
            step.apply();
            const std::uint64_t tested = gl_model_view_drawing::primitives_tested();
            const wxImage after = fast_picture_checked(front, step.name);
            EXPECT_FALSE(test::same_pixels(before, after)) << step.name;
            if (most_tested) {
                EXPECT_LT(gl_model_view_drawing::primitives_tested() - tested, most_tested) << step.name;
            }
            before = after;
        }
        model::root()->remove_child(grid);
        document::instance().remove_data(grid);
    }

    // Pulls the vertices out of the sphere's outline in every view, askew to each, in
    // one edit.
    void pull_out(const std::vector<int>& moved)
    {
        polygon_mesh_elements e(mesh);
        for (const int i : moved) e.vertices()[i].pos = e.vertices()[i].pos * 2.2f + vector(60.0f, -60.0f, 0.0f);
    }

    // Selects every n-th vertex, edge and face.
    void select_every(int n)
    {
        for (int id = 0; id < mesh->face_id(mesh->face_count()); id += n) mesh->select_element(id, true);
    }

    std::unique_ptr<test::temporary_home> home;
    wxFrame* frame = nullptr;
    std::vector<model_view_window*> views;
    polygon_mesh* mesh = nullptr;
};

TEST_F(retained_mesh_drawing_test, every_display_mode_gives_the_picture_of_immediate_mode)
{
    struct display_case {
        const char* name;
        edit_mode mode;
        bool faces, wires, smooth, hide_back;
        int select_every;  // 0: nothing selected
    };
    const display_case cases[] = {
        {"elements, faces and wires", edit_mode::elements, true, true, true, true, 0},
        {"elements, mixed selection", edit_mode::elements, true, true, true, true, 7},
        {"elements, flat shading", edit_mode::elements, true, true, false, true, 3},
        {"elements, back shown", edit_mode::elements, true, true, true, false, 5},
        {"elements, wires only", edit_mode::elements, false, true, true, true, 4},
        {"elements, faces only", edit_mode::elements, true, false, true, true, 2},
        {"models, faces and wires", edit_mode::models, true, true, true, true, 0},
    };
    const std::uint64_t left_out_before = gl_model_view_drawing::primitives_left_out();
    for (const display_case& c : cases) {
        model_editor_manager::instance().set_edit_mode(c.mode);
        model_view::set_smooth_mode(c.smooth);
        model_view::set_hide_back(c.hide_back);
        for (model_view_window* v : views) {
            v->set_face_rendered(c.faces);
            v->set_wire_shown(c.wires);
        }
        if (c.select_every > 0) select_every(c.select_every);
        const std::vector<wxImage> pictures = fast_pictures_checked(c.name);
        // Something of the sphere is there: more than the background and the grid.
        for (const wxImage& p : pictures) EXPECT_GT(test::count_pixels_not(p, 153, 153, 153), 15000) << c.name;
        for (int id = 0; id < mesh->face_id(mesh->face_count()); ++id) mesh->select_element(id, false);
    }
    // The dense views left out most of what they would have drawn.
    EXPECT_GT(gl_model_view_drawing::primitives_left_out() - left_out_before, 500000u);
}

TEST_F(retained_mesh_drawing_test, the_kept_records_follow_edits_selection_modes_and_undo)
{
    const std::vector<wxImage> first = fast_pictures_checked("first");
    const auto changed = [&](const std::vector<wxImage>& before, const std::vector<wxImage>& after) {
        int views_changed = 0;
        for (std::size_t i = 0; i < before.size(); ++i) views_changed += test::same_pixels(before[i], after[i]) ? 0 : 1;
        return views_changed;
    };

    // An edit: the upper half moves aside, askew to every view.
    {
        polygon_mesh_elements e(mesh);
        for (vertex& v : e.vertices())
            if (v.pos.y > 20.0f) v.pos += vector(30.0f, 10.0f, 20.0f);
    }
    const std::vector<wxImage> edited = fast_pictures_checked("edit");
    EXPECT_EQ(changed(first, edited), 4);

    // Undo brings the first picture back.
    ASSERT_TRUE(history::instance().undo());
    const std::vector<wxImage> undone = fast_pictures_checked("undo");
    EXPECT_EQ(changed(first, undone), 0);
    ASSERT_TRUE(history::instance().redo());
    EXPECT_EQ(changed(edited, fast_pictures_checked("redo")), 0);

    // A selection change, which no edit announces.
    select_every(3);
    const std::vector<wxImage> selected = fast_pictures_checked("selection");
    EXPECT_EQ(changed(edited, selected), 4);

    // Mode changes: model editing (no points), then flat shading, which the points
    // of element editing would have hidden.
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    const std::vector<wxImage> models = fast_pictures_checked("model editing");
    EXPECT_EQ(changed(selected, models), 4);
    model_view::set_smooth_mode(false);
    const std::vector<wxImage> flat = fast_pictures_checked("flat shading");
    EXPECT_EQ(changed(models, flat), 4);
}

TEST_F(retained_mesh_drawing_test, every_view_shows_each_change_in_its_next_frame)
{
    // The vertex nearest to the direction every view looks from (the perspective
    // camera's side): what happens around it shows in each view.
    int corner = 0;
    for (int i = 0; i < mesh->vertex_count(); ++i)
        if (dot_product(mesh->vertices()[i].pos, vector(1, 1, 1)) > dot_product(mesh->vertices()[corner].pos, vector(1, 1, 1)))
            corner = i;
    const vector corner_start = mesh->vertices()[corner].pos;
    auto* red = new normal_material();
    red->set_diffuse_color(color_t<float>(1.0f, 0.0f, 0.0f));
    document::instance().add_data(red);

    constexpr unsigned all_views = 0xf, perspective_only = 0x8;
    struct change_case {
        const char* name;
        std::function<void()> apply;
        unsigned views_changed;  // bit i: view i must show the change
    };
    const change_case cases[] = {
        {"a vertex moves",
         [&] { pull_out({corner}); },
         all_views},
        {"vertices are selected", [&] { select_every(3); }, all_views},
        {"the selection is inverted", [&] { mesh->invert_element_selection(7); }, all_views},
        {"the selected vertices are hidden", [&] { mesh->hide_selected_vertices(); }, all_views},
        {"every vertex is shown again", [&] { mesh->show_all_vertices(); }, all_views},
        {"the faces and vertices near the corner are selected one by one, as scripts do",
         [&] {
             for (int i = 0; i < mesh->vertex_count(); ++i)
                 mesh->set_vertex_select(i, (mesh->vertices()[i].pos - corner_start).length() < 40.0f);
             for (int i = 0; i < mesh->face_count(); ++i) {
                 const vector p = mesh->vertices()[mesh->faces()[i].vertex_indices[0]].pos;
                 mesh->set_face_select(i, (p - corner_start).length() < 60.0f);
             }
         },
         all_views},
        {"the edges near the corner are selected one by one",
         [&] {
             for (int i = 0; i < mesh->edge_count(); ++i) {
                 const vector p = mesh->vertices()[mesh->edges()[i].vertex_indices[0]].pos;
                 mesh->set_edge_select(i, (p - corner_start).length() < 80.0f);
             }
         },
         all_views},
        {"the vertex goes back",
         [&] {
             polygon_mesh_elements e(mesh);
             e.vertices()[corner].pos = corner_start;
         },
         all_views},
        {"the faces alone are shown",
         [&] {
             for (int id = 0; id < mesh->face_id(mesh->face_count()); ++id) mesh->select_element(id, false);
             for (model_view_window* v : views) v->set_wire_shown(false);
         },
         all_views},
        {"the perspective camera turns",
         [&] {
             // Drawn just before, as when the user turns the camera frame by frame: its
             // next frame follows one of its own.
             test::grab_view(*views[3]);
             views[3]->own_camera().set_pos(vector(-250, 300, 350));
         },
         perspective_only},
        {"the upper faces take a material",
         [&] {
             polygon_mesh_elements e(mesh);
             for (face& f : e.faces())
                 if (e.vertices()[f.vertex_indices[0]].pos.y > 0.0f) f.material = red;
         },
         all_views},
        {"the material turns blue", [&] { red->set_diffuse_color(color_t<float>(0.0f, 0.0f, 1.0f)); }, all_views},
        {"the faces around the vertex are selected",
         [&] {
             for (int i = 0; i < mesh->face_count(); ++i)
                 if (mesh->faces()[i].corner_of_vertex(corner) >= 0) mesh->select_element(mesh->face_id(i), true);
         },
         all_views},
    };
    std::vector<wxImage> before = fast_pictures_checked("first");
    for (const change_case& c : cases) {
        c.apply();
        // Each view's next frame, checked against immediate mode as well.
        const std::vector<wxImage> after = fast_pictures_checked(c.name);
        for (std::size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(!test::same_pixels(before[i], after[i]), ((c.views_changed >> i) & 1) != 0)
                << c.name << ", view " << i;
        before = after;
    }
}

TEST_F(retained_mesh_drawing_test, moved_vertices_hand_gl_only_the_blocks_they_change)
{
    // The vertices farthest out along a few directions, far apart in the records: each
    // pulled out of the sphere's outline sticks out in every view.
    const auto farthest = [&](const vector& direction) {
        int best = 0;
        for (int i = 0; i < mesh->vertex_count(); ++i)
            if (dot_product(mesh->vertices()[i].pos, direction) > dot_product(mesh->vertices()[best].pos, direction))
                best = i;
        return best;
    };
    const int first = farthest(vector(1, 1, -1));
    const int diagonal = farthest(vector(1, 1, 1));
    const std::vector<int> spread = {farthest(vector(-1, -1, 1)), farthest(vector(1, -1, 1)),
                                     farthest(vector(-1, 1, 1))};
    struct move_case {
        const char* name;
        std::function<void()> apply;
    };
    // The first move too: the mesh says which records it changed, so the buffers
    // never take every record again.
    const move_case cases[] = {
        {"a first vertex moves", [&] { pull_out({first}); }},
        {"a vertex moves", [&] { pull_out({diagonal}); }},
        {"vertices far apart move", [&] { pull_out(spread); }},
        {"the move is undone", [&] { ASSERT_TRUE(history::instance().undo()); }},
        {"the move of one is undone", [&] { ASSERT_TRUE(history::instance().undo()); }},
        {"the move is done again", [&] { ASSERT_TRUE(history::instance().redo()); }},
    };
    const gl_retained_buffers& buffers = gl_retained_buffers::instance();
    std::vector<wxImage> before = fast_pictures_checked("first");
    // Every face corner's record and every position's: what a change of all hands on.
    std::uint64_t whole = static_cast<std::uint64_t>(mesh->vertex_count());
    for (const face& f : mesh->faces()) whole += static_cast<std::uint64_t>(f.angle_count);
    whole *= sizeof(model_view_drawing::retained_vertex);
    for (const move_case& c : cases) {
        c.apply();
        const std::uint64_t handed_before = buffers.bytes_handed_on();
        // Each view's next frame against immediate mode: a block left out of the update
        // shows as the old shape where immediate mode draws the new one.
        const std::vector<wxImage> after = fast_pictures_checked(c.name);
        for (std::size_t i = 0; i < views.size(); ++i)
            EXPECT_FALSE(test::same_pixels(before[i], after[i])) << c.name << ", view " << i;
        // A few blocks around each moved vertex, not the records of the whole mesh.
        const std::uint64_t handed = buffers.bytes_handed_on() - handed_before;
        EXPECT_GT(handed, 0u) << c.name;
        EXPECT_LT(handed, whole / 50) << c.name;
        before = after;
    }
}

TEST_F(retained_mesh_drawing_test, after_a_move_each_view_tests_only_the_points_lines_and_faces_near_it_again)
{
    // The vertex nearest to the perspective camera, whose neighbourhood every view shows.
    int near = 0;
    for (int i = 0; i < mesh->vertex_count(); ++i)
        if (dot_product(mesh->vertices()[i].pos, vector(1, 1, 1)) > dot_product(mesh->vertices()[near].pos, vector(1, 1, 1)))
            near = i;
    std::uint64_t tested = gl_model_view_drawing::primitives_tested();
    std::vector<wxImage> before = fast_pictures_checked("first");
    // Every point, line and face of every view.
    const std::uint64_t first = gl_model_view_drawing::primitives_tested() - tested;
    ASSERT_GT(first, 100000u);
    struct move_case {
        const char* name;
        std::function<void()> apply;
    };
    const move_case cases[] = {
        {"pulled out", [&] { pull_out({near}); }},
        {"nudged along the surface",
         [&] {
             polygon_mesh_elements e(mesh);
             e.vertices()[near].pos += vector(0.0f, 1.5f, -1.5f);
         }},
        {"undone", [&] { ASSERT_TRUE(history::instance().undo()); }},
        {"redone", [&] { ASSERT_TRUE(history::instance().redo()); }},
    };
    for (const move_case& c : cases) {
        c.apply();
        tested = gl_model_view_drawing::primitives_tested();
        const std::vector<wxImage> after = fast_pictures_checked(c.name);
        EXPECT_LT(gl_model_view_drawing::primitives_tested() - tested, first / 20) << c.name;
        for (std::size_t i = 0; i < views.size(); ++i)
            EXPECT_FALSE(test::same_pixels(before[i], after[i])) << c.name << ", view " << i;
        before = after;
    }
}

TEST_F(retained_mesh_drawing_test, after_a_move_what_changed_and_what_lay_under_moved_points_is_tested_again)
{
    // The front view alone, so that its kept window positions of every set of records stay.
    patched_cells* grid = grid_in_place_of_mesh();
    // Open window space, right of the cells and below them.
    const float open_x = 128.5f, open_y = -128.5f;
    // Cells: the last of the first run of lines (its block of lines reads no pixel right of
    // it), and others far from it.
    const int covered = 31, far_line = 33 * patched_cells::side + 2, far_face = 33 * patched_cells::side + 20;
    expect_each_step_changes_the_front_view(
        grid,
        {
            // Only the bounds that rose under the line's and the face's pixels call for a test
            // of them: their own records stay, and the lines and faces moved elsewhere. The
            // third point, two pixels away, fills the right column of the moved one's square.
            {"a point moves away from a line, a face and a point it alone covered",
             [&] {
                 grid->move(patched_cells::points_set, covered, open_x, open_y);
                 grid->move(patched_cells::lines_set, 2 * far_line + 1, open_x, open_y + 6.0f);
                 grid->move(patched_cells::faces_set, 4 * far_face, open_x + 6.0f, open_y);
             }},
            // Only where the line's end was tells which block of lines to test: where it is now
            // lies in no block's box.
            {"a line's end moves out from under the points",
             [&] { grid->move(patched_cells::lines_set, 2 * 5 + 1, open_x, open_y + 12.0f); }},
            {"a face moves out from under the points",
             [&] {
                 for (std::size_t c = 0; c < 4; ++c)
                     grid->move(patched_cells::faces_set, 4 * 7 + c,
                                open_x + 12.0f + (c == 1 || c == 2 ? 0.25f : -0.25f),
                                open_y + (c >= 2 ? 0.25f : -0.25f));
             }},
        },
        // What was found for the earlier records was taken over: a few blocks tested.
        400u);
}

TEST_F(retained_mesh_drawing_test, a_point_moved_in_an_earlier_edit_shows_where_the_point_over_it_moves_away)
{
    // The front view alone, its window positions of the points kept from edit to edit.
    patched_cells* grid = grid_in_place_of_mesh();
    // The right points of three cells far apart; open window space below the cells.
    const std::size_t first = 3 * patched_cells::side + 30, hidden = 5 * patched_cells::side + 5,
                      over = 20 * patched_cells::side + 20;
    const float open_x = 128.5f, open_y = -128.5f;
    const vector over_at = grid->at(patched_cells::points_set, over);
    expect_each_step_changes_the_front_view(
        grid,
        {
            // A first move, after which the view follows its points from edit to edit.
            {"a point moves into the open", [&] { grid->move(patched_cells::points_set, first, open_x, open_y); }},
            // Under the other point's square the moved one changes no pixel: left out.
            {"a point moves under another one",
             [&] { grid->move(patched_cells::points_set, hidden, over_at.x, over_at.y); }},
            // Now it alone paints there, though it moved in an earlier edit, not this one.
            {"the point over it moves away",
             [&] { grid->move(patched_cells::points_set, over, open_x, open_y + 12.0f); }},
        },
        0);
}

TEST_F(retained_mesh_drawing_test, a_point_taken_out_of_its_run_uncovers_the_points_it_covered)
{
    // The front view alone, its results for the run of points kept from frame to frame.
    patched_cells* grid = grid_in_place_of_mesh();
    // A cell's third point, two pixels right of its right point, is left out under the
    // squares of that point and of the next cell's left point.
    const unsigned int cell = 12 * patched_cells::side + 12;
    expect_each_step_changes_the_front_view(
        grid,
        {
            {"the right point of a cell", [&] { grid->take_out_point(cell); }},
            {"the left point of the next cell and another far away",
             [&] {
                 grid->take_out_point(patched_cells::cells + cell + 1);
                 grid->take_out_point(7);
             }},
        },
        // What was found for the wider run was taken over: of the points only a few are
        // tested again (the lines and faces, which read the bounds the points leave,
        // all are).
        3u * patched_cells::cells + 400u);
}

TEST_F(retained_mesh_drawing_test, faces_around_moved_vertices_shade_as_their_records_made_again_would)
{
    // Faces alone, smoothly shaded: the faces next to those at a moved vertex change
    // only in their corners' normals, which no point or line covers here.
    for (model_view_window* v : views) v->set_wire_shown(false);
    model_view::set_smooth_mode(true);
    const auto facing = [&](const vector& direction) {
        int best = 0;
        for (int i = 0; i < mesh->vertex_count(); ++i)
            if (dot_product(mesh->vertices()[i].pos, direction) > dot_product(mesh->vertices()[best].pos, direction))
                best = i;
        return best;
    };
    // Each seen face-on by one view, and by the perspective view.
    const std::vector<int> tops = {facing(vector(0.2f, 0.1f, 1)), facing(vector(0.1f, 1, 0.2f)),
                                   facing(vector(1, 0.2f, 0.1f))};
    const auto push_in = [&](float depth) {
        polygon_mesh_elements e(mesh);
        for (const int i : tops) e.vertices()[i].pos = e.vertices()[i].pos * depth;
    };
    struct step {
        const char* name;
        std::function<void()> apply;
    };
    const step steps[] = {
        {"vertices pushed in", [&] { push_in(0.97f); }},
        {"pushed in further", [&] { push_in(0.97f); }},
        {"undo", [&] { ASSERT_TRUE(history::instance().undo()); }},
        {"second undo", [&] { ASSERT_TRUE(history::instance().undo()); }},
        {"redo", [&] { ASSERT_TRUE(history::instance().redo()); }},
    };
    std::vector<wxImage> before = fast_pictures_checked("first");
    for (const step& s : steps) {
        s.apply();
        const std::vector<wxImage> after = fast_pictures_checked(s.name);
        for (std::size_t i = 0; i < views.size(); ++i)
            EXPECT_FALSE(test::same_pixels(before[i], after[i])) << s.name << ", view " << i;
        before = after;
    }
}

TEST_F(retained_mesh_drawing_test, bent_quads_of_pulled_vertices_come_out_the_same_in_every_frame)
{
    // Vertices spread over the sphere's far side from the perspective camera, each
    // pulled out of the outline: the quads around each bend, so the diagonal along
    // which a quad is split shows in the pixels near the spikes' roots.
    std::vector<int> pulled;
    const vector eye = views[3]->own_camera().pos();
    for (int i = 0; i < mesh->vertex_count(); i += 97)
        if (dot_product(mesh->vertices()[i].pos, eye) < 0.0f) pulled.push_back(i);
    ASSERT_GT(pulled.size(), 100u);
    struct pull_case {
        const char* name;
        std::function<void()> apply;
    };
    const pull_case cases[] = {
        {"the back vertices pulled out", [&] { pull_out(pulled); }},
        {"the back vertices pulled out again", [&] { pull_out(pulled); }},
        {"flat shading", [] { model_view::set_smooth_mode(false); }},
        {"the faces alone", [&] {
             for (model_view_window* v : views) v->set_wire_shown(false);
         }},
    };
    for (const pull_case& c : cases) {
        c.apply();
        const std::vector<wxImage> fast = fast_pictures_checked(c.name);
        // The same frame drawn again either way: the same bytes every time.
        for (std::size_t i = 0; i < views.size(); ++i)
            for (const bool fast_drawing : {false, true, false, true}) {
                gl_model_view_drawing::set_fast_drawing(fast_drawing);
                EXPECT_TRUE(test::same_pixels(test::grab_view(*views[i]), fast[i]))
                    << c.name << ", view " << i << (fast_drawing ? ", fast" : ", immediate mode");
            }
        gl_model_view_drawing::set_fast_drawing(true);
    }
}

TEST_F(retained_mesh_drawing_test, many_small_meshes_each_find_a_buffer_to_take_over_at_one_look)
{
    // Every box's records are of the same size, each under a key of its own: each new
    // key looks for a buffer of its size to take over. Looking through every buffer
    // made a first frame of thousands of small meshes grow with their square.
    constexpr int boxes = 1000;
    const auto add_boxes = [] { return add_small_boxes(boxes); };
    const auto remove_boxes = [](const std::vector<polygon_mesh*>& added) {
        for (polygon_mesh* box : added) {
            model::root()->remove_child(box);
            document::instance().remove_data(box);
        }
    };
    const gl_retained_buffers& buffers = gl_retained_buffers::instance();
    const std::vector<polygon_mesh*> first = add_boxes();
    const std::uint64_t examined_before = buffers.spares_examined();
    fast_pictures_checked("boxes added");
    // At most one look for each of a box's few kinds of records, in each view.
    EXPECT_LE(buffers.spares_examined() - examined_before, static_cast<std::uint64_t>(4 * 4 * boxes));
    EXPECT_GE(buffers.buffer_count(), static_cast<std::size_t>(boxes));

    // Boxes of the same records under new keys in place of the first ones: each takes
    // over a buffer of the first boxes, none is made.
    const std::size_t count_before = buffers.buffer_count();
    remove_boxes(first);
    const std::vector<polygon_mesh*> second = add_boxes();
    const std::uint64_t examined_second = buffers.spares_examined();
    fast_pictures_checked("other boxes");
    EXPECT_GE(buffers.spares_examined() - examined_second, static_cast<std::uint64_t>(boxes));
    EXPECT_LE(buffers.spares_examined() - examined_second, static_cast<std::uint64_t>(4 * 4 * boxes));
    EXPECT_EQ(buffers.buffer_count(), count_before);
    remove_boxes(second);
}

TEST_F(retained_mesh_drawing_test, many_small_meshes_reach_gl_in_a_few_calls_with_the_picture_of_a_call_each)
{
    // A scene of many small objects: a call each for their faces and lines made every
    // frame of such a scene cost seconds. A block of them is selected and another
    // block has a material of its own, so the lines' colour and the faces' material
    // change along the way; in element editing the selected ones are drawn points
    // first, faces, then lines and points each in its own colour. A square drawn last,
    // behind them all, reads the depth the boxes left. Boxes placed by their model
    // matrices, and a rubber band drawn in window coordinates over them, change the
    // matrix and the projection while faces and lines wait.
    constexpr int boxes = 600;
    const std::vector<polygon_mesh*> added = add_small_boxes(boxes);
    const auto paint = [&](int first, int last, normal_material* m) {
        for (int i = first; i < last; ++i) {
            polygon_mesh_elements e(added[static_cast<std::size_t>(i)]);
            for (face& f : e.faces()) f.material = m;
        }
    };
    auto* red = new normal_material;
    red->set_diffuse_color(color_t<float>(0.9f, 0.1f, 0.1f));
    document::instance().add_data(red);
    paint(300, 400, red);
    // Blocks of boxes one after another, each block's material the one before with one
    // property changed: the faces of a block must not join those of the block before.
    // A dull highlight first, so that the strength of the specular shows.
    const std::function<void(normal_material&)> one_property[] = {
        [](normal_material& m) {
            m.set_diffuse_color(color_t<float>(0.1f, 0.2f, 0.8f));
            m.set_specular(0.5f);
            m.set_specular_sharpness(3.0f);
        },
        [](normal_material& m) { m.set_specular(1.0f); },
        [](normal_material& m) { m.set_specular_sharpness(60.0f); },
        [](normal_material& m) { m.set_radiance(0.5f); },
    };
    normal_material changed;
    for (std::size_t k = 0; k < std::size(one_property); ++k) {
        one_property[k](changed);
        normal_material* m = changed.clone();
        document::instance().add_data(m);
        const int first = 400 + 25 * static_cast<int>(k);
        paint(first, first + 25, m);
    }
    for (int i = 100; i < 200; ++i) added[static_cast<std::size_t>(i)]->set_select(true);
    const auto place_by_matrices = [&](bool on) {
        // The boxes moved toward the viewer of the front view by one of four matrices
        // in turn: drawn under another box's matrix a box shows elsewhere in every view.
        for (int i = 0; i < boxes; ++i) {
            matrix m;
            if (on) m.set_column_vector(3, vector(0.0f, 0.0f, 40.0f * static_cast<float>(i % 4)));
            added[static_cast<std::size_t>(i)]->set_globalization_matrix(m);
        }
    };
    struct scene_case {
        const char* name;
        edit_mode mode;
        bool faces;
        bool square;
        bool placed_by_matrices;
        bool band;
        bool few_calls;
    };
    const scene_case cases[] = {
        {"lines", edit_mode::models, false, false, false, false, true},
        {"faces and lines", edit_mode::models, true, false, false, false, true},
        {"faces, lines and points in element editing", edit_mode::elements, true, false, false, false, false},
        {"faces and lines, a square behind them", edit_mode::models, true, true, false, false, false},
        {"faces and lines placed by model matrices", edit_mode::models, true, false, true, false, false},
        // Last: the band's release selects what it holds.
        {"faces and lines under a rubber band", edit_mode::models, true, false, false, true, true},
    };
    model_view_window& front = *views[0];
    const auto mouse = [](wxEventType type, int x, int y, bool left) {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.m_leftDown = left;
        e.SetAltDown(true);
        return e;
    };
    for (const scene_case& c : cases) {
        model_editor_manager::instance().set_edit_mode(c.mode);
        for (model_view_window* v : views) v->set_face_rendered(c.faces);
        depth_reading_square* square = c.square ? new depth_reading_square() : nullptr;
        if (square) {
            document::instance().add_data(square);
            model::root()->add_child(square);
        }
        if (c.placed_by_matrices) place_by_matrices(true);
        // A band dragged with Alt (no pick first) across the front view, held.
        if (c.band) {
            wxMouseEvent down = mouse(wxEVT_LEFT_DOWN, 20, 30, true);
            front.on_mouse_down(down);
            wxMouseEvent move = mouse(wxEVT_MOTION, 250, 270, true);
            front.on_motion(move);
            ASSERT_TRUE(front.rubber_band());
        }
        fast_pictures_checked(c.name);
        if (square) {
            model::root()->remove_child(square);
            document::instance().remove_data(square);
        }
        if (c.placed_by_matrices) place_by_matrices(false);
        if (c.few_calls) {
            for (std::size_t i = 0; i < views.size(); ++i) {
                const std::uint64_t before = gl_model_view_drawing::draw_calls();
                test::grab_view(*views[i]);
                EXPECT_LT(gl_model_view_drawing::draw_calls() - before, static_cast<std::uint64_t>(boxes / 10))
                    << c.name << ", view " << i;
            }
        }
        if (c.band) {
            wxMouseEvent up = mouse(wxEVT_LEFT_UP, 250, 270, false);
            front.on_mouse_up(up);
        }
    }
}

TEST_F(retained_mesh_drawing_test, what_is_not_drawn_for_a_while_is_let_go_and_what_is_drawn_stays)
{
    gl_retained_buffers& buffers = gl_retained_buffers::instance();
    test::grab_view(*views[3]);
    const std::size_t sphere_only = buffers.buffer_count();
    const std::vector<polygon_mesh*> added = add_small_boxes(50);
    test::grab_view(*views[3]);
    // Each box keeps a set of records or two (lines, faces).
    const std::size_t with_boxes = buffers.buffer_count();
    ASSERT_EQ((with_boxes - sphere_only) % 50, 0u);
    const std::size_t per_box = (with_boxes - sphere_only) / 50;
    ASSERT_GT(per_box, 0u);
    // Half the boxes go; the other half are drawn with the sphere in every pass.
    for (std::size_t i = 0; i < added.size(); i += 2) model::root()->remove_child(added[i]);
    for (std::uint64_t pass = 0; pass <= gl_retained_buffers::max_idle_passes; ++pass) {
        EXPECT_EQ(buffers.buffer_count(), with_boxes) << "pass " << pass;
        test::grab_view(*views[3]);
    }
    const std::size_t kept = buffers.buffer_count();
    EXPECT_EQ(kept, sphere_only + 25 * per_box);
    // The buffers kept are those still drawn: the next frame makes none anew.
    const std::uint64_t handed_on = buffers.bytes_handed_on();
    test::grab_view(*views[3]);
    EXPECT_EQ(buffers.bytes_handed_on(), handed_on);
    EXPECT_EQ(buffers.buffer_count(), kept);
}

// A new key takes over the buffer of its size drawn longest ago, whatever the order
// the buffers were made in: one drawn again moves behind the others, and one patched
// over to a new key keeps its place under that key.
TEST_F(retained_mesh_drawing_test, a_new_key_takes_over_the_buffer_of_its_size_drawn_longest_ago)
{
    ASSERT_TRUE(shared_gl_window::make_shared_context_current());
    gl_retained_buffers& buffers = gl_retained_buffers::instance();
    // Seven records: a size no drawer of the scene uses.
    const auto fill = [](gl_retained_buffers::records& r) { r.assign(7, model_view_drawing::retained_vertex{}); };
    const std::uint64_t made_first = model_view_drawing::new_retained_key();
    const std::uint64_t made_second = model_view_drawing::new_retained_key();
    const std::uint64_t patched = model_view_drawing::new_retained_key();
    const std::uint64_t next = model_view_drawing::new_retained_key();
    buffers.start_pass();
    buffers.bind(made_first, fill);
    buffers.bind(made_second, fill);
    buffers.start_pass();
    buffers.patch(patched, made_second, {0, 1}, gl_retained_buffers::records(1));
    buffers.bind(patched, fill);
    buffers.start_pass();
    buffers.bind(made_first, fill);
    const std::size_t count = buffers.buffer_count();
    buffers.bind(next, fill);
    EXPECT_EQ(buffers.buffer_count(), count) << "the patched buffer, drawn a pass ago, is taken over";
    // The buffer drawn in this pass stays its key's: its records are not given again.
    const std::uint64_t handed = buffers.bytes_handed_on();
    buffers.bind(made_first, [](gl_retained_buffers::records&) { ADD_FAILURE() << "filled again"; });
    EXPECT_EQ(buffers.bytes_handed_on(), handed);
}

TEST_F(retained_mesh_drawing_test, the_kept_buffers_follow_the_shared_context_made_again)
{
    const std::vector<wxImage> before = fast_pictures_checked("first context");
    // The last view takes the shared context with it; the next views make a new one,
    // which hands out the same buffer names again.
    remove_views();
    make_views();
    const std::vector<wxImage> after = fast_pictures_checked("second context");
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(test::same_pixels(before[i], after[i])) << i;
}

TEST_F(retained_mesh_drawing_test, a_later_drawing_that_reads_the_depth_gets_the_usual_order)
{
    auto* square = new depth_reading_square();
    document::instance().add_data(square);
    model::root()->add_child(square);
    const std::uint64_t again_before = gl_model_view_drawing::frames_drawn_again();
    const std::vector<wxImage> pictures = fast_pictures_checked("square behind");
    EXPECT_GE(gl_model_view_drawing::frames_drawn_again() - again_before, 4u);
    // The square shows around the sphere.
    for (const wxImage& p : pictures) {
        int red = 0;
        for (int y = 0; y < p.GetHeight(); ++y)
            for (int x = 0; x < p.GetWidth(); ++x) red += p.GetRed(x, y) == 255 && p.GetGreen(x, y) == 0 ? 1 : 0;
        EXPECT_GT(red, 1000);
    }
    model::root()->remove_child(square);
    document::instance().remove_data(square);
}

} // namespace
} // namespace pelarn
