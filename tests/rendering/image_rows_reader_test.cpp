// Reading the colour image while a render writes it, as the rendering panel's view
// does on every timer tick: rows come whole and only through the renderer's guarded
// reader, the progress counters are atomics, and an effects pass is waited out
// instead of raced. Run under ThreadSanitizer (PELARN_SANITIZE=thread) this test is
// the check that the view's reads never race a worker's stores.
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/idle_task_queue.h"
#include "rendering/effects/rendering_effect.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/render_run_test_fixture.h"

namespace pelarn {
namespace {

class image_rows_reader_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_idle_tasks();
        renderer = std::make_unique<pelarn_renderer>();
        renderer->set_camera(&camera);
        renderer->resize_image(96, 64);
        renderer->set_anti_alias(2);
        renderer->set_thread_count(8);
    }
    void TearDown() override
    {
        renderer->stop();
        renderer->wait_until_idle(10000);
        clear_idle_tasks();
    }

    // What the view does per tick: the rows above the dispenser's row, and the counters.
    int read_like_the_view(std::vector<color_t<float>>& copy)
    {
        const int width = renderer->image_width();
        const int y = std::min(renderer->dispenser().y(), renderer->image_height());
        int rows = 0;
        renderer->read_image_rows(0, y, [&](int row, const color_t<float>* pixels) {
            std::copy(pixels, pixels + width, copy.begin() + static_cast<std::ptrdiff_t>(row) * width);
            ++rows;
        });
        (void)renderer->state();
        (void)renderer->dispenser().dispensed();
        (void)renderer->photon_map().stored_count();
        if (const rendering_effect* effect = renderer->current_effect())
            (void)effect->progress_text();
        return rows;
    }

    test::parallel_test_camera camera{100.0f};
    test::constant_test_material material{color_t<float>(0.25f, 0.5f, 0.75f)};
    std::unique_ptr<pelarn_renderer> renderer;
};

TEST_F(image_rows_reader_test, rows_read_during_a_render_are_whole_and_the_last_read_matches_the_image)
{
    std::vector<color_t<float>> copy(96 * 64);
    int reads = 0;
    for (int run = 0; run < 3; ++run) {
        // A finished render lets go of its scene.
        test::add_floor_quad(*renderer, 20.0f, &material);
        ASSERT_TRUE(renderer->render());
        while (renderer->is_busy()) {
            read_like_the_view(copy);
            ++reads;
        }
        renderer->wait_until_idle(10000);
        test::run_idle_tasks();
    }
    EXPECT_GT(reads, 0);
    // After the run every row reads back as the render left it.
    ASSERT_TRUE(renderer->read_image_rows(0, 64, [&](int row, const color_t<float>* pixels) {
        std::copy(pixels, pixels + 96, copy.begin() + static_cast<std::ptrdiff_t>(row) * 96);
    }));
    for (int i = 0; i < 96 * 64; ++i) ASSERT_FLOAT_EQ(copy[i].g, 0.5f) << i;
}

TEST_F(image_rows_reader_test, the_rows_asked_for_are_clamped_to_the_image)
{
    int first = -1;
    int count = 0;
    EXPECT_TRUE(renderer->read_image_rows(-10, 1000, [&](int row, const color_t<float>*) {
        if (first < 0)
            first = row;
        ++count;
    }));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 64);
}

} // namespace
} // namespace pelarn
