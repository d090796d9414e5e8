// The per-thread context of a render: copies of the renderer's settings, pointers to
// the shared scene data (read only while threads run), the thread's own ray tracer
// and surface integrator, and its own random sources and counters. A scene belongs
// to one thread, so nothing here is locked. `rendering_scene_data::make_scene` makes
// the scenes of a render.
//
// Every scene of a render draws its own random stream: its generator seed is mixed
// from the render's base seed and the scene's stream index, and its quasi-random
// sequences start at an offset of their own, so the noise of two threads never
// correlates. A fixed base seed makes a render's numbers repeatable.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_01.hpp>

#include "core/color.h"
#include "core/vector.h"
#include "models/bounding_box.h"
#include "rendering/sampler.h"

namespace pelarn {

class pelarn_renderer;
class ray_hit;
class ray_tracer;
class rendering_back;
class rendering_camera;
class rendering_light;
class surface_integrator;
class tone_curve;

class rendering_scene {
public:
    // The renderer's settings as they were when the scene was made.
    struct settings_copy {
        bool show_back = false;
        bool show_shadow = false;
        bool show_shadow_color = false;
        bool use_gi = false;
        bool toon_shading = false;
        int anti_alias = 0;
        int max_trace = 0;
        int sampling_count = 0;
    };

    // A two-dimensional quasi-random sequence: the radical inverses of one index in
    // two bases.
    struct halton_2d_state {
        int index = 1;
        int first_base = 2;
        int second_base = 3;
    };

    // Streams further apart than this share no quasi-random index until one of them
    // has drawn this many points.
    static constexpr int halton_stream_stride = 1 << 20;
    // Stream indices wrap here so that every start index stays a positive int.
    static constexpr int halton_stream_count = 1 << 10;

    // `stream_index` tells the scenes of one render apart (the rendering thread's
    // number); scenes with equal base seed and stream index draw equal numbers.
    explicit rendering_scene(std::uint32_t base_seed, int stream_index = 0);
    rendering_scene(const rendering_scene&) = delete;
    rendering_scene& operator=(const rendering_scene&) = delete;
    virtual ~rendering_scene();

    // The low 32 bits of the calendar time in seconds: the base seed of a render
    // whose numbers need not repeat.
    static std::uint32_t clock_seed();
    // The generator seed of one stream: the base seed and the stream index mixed so
    // that neighbouring streams get unrelated seeds.
    static std::uint32_t stream_seed(std::uint32_t base_seed, int stream_index);

    int stream_index() const { return stream_index_; }

    settings_copy& settings() { return settings_; }
    const settings_copy& settings() const { return settings_; }

    // The bounding box of all triangles of the render.
    const pelarn::bounding_box& bounding_box() const { return bounding_box_; }
    void set_bounding_box(const pelarn::bounding_box& box) { bounding_box_ = box; }

    pelarn_renderer* renderer() const { return renderer_; }
    void set_renderer(pelarn_renderer* renderer) { renderer_ = renderer; }
    rendering_camera* camera() const { return camera_; }
    void set_camera(rendering_camera* camera) { camera_ = camera; }
    // The renderer's light list, read in order; null when the scene has none.
    const std::vector<rendering_light*>* lights() const { return lights_; }
    void set_lights(const std::vector<rendering_light*>* lights) { lights_ = lights; }
    rendering_back* back() const { return back_; }
    void set_back(rendering_back* back) { back_ = back; }
    const tone_curve* toon_gradation() const { return toon_gradation_; }
    void set_toon_gradation(const tone_curve* curve) { toon_gradation_ = curve; }

    // The thread's own tracer over the render's kd-tree; owned. Null until set.
    pelarn::ray_tracer* ray_tracer() const { return ray_tracer_.get(); }
    void set_ray_tracer(std::unique_ptr<pelarn::ray_tracer> tracer);
    // What the materials ask for the light leaving a hit; owned. Null until set.
    surface_integrator* integrator() const { return integrator_.get(); }
    void set_integrator(std::unique_ptr<surface_integrator> integrator);
    // The integrator's radiance leaving the hit, the materials' way to the scene's
    // lighting; std::logic_error "no surface integrator" before one is set.
    color_t<float> radiance(const ray_hit& hit);

    // The queries of the scene's ray tracer, made with this scene; calling one before
    // a tracer is set raises std::logic_error "no ray tracer".
    bool trace(ray_hit& hit, const vector& origin, const vector& direction, int sides);
    bool is_visible(const vector& from, const vector& to, int sides);
    bool is_visible(const ray_hit& from, const vector& to, int sides);
    bool is_occluded(const vector& origin, const vector& direction, int sides);

    // The toon gradation at x; x itself when the scene has no gradation.
    float toon(float x) const;

    // The next number of the scene's generator, in [0, 1). Inline: drawn for every
    // light sample.
    float uniform() { return uniform_(generator_); }

    // The scene's sampler of directions and points (quasi-random mode off). It draws
    // from a generator of its own, seeded from the scene's stream.
    pelarn::sampler& sampler() { return sampler_; }

    // The next point (s, t) of the two-dimensional sequence; the index then advances.
    void next_halton_2d(float& s, float& t);
    const halton_2d_state& halton_2d() const { return halton_2d_; }

    // The next value of the one-dimensional sequence; the index then advances.
    float next_sample_1d();
    int sample_index() const { return sample_index_; }
    int sample_base() const { return sample_base_; }

    // Depth of specular recursion, raised and lowered by the integrators.
    int trace_depth = 0;

    // The stamp of a new ray: the counter advances and skips 0, which marks a
    // triangle no ray of this scene has tested yet.
    std::uint32_t next_ray_stamp();
    std::uint32_t ray_stamp() const { return ray_stamp_; }

private:
    // The first index of a quasi-random sequence of this stream.
    int first_sequence_index() const;
    pelarn::ray_tracer& tracer_or_throw() const;

    int stream_index_;
    settings_copy settings_;
    pelarn::bounding_box bounding_box_;
    pelarn_renderer* renderer_ = nullptr;
    rendering_camera* camera_ = nullptr;
    const std::vector<rendering_light*>* lights_ = nullptr;
    rendering_back* back_ = nullptr;
    const tone_curve* toon_gradation_ = nullptr;
    std::unique_ptr<pelarn::ray_tracer> ray_tracer_;
    std::unique_ptr<surface_integrator> integrator_;

    boost::random::mt19937 generator_;
    boost::random::uniform_01<float> uniform_;
    pelarn::sampler sampler_;
    halton_2d_state halton_2d_;
    int sample_index_;
    int sample_base_ = 2;
    std::uint32_t ray_stamp_ = 0;
};

} // namespace pelarn
