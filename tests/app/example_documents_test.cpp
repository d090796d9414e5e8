// The shipped example documents and the generator that makes them. Setting
// PELARN_WRITE_EXAMPLES to a folder makes the generator test write the documents
// there (examples/ of the source tree to renew the shipped ones). The final-gathering
// example also renders, small and cheaply, at other sizes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/example_scenes.h"
#include "app/set_up_render_scene.h"
#include "core/document.h"
#include "core/matrix.h"
#include "materials/material_lists.h"
#include "models/default_model_view_camera.h"
#include "models/model.h"
#include "models/plane_light.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"
#include "rendering/pelarn_renderer.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

namespace fs = std::filesystem;

void expect_example_opens(const std::string& path, rendering_gi_algorithm algorithm)
{
    SCOPED_TRACE(path);
    document::instance().init();
    document::instance().load(path);
    const pelarn_renderer* renderer = find_renderer();
    EXPECT_TRUE(renderer->use_gi());
    EXPECT_EQ(renderer->gi_algorithm(), algorithm);
    EXPECT_EQ(renderer->image_width(), test::example_image_width);
    EXPECT_EQ(renderer->image_height(), test::example_image_height);
    EXPECT_EQ(model::root()->child_count(), test::example_model_count);
    EXPECT_EQ(find_material_list()->size(), 5);
}

TEST(example_documents_test, the_generator_writes_documents_that_reopen_as_built)
{
    const char* target = std::getenv("PELARN_WRITE_EXAMPLES");
    const std::string folder = target && *target ? std::string(target) : test::make_temp_dir("pelarn-examples");
    for (const test::example_document& e : test::example_documents()) {
        const std::string path = test::write_example(e, folder);
        EXPECT_TRUE(fs::exists(path + ".exr"));
        expect_example_opens(path, e.algorithm);
    }
    document::instance().init();
    if (!(target && *target)) fs::remove_all(folder);
}

TEST(example_documents_test, the_shipped_examples_open_with_their_algorithm)
{
    for (const test::example_document& e : test::example_documents())
        expect_example_opens((fs::path(PELARN_SOURCE_DIR) / "examples" / e.file_name).string(), e.algorithm);
    document::instance().init();
}

// Where the example's scene is put: scaled about the origin by `scale`, then moved
// by `offset`; its meshes through their transforms, its light and its camera through
// their positions and sizes. With a stray unit box at x = `stray` (0: none) as well,
// out of the camera's view. The room alone may be scaled once more, about the origin
// of the floor, by `room_scale`.
struct placement {
    float scale = 1.0f;
    vector offset;
    float stray = 0.0f;
    float room_scale = 1.0f;
};

void place_open_example(const placement& p)
{
    const auto place = [&p](const vector& v) { return v * p.scale + p.offset; };
    for (model* m : model::root()->children()) {
        if (dynamic_cast<polygon_mesh*>(m)) {
            float s = m->name() == "room" ? p.scale * p.room_scale : p.scale;
            // The model takes no matrix whose determinant is under its tolerance (a
            // scale under about 1e-4): a smaller scale is baked into the positions half
            // at a time.
            if (s * s * s < 1e-9f) {
                s = std::sqrt(s);
                m->set_transform_matrix(matrix::identity().equally_scale(s));
                m->reset_matrix();
            }
            m->set_transform_matrix(matrix::identity().equally_scale(s).translate(p.offset));
        } else if (auto* light = dynamic_cast<plane_light*>(m)) {
            light->set_pos(place(light->pos()));
            light->set_focus(place(light->focus()));
            light->set_width(light->width() * p.scale);
            light->set_height(light->height() * p.scale);
        }
    }
    default_model_view_camera* camera = default_model_view_camera::instance();
    camera->set_pos(place(camera->pos()));
    camera->set_focus(place(camera->focus()));
    if (p.stray != 0.0f) {
        polygon_mesh* box = new_box_mesh(vector(p.stray, 0.5f, 0.5f), vector(1, 1, 1), 1, 1, 1).release();
        box->set_name("stray box");
        document::instance().add_data(box);
        model::root()->add_child(box);
    }
}

// 6 x 4 blocks of a 48 x 32 picture.
constexpr int scaled_width = 48;
constexpr int scaled_height = 32;
constexpr int block_side = 8;

// The mean of the three channels over each block of the final-gathering example
// placed as `p`, on one thread with fixed numbers, with fewer photons and gathering
// rays than it ships with (with `gi` false, direct light alone); the mean of the whole
// picture last.
std::vector<double> block_means_of(const placement& p, bool gi = true)
{
    document::instance().init();
    document::instance().load((fs::path(PELARN_SOURCE_DIR) / "examples" / "box_final_gathering.pelarn").string());
    place_open_example(p);
    pelarn_renderer* renderer = find_renderer();
    renderer->resize_image(scaled_width, scaled_height);
    renderer->photon_map().set_max_photon_count(10000);
    renderer->set_sampling_count(16);
    renderer->set_use_gi(gi);
    renderer->set_base_seed(std::uint32_t(1));
    set_up_render_scene(true);
    EXPECT_TRUE(renderer->render_now());
    renderer->set_base_seed(std::nullopt);
    std::vector<double> means;
    double all = 0;
    for (int by = 0; by < scaled_height; by += block_side) {
        for (int bx = 0; bx < scaled_width; bx += block_side) {
            double sum = 0;
            for (int y = by; y < by + block_side; ++y) {
                for (int x = bx; x < bx + block_side; ++x) {
                    const color_t<float> c = renderer->image().at(x, y);
                    sum += (static_cast<double>(c.r) + c.g + c.b) / 3;
                }
            }
            means.push_back(sum / (block_side * block_side));
            all += means.back();
        }
    }
    means.push_back(all / static_cast<double>(means.size()));
    document::instance().init();
    return means;
}

void expect_alike(const std::vector<double>& got, const std::vector<double>& want)
{
    ASSERT_EQ(got.size(), want.size());
    EXPECT_NEAR(got.back(), want.back(), 0.02 * want.back());
    for (std::size_t i = 0; i + 1 < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 0.05 * want[i] + 0.01) << "block " << i;
}

TEST(example_documents_test, the_final_gathering_example_renders_alike_at_any_size)
{
    const std::vector<double> full = block_means_of({});
    // Direct light alone averages well under half of the picture's light.
    ASSERT_GT(full.back(), 0.5);
    for (float s : {0.01f, 0.001f, 0.0001f, 1000.0f, 10000.0f}) {
        SCOPED_TRACE(s);
        placement p;
        p.scale = s;
        expect_alike(block_means_of(p), full);
    }
}

// Neither where the scene stands nor a part of it far away changes the picture: the
// example at full size and at a hundredth, moved far from the origin, and with a unit
// box far outside the view. The rays' numbers differ from those at the origin, so the
// pictures differ by their noise; and the far box stretches the scene box from which
// the irradiance cache and the photon map take their reach. What must not happen is
// a picture that loses its light: its mean stays within 5 % and no block is darker by
// a quarter.
TEST(example_documents_test, the_final_gathering_example_renders_alike_wherever_it_stands)
{
    const std::vector<double> full = block_means_of({});
    const std::vector<double> hundredth = block_means_of({0.01f, vector(), 0.0f, 1.0f});
    const struct {
        const char* name;
        placement p;
        const std::vector<double>& like;
    } cases[] = {
        {"a unit box at x = 1e7", {1.0f, vector(), 1e7f, 1.0f}, full},
        {"moved by 1e6", {1.0f, vector(1e6f, 1e6f, 1e6f), 0.0f, 1.0f}, full},
        {"a hundredth moved by 1e5", {0.01f, vector(1e5f, 1e5f, 1e5f), 0.0f, 1.0f}, hundredth},
        {"a hundredth moved by 1e6", {0.01f, vector(1e6f, 1e6f, 1e6f), 0.0f, 1.0f}, hundredth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> got = block_means_of(c.p);
        ASSERT_EQ(got.size(), c.like.size());
        EXPECT_NEAR(got.back(), c.like.back(), 0.05 * c.like.back());
        for (std::size_t i = 0; i + 1 < got.size(); ++i)
            EXPECT_GE(got[i], 0.75 * c.like[i]) << "block " << i;
    }
}

// The example's furniture at a fiftieth (a few units across, near the camera) in its
// room and in a room a hundred times larger, by direct light: the floor near the
// camera and the shadows on it are the same.
TEST(example_documents_test, small_things_in_a_large_room_render_as_in_a_small_one)
{
    const std::vector<double> small_room = block_means_of({0.02f, vector(), 0.0f, 50.0f}, false);
    ASSERT_GT(small_room.back(), 0.05);
    expect_alike(block_means_of({0.02f, vector(), 0.0f, 5000.0f}, false), small_room);
}

} // namespace
} // namespace pelarn
