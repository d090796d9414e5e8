// The run of a render: the states and the end announced through the idle queue,
// the camera rays of a sample, the rendered area, stopping, failures in the workers
// and the effects, the effects-only run, and the command line's synchronous render.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/idle_task_queue.h"
#include "rendering/async_event.h"
#include "rendering/effects/rendering_effect.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/pelarn_renderer_run.h"
#include "rendering/render_run_test_fixture.h"
#include "rendering/rendering_image_accessor.h"

namespace pelarn::test {
namespace {

// Upper bound in milliseconds for each wait on a run. Callers check is_busy after the wait, so a
// run that takes longer shows up as a failed assertion and not as an endless test.
constexpr int wait_limit_ms = 20000;
// The components 1.0 and 0.5, like the effects' 0.25, are exact in binary floating point, which is
// why most pixels can be compared with EXPECT_EQ and no tolerance.
const color_t<float> run_white(1.0f, 1.0f, 1.0f);
const color_t<float> run_grey(0.5f, 0.5f, 0.5f);

// An effect that paints the area with a colour, records that it ran, and, when
// asked, throws or waits at a gate first.
class test_effect : public rendering_effect {
public:
    explicit test_effect(color_t<float> colour = color_t<float>(0.25f, 0.25f, 0.25f)) : colour_(colour) {}
    void reset() override {}
    void prepare(rendering_scene&) override {}
    // The order matters: the call is counted and the stop flag read on entry, then the gate may
    // hold the effect, then it may throw. A failing or held effect has therefore been counted but
    // has painted nothing yet.
    void apply(rendering_image_accessor& accessor, const pelarn_renderer& renderer) override
    {
        ++apply_count;
        saw_stop = renderer.is_stop_requested();
        if (gate)
            gate->wait_until_reached_by_effect();
        if (fail)
            throw std::runtime_error("effect failed");
        // The area is half open: wxRect(10, 5, 12, 8) paints columns 10 to 21 and rows 5 to 12,
        // and leaves column 22 and row 13 alone.
        const wxRect area = accessor.area();
        for (int y = area.y; y < area.y + area.height; ++y) {
            for (int x = area.x; x < area.x + area.width; ++x) accessor.set_pixel(x, y, colour_);
        }
    }
    std::string progress_text() const override { return std::string(); }
    std::string id() const override { return "test_effect"; }
    wxString label() const override { return "Test"; }
    void serialize(document_serializer&) override {}

    // A two-way handshake between the effect and the test: the effect reports that it has arrived,
    // then sleeps until the test lets it go. Both flags share one condition variable, so each wait
    // needs its own predicate and each change wakes all waiters. The flags are never set back, so
    // a gate serves for one hold.
    struct effect_gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool open = false;
        // Called by the effect. The wait gives up the mutex while it sleeps, which lets release
        // take the same mutex to set open.
        void wait_until_reached_by_effect()
        {
            std::unique_lock<std::mutex> lock(mutex);
            reached = true;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
        }
        // Called by the test. It returns at once if the effect has already arrived, and it has no
        // time limit, so call it only after a run with this effect has been accepted.
        void wait_until_reached()
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return reached; });
        }
        void release()
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
            changed.notify_all();
        }
    };

    // Atomic because the effect may run on another thread than the test that reads it.
    std::atomic<int> apply_count{0};
    // Whether a stop was requested when the effect was applied.
    std::atomic<bool> saw_stop{false};
    // Not owned: the gate must outlive the run. Like fail, it is a plain member without a lock, so
    // set it before the run starts.
    effect_gate* gate = nullptr;
    bool fail = false;

private:
    color_t<float> colour_;
};

// A renderer whose stop flag and end wait the tests can set.
class run_test_renderer : public pelarn_renderer {
public:
    using pelarn_renderer::set_end_wait_limit;
    using pelarn_renderer::set_stop_requested;
};

// Gives each test a fresh renderer and an empty idle queue. The materials and gates of a test are
// locals of its body and are gone before TearDown runs, so a test that starts a run must see it
// end before the body returns.
class render_run_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The idle queue is reached through free functions and shared by the tests, so an event
        // left over from an earlier one could otherwise fire here.
        clear_idle_tasks();
        renderer = std::make_unique<run_test_renderer>();
        renderer->set_use_default_light(false);
        // The renderer is given the address of the fixture's camera, so later calls such as
        // set_height or set_recording act on the camera it renders with.
        renderer->set_camera(&camera);
        // 32 x 24 pixels on a film 24 high: one film unit per pixel, film x = column - 16.
        renderer->resize_image(32, 24);
    }
    void TearDown() override
    {
        // The pointer is null after the test that deletes its renderer.
        if (renderer) {
            renderer->stop();
            renderer->wait_until_idle(wait_limit_ms);
        }
        // Cleared last, since a run that is still ending can queue further events until the wait
        // above is over.
        clear_idle_tasks();
    }

    // Starts a render and waits for its end, but leaves its events in the queue, so a test can
    // look at the state before delivery and then call run_idle_tasks. A failed ASSERT in here
    // leaves only this helper, not the test that called it.
    void render_and_wait()
    {
        ASSERT_TRUE(renderer->render());
        renderer->wait_until_idle(wait_limit_ms);
        ASSERT_FALSE(renderer->is_busy());
    }

    // Declared before the renderer, so it is destroyed after it: members go in reverse order, and
    // the renderer was given this camera's address.
    parallel_test_camera camera;
    std::unique_ptr<run_test_renderer> renderer;
};

TEST_F(render_run_test, four_threads_announce_each_state_once_in_order_then_the_end)
{
    constant_test_material material(run_grey);
    add_floor_quad(*renderer, 100.0f, &material);
    renderer->set_thread_count(4);
    run_event_recorder recorder(*renderer);
    int starts = 0;
    // The scoped connection ends with the test body. The renderer lives on into TearDown, and the
    // handler holds a reference to the local counter.
    const boost::signals2::scoped_connection c =
        renderer->rendering_start.connect([&starts](const event_args&) { ++starts; });

    render_and_wait();
    EXPECT_EQ(starts, 1);  // fired synchronously by render
    run_idle_tasks();

    // State 2 is missing because it belongs to the photon pass, which photon_pass_test covers.
    // State 4, the one for effects, is passed through even though no effect was added.
    EXPECT_EQ(recorder.events(),
              (std::vector<std::string>{"state 0->1", "state 1->3", "state 3->4", "state 4->5", "state 5->0", "end"}));
    // 768 shades for 768 pixels at one ray each: a block handed to two of the four threads would
    // raise the count, a lost one would lower it.
    EXPECT_EQ(material.shade_count(), 32 * 24);  // every pixel sampled exactly once
    for (int y = 0; y < 24; ++y) {
        // ASSERT, not EXPECT, so that a broken render reports its first wrong pixel and not up to
        // 768 of them.
        for (int x = 0; x < 32; ++x) ASSERT_EQ(renderer->image().at(x, y), run_grey) << x << ", " << y;
    }
    // As the triangles go with the run, a test that renders twice has to add its floor again
    // before the second render.
    EXPECT_TRUE(renderer->triangles().empty());  // released by the end of the render
    EXPECT_EQ(renderer->state(), rendering_state_idle);
}

// The algorithm is kept as an int, so that a value outside the usual settings can be tried as
// well.
struct photon_pass_case {
    std::string name;
    int algorithm;
    bool photon_pass;
};

// Googletest finds this by argument-dependent lookup and uses it to print the parameter, which
// would otherwise appear as raw bytes.
void PrintTo(const photon_pass_case& c, std::ostream* os)
{
    *os << c.name;
}

class photon_pass_test : public render_run_test, public ::testing::WithParamInterface<photon_pass_case> {};

// The photon pass is visible as state 2 between 1 and 3. Algorithms 0, 2 and 7 must show it, while
// path tracing goes from 1 straight to 3.
TEST_P(photon_pass_test, every_algorithm_that_reads_photons_runs_the_photon_pass_first)
{
    const diffuse_test_material material(run_grey, color_t<float>());
    add_floor_quad(*renderer, 100.0f, &material);
    renderer->set_use_default_light(true);  // the default light emits the photons
    renderer->set_use_gi(true);
    renderer->set_gi_algorithm(static_cast<rendering_gi_algorithm>(GetParam().algorithm));
    renderer->set_sampling_count(2);
    renderer->photon_map().set_max_photon_count(500);
    renderer->set_thread_count(3);
    run_event_recorder recorder(*renderer);

    render_and_wait();
    run_idle_tasks();

    const std::vector<std::string> with_pass{"0->1", "1->2", "2->3", "3->4", "4->5", "5->0"};
    const std::vector<std::string> without_pass{"0->1", "1->3", "3->4", "4->5", "5->0"};
    // states() holds the transitions alone, without the end that events() also lists, so the
    // expected lists stop at 5->0.
    EXPECT_EQ(recorder.states(), GetParam().photon_pass ? with_pass : without_pass);
    EXPECT_FALSE(renderer->photon_map().is_ready());  // cleared with the end of the render
}

// The value 7 must be handled like 0, with a photon pass. The case names become part of the test
// names, so they have to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(all, photon_pass_test,
                         ::testing::Values(photon_pass_case{"final_gathering", 0, true},
                                           photon_pass_case{"path_tracing", 1, false},
                                           photon_pass_case{"photon_map", 2, true},
                                           photon_pass_case{"unknown_value_gathers", 7, true}),
                         [](const ::testing::TestParamInfo<photon_pass_case>& info) { return info.param.name; });

// With nothing to render, render returns false, yet listeners still get the start and the end. The
// run goes from 0 to 5 and back to 0 and skips the sampling and effect states.
TEST_F(render_run_test, a_scene_without_triangles_starts_and_ends_at_once)
{
    run_event_recorder recorder(*renderer);
    int starts = 0;
    const boost::signals2::scoped_connection c =
        renderer->rendering_start.connect([&starts](const event_args&) { ++starts; });

    // False means that no run is in progress afterwards, not that no events follow: the state
    // changes and the end are already waiting in the queue.
    EXPECT_FALSE(renderer->render());
    EXPECT_FALSE(renderer->is_busy());
    EXPECT_EQ(starts, 1);
    run_idle_tasks();
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"state 0->5", "state 5->0", "end"}));
}

TEST_F(render_run_test, anti_alias_2_averages_a_regular_two_by_two_grid_x_fastest)
{
    constant_test_material material(run_grey);
    add_floor_quad(*renderer, 100.0f, &material);
    // With a single pixel the recorded points are just its four sub-rays, so their order can be
    // compared as well as their places.
    renderer->resize_image(1, 1);
    renderer->set_anti_alias(2);
    camera.set_recording(true);

    ASSERT_TRUE(renderer->render_now());

    // Film scale 24 / 1: sub-ray (i, j) of pixel (0, 0) at ((i / 2 - 0.5) x 24, (j / 2 - 0.5) x 24).
    EXPECT_EQ(camera.film_points(),
              (std::vector<std::pair<float, float>>{{-12.0f, -12.0f}, {0.0f, -12.0f}, {-12.0f, 0.0f}, {0.0f, 0.0f}}));
}

TEST_F(render_run_test, one_missed_subray_makes_the_depth_infinite_and_adds_the_background)
{
    // Sub-rays at film (-12, -12), (0, -12), (-12, 0) hit, (0, 0) misses.
    constant_test_material material(run_grey);
    // This quad spans x from -20 to -6 and catches the two rays at x = -12. The next one spans x
    // from -6 to 20 but y only up to -6, so it catches (0, -12) and leaves (0, 0) uncovered.
    add_quad(*renderer, vector(-20, -20, 0), vector(-6, -20, 0), vector(-6, 20, 0), vector(-20, 20, 0), &material);
    add_quad(*renderer, vector(-6, -20, 0), vector(20, -20, 0), vector(20, -6, 0), vector(-6, -6, 0), &material);
    renderer->resize_image(1, 1);
    renderer->set_anti_alias(2);
    const color_t<float> below(0.0f, 0.0f, 1.0f);
    renderer->back().set_below_color(below);  // a ray along -z counts as below

    ASSERT_TRUE(renderer->render_now());

    // Three grey hits and one blue miss: red is (3 x 0.5 + 0) / 4 = 0.375 and blue is (3 x 0.5 +
    // 1) / 4 = 0.625.
    const color_t<float> expected = (run_grey * 3.0f + below) / 4.0f;
    EXPECT_FLOAT_EQ(renderer->image().at(0, 0).r, expected.r);
    EXPECT_FLOAT_EQ(renderer->image().at(0, 0).b, expected.b);
    // Colour is averaged over the sub-rays, but depth is not: a single miss makes the whole pixel
    // count as infinitely far. The normal below comes from the hits and keeps its full length.
    EXPECT_EQ(renderer->depth_buffer().at(0, 0), depth_buffer::no_hit_depth);
    EXPECT_EQ(renderer->normal_buffer().at(0, 0), vector(0.0f, 0.0f, 1.0f));
}

TEST_F(render_run_test, without_the_background_missed_pixels_are_black_far_and_without_normal)
{
    // Covers film x in [-4, 4]: columns 12 .. 19.
    constant_test_material material(run_white);
    add_floor_quad(*renderer, 4.0f, &material);
    // A grey background is set and then switched off, so the black expected at pixel (0, 0) shows
    // that the colour is really ignored and not merely black by default.
    renderer->back().set_below_color(run_grey);
    renderer->set_show_back(false);

    ASSERT_TRUE(renderer->render_now());

    EXPECT_EQ(renderer->image().at(0, 0), color_t<float>::black());
    EXPECT_EQ(renderer->depth_buffer().at(0, 0), depth_buffer::no_hit_depth);
    EXPECT_EQ(renderer->normal_buffer().at(0, 0), vector());
    // Column 16 lies at film x = 16 - 16 = 0, the middle of the quad.
    EXPECT_EQ(renderer->image().at(16, 12), run_white);
    EXPECT_FLOAT_EQ(renderer->depth_buffer().at(16, 12), 100.0f);
}

TEST_F(render_run_test, a_partial_area_renders_and_processes_only_that_rectangle)
{
    constant_test_material material(run_white);
    add_floor_quad(*renderer, 100.0f, &material);
    // The image is filled with grey first, so a pixel that was neither rendered nor painted by the
    // effect can be told from the white material and the red of the effect.
    renderer->set_image(hdri(32, 24, run_grey));
    auto* effect = new test_effect(color_t<float>(0.25f, 0.0f, 0.0f));
    renderer->add_effect(effect);
    renderer->set_partial_area(wxRect(10, 5, 12, 8));

    ASSERT_TRUE(renderer->render_now());

    // The three grey pixels lie just outside the left, right and bottom edges: columns 9 and 22,
    // and row 13. The pixels (10, 5) and (21, 12) are the first and last corners inside.
    EXPECT_EQ(renderer->image().at(9, 5), run_grey);
    EXPECT_EQ(renderer->image().at(22, 5), run_grey);
    EXPECT_EQ(renderer->image().at(10, 13), run_grey);
    EXPECT_EQ(renderer->image().at(10, 5), color_t<float>(0.25f, 0.0f, 0.0f));  // rendered, then the effect
    EXPECT_EQ(renderer->image().at(21, 12), color_t<float>(0.25f, 0.0f, 0.0f));
    EXPECT_EQ(renderer->raw_image().at(21, 12), run_white);  // the render before the effects
    EXPECT_FLOAT_EQ(renderer->depth_buffer().at(15, 8), 100.0f);
    // A depth of 0, not no_hit_depth, shows that this pixel was never sampled; a ray that missed
    // would have written the latter.
    EXPECT_EQ(renderer->depth_buffer().at(0, 0), 0.0f);  // outside: untouched
}

TEST_F(render_run_test, stop_ends_the_render_after_the_blocks_being_sampled)
{
    constexpr int threads = 4;
    gate_test_material material;
    add_floor_quad(*renderer, 100.0f, &material);
    renderer->resize_image(128, 96);
    renderer->set_thread_count(threads);
    auto* effect = new test_effect;
    renderer->add_effect(effect);
    run_event_recorder recorder(*renderer);

    ASSERT_TRUE(renderer->render());
    // Without this wait the stop could arrive before any worker had begun, and the test would say
    // nothing about blocks in progress.
    material.wait_until_reached();  // the workers wait at the gate in blocks of the first pass
    EXPECT_TRUE(renderer->stop());
    // Read while the gate is still closed, so whatever is added later is work the workers finished
    // after the stop.
    const int shaded_at_stop = material.shade_count();
    // The gate has to open before the wait, because a worker held in the material cannot notice
    // the stop.
    material.open();
    renderer->wait_until_idle(wait_limit_ms);
    ASSERT_FALSE(renderer->is_busy());
    run_idle_tasks();

    // Each worker finishes at most the block it holds; no further block is sampled.
    EXPECT_LE(material.shade_count() - shaded_at_stop, threads);
    EXPECT_LT(material.shade_count(), 128 * 96);
    EXPECT_EQ(effect->apply_count, 0);  // a stopped render skips the effects
    EXPECT_EQ(recorder.events().back(), "end");
    EXPECT_EQ(recorder.states().back(), "5->0");
    // The end of the run takes the request back, so it cannot reach the next run.
    EXPECT_FALSE(renderer->is_stop_requested());
    EXPECT_FALSE(renderer->stop());  // idle again
}

TEST_F(render_run_test, a_failing_worker_stops_the_render_and_reports_its_error)
{
    failing_test_material material(40);
    add_floor_quad(*renderer, 100.0f, &material);
    renderer->resize_image(64, 48);
    renderer->set_thread_count(4);
    run_event_recorder recorder(*renderer);

    render_and_wait();  // the other workers must not hang at the pass barrier
    run_idle_tasks();

    // An ASSERT, because front and back must not be called on an empty list.
    ASSERT_FALSE(recorder.events().empty());
    EXPECT_EQ(recorder.events().front(), "state 0->1");
    // The error is searched for and only the first and last events are pinned down; the test does
    // not fix which states come in between when a worker fails.
    EXPECT_NE(std::find(recorder.events().begin(), recorder.events().end(), "error shading failed"),
              recorder.events().end());
    EXPECT_EQ(recorder.events().back(), "end");
    EXPECT_EQ(renderer->state(), rendering_state_idle);
    EXPECT_TRUE(renderer->triangles().empty());
}

// Unlike render, which reports a worker's error as an event, render_now throws it in the thread
// that called it, and by then the run is already over.
TEST_F(render_run_test, render_now_fails_with_the_error_and_leaves_the_renderer_idle)
{
    failing_test_material material(3);
    add_floor_quad(*renderer, 100.0f, &material);

    EXPECT_THROW(renderer->render_now(), std::runtime_error);
    EXPECT_FALSE(renderer->is_busy());
    EXPECT_EQ(renderer->state(), rendering_state_idle);
}

TEST_F(render_run_test, render_now_finishes_before_it_returns_and_its_events_follow_on_the_queue)
{
    constant_test_material material(run_grey);
    add_floor_quad(*renderer, 100.0f, &material);
    run_event_recorder recorder(*renderer);

    ASSERT_TRUE(renderer->render_now());
    EXPECT_FALSE(renderer->is_busy());
    // Nothing has been delivered although the render is complete: render_now leaves its events in
    // the queue for the caller to run.
    EXPECT_TRUE(recorder.events().empty());
    run_idle_tasks();
    EXPECT_EQ(recorder.events().back(), "end");
    EXPECT_EQ(renderer->image().at(31, 23), run_grey);
}

TEST_F(render_run_test, an_effects_only_run_starts_again_from_the_raw_image_and_refuses_a_second_start)
{
    constant_test_material material(run_white);
    add_floor_quad(*renderer, 100.0f, &material);
    // Effects start from the raw image, so a finished render has to come first.
    ASSERT_TRUE(renderer->render_now());
    auto* effect = new test_effect(color_t<float>(0.0f, 0.5f, 0.0f));
    test_effect::effect_gate gate;
    effect->gate = &gate;
    renderer->add_effect(effect);
    // The events of the first render are delivered before the recorder connects; otherwise they
    // would appear in the exact list compared below.
    run_idle_tasks();
    run_event_recorder recorder(*renderer);

    ASSERT_TRUE(renderer->apply_effects());
    // Once the effect is at the gate, the run is certainly in progress, so both refusals below
    // come from the overlap and do not depend on timing.
    gate.wait_until_reached();
    EXPECT_FALSE(renderer->apply_effects());
    EXPECT_FALSE(renderer->render());
    gate.release();
    renderer->wait_until_idle(wait_limit_ms);
    run_idle_tasks();

    // One call, not two: the refused start was dropped, not saved up for later.
    EXPECT_EQ(effect->apply_count, 1);
    EXPECT_EQ(renderer->image().at(3, 3), color_t<float>(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(renderer->raw_image().at(3, 3), run_white);
    // An effects-only run uses state 4 alone and returns straight to 0, without the state 5 that
    // ends a render.
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"state 0->4", "state 4->0", "end"}));
}

// The render itself starts well, so render returns true. The exception thrown in apply arrives
// later as an error event, and the run still closes through 5->0.
TEST_F(render_run_test, a_failing_effect_ends_the_run_with_its_error)
{
    constant_test_material material(run_white);
    add_floor_quad(*renderer, 100.0f, &material);
    auto* effect = new test_effect;
    effect->fail = true;
    renderer->add_effect(effect);
    run_event_recorder recorder(*renderer);

    render_and_wait();
    run_idle_tasks();

    EXPECT_NE(std::find(recorder.events().begin(), recorder.events().end(), "error effect failed"),
              recorder.events().end());
    EXPECT_EQ(recorder.states().back(), "5->0");
    EXPECT_FALSE(renderer->is_busy());
}

TEST_F(render_run_test, waiting_for_the_end_returns_when_the_run_has_ended)
{
    gate_test_material material;
    add_floor_quad(*renderer, 100.0f, &material);
    renderer->resize_image(32, 24);
    renderer->set_thread_count(2);
    // A limit of 0 only asks whether the renderer is idle, and the answer is yes before any run.
    EXPECT_TRUE(renderer->wait_for_end(0));  // idle before any run
    ASSERT_TRUE(renderer->render());
    material.wait_until_reached();
    // Held at the gate: the wait runs out with the render still busy.
    EXPECT_FALSE(renderer->wait_for_end(5));
    EXPECT_TRUE(renderer->is_busy());
    material.open();
    EXPECT_TRUE(renderer->wait_for_end(wait_limit_ms));
    EXPECT_FALSE(renderer->is_busy());
    renderer->wait_until_idle(0);
    run_idle_tasks();
    EXPECT_EQ(material.shade_count(), 32 * 24);
}

TEST_F(render_run_test, deleting_a_renderer_in_the_middle_of_a_render_waits_for_its_workers)
{
    gate_test_material material;
    add_floor_quad(*renderer, 100.0f, &material);
    renderer->resize_image(64, 48);
    renderer->set_thread_count(3);
    ASSERT_TRUE(renderer->render());
    material.wait_until_reached();
    // Opened before the deletion: the destructor waits for the workers, and they could not finish
    // while held at the gate.
    material.open();
    renderer.reset();  // must neither crash nor leave a worker on freed memory
    // The queue is run, not cleared, so that an event still bound to the deleted renderer would
    // actually be fired and show itself.
    run_idle_tasks();  // the dead renderer's queued events are dropped
    SUCCEED();
}

TEST_F(render_run_test, a_new_document_during_a_render_waits_for_the_render_to_end)
{
    gate_test_material material;
    add_floor_quad(*renderer, 100.0f, &material);
    renderer->resize_image(64, 48);
    renderer->set_thread_count(3);
    ASSERT_TRUE(renderer->render());
    material.wait_until_reached();
    material.open();

    // This is the renderer's own reset, called through the arrow, not the reset of the unique_ptr
    // that the previous test uses to delete it.
    renderer->reset();  // resizes the buffers the workers write

    EXPECT_FALSE(renderer->is_busy());
    // A width of 400 in place of 64 shows that the reset has taken effect, not just waited.
    EXPECT_EQ(renderer->image_width(), 400);
}

// Two runs overlap with one announcement: the first run's end is still queued while the second is
// held at a gate. Running the queue must deliver that first end at once. If it waited for the
// renderer to become idle, this thread would block until the releaser opened the gate after five
// seconds, and the handler would then find released already true.
TEST_F(render_run_test, the_end_of_a_run_is_announced_without_waiting_for_the_run_that_followed_it)
{
    // Long enough that an announcement waiting for the later run would still be
    // waiting when the fallback below lets that run go on.
    renderer->set_end_wait_limit(wait_limit_ms);
    constexpr auto fallback = std::chrono::seconds(5);
    constant_test_material first(run_grey);
    add_floor_quad(*renderer, 100.0f, &first);
    renderer->set_thread_count(2);
    render_and_wait();  // its end is queued, not delivered yet

    gate_test_material held;
    add_floor_quad(*renderer, 100.0f, &held);
    ASSERT_TRUE(renderer->render());
    held.wait_until_reached();  // the later run is held at the gate

    std::mutex mutex;
    std::condition_variable changed;
    bool first_end_delivered = false;
    // Atomic because the releaser thread writes it and the handler reads it. The counter and the
    // two flags below are used only on this thread, as the handler runs from the queue, and
    // first_end_delivered is guarded by the mutex.
    std::atomic<bool> released{false};
    int ends = 0;
    bool later_run_held_at_first_end = false;
    bool busy_at_first_end = false;
    const boost::signals2::scoped_connection c = renderer->rendering_end.connect([&](const event_args&) {
        if (++ends != 1)
            return;
        // Read before the releaser is notified. After the notification it may set released at any
        // moment, and the result would depend on timing.
        later_run_held_at_first_end = !released;
        busy_at_first_end = renderer->is_busy();
        std::lock_guard<std::mutex> lock(mutex);
        first_end_delivered = true;
        changed.notify_all();
    });
    // Lets the later run go on once the first end has been delivered, or, should it
    // not come while that run is held, after the fallback.
    std::thread releaser([&] {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate also covers an end delivered before this thread began to wait; it then
            // goes on without using the fallback.
            changed.wait_for(lock, fallback, [&] { return first_end_delivered; });
        }
        // Set before the gate opens, so a handler that had to wait for the later run is sure to
        // see it as true.
        released = true;
        held.open();
    });
    while (ends == 0 && has_idle_tasks()) run_idle_task();
    // Joined before the locals it refers to go out of scope, and before the gate's run is waited
    // for below.
    releaser.join();

    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(later_run_held_at_first_end);
    EXPECT_TRUE(busy_at_first_end);
    renderer->wait_until_idle(wait_limit_ms);
    ASSERT_FALSE(renderer->is_busy());
    run_idle_tasks();
    EXPECT_EQ(ends, 2);  // the later run's own end follows
    EXPECT_EQ(held.shade_count(), 32 * 24);
}

TEST_F(render_run_test, a_listener_of_the_end_can_start_the_next_render_from_its_handler)
{
    constant_test_material material(run_grey);
    renderer->set_thread_count(2);
    int ends = 0;
    bool started_from_handler = false;
    const boost::signals2::scoped_connection c = renderer->rendering_end.connect([&](const event_args&) {
        // Only the first end starts another render; without this check each end would start the
        // next and the test would never finish.
        if (++ends != 1)
            return;
        add_floor_quad(*renderer, 100.0f, &material);
        started_from_handler = renderer->render();
    });
    add_floor_quad(*renderer, 100.0f, &material);
    render_and_wait();
    // This delivers the first end and so starts the second render. That render's own end may come
    // in this call or in the one after the wait, and the count of 2 holds either way.
    run_idle_tasks();
    renderer->wait_until_idle(wait_limit_ms);
    run_idle_tasks();

    EXPECT_TRUE(started_from_handler);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(material.shade_count(), 2 * 32 * 24);
}

// How a stop reaches the renderer while it is idle: the flag a Stop pressed as the
// previous run ended leaves set, or a Stop pressed once it has ended.
enum class idle_stop { left_set_by_a_stop_racing_the_end, stop_while_idle };
// The three ways to start a run after the stop: effects in the background, effects before the call
// returns, and a full render.
enum class run_kind { apply_effects, apply_effects_now, render };

struct idle_stop_case {
    idle_stop stop;
    run_kind kind;
    const char* name;
};

// Googletest prints the parameter with this operator when a case fails.
std::ostream& operator<<(std::ostream& os, const idle_stop_case& c)
{
    return os << c.name;
}

class idle_stop_test : public render_run_test, public ::testing::WithParamInterface<idle_stop_case> {};

// Each start must begin with a clean stop flag. A flag left set would show in one of three ways:
// an effect that is skipped, an effect that sees a stop, or a render with too few shades.
TEST_P(idle_stop_test, a_stop_while_idle_does_not_reach_the_next_run)
{
    const idle_stop_case& c = GetParam();
    constant_test_material material(run_white);
    add_floor_quad(*renderer, 100.0f, &material);
    ASSERT_TRUE(renderer->render_now());
    run_idle_tasks();
    auto* effect = new test_effect(color_t<float>(0.0f, 0.5f, 0.0f));
    renderer->add_effect(effect);

    // Setting the flag directly gives the outcome of the race every time, without having to hit
    // the right moment.
    if (c.stop == idle_stop::left_set_by_a_stop_racing_the_end)
        renderer->set_stop_requested(true);
    else
        EXPECT_FALSE(renderer->stop());
    switch (c.kind) {
    case run_kind::apply_effects:
        ASSERT_TRUE(renderer->apply_effects());
        break;
    case run_kind::apply_effects_now:
        ASSERT_TRUE(renderer->apply_effects_now());
        break;
    case run_kind::render:
        // The first render released its triangles, so only this case needs the floor again; the
        // effects work on the raw image that is already there.
        add_floor_quad(*renderer, 100.0f, &material);
        ASSERT_TRUE(renderer->render());
        break;
    }
    renderer->wait_until_idle(wait_limit_ms);
    ASSERT_FALSE(renderer->is_busy());
    run_idle_tasks();

    EXPECT_EQ(effect->apply_count, 1);
    EXPECT_FALSE(effect->saw_stop);
    EXPECT_EQ(renderer->image().at(3, 3), color_t<float>(0.0f, 0.5f, 0.0f));
    // 768 shades from the first render, and 1536 when a second one follows, which shows that the
    // second was not cut short.
    EXPECT_EQ(material.shade_count(), (c.kind == run_kind::render ? 2 : 1) * 32 * 24);
}

// The two kinds of stop times the three kinds of run, written out so that each of the six cases
// has its own name.
INSTANTIATE_TEST_SUITE_P(
    runs, idle_stop_test,
    ::testing::Values(
        idle_stop_case{idle_stop::left_set_by_a_stop_racing_the_end, run_kind::apply_effects, "stale_flag_effects"},
        idle_stop_case{idle_stop::left_set_by_a_stop_racing_the_end, run_kind::apply_effects_now,
                       "stale_flag_effects_now"},
        idle_stop_case{idle_stop::left_set_by_a_stop_racing_the_end, run_kind::render, "stale_flag_render"},
        idle_stop_case{idle_stop::stop_while_idle, run_kind::apply_effects, "idle_stop_effects"},
        idle_stop_case{idle_stop::stop_while_idle, run_kind::apply_effects_now, "idle_stop_effects_now"},
        idle_stop_case{idle_stop::stop_while_idle, run_kind::render, "idle_stop_render"}),
    [](const ::testing::TestParamInfo<idle_stop_case>& info) { return std::string(info.param.name); });

TEST_F(render_run_test, a_stop_racing_the_end_of_a_render_leaves_no_stop_request_behind)
{
    // Stops pressed over and over until the render has ended: some land as it ends.
    constant_test_material material(run_white);
    // Four pixels keep a render very short, so over 500 rounds many stops fall close to its end.
    renderer->resize_image(2, 2);
    int left_set = 0;
    for (int i = 0; i < 500; ++i) {
        add_floor_quad(*renderer, 100.0f, &material);
        ASSERT_TRUE(renderer->render());
        while (renderer->is_busy()) renderer->stop();
        renderer->wait_until_idle(0);
        // Checked before the next render starts, since a start clears the flag and would hide a
        // request left behind.
        if (renderer->is_stop_requested())
            ++left_set;
        clear_idle_tasks();
    }
    EXPECT_EQ(left_set, 0);
}

// The start is announced from within render, when the run already counts as busy, so stop returns
// true there. The flag must be cleared before the announcement: cleared after it, the listener's
// stop would be lost. This is the counterpart of idle_stop_test, where an earlier stop must not
// count.
TEST_F(render_run_test, a_stop_from_a_listener_of_the_start_stops_the_run_it_announces)
{
    constant_test_material material(run_white);
    add_floor_quad(*renderer, 100.0f, &material);
    renderer->set_thread_count(2);
    auto* effect = new test_effect;
    renderer->add_effect(effect);
    bool stopped = false;
    const boost::signals2::scoped_connection on_render =
        renderer->rendering_start.connect([&](const event_args&) { stopped = renderer->stop(); });
    const boost::signals2::scoped_connection on_effects =
        renderer->effect_start.connect([&](const event_args&) { stopped = renderer->stop(); });

    render_and_wait();
    run_idle_tasks();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(material.shade_count(), 0);  // no block is sampled after the stop
    EXPECT_EQ(effect->apply_count, 0);     // a stopped render skips the effects

    // Set back so that the check after the second run proves a stop from that run's own start.
    stopped = false;
    ASSERT_TRUE(renderer->apply_effects());
    renderer->wait_until_idle(wait_limit_ms);
    ASSERT_FALSE(renderer->is_busy());
    run_idle_tasks();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(effect->apply_count, 1);  // an effects-only run still calls every effect
    EXPECT_TRUE(effect->saw_stop);      // which sees the stop
}

TEST(async_event_test, fires_a_copy_of_its_arguments_on_the_gui_thread_unless_its_sender_has_gone)
{
    // This test has no fixture, so it empties the shared queue itself.
    clear_idle_tasks();
    property_signal signal;
    std::vector<std::string> fired;
    const boost::signals2::scoped_connection c =
        signal.connect([&fired](const property_event_args& e) { fired.push_back(e.name()); });
    // Stands for the life of a sender. The test holds the only lasting owner, so the reset below
    // must be enough to make the object count as gone, even with an event still queued.
    auto life = std::make_shared<int>(0);

    // The arguments are temporaries that end with this statement, so the queued event has to carry
    // a copy.
    post_property(signal, property_event_args(boost::any(1), "kept"), life);
    post_property(signal, property_event_args(boost::any(1), "dropped"), life);
    post_property(signal, property_event_args(boost::any(1), "unguarded"));
    EXPECT_TRUE(fired.empty());  // nothing fires before the queue runs
    // Runs exactly one task, so the first event fires while the sender is alive and the second is
    // still queued when it goes.
    run_idle_task();
    life.reset();
    run_idle_tasks();

    EXPECT_EQ(fired, (std::vector<std::string>{"kept", "unguarded"}));
}

// Unlike render_now, this call runs the idle queue itself, so the end is recorded without a
// run_idle_tasks here. The last progress report comes with the idle state and with all 768 pixels
// dispensed.
TEST_F(render_run_test, render_to_completion_renders_everything_and_reports_progress)
{
    constant_test_material material(run_grey);
    add_floor_quad(*renderer, 100.0f, &material);
    std::vector<render_progress> reports;
    run_event_recorder recorder(*renderer);

    EXPECT_TRUE(render_to_completion(*renderer, 2, [&reports](const render_progress& p) { reports.push_back(p); }, 1));

    EXPECT_FALSE(renderer->is_busy());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().state, rendering_state_idle);
    EXPECT_EQ(reports.back().dispensed, 32 * 24);
    EXPECT_EQ(reports.back().total, 32 * 24);
    EXPECT_EQ(recorder.events().back(), "end");  // the queued events were fired
    // The run was asked for 2 threads; afterwards the renderer's own setting is still 1.
    EXPECT_EQ(renderer->thread_count(), 1);      // the setting is left as it was
    EXPECT_EQ(renderer->image().at(0, 0), run_grey);
}

TEST_F(render_run_test, render_to_completion_throws_the_error_of_a_failed_render)
{
    failing_test_material material(10);
    add_floor_quad(*renderer, 100.0f, &material);
    // A try block in place of EXPECT_THROW, because the message is checked too. It is searched for
    // the material's text, so words around it are allowed.
    try {
        render_to_completion(*renderer, 3, {}, 1);
        ADD_FAILURE() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("shading failed"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(renderer->is_busy());
}

// A start refused before any worker runs still announces its error and its end; the
// next render must not take that error for its own.
TEST_F(render_run_test, render_to_completion_refused_at_the_start_leaves_nothing_for_the_next_render)
{
    constant_test_material material(run_grey);
    add_floor_quad(*renderer, 100.0f, &material);
    camera.set_height(0.0f);  // the position on the focus: no image can be made
    run_event_recorder recorder(*renderer);
    EXPECT_THROW(render_to_completion(*renderer, 1, {}, 1), std::runtime_error);
    // Its error and its end were announced before the call returned.
    EXPECT_FALSE(has_idle_tasks());
    // The empty list is turned into an empty string first, so a missing end fails the comparison
    // and does not call back on an empty list.
    EXPECT_EQ(recorder.events().empty() ? std::string() : recorder.events().back(), "end");

    camera.set_height(100.0f);
    add_floor_quad(*renderer, 100.0f, &material);  // the refused run let go of its scene
    EXPECT_TRUE(render_to_completion(*renderer, 1, {}, 1));  // and not with the earlier error
    EXPECT_EQ(renderer->image().at(0, 0), run_grey);
}

// A scene without triangles is not an error: the call returns false, as render does, and does not
// throw.
TEST_F(render_run_test, render_to_completion_of_an_empty_scene_returns_false)
{
    EXPECT_FALSE(render_to_completion(*renderer, 0, {}, 1));
}

} // namespace
} // namespace pelarn::test
