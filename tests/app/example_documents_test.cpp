// The shipped example documents and the generator that makes them. Setting
// PELARN_WRITE_EXAMPLES to a folder makes the generator test write the documents
// there (examples/ of the source tree to renew the shipped ones). The final-gathering
// example also renders, small and cheaply, at other sizes.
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

// The example's scene scaled about the origin: its meshes through their transforms,
// its light and its camera through their positions and sizes.
void scale_open_example(float s)
{
    for (model* m : model::root()->children()) {
        if (dynamic_cast<polygon_mesh*>(m)) {
            matrix scaling = matrix::identity();
            m->set_transform_matrix(scaling.equally_scale(s));
        } else if (auto* light = dynamic_cast<plane_light*>(m)) {
            light->set_pos(light->pos() * s);
            light->set_focus(light->focus() * s);
            light->set_width(light->width() * s);
            light->set_height(light->height() * s);
        }
    }
    default_model_view_camera* camera = default_model_view_camera::instance();
    camera->set_pos(camera->pos() * s);
    camera->set_focus(camera->focus() * s);
}

// 6 x 4 blocks of a 48 x 32 picture.
constexpr int scaled_width = 48;
constexpr int scaled_height = 32;
constexpr int block_side = 8;

// The mean of the three channels over each block of the final-gathering example
// rendered at `s` times its size, on one thread with fixed numbers, with fewer
// photons and gathering rays than it ships with; the mean of the whole picture last.
std::vector<double> block_means_at(float s)
{
    document::instance().init();
    document::instance().load((fs::path(PELARN_SOURCE_DIR) / "examples" / "box_final_gathering.pelarn").string());
    scale_open_example(s);
    pelarn_renderer* renderer = find_renderer();
    renderer->resize_image(scaled_width, scaled_height);
    renderer->photon_map().set_max_photon_count(10000);
    renderer->set_sampling_count(16);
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
                    const color_t<float> p = renderer->image().at(x, y);
                    sum += (static_cast<double>(p.r) + p.g + p.b) / 3;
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

TEST(example_documents_test, the_final_gathering_example_renders_alike_at_any_size)
{
    const std::vector<double> full = block_means_at(1.0f);
    // Direct light alone averages well under half of the picture's light.
    ASSERT_GT(full.back(), 0.5);
    for (float s : {0.01f, 0.001f, 1000.0f}) {
        SCOPED_TRACE(s);
        const std::vector<double> scaled = block_means_at(s);
        ASSERT_EQ(scaled.size(), full.size());
        EXPECT_NEAR(scaled.back(), full.back(), 0.02 * full.back());
        for (std::size_t i = 0; i + 1 < full.size(); ++i)
            EXPECT_NEAR(scaled[i], full[i], 0.05 * full[i] + 0.01) << "block " << i;
    }
}

} // namespace
} // namespace pelarn
