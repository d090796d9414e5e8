#include "rendering/rendering_scene.h"

#include <ctime>
#include <limits>

#include "rendering/radical_inverse.h"

namespace pelarn {

namespace {

// Takes the next index of a sequence: a non-positive index restarts at 1, and the
// stored index wraps to 1 instead of overflowing.
int take_index(int& index)
{
    const int k = index > 0 ? index : 1;
    index = k == std::numeric_limits<int>::max() ? 1 : k + 1;
    return k;
}

} // namespace

rendering_scene::rendering_scene(std::uint32_t base_seed, int stream_index)
    : stream_index_(stream_index), generator_(stream_seed(base_seed, stream_index))
{
    halton_2d_.index = first_sequence_index();
    sample_index_ = first_sequence_index();
}

rendering_scene::~rendering_scene() = default;

std::uint32_t rendering_scene::clock_seed()
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xffffffffu);
}

std::uint32_t rendering_scene::stream_seed(std::uint32_t base_seed, int stream_index)
{
    // splitmix64 finaliser over (base seed, stream): a one-bit change of either input
    // changes about half of the output bits.
    std::uint64_t z = (static_cast<std::uint64_t>(base_seed) << 32) ^ static_cast<std::uint32_t>(stream_index);
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<std::uint32_t>(z ^ (z >> 32));
}

int rendering_scene::first_sequence_index() const
{
    int slot = stream_index_ % halton_stream_count;
    if (slot < 0)
        slot += halton_stream_count;
    return 1 + slot * halton_stream_stride;
}

float rendering_scene::uniform()
{
    return uniform_(generator_);
}

void rendering_scene::next_halton_2d(float& s, float& t)
{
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
    if (ray_stamp_ == 0)
        ray_stamp_ = 1;
    return ray_stamp_;
}

} // namespace pelarn
