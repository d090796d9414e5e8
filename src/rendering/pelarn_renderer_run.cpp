#include "rendering/pelarn_renderer_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>

#include "core/document_data.h"
#include "core/idle_task_queue.h"
#include "core/static_object.h"
#include "materials/rendering_material.h"
#include "rendering/async_event.h"
#include "rendering/effects/rendering_effect.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/photon_emittor.h"
#include "rendering/photon.h"
#include "rendering/photon_map.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_back.h"
#include "rendering/rendering_camera.h"
#include "rendering/rendering_image_accessor.h"
#include "rendering/rendering_light.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_thread.h"
#include "rendering/rendering_triangle.h"
#include "rendering/shared_work.h"
#include "rendering/surface_integrator.h"
#include "util/error.h"
#include "util/memory_budget.h"
#include "util/parallel_parts.h"

namespace pelarn {

namespace {

// The end of a run reaches listeners once the run is completely over. The worker
// posts it just before its last step, which clears `busy` (so that no new run can
// begin ahead of the announcement); the event waits for that step on the GUI
// thread, so listeners may load another document or start the next run. It waits
// for its own run only: when a later run has already begun, the one announced is
// over, and waiting for the later one would hold the idle queue, and with it every
// event that run posts, for nothing. The wait is bounded, so that a stuck worker
// cannot hang the windows.
class render_run_end_event : public async_event_interface {
public:
    render_run_end_event(render_run_state& run, pelarn_renderer& renderer)
        : run_(run), renderer_(renderer), life_(run.life()), run_number_(run.run_number())
    {
    }

    void fire() override
    {
        if (life_.expired()) return;
        run_.wait_for_run_end(run_number_, run_.end_wait_limit());
        renderer_.rendering_end(event_args(boost::any(&renderer_)));
    }

private:
    render_run_state& run_;
    pelarn_renderer& renderer_;
    std::weak_ptr<const void> life_;
    // The run this event announces the end of.
    std::uint64_t run_number_;
};

// wait_until_idle sleeps in steps of this many milliseconds.
constexpr int idle_wait_step_ms = 100;
// The scene that prepares the lights and effects draws from a stream of its own,
// apart from the workers' streams 0 .. N - 1.
constexpr int preparation_stream = -1;
// The text kept for a failure that is not a standard exception.
const char* const unknown_error_text = "unknown error";
// The name of the property event that carries a run's error to the GUI thread.
const char* const error_event_name = "error";
// How often render_to_completion looks at the run between progress reports.
constexpr int completion_poll_step_ms = 10;

// The parts' lists grow by doubling, the joined lists hold the photons once more,
// and the balancing keeps a sort record (16 bytes), a node index and axis and a
// second list: the pass takes up to this many times the stored photons' own size
// at its peak.
constexpr std::uint64_t photon_pass_overhead = 5;

std::string number_text(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// An image needs eye rays that go somewhere: a camera whose position is its focus
// (or whose model matrix collapses the two into one point) looks nowhere, and its
// rays come out NaN or zero: a black picture.
void require_usable_camera(const rendering_camera& camera)
{
    const vector eye = camera.position();
    const vector focus = camera.focus();
    const float zoom = camera.zoom();
    const bool finite = std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z) &&
                        std::isfinite(focus.x) && std::isfinite(focus.y) && std::isfinite(focus.z) &&
                        std::isfinite(zoom);
    if (finite && zoom > 0.0f && (focus - eye).length() > 0.0f) return;
    // Named as the user knows it: a camera of the scene by its name, the view's own
    // camera as such.
    std::string which = "the camera";
    if (const auto* item = dynamic_cast<const document_data*>(&camera))
        which = "the camera \"" + text_excerpt(item->name()) + "\"";
    else if (dynamic_cast<const static_object*>(&camera))
        which = "the default view camera";
    std::string why;
    if (!finite)
        why = "its position, its focus or its zoom is not a finite number";
    else if (!(zoom > 0.0f))
        why = "its zoom is " + number_text(zoom) + ", not above 0";
    else
        why = "its position and its focus are the same point (" + number_text(eye.x) + " " + number_text(eye.y) +
              " " + number_text(eye.z) + ")";
    PELARN_THROW(std::runtime_error, which + " cannot make an image: " + why);
}

std::string current_exception_text()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return unknown_error_text;
    }
}

} // namespace

// --- the renderer's run members, forwarded to its run state ---

bool pelarn_renderer::render()
{
    return run_.start(*this, thread_count_in_use());
}

bool pelarn_renderer::render_now()
{
    return run_.run_now(*this);
}

bool pelarn_renderer::stop()
{
    return run_.stop();
}

void pelarn_renderer::wait_until_idle(int milliseconds)
{
    run_.wait_until_idle(milliseconds);
}

bool pelarn_renderer::apply_effects()
{
    return run_.start_effects(*this);
}

bool pelarn_renderer::apply_effects_now()
{
    return run_.run_effects_now(*this);
}

int pelarn_renderer::thread_count_in_use() const
{
    if (thread_count() >= 1)
        return thread_count();
    return usable_hardware_threads();
}

bool pelarn_renderer::uses_photon_map() const
{
    // Every algorithm but path tracing reads the photon map (an unknown value renders
    // as final gathering), so each of them needs the photon pass.
    return use_gi() && gi_algorithm() != gi_path_tracing;
}

// --- render_run_state ---

render_run_state::render_run_state() : life_(std::make_shared<int>(0)) {}

render_run_state::~render_run_state()
{
    stop_requested = true;
    dispenser_.stop();
    join_threads();
}

std::string render_run_state::error() const
{
    std::lock_guard<std::mutex> lock(error_mutex_);
    return error_;
}

bool render_run_state::begin_run()
{
    bool idle = false;
    if (!busy.compare_exchange_strong(idle, true))
        return false;
    // Every thread of the previous run has passed its end; collect them.
    join_threads();
    // Whatever kind of run this is, it starts without a stop request: a Stop that
    // came as the previous run ended, or while idle, is not meant for it. A
    // listener of the start may still stop it.
    stop_requested = false;
    ++run_number_;
    std::lock_guard<std::mutex> lock(error_mutex_);
    error_.clear();
    return true;
}

void render_run_state::join_threads()
{
    for (const std::unique_ptr<rendering_thread>& t : threads_) t->join();
    threads_.clear();
}

void render_run_state::fail(pelarn_renderer& renderer, const std::string& message)
{
    const std::string text = message.empty() ? unknown_error_text : message;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(error_mutex_);
        if (error_.empty()) {
            error_ = text;
            first = true;
        }
    }
    // Only the first failure is announced: the others are its consequences.
    if (first)
        post_property(renderer.property_changed,
                      property_event_args(boost::any(&renderer), error_event_name, boost::any(text)), life_);
    stop_requested = true;
    // Releases every worker waiting at the pass barrier: none waits for the one that failed.
    dispenser_.stop();
}

void render_run_state::fail_current(pelarn_renderer& renderer)
{
    fail(renderer, current_exception_text());
}

bool render_run_state::stop()
{
    // Under the lock the end clears the flag and `busy` under: a Stop that comes as
    // the run ends either lands before the end, which clears it, or finds the
    // renderer idle, and never leaves the flag set behind the run.
    std::lock_guard<std::mutex> lock(end_mutex_);
    if (!busy)
        return false;
    stop_requested = true;
    return true;
}

void render_run_state::wait_until_idle(int milliseconds)
{
    for (int i = 0; i < milliseconds / idle_wait_step_ms && busy; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(idle_wait_step_ms));
    if (!busy)
        join_threads();
}

void render_run_state::stop_and_wait()
{
    stop();
    while (busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    join_threads();
}

void render_run_state::set_state(pelarn_renderer& renderer, int new_state)
{
    // Within a run the state only moves forward (idle ends it), so a late worker
    // never takes it back, and each step is announced once, by the thread that made it.
    int old_state = state;
    do {
        if (old_state == new_state || (new_state != rendering_state_idle && old_state > new_state &&
                                       old_state != rendering_state_idle))
            return;
    } while (!state.compare_exchange_weak(old_state, new_state));
    post_property(renderer.property_changed,
                  property_event_args(boost::any(&renderer), "state", boost::any(rendering_state(old_state)),
                                      boost::any(rendering_state(new_state))),
                  life_);
}

std::unique_ptr<rendering_scene> render_run_state::make_scene(pelarn_renderer& renderer, int stream_index) const
{
    rendering_scene::settings_copy settings;
    settings.show_back = renderer.show_back();
    settings.show_shadow = renderer.show_shadow();
    settings.show_shadow_color = renderer.show_shadow_color();
    settings.use_gi = renderer.use_gi();
    settings.toon_shading = renderer.toon_shading();
    settings.anti_alias = renderer.anti_alias();
    settings.max_trace = renderer.max_trace();
    settings.sampling_count = renderer.sampling_count();
    std::unique_ptr<rendering_scene> scene = renderer.rendering_scene_data::make_scene(settings, seed_, stream_index);
    scene->set_renderer(&renderer);
    scene->set_back(&renderer.back());
    scene->set_toon_gradation(&renderer.toon_gradation());
    scene->set_integrator(make_surface_integrator(renderer));
    return scene;
}

bool render_run_state::prepare(pelarn_renderer& renderer, int thread_count)
{
    if (!begin_run())
        return false;
    try {
        renderer.rendering_start(event_args(boost::any(&renderer)));
        if (renderer.triangles().empty()) {
            finish(renderer);
            return false;
        }
        set_state(renderer, rendering_state_initializing);
        const wxRect area = renderer.render_area();
        dispenser_.reset(renderer.image_width(), renderer.image_height(), {area.x, area.y, area.width, area.height},
                         thread_count);
        written_block_size_.assign(static_cast<std::size_t>(std::max(area.width, 0)) *
                                       static_cast<std::size_t>(std::max(area.height, 0)),
                                   unwritten_block_size);
        {
            std::lock_guard<std::mutex> lock(photon_pass_mutex_);
            photon_pass_stage_ = photon_pass_preparing;
            photon_parts_finished_ = 0;
            photon_part_count_ = thread_count == 1 ? 1 : thread_count * photon_parts_per_thread;
        }
        next_photon_part_ = 0;
        photon_pass_work_.open();
        renderer.depth_buffer().fill(depth_buffer::no_hit_depth, area);
        renderer.normal_buffer().fill(vector(), area);
        seed_ = base_seed_ ? *base_seed_ : rendering_scene::clock_seed();
        const std::unique_ptr<rendering_scene> scene = make_scene(renderer, preparation_stream);
        renderer.build_kd_tree(*scene);
        if (renderer.use_cache() && renderer.use_gi())
            renderer.irradiance_cache().reset(renderer.bounding_box(), renderer.cache_error());
        if (renderer.lights().empty() && renderer.use_default_light())
            renderer.add_default_lights();
        if (renderer.back().use_ibl())
            renderer.add_light(&renderer.back());
        for (rendering_light* light : renderer.lights()) light->prepare(*scene);
        renderer.camera()->update();
        require_usable_camera(*renderer.camera());
        if (renderer.uses_photon_map())
            require_memory(static_cast<std::uint64_t>(renderer.photon_map().max_photon_count()) * sizeof(photon) *
                               photon_pass_overhead,
                           "a photon map of " + std::to_string(renderer.photon_map().max_photon_count()) +
                               " photons");
        for (rendering_effect* effect : renderer.effect_list()) effect->prepare(*scene);
    } catch (...) {
        fail_current(renderer);
        finish(renderer);
        throw;
    }
    return true;
}

bool render_run_state::start(pelarn_renderer& renderer, int thread_count)
{
    if (thread_count < 1)
        thread_count = 1;
    if (!prepare(renderer, thread_count))
        return false;
    start_workers(renderer, thread_count);
    return true;
}

void render_run_state::start_workers(pelarn_renderer& renderer, int thread_count)
{
    int started = 0;
    try {
        for (int i = 0; i < thread_count; ++i)
            threads_.push_back(std::make_unique<rendering_thread>(make_scene(renderer, i)));
        // No worker can leave before all are started: leaving takes this mutex.
        std::lock_guard<std::mutex> lock(thread_list_mutex_);
        live_threads_ = 0;
        for (const std::unique_ptr<rendering_thread>& t : threads_) {
            t->start([this, &renderer](rendering_thread& self) { worker_main(renderer, self); });
            ++live_threads_;
            ++started;
        }
    } catch (...) {
        // The failure stops the render; the workers that did start end their photon
        // parts (part 0 waits only for theirs) and leave.
        fail_current(renderer);
    }
    if (started == 0)
        complete_render(renderer);
}

bool render_run_state::run_now(pelarn_renderer& renderer)
{
    // One thread meets itself at the pass barrier, whichever thread it is.
    if (!prepare(renderer, 1))
        return false;
    std::exception_ptr failure;
    try {
        const std::unique_ptr<rendering_scene> scene = make_scene(renderer, 0);
        render_loop(renderer, *scene);
    } catch (...) {
        failure = std::current_exception();
        fail_current(renderer);
    }
    complete_render(renderer);
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void render_run_state::worker_main(pelarn_renderer& renderer, rendering_thread& thread)
{
    try {
        render_loop(renderer, *thread.scene());
    } catch (...) {
        fail_current(renderer);
    }
    if (remove_thread(thread))
        complete_render(renderer);
}

bool render_run_state::remove_thread(rendering_thread& thread)
{
    std::lock_guard<std::mutex> lock(thread_list_mutex_);
    --live_threads_;
    thread.is_last = live_threads_ == 0;
    return thread.is_last;
}

void render_run_state::render_loop(pelarn_renderer& renderer, rendering_scene& scene)
{
    if (renderer.uses_photon_map()) {
        set_state(renderer, rendering_state_photon_map);
        emit_photons(renderer, scene);
    }
    set_state(renderer, rendering_state_rendering);
    std::array<tile_dispenser::block, run_columns> run;
    std::array<block_sample, run_columns> samples;
    // Passes follow one another without a barrier: see write_blocks.
    for (;;) {
        const int count = dispenser_.next_run(run.data(), run_columns);
        if (count == 0)
            break;
        int sampled = 0;
        try {
            for (; sampled < count && !stop_requested; ++sampled)
                samples[static_cast<std::size_t>(sampled)] =
                    sample_block(renderer, scene, run[static_cast<std::size_t>(sampled)]);
        } catch (...) {
            // What was sampled before the failure still reaches the image.
            write_blocks(renderer, run.data(), samples.data(), sampled);
            throw;
        }
        write_blocks(renderer, run.data(), samples.data(), sampled);
        if (sampled < count) {
            dispenser_.stop();
            break;
        }
    }
}

render_run_state::block_sample render_run_state::sample_block(pelarn_renderer& renderer, rendering_scene& scene,
                                                              const tile_dispenser::block& b)
{
    const int w = renderer.image_width();
    const int h = renderer.image_height();
    const int a = scene.settings().anti_alias;
    const float film_scale = rendering_camera::film_height / static_cast<float>(h);
    const rendering_camera& camera = *scene.camera();

    block_sample result;
    color_t<float>& colour = result.colour;
    float& depth = result.depth;
    vector& normal = result.normal;
    bool missed = false;
    for (int j = 0; j < a; ++j) {
        for (int i = 0; i < a; ++i) {
            const float fx = (static_cast<float>(b.x) - static_cast<float>(w) * 0.5f +
                              static_cast<float>(i) / static_cast<float>(a)) *
                             film_scale;
            const float fy = (static_cast<float>(h - b.y - 1) - static_cast<float>(h) * 0.5f +
                              static_cast<float>(j) / static_cast<float>(a)) *
                             film_scale;
            const vector direction = camera.ray_direction(fx, fy);
            ray_hit hit;
            if (scene.trace(hit, camera.ray_origin(fx, fy), direction, ray_tracer::front_faces)) {
                colour += hit.triangle->material->shade(hit, scene);
                depth += hit.distance;
                normal += hit.normal;
            } else {
                missed = true;
                if (scene.settings().show_back)
                    colour += renderer.back().background(direction);
            }
        }
    }
    const float n = static_cast<float>(a * a);
    colour /= n;
    // The last guard of the picture: whatever an interpolation or a lobe made of
    // extreme values, a pixel is finite and not negative (0 where it was not).
    for (float* v : {&colour.r, &colour.g, &colour.b})
        if (!(*v >= 0.0f) || !std::isfinite(*v)) *v = 0.0f;
    depth = missed ? depth_buffer::no_hit_depth : depth / n;
    normal = normal / n;
    normal.normalize();
    return result;
}

void render_run_state::write_blocks(pelarn_renderer& renderer, const tile_dispenser::block* blocks,
                                    const block_sample* samples, int count)
{
    const wxRect area = renderer.render_area();
    const int area_right = area.x + area.width;
    const int area_bottom = area.y + area.height;
    // The blocks of a run lie along block rows: each image row of a block row is
    // written under one take of its lock. A block may be written after a finer
    // block inside it (the next pass starts while the last blocks of a pass are
    // still being sampled), so a pixel takes a block's sample only when no finer
    // block has been written there: every pixel ends with the finest block over it,
    // as if the passes had been written one after the other.
    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && blocks[end].y == blocks[first].y) ++end;
        const int y_begin = blocks[first].y;
        const int y_end = std::min(y_begin + blocks[first].size, area_bottom);
        for (int y = y_begin; y < y_end; ++y) {
            std::lock_guard<std::mutex> row(row_lock(y));
            std::uint16_t* written = &written_block_size_[static_cast<std::size_t>(y - area.y) *
                                                          static_cast<std::size_t>(area.width)];
            for (int k = first; k < end; ++k) {
                const tile_dispenser::block& b = blocks[k];
                const block_sample& s = samples[k];
                const auto size = static_cast<std::uint16_t>(b.size);
                const int x_end = std::min(b.x + b.size, area_right);
                for (int x = b.x; x < x_end; ++x) {
                    std::uint16_t& finest = written[x - area.x];
                    if (size >= finest)
                        continue;
                    finest = size;
                    renderer.image().at(x, y) = s.colour;
                    renderer.depth_buffer().at(x, y) = s.depth;
                    renderer.normal_buffer().at(x, y) = s.normal;
                }
            }
        }
        first = end;
    }
}

void render_run_state::emit_photons(pelarn_renderer& renderer, rendering_scene& scene)
{
    // Worker 0 prepares the pass first and joins and balances it last. In between,
    // every worker takes parts of the photons until none is left; the other workers
    // then help with the balancing.
    photon_map& photons = renderer.photon_map();
    if (scene.stream_index() == 0) {
        // A map still ready from before needs no pass.
        const bool skip = photons.is_ready();
        if (skip) {
            std::lock_guard<std::mutex> lock(photon_pass_mutex_);
            photon_pass_stage_ = photon_pass_skipped;
        }
        struct close_guard {
            render_run_state& run;
            ~close_guard()
            {
                // Whatever happened, nobody waits for worker 0 any more.
                std::lock_guard<std::mutex> lock(run.photon_pass_mutex_);
                if (run.photon_pass_stage_ == photon_pass_preparing)
                    run.photon_pass_stage_ = photon_pass_skipped;
                run.photon_pass_changed_.notify_all();
                run.photon_pass_work_.close();
            }
        } closing{*this};
        if (skip)
            return;
        std::vector<photon_emittor*> emitters;
        for (rendering_light* light : renderer.lights()) {
            if (auto* emitter = dynamic_cast<photon_emittor*>(light))
                emitters.push_back(emitter);
        }
        photons.begin_pass(emitters, scene, photon_part_count_);
        {
            std::lock_guard<std::mutex> lock(photon_pass_mutex_);
            photon_pass_stage_ = photon_pass_tracing;
            photon_pass_changed_.notify_all();
        }
        trace_photon_parts(renderer, scene);
        {
            // Every part has been taken; wait for those still being traced.
            std::unique_lock<std::mutex> lock(photon_pass_mutex_);
            photon_pass_changed_.wait(lock, [this] { return photon_parts_finished_ >= photon_part_count_; });
        }
        photons.end_pass(&photon_pass_work_);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(photon_pass_mutex_);
        photon_pass_changed_.wait(lock, [this] { return photon_pass_stage_ != photon_pass_preparing; });
        if (photon_pass_stage_ == photon_pass_skipped)
            return;
    }
    trace_photon_parts(renderer, scene);
    photon_pass_work_.help_until_closed();
}

void render_run_state::trace_photon_parts(pelarn_renderer& renderer, rendering_scene& scene)
{
    photon_map& photons = renderer.photon_map();
    for (;;) {
        const int part = next_photon_part_.fetch_add(1, std::memory_order_relaxed);
        if (part >= photon_part_count_)
            return;
        try {
            if (photon_part_count_ == 1) {
                // One thread traces the whole pass with its own numbers.
                photons.trace_part(part, scene, &stop_requested);
            } else {
                // A part draws from a stream of its own, whichever worker takes it.
                const std::unique_ptr<rendering_scene> part_scene = make_scene(renderer, photon_part_stream(part));
                photons.trace_part(part, *part_scene, &stop_requested);
            }
        } catch (...) {
            finish_photon_part();
            throw;
        }
        finish_photon_part();
    }
}

void render_run_state::finish_photon_part()
{
    std::lock_guard<std::mutex> lock(photon_pass_mutex_);
    ++photon_parts_finished_;
    photon_pass_changed_.notify_all();
}

void render_run_state::complete_render(pelarn_renderer& renderer)
{
    try {
        renderer.raw_image() = renderer.image();
        if (!stop_requested)
            run_effects(renderer, true);
    } catch (...) {
        fail_current(renderer);
    }
    finish(renderer);
}

void render_run_state::run_effects(pelarn_renderer& renderer, bool from_render)
{
    set_state(renderer, rendering_state_effects);
    std::lock_guard<std::mutex> image_guard(effects_pass_lock_);
    const wxRect area = renderer.render_area();
    if (!from_render)
        renderer.image().copy_from(renderer.raw_image(), renderer.partial_area(), renderer.partial_area());
    rendering_image_accessor accessor(&renderer.image(), &renderer.depth_buffer(), &renderer.normal_buffer(), area);
    // Every effect is called, disabled ones and those after a stop included: each
    // checks its own switch and polls the stop flag itself.
    try {
        for (rendering_effect* effect : renderer.effect_list()) {
            current_effect = effect;
            effect->apply(accessor, renderer);
        }
    } catch (...) {
        current_effect = nullptr;
        throw;
    }
    current_effect = nullptr;
}

void render_run_state::finish(pelarn_renderer& renderer)
{
    set_state(renderer, rendering_state_finishing);
    renderer.release();
    renderer.irradiance_cache().clear();
    renderer.photon_map().clear();
    current_effect = nullptr;
    set_state(renderer, rendering_state_idle);
    post_idle_task(std::make_unique<render_run_end_event>(*this, renderer));
    // Last: a new run cannot begin before this one's end has been announced.
    end_busy();
}

void render_run_state::end_busy()
{
    {
        // Under the waiters' mutex: a waiter that has just found the run busy is
        // already waiting when the signal comes, and a Stop is either cleared here
        // or finds the renderer idle.
        std::lock_guard<std::mutex> lock(end_mutex_);
        stop_requested = false;
        ended_run_ = run_number_;
        busy = false;
    }
    ended_.notify_all();
}

bool render_run_state::wait_for_end(int milliseconds)
{
    std::unique_lock<std::mutex> lock(end_mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)), [this] { return !busy; });
}

bool render_run_state::wait_for_run_end(std::uint64_t number, int milliseconds)
{
    std::unique_lock<std::mutex> lock(end_mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)),
                           [this, number] { return ended_run_ >= number; });
}

bool render_run_state::start_effects(pelarn_renderer& renderer)
{
    if (!begin_run())
        return false;
    try {
        renderer.effect_start(event_args(boost::any(&renderer)));
        auto t = std::make_unique<rendering_thread>(nullptr);
        t->start([this, &renderer](rendering_thread&) {
            try {
                run_effects(renderer, false);
            } catch (...) {
                fail_current(renderer);
            }
            end_effects_run(renderer);
        });
        threads_.push_back(std::move(t));
    } catch (...) {
        fail_current(renderer);
        end_effects_run(renderer);
        throw;
    }
    return true;
}

bool render_run_state::run_effects_now(pelarn_renderer& renderer)
{
    if (!begin_run())
        return false;
    std::exception_ptr failure;
    try {
        renderer.effect_start(event_args(boost::any(&renderer)));
        run_effects(renderer, false);
    } catch (...) {
        failure = std::current_exception();
        fail_current(renderer);
    }
    end_effects_run(renderer);
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void render_run_state::end_effects_run(pelarn_renderer& renderer)
{
    current_effect = nullptr;
    set_state(renderer, rendering_state_idle);
    post_idle_task(std::make_unique<render_run_end_event>(*this, renderer));
    end_busy();
}

// --- the command line's render ---

bool render_to_completion(pelarn_renderer& renderer, int thread_count, const render_progress_callback& progress,
                          int poll_milliseconds)
{
    // The run's error reaches this thread as the renderer's "error" event, fired here
    // from the idle queue like every other event of the run.
    std::string error;
    const boost::signals2::scoped_connection connection =
        renderer.property_changed.connect([&error](const property_event_args& e) {
            if (e.name() == error_event_name && error.empty() && e.has_new_value())
                error = boost::any_cast<std::string>(e.new_value());
        });
    const auto fire_queued_events = [] {
        while (has_idle_tasks()) run_idle_task();
    };
    const auto report = [&renderer, &progress] {
        if (progress.empty())
            return;
        render_progress p;
        p.state = renderer.state();
        const tile_dispenser& dispenser = renderer.dispenser();
        p.dispensed = dispenser.dispensed();
        p.total = dispenser.area().width * dispenser.area().height;
        p.photons = renderer.photon_map().stored_count();
        p.max_photons = renderer.photon_map().max_photon_count();
        progress(p);
    };

    const int setting = renderer.thread_count();
    const bool override_count = thread_count > 0 && thread_count != setting;
    if (override_count)
        renderer.set_thread_count(thread_count);
    bool started = false;
    try {
        started = renderer.render();
    } catch (...) {
        if (override_count)
            renderer.set_thread_count(setting);
        // A refused start has queued its error and its end like any run: fired here,
        // they cannot reach the next render's listeners, which would take this
        // error for theirs.
        fire_queued_events();
        throw;
    }
    if (override_count)
        renderer.set_thread_count(setting);

    const auto interval = std::chrono::milliseconds(poll_milliseconds > 0 ? poll_milliseconds : 1);
    // A caller that asks for reports more often than the usual look at the run also
    // gets its end noticed that much sooner.
    const auto step = std::min(std::chrono::milliseconds(completion_poll_step_ms), interval);
    auto next_report = std::chrono::steady_clock::now();
    while (renderer.is_busy()) {
        fire_queued_events();
        if (std::chrono::steady_clock::now() >= next_report) {
            report();
            next_report += interval;
        }
        renderer.wait_for_end(static_cast<int>(step.count()));
    }
    renderer.wait_until_idle(0);
    fire_queued_events();
    report();
    if (!error.empty())
        PELARN_THROW(std::runtime_error, error);
    return started;
}

} // namespace pelarn
