/*
 * Supplies scripted surfaces, a camera, mesh builders and an event recorder with which a test can
 * steer a render and observe it. The materials answer shade() with a known colour, a chosen
 * failure or a wait, and make_bsdf() with a fresh bsdf built on the hit's normal. Shading is const
 * and may run on several threads, so call counters are atomic, and the gate's flags and the
 * camera's recorded points sit behind a mutex. The recorder fills its list only while queued idle
 * tasks are run, so a test drains the queue before it reads the events.
 */
#include "rendering/render_run_test_fixture.h"

#include <stdexcept>

#include <boost/any.hpp>

#include "core/idle_task_queue.h"
#include "models/mesh_records.h"
#include "rendering/bsdf.h"
#include "rendering/lambertian.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_scene_data.h"

namespace pelarn::test {

color_t<float> diffuse_test_material::shade(ray_hit& hit, rendering_scene& scene) const
{
    return scene.radiance(hit) + emission_;
}

bsdf* diffuse_test_material::make_bsdf(const ray_hit& hit, rendering_scene&) const
{
    // Allocated for the caller; the material keeps no pointer to it.
    auto* b = new bsdf(hit.normal);
    if (!(albedo_ == color_t<float>::black()))
        b->add(new lambertian(albedo_));
    return b;
}

color_t<float> constant_test_material::shade(ray_hit&, rendering_scene&) const
{
    ++shade_count_;
    return colour_;
}

bsdf* constant_test_material::make_bsdf(const ray_hit& hit, rendering_scene&) const
{
    return new bsdf(hit.normal);
}

color_t<float> failing_test_material::shade(ray_hit&, rendering_scene&) const
{
    // The atomic increment gives concurrent calls distinct numbers, so just one of them throws.
    // With fail_at_ 3, calls 1 and 2 return white, call 3 throws and call 4 is white again.
    if (++calls_ == fail_at_)
        throw std::runtime_error("shading failed");
    return color_t<float>::white();
}

bsdf* failing_test_material::make_bsdf(const ray_hit& hit, rendering_scene&) const
{
    return new bsdf(hit.normal);
}

color_t<float> gate_test_material::shade(ray_hit& hit, rendering_scene&) const
{
    // Counted before the gate, so shade_count() includes calls that are still waiting.
    ++shade_count_;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Decided under the mutex, so exactly one call finds itself the first even when several
        // workers arrive together.
        const bool first = !reached_;
        if (first) {
            reached_ = true;
            changed_.notify_all();
        }
        // Waiting releases the mutex, which lets other workers come in and open() take it. Once
        // open_ is true the predicate holds at once and later calls pass straight through.
        if (first || waits_ == waits::every_call)
            changed_.wait(lock, [this] { return open_; });
    }
    return colour_ == colour::colour_of_hit ? color_t<float>(hit.point.x, hit.point.y, 1.0f)
                                            : color_t<float>::white();
}

bsdf* gate_test_material::make_bsdf(const ray_hit& hit, rendering_scene&) const
{
    return new bsdf(hit.normal);
}

void gate_test_material::wait_until_reached() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The first call sets reached_ and gives up the mutex only by waiting, so with the gate still
    // closed that worker is held when this returns. A gate reached earlier returns at once.
    changed_.wait(lock, [this] { return reached_; });
}

void gate_test_material::open() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    // Workers and wait_until_reached() share one condition variable, so all are woken and each
    // checks its own predicate.
    changed_.notify_all();
}

vector parallel_test_camera::ray_origin(float x, float y) const
{
    // The flag is read outside the lock, so recording has to be switched on before worker threads
    // ask for rays.
    if (recording_) {
        std::lock_guard<std::mutex> lock(mutex_);
        film_points_.emplace_back(x, y);
    }
    return vector(x, y, height_);
}

vector parallel_test_camera::ray_direction(float, float) const
{
    return vector(0.0f, 0.0f, -1.0f);
}

std::vector<std::pair<float, float>> parallel_test_camera::film_points() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return film_points_;
}

void add_quad(rendering_scene_data& data, const vector& a, const vector& b, const vector& c, const vector& d,
              const rendering_material* material)
{
    // The first three corners fix the normal for both triangles, so they must not lie on one line
    // and d must share their plane.
    const vector n = cross_product(b - a, c - a).get_normalized();
    const vector normals[3] = {n, n, n};
    const uv uvs[3];
    const vector first[3] = {a, b, c};
    const vector second[3] = {a, c, d};
    data.add_triangle(first, normals, uvs, material);
    data.add_triangle(second, normals, uvs, material);
}

void add_floor_quad(rendering_scene_data& data, float half, const rendering_material* material)
{
    add_quad(data, vector(-half, -half, 0.0f), vector(half, -half, 0.0f), vector(half, half, 0.0f),
             vector(-half, half, 0.0f), material);
}

void add_mesh(rendering_scene_data& data, const std::vector<vertex>& vertices, const std::vector<face>& faces,
              const rendering_material* material, bool inward, const vector* smooth_centre)
{
    // A face of n corners gives n - 2 triangles, so two per face is enough for triangles and
    // quads.
    data.reserve_triangles(static_cast<int>(2 * faces.size()));
    for (const face& f : faces) {
        // A fan around corner 0: a quad gives (0, 1, 2) for k = 1 and (0, 2, 3) for k = 2. A face
        // with fewer than three corners adds nothing.
        for (int k = 1; k + 1 < f.angle_count; ++k) {
            int corners[3] = {f.vertex_indices[0], f.vertex_indices[k], f.vertex_indices[k + 1]};
            // Reversing the winding also turns the face normal computed below; only the smooth
            // normals, which ignore the winding, need negating by hand.
            if (inward)
                std::swap(corners[1], corners[2]);
            vector positions[3];
            for (int i = 0; i < 3; ++i) positions[i] = vertices[static_cast<std::size_t>(corners[i])].pos;
            const vector face_normal = cross_product(positions[1] - positions[0], positions[2] - positions[0]).get_normalized();
            vector normals[3];
            for (int i = 0; i < 3; ++i) {
                if (smooth_centre) {
                    normals[i] = (positions[i] - *smooth_centre).get_normalized();
                    if (inward)
                        normals[i] = -normals[i];
                } else {
                    normals[i] = face_normal;
                }
            }
            const uv uvs[3];
            data.add_triangle(positions, normals, uvs, material);
        }
    }
}

// The queue is asked again after each task, so tasks queued by a running task are fired as well.
void run_idle_tasks()
{
    while (has_idle_tasks()) run_idle_task();
}

run_event_recorder::run_event_recorder(pelarn_renderer& renderer)
{
    // The handlers capture this. The scoped connections are declared after events_ and so are
    // destroyed first, which means no handler can write to a dead list.
    property_connection_ = renderer.property_changed.connect([this](const property_event_args& e) {
        if (e.name() == "state") {
            events_.push_back("state " + std::to_string(boost::any_cast<rendering_state>(e.old_value())) + "->" +
                              std::to_string(boost::any_cast<rendering_state>(e.new_value())));
        } else if (e.name() == "error") {
            events_.push_back("error " + boost::any_cast<std::string>(e.new_value()));
        }
    });
    end_connection_ = renderer.rendering_end.connect([this](const event_args&) { events_.push_back("end"); });
}

std::vector<std::string> run_event_recorder::states() const
{
    std::vector<std::string> result;
    for (const std::string& e : events_) {
        // The prefix is six characters long, so "state 0->1" is returned as "0->1", while "end"
        // and error entries are skipped.
        if (e.compare(0, 6, "state ") == 0)
            result.push_back(e.substr(6));
    }
    return result;
}

color_t<float> mean_colour(const pelarn_renderer& renderer, int x, int y, int width, int height)
{
    color_t<float> sum;
    for (int j = y; j < y + height; ++j) {
        for (int i = x; i < x + width; ++i) sum += renderer.image().at(i, j);
    }
    // The divisor is the pixel count, so width and height must both be positive.
    return sum / static_cast<float>(width * height);
}

} // namespace pelarn::test
