// Irradiance computed at surface points by gathering, kept for reuse at nearby
// points with similar normals, so that the expensive gathering runs only where the
// cache cannot answer yet. One cache serves every rendering thread of a render:
// lookups never wait for inserts (the sample tree lets one writer append while
// readers walk it) and inserts wait only for each other. A reset or a clear replaces
// the whole tree, so it must not overlap any other call: the renderer makes both
// while no rendering thread runs (before it starts them, after the last has left),
// and the thread starts and joins order them. A lock that took a mutex and signalled
// a condition for every lookup made the threads of a cached render queue behind one
// another; even a shared lock per lookup passed its counter's cache line from core
// to core at every lookup.
#pragma once
#include <memory>
#include <mutex>

#include "core/color.h"
#include "core/vector.h"
#include "models/bounding_box.h"
#include "rendering/irradiance_process.h"
#include "rendering/irradiance_sample.h"
#include "rendering/octree.h"

namespace pelarn {

class ray_hit;

class irradiance_cache {
public:
    using sample_tree = octree<irradiance_sample, irradiance_process>;

    static constexpr int octree_depth = 5;
    // Usable samples a lookup needs before it answers.
    static constexpr int required_sample_count = 32;
    // The radius limits, as fractions of the scene diagonal at error 1.
    static constexpr float min_radius_factor = 0.001f;
    static constexpr float max_radius_factor = 0.1f;

    irradiance_cache();
    irradiance_cache(const irradiance_cache&) = delete;
    irradiance_cache& operator=(const irradiance_cache&) = delete;
    virtual ~irradiance_cache();

    // An empty cache over `box`; `error` scales both radius limits and every
    // sample's radius. Before the rendering threads start.
    void reset(const bounding_box& box, float error);
    // Frees every sample; lookups find nothing until the next reset. After the
    // rendering threads have stopped.
    void clear();

    // The weighted irradiance of the samples that fit the hit's point and shading
    // normal; false, with `irradiance` untouched, while fewer than
    // required_sample_count of them fit.
    bool lookup(color_t<float>& irradiance, const ray_hit& hit) const;
    // `distance`: the harmonic mean distance of the gathering rays, possibly
    // infinite. Ignored before the first reset.
    void insert(const color_t<float>& irradiance, const vector& normal, const vector& point, float distance);

    // The radius a sample gathered at `distance` receives: error x distance kept
    // within the radius limits.
    float sample_radius(float distance) const;

    float min_radius() const { return min_radius_; }
    float max_radius() const { return max_radius_; }
    float cache_error() const { return error_; }
    bool is_ready() const;

private:
    std::unique_ptr<sample_tree> tree_;
    float min_radius_ = 0.0f;
    float max_radius_;
    float error_ = 0.0f;
    // Inserts one at a time. On a line of its own: every insert writes it, while every
    // lookup of every thread reads the tree pointer and the limits above.
    alignas(aligned_arena::line_bytes) std::mutex insert_mutex_;
};

} // namespace pelarn
