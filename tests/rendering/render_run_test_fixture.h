// Small scenes and probes for the tests of the render run, the integrators and the
// thumbnails: materials of fixed colour and reflectance, a parallel camera, quads and
// meshes handed straight to the renderer, and a recorder of the events the run posts.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/color.h"
#include "core/event_args.h"
#include "core/vector.h"
#include "materials/rendering_material.h"
#include "rendering/rendering_camera.h"

namespace pelarn {
class pelarn_renderer;
class rendering_scene_data;
struct face;
struct vertex;
} // namespace pelarn

namespace pelarn::test {

// A lambertian surface of reflectance `albedo` that emits `emission`; its radiance
// is the scene integrator's plus the emission. Without reflectance the bsdf is empty.
class diffuse_test_material : public rendering_material {
public:
    diffuse_test_material(const color_t<float>& albedo, const color_t<float>& emission)
        : albedo_(albedo), emission_(emission)
    {
    }
    color_t<float> shade(ray_hit& hit, rendering_scene& scene) const override;
    bsdf* make_bsdf(const ray_hit& hit, rendering_scene& scene) const override;
    bool is_trimmed(const ray_hit&) const override { return false; }

private:
    color_t<float> albedo_;
    color_t<float> emission_;
};

// A surface that shows a fixed colour and asks the integrator nothing; counts its
// shading calls.
class constant_test_material : public rendering_material {
public:
    explicit constant_test_material(const color_t<float>& colour) : colour_(colour) {}
    color_t<float> shade(ray_hit& hit, rendering_scene& scene) const override;
    bsdf* make_bsdf(const ray_hit& hit, rendering_scene& scene) const override;
    bool is_trimmed(const ray_hit&) const override { return false; }
    int shade_count() const { return shade_count_; }

private:
    color_t<float> colour_;
    mutable std::atomic<int> shade_count_{0};
};

// A surface whose shading throws std::runtime_error "shading failed" at its
// `fail_at`-th call and shows white otherwise.
class failing_test_material : public rendering_material {
public:
    explicit failing_test_material(int fail_at = 1) : fail_at_(fail_at) {}
    color_t<float> shade(ray_hit& hit, rendering_scene& scene) const override;
    bsdf* make_bsdf(const ray_hit& hit, rendering_scene& scene) const override;
    bool is_trimmed(const ray_hit&) const override { return false; }

private:
    int fail_at_;
    mutable std::atomic<int> calls_{0};
};

// A surface whose shading calls wait while the gate is closed (the first call marks
// it reached), so the test can act while a render is provably in the middle of a
// pass: the passes follow one another without a barrier, so a worker not held at
// the gate could finish the whole render meanwhile. White by default; with
// `first_call_only` only the first call waits, and with `colour_of_hit` a hit takes
// its point's x and y as colour, so every pixel has a sample of its own.
class gate_test_material : public rendering_material {
public:
    enum class waits { every_call, first_call_only };
    enum class colour { white, colour_of_hit };
    explicit gate_test_material(waits w = waits::every_call, colour c = colour::white) : waits_(w), colour_(c) {}

    color_t<float> shade(ray_hit& hit, rendering_scene& scene) const override;
    bsdf* make_bsdf(const ray_hit& hit, rendering_scene& scene) const override;
    bool is_trimmed(const ray_hit&) const override { return false; }

    // Blocks until a worker waits at the gate.
    void wait_until_reached() const;
    void open() const;
    int shade_count() const { return shade_count_; }

private:
    const waits waits_;
    const colour colour_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool reached_ = false;
    mutable bool open_ = false;
    mutable std::atomic<int> shade_count_{0};
};

// A parallel camera looking down -z from z = `height`: the ray through film point
// (x, y) starts at (x, y, height). Records every film point it is asked for.
class parallel_test_camera : public rendering_camera {
public:
    explicit parallel_test_camera(float height = 100.0f) : height_(height) {}
    void update() override {}
    vector ray_origin(float x, float y) const override;
    vector ray_direction(float x, float y) const override;
    vector position() const override { return vector(0.0f, 0.0f, height_); }
    vector focus() const override { return vector(); }
    float zoom() const override { return 35.0f; }

    void set_height(float height) { height_ = height; }
    void set_recording(bool on) { recording_ = on; }
    std::vector<std::pair<float, float>> film_points() const;

private:
    float height_;
    bool recording_ = false;
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<float, float>> film_points_;
};

// The quad of four corners (counter-clockwise seen from its front) as two triangles
// with the face normal at every corner.
void add_quad(rendering_scene_data& data, const vector& a, const vector& b, const vector& c, const vector& d,
              const rendering_material* material);

// A quad in the plane z = 0 spanning [-half, half] in x and y, facing +z.
void add_floor_quad(rendering_scene_data& data, float half, const rendering_material* material);

// The faces of a primitive mesh as triangles (quads split from corner 0 to 2).
// `smooth_centre` non-null: each corner's normal points away from that point (a
// sphere), else every corner takes the face normal. `inward` flips the faces so
// that they face into a closed mesh.
void add_mesh(rendering_scene_data& data, const std::vector<vertex>& vertices, const std::vector<face>& faces,
              const rendering_material* material, bool inward, const vector* smooth_centre = nullptr);

// Fires every queued idle task on the calling thread.
void run_idle_tasks();

// Records the run's events as they are fired from the idle queue: "state a->b",
// "error <text>" and "end".
class run_event_recorder {
public:
    explicit run_event_recorder(pelarn_renderer& renderer);
    const std::vector<std::string>& events() const { return events_; }
    std::vector<std::string> states() const;

private:
    std::vector<std::string> events_;
    boost::signals2::scoped_connection property_connection_;
    boost::signals2::scoped_connection end_connection_;
};

// The mean colour of the pixels of a rectangle of the image.
color_t<float> mean_colour(const pelarn_renderer& renderer, int x, int y, int width, int height);

} // namespace pelarn::test
