#include "rendering/irradiance_cache.h"

#include <cfloat>
#include <mutex>

#include "rendering/bounding_box_measures.h"
#include "rendering/ray_hit.h"

namespace pelarn {

irradiance_cache::irradiance_cache() : max_radius_(FLT_MAX) {}

irradiance_cache::~irradiance_cache() = default;

void irradiance_cache::reset(const bounding_box& box, float error)
{
    const float diagonal = box_diagonal(box);
    min_radius_ = diagonal * min_radius_factor * error;
    max_radius_ = diagonal * max_radius_factor * error;
    error_ = error;
    tree_ = std::make_unique<sample_tree>(box, octree_depth);
}

void irradiance_cache::clear()
{
    tree_.reset();
}

bool irradiance_cache::is_ready() const
{
    return tree_ != nullptr;
}

float irradiance_cache::sample_radius(float distance) const
{
    float r = error_ * distance;
    // Written so that a NaN (error 0 times an infinite distance, or no distance at
    // all) takes the smallest radius instead of slipping past both limits.
    if (!(r >= min_radius_)) r = min_radius_;
    if (r > max_radius_) r = max_radius_;
    return r;
}

bool irradiance_cache::lookup(color_t<float>& irradiance, const ray_hit& hit) const
{
    if (!tree_) return false;
    irradiance_process process(hit.normal);
    tree_->find(hit.point, process);
    // Weights that sum to 0 have no mean to give.
    if (process.usable_count() < required_sample_count || !(process.weight_sum() > 0.0f)) return false;
    irradiance = process.result();
    return true;
}

void irradiance_cache::insert(const color_t<float>& irradiance, const vector& normal, const vector& point,
                              float distance)
{
    const std::lock_guard<std::mutex> one_writer(insert_mutex_);
    if (!tree_) return;
    irradiance_sample sample;
    sample.irradiance = irradiance;
    sample.normal = normal;
    sample.position = point;
    sample.radius = sample_radius(distance);
    tree_->insert(sample);
}

} // namespace pelarn
