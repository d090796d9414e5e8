/*
 * Supplies one rendering thread with its random numbers and passes its ray and radiance queries on
 * to the tracer and integrator it owns. The base seed and stream index are mixed into the seeds of
 * two generators, and the stream index also picks where both quasi-random sequences start. Each
 * query hands the scene itself along, so tracer and integrator must be set before the first one.
 * Draws advance the scene's counters, so the order of calls decides the numbers.
 */
#include "rendering/rendering_scene.h"

#include <ctime>
#include <limits>
#include <stdexcept>

#include "rendering/radical_inverse.h"
#include "rendering/ray_tracer.h"
#include "rendering/surface_integrator.h"
#include "rendering/tone_curve.h"
#include "util/error.h"

namespace pelarn {

namespace {

// Sets the sampler's seed apart from the scene generator's, so the two never draw
// the same sequence.
constexpr std::uint32_t sampler_seed_salt = 0x5bd1e995u;

// Takes the next index of a sequence: a non-positive index restarts at 1, and the
// stored index wraps to 1 instead of overflowing.
int take_index(int& index)
{
    // A stored 0 or -5 yields 1 and leaves 2 behind; the largest int is still handed out, and 1 is
    // stored after it.
    const int k = index > 0 ? index : 1;
    index = k == std::numeric_limits<int>::max() ? 1 : k + 1;
    return k;
}

} // namespace

rendering_scene::rendering_scene(std::uint32_t base_seed, int stream_index)
    : stream_index_(stream_index), generator_(stream_seed(base_seed, stream_index)),
      sampler_(stream_seed(base_seed ^ sampler_seed_salt, stream_index))
{
    // Replaces the struct's default index of 1; `sample_index_` has no initialiser in the class
    // and gets its first value here.
    halton_2d_.index = first_sequence_index();
    sample_index_ = first_sequence_index();
}

// Defined here, where the tracer and integrator are complete types: the header only declares them,
// and `unique_ptr` needs the full type to delete its object.
rendering_scene::~rendering_scene() = default;

void rendering_scene::set_ray_tracer(std::unique_ptr<pelarn::ray_tracer> tracer)
{
    // The previous tracer is destroyed here, so pointers taken from `ray_tracer()` earlier dangle.
    ray_tracer_ = std::move(tracer);
}

void rendering_scene::set_integrator(std::unique_ptr<surface_integrator> integrator)
{
    integrator_ = std::move(integrator);
}

color_t<float> rendering_scene::radiance(const ray_hit& hit)
{
    if (!integrator_)
        PELARN_THROW(std::logic_error, "no surface integrator");
    return integrator_->radiance(hit, *this);
}

pelarn::ray_tracer& rendering_scene::tracer_or_throw() const
{
    if (!ray_tracer_)
        PELARN_THROW(std::logic_error, "no ray tracer");
    return *ray_tracer_;
}

bool rendering_scene::trace(ray_hit& hit, const vector& origin, const vector& direction, int sides)
{
    return tracer_or_throw().trace(hit, origin, direction, sides, *this);
}

bool rendering_scene::is_visible(const vector& from, const vector& to, int sides)
{
    return tracer_or_throw().is_visible(from, to, sides, *this);
}

bool rendering_scene::is_visible(const ray_hit& from, const vector& to, int sides)
{
    return tracer_or_throw().is_visible(from, to, sides, *this);
}

bool rendering_scene::is_occluded(const vector& origin, const vector& direction, int sides)
{
    return tracer_or_throw().is_occluded(origin, direction, sides, *this);
}

float rendering_scene::toon(float x) const
{
    return toon_gradation_ ? toon_gradation_->value(x) : x;
}

std::uint32_t rendering_scene::clock_seed()
{
    // Two calls within the same second return the same seed.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xffffffffu);
}

std::uint32_t rendering_scene::stream_seed(std::uint32_t base_seed, int stream_index)
{
    // splitmix64 finaliser over (base seed, stream): a one-bit change of either input
    // changes about half of the output bits.
    std::uint64_t z = (static_cast<std::uint64_t>(base_seed) << 32) ^ static_cast<std::uint32_t>(stream_index);
    // Without this addition, base seed 0 with stream 0 would stay 0 through every shift and
    // multiplication below.
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // Folds the high half into the low one, so the 32 bits kept depend on both.
    return static_cast<std::uint32_t>(z ^ (z >> 32));
}

int rendering_scene::first_sequence_index() const
{
    // The remainder keeps the sign of the dividend: stream -1 gives -1 here and slot 1023 after
    // the correction.
    int slot = stream_index_ % halton_stream_count;
    if (slot < 0)
        slot += halton_stream_count;
    // Slot 0 starts at 1, slot 1 at 1048577 and slot 1023 at 1072693249, still below the int
    // limit. Streams 0 and 1024 share a start.
    return 1 + slot * halton_stream_stride;
}

void rendering_scene::next_halton_2d(float& s, float& t)
{
    // One index serves both coordinates, as a pair must come from the same position: index 1 in
    // bases 2 and 3 gives (1/2, 1/3).
    const int k = take_index(halton_2d_.index);
    s = radical_inverse(k, halton_2d_.first_base);
    t = radical_inverse(k, halton_2d_.second_base);
}

float rendering_scene::next_sample_1d()
{
    return radical_inverse(take_index(sample_index_), sample_base_);
}

std::uint32_t rendering_scene::next_ray_stamp()
{
    ++ray_stamp_;
    // After 0xffffffff the unsigned counter wraps to 0, which is replaced by 1.
    if (ray_stamp_ == 0)
        ray_stamp_ = 1;
    return ray_stamp_;
}

} // namespace pelarn
