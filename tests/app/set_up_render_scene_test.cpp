/*
 * Checks which models, lights and camera set_up_render_scene hands to the renderer. Each test
 * builds a small model tree in a newly initialised document, calls the function with true for the
 * whole tree or false for the selection, and then reads the renderer back. The document, the
 * renderer and the choice of camera are shared by the whole process, so the fixture resets them
 * around the tests; a test that changes another renderer setting has to put it back itself.
 */
#include "app/set_up_render_scene.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/document.h"
#include "models/camera.h"
#include "models/camera_view_camera.h"
#include "models/default_model_view_camera.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/point_light.h"
#include "models/renderable_model.h"
#include "models/root_model.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/rendering_scene_data.h"

namespace pelarn {
namespace {

// Hands one triangle to the renderer whose first corner's x is the model's tag, so
// the rendered models can be told apart.
class tagged_triangle_model : public model, public renderable_model {
public:
    explicit tagged_triangle_model(float tag) : tag_(tag) {}
    model* clone() const override { return new tagged_triangle_model(tag_); }
    void build_render_data(rendering_scene_data& data) override
    {
        // With tag 3 the corners are (3, 0, 0), (4, 0, 0) and (3, 1, 0), so position(0).x gives
        // the 3 back.
        const vector positions[3] = {vector(tag_, 0, 0), vector(tag_ + 1, 0, 0), vector(tag_, 1, 0)};
        const vector normals[3] = {vector(0, 0, 1), vector(0, 0, 1), vector(0, 0, 1)};
        const uv uvs[3] = {};
        data.reserve_triangles(1);
        data.add_triangle(positions, normals, uvs, nullptr);
    }

private:
    float tag_;
};

class set_up_render_scene_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        document::instance().init();
        renderer_ = find_renderer();
        ASSERT_NE(renderer_, nullptr);
        renderer_->clear_scene();
    }
    void TearDown() override
    {
        renderer_->clear_scene();
        // The choice of camera is global and may point to a model of the finished test, so it is
        // dropped before the document is started anew.
        camera_view_camera::set(nullptr);
        document::instance().init();
    }

    // Registers the model with the document, then hangs it under the parent, or under the root
    // when the parent is null. It returns the pointer in its own type, so a setter can be called
    // on the new model directly.
    template <class Model>
    Model* add(Model* m, model* parent = nullptr)
    {
        document::instance().add_data(m);
        (parent ? parent : model::root())->add_child(m);
        return m;
    }

    // Gives one entry for each triangle, in the renderer's order. As a tagged model adds exactly
    // one triangle, a model taken twice would appear twice.
    std::vector<float> rendered_tags() const
    {
        std::vector<float> tags;
        for (const rendering_triangle& t : renderer_->triangles()) tags.push_back(t.position(0).x);
        return tags;
    }

    pelarn_renderer* renderer_ = nullptr;
};

TEST_F(set_up_render_scene_test, takes_the_visible_models_of_the_whole_tree_in_depth_first_order)
{
    group_model* group = add(new group_model());
    add(new tagged_triangle_model(1), group);
    add(new tagged_triangle_model(2), group)->set_visible(false);
    add(new tagged_triangle_model(3));
    group_model* hidden_group = add(new group_model());
    hidden_group->set_visible(false);
    // Model 4 itself stays visible; its hidden parent alone must keep it out.
    add(new tagged_triangle_model(4), hidden_group);

    set_up_render_scene(true);
    // A breadth-first walk would reach model 3, a child of the root, before model 1 inside the
    // group, and give {3, 1}.
    EXPECT_EQ(rendered_tags(), (std::vector<float>{1, 3}));
}

TEST_F(set_up_render_scene_test, takes_hidden_models_too_when_the_renderer_includes_them)
{
    group_model* hidden_group = add(new group_model());
    hidden_group->set_visible(false);
    add(new tagged_triangle_model(4), hidden_group);
    add(new tagged_triangle_model(5))->set_visible(false);
    renderer_->set_exclude_invisible_models(false);

    set_up_render_scene(true);
    renderer_->set_exclude_invisible_models(true);
    EXPECT_EQ(rendered_tags(), (std::vector<float>{4, 5}));
}

TEST_F(set_up_render_scene_test, selection_mode_renders_the_selected_models_but_lights_the_whole_tree)
{
    group_model* group = add(new group_model());
    add(new tagged_triangle_model(1), group);
    add(new tagged_triangle_model(2));
    point_light* light = add(new point_light());
    // Only the group is selected directly. Model 1 has to come along as its child, while model 2
    // and the light stay outside the selection.
    group->set_select(true);

    set_up_render_scene(false);
    EXPECT_EQ(rendered_tags(), (std::vector<float>{1}));
    ASSERT_EQ(renderer_->lights().size(), 1u);
    EXPECT_EQ(renderer_->lights()[0], light);
}

TEST_F(set_up_render_scene_test, adds_only_visible_lights_that_are_used_in_rendering)
{
    point_light* used = add(new point_light());
    // Each of these two lights fails just one of the conditions, so leaving out either check would
    // make the count 2.
    add(new point_light())->set_used_in_rendering(false);
    add(new point_light())->set_visible(false);

    set_up_render_scene(true);
    ASSERT_EQ(renderer_->lights().size(), 1u);
    EXPECT_EQ(renderer_->lights()[0], used);
}

TEST_F(set_up_render_scene_test, looks_through_the_view_camera_with_the_head_light_turned_into_world_space)
{
    // Looking from +x at the origin: view x is world -z, view y world y, view z world x,
    // so the head-light (-1, -1, -1) shines along (-1, -1, 1) in the world.
    default_model_view_camera* view_camera = default_model_view_camera::instance();
    view_camera->set_pos(vector(10, 0, 0));
    view_camera->set_focus(vector(0, 0, 0));

    set_up_render_scene(true);
    EXPECT_EQ(renderer_->camera(), static_cast<rendering_camera*>(view_camera));
    const vector d = renderer_->default_light().direction();
    // The head-light's parts along the view axes become (0, 0, 1), (0, -1, 0) and (-1, 0, 0) in
    // the world. Their sum (-1, -1, 1) has length sqrt(3), so each component is about 0.577 in
    // size.
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(d.x, -third, 1e-5f);
    EXPECT_NEAR(d.y, -third, 1e-5f);
    EXPECT_NEAR(d.z, third, 1e-5f);
}

TEST_F(set_up_render_scene_test, renders_through_the_chosen_camera_model)
{
    camera* cam = add(new camera());
    camera_view_camera::set(cam);

    set_up_render_scene(true);
    EXPECT_EQ(renderer_->camera(), static_cast<rendering_camera*>(cam));
}

} // namespace
} // namespace pelarn
