// What a render gives for a fixed seed: one thread repeats its image bit for bit for
// every global-illumination algorithm, and with several threads the passes, which
// follow one another without a barrier, still leave every pixel with its own sample.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/idle_task_queue.h"
#include "models/mesh_records.h"
#include "models/point_light.h"
#include "models/primitive_generators.h"
#include "rendering/bsdf.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/photon.h"
#include "rendering/photon_kd_tree.h"
#include "rendering/photon_map.h"
#include "rendering/rendering_scene.h"
#include "rendering/ray_hit.h"
#include "rendering/render_run_test_fixture.h"

namespace pelarn::test {
namespace {

constexpr int repeat_image_width = 32;
constexpr int repeat_image_height = 24;
constexpr int repeat_wait_ms = 60000;

// The colour image as its raw bytes.
std::vector<unsigned char> repeat_image_bytes(const pelarn_renderer& renderer)
{
    std::vector<unsigned char> bytes;
    for (int y = 0; y < renderer.image_height(); ++y) {
        for (int x = 0; x < renderer.image_width(); ++x) {
            const color_t<float>& c = renderer.image().at(x, y);
            const float channels[3] = {c.r, c.g, c.b};
            const auto* first = reinterpret_cast<const unsigned char*>(channels);
            bytes.insert(bytes.end(), first, first + sizeof channels);
        }
    }
    return bytes;
}

struct repeat_case {
    std::string name;
    rendering_gi_algorithm algorithm;
    bool use_cache;
};

std::ostream& operator<<(std::ostream& os, const repeat_case& c)
{
    return os << c.name;
}

class render_repeat_test : public ::testing::TestWithParam<repeat_case> {
protected:
    void SetUp() override
    {
        clear_idle_tasks();
        renderer.set_use_default_light(false);
        renderer.set_camera(&camera);
        renderer.resize_image(repeat_image_width, repeat_image_height);
        renderer.set_use_gi(true);
        renderer.set_sampling_count(8);
        renderer.photon_map().set_max_photon_count(4000);
        lamp.set_radius(10.0f);
    }
    void TearDown() override
    {
        renderer.set_base_seed(std::nullopt);
        clear_idle_tasks();
    }

    // The lit room of diffuse walls, rendered by the calling thread with `seed`.
    std::vector<unsigned char> render_room(std::uint32_t seed)
    {
        std::vector<vertex> vertices;
        std::vector<face> faces;
        box_mesh(vertices, faces, vector(), vector(40.0f, 40.0f, 40.0f), 1, 1, 1);
        add_mesh(renderer, vertices, faces, &walls, true);
        renderer.add_light(&lamp);
        renderer.set_gi_algorithm(GetParam().algorithm);
        renderer.set_use_cache(GetParam().use_cache);
        renderer.set_base_seed(seed);
        EXPECT_TRUE(renderer.render_now());
        run_idle_tasks();
        return repeat_image_bytes(renderer);
    }

    const diffuse_test_material walls{color_t<float>(0.5f, 0.5f, 0.5f), color_t<float>()};
    point_light lamp;
    parallel_test_camera camera{10.0f};
    pelarn_renderer renderer;
};

TEST_P(render_repeat_test, one_thread_repeats_its_image_for_the_same_seed)
{
    const std::vector<unsigned char> first = render_room(1234);
    const std::vector<unsigned char> second = render_room(1234);
    const std::vector<unsigned char> other_seed = render_room(4321);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(repeat_image_width * repeat_image_height * 3 * sizeof(float)));
    EXPECT_TRUE(first == second);
    // The numbers do come from the seed: another seed gives other noise.
    EXPECT_FALSE(first == other_seed);
}

INSTANTIATE_TEST_SUITE_P(algorithms, render_repeat_test,
                         ::testing::Values(repeat_case{"final_gathering", gi_final_gathering, true},
                                           repeat_case{"final_gathering_no_cache", gi_final_gathering, false},
                                           repeat_case{"path_tracing", gi_path_tracing, true},
                                           repeat_case{"photon_mapping", gi_photon_map, false}),
                         [](const ::testing::TestParamInfo<repeat_case>& info) { return info.param.name; });

// Diffuse walls that, at their first shading, copy the photons of the render's map:
// by then the photon pass has ended.
class photon_copy_material : public diffuse_test_material {
public:
    photon_copy_material() : diffuse_test_material(color_t<float>(0.5f, 0.5f, 0.5f), color_t<float>()) {}
    color_t<float> shade(ray_hit& hit, rendering_scene& scene) const override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!copied_) {
                copied_ = true;
                const photon_map& map = scene.renderer()->photon_map();
                for (const photon_kd_tree* list :
                     {&map.direct_photons(), &map.indirect_photons(), &map.caustic_photons()}) {
                    for (const photon& p : list->photons()) {
                        for (const float v : {p.position.x, p.position.y, p.position.z, p.power.r})
                            photons_.push_back(v);
                    }
                    photons_.push_back(-1.0f);
                }
            }
        }
        return diffuse_test_material::shade(hit, scene);
    }
    // The photons' positions and powers in map order, each list closed by -1.
    std::vector<float> take_photons() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        copied_ = false;
        return std::move(photons_);
    }

private:
    mutable std::mutex mutex_;
    mutable bool copied_ = false;
    mutable std::vector<float> photons_;
};

TEST(render_photon_parts_test, several_threads_build_one_photon_map_for_one_seed)
{
    // The parts of the pass go to whichever worker is free: the map must not depend
    // on which worker traced which part.
    clear_idle_tasks();
    parallel_test_camera camera{10.0f};
    point_light lamp;
    lamp.set_radius(10.0f);
    photon_copy_material walls;
    pelarn_renderer renderer;
    renderer.set_use_default_light(false);
    renderer.set_camera(&camera);
    renderer.resize_image(repeat_image_width, repeat_image_height);
    renderer.set_use_gi(true);
    renderer.set_gi_algorithm(gi_photon_map);
    renderer.set_sampling_count(4);
    renderer.photon_map().set_max_photon_count(6000);
    renderer.set_thread_count(3);
    const auto render_with_seed = [&](std::uint32_t seed) {
        std::vector<vertex> vertices;
        std::vector<face> faces;
        box_mesh(vertices, faces, vector(), vector(40.0f, 40.0f, 40.0f), 1, 1, 1);
        add_mesh(renderer, vertices, faces, &walls, true);
        renderer.add_light(&lamp);
        renderer.set_base_seed(seed);
        EXPECT_TRUE(renderer.render());
        renderer.wait_until_idle(repeat_wait_ms);
        EXPECT_FALSE(renderer.is_busy());
        run_idle_tasks();
        return walls.take_photons();
    };
    const std::vector<float> first = render_with_seed(99);
    const std::vector<float> second = render_with_seed(99);
    const std::vector<float> third = render_with_seed(99);
    const std::vector<float> other_seed = render_with_seed(100);
    renderer.set_base_seed(std::nullopt);
    clear_idle_tasks();
    // Thousands of photons in three lists.
    ASSERT_GT(first.size(), 4000u);
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(first == third);
    EXPECT_FALSE(first == other_seed);
}

TEST(render_pass_order_test, a_coarse_block_written_last_leaves_the_finer_blocks_inside_it)
{
    clear_idle_tasks();
    parallel_test_camera camera;
    pelarn_renderer renderer;
    renderer.set_use_default_light(false);
    renderer.set_camera(&camera);
    renderer.resize_image(repeat_image_width, repeat_image_height);
    constexpr int pixels = repeat_image_width * repeat_image_height;

    // One thread first: the image every render of this scene must end with.
    gate_test_material reference_material(gate_test_material::waits::first_call_only,
                                          gate_test_material::colour::colour_of_hit);
    reference_material.open();
    add_floor_quad(renderer, 100.0f, &reference_material);
    ASSERT_TRUE(renderer.render_now());
    run_idle_tasks();
    const std::vector<unsigned char> expected = repeat_image_bytes(renderer);

    // Four threads, one of them held in the first block of the first pass until the
    // others have sampled every other pixel, finer passes inside its block included.
    gate_test_material material(gate_test_material::waits::first_call_only, gate_test_material::colour::colour_of_hit);
    add_floor_quad(renderer, 100.0f, &material);
    renderer.set_thread_count(4);
    ASSERT_TRUE(renderer.render());
    for (int i = 0; i < repeat_wait_ms && material.shade_count() < pixels; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(material.shade_count(), pixels);
    material.open();
    renderer.wait_until_idle(repeat_wait_ms);
    ASSERT_FALSE(renderer.is_busy());
    run_idle_tasks();
    EXPECT_TRUE(repeat_image_bytes(renderer) == expected);
}

} // namespace
} // namespace pelarn::test
