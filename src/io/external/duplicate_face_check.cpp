#include "io/external/duplicate_face_check.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pelarn {

namespace duplicate_check_detail {

// The corners as a set: sorted, unused entries -1, mixed into 64 bits.
std::uint64_t duplicate_check_hash(const face& f)
{
    std::array<int, 4> c{{-1, -1, -1, -1}};
    for (int k = 0; k < f.angle_count && k < 4; ++k) c[k] = f.vertex_indices[k];
    std::sort(c.begin(), c.end());
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int v : c) {
        h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    return h;
}

constexpr int duplicate_check_digit_bits = 16;

} // namespace duplicate_check_detail

bool has_duplicate_faces(const std::vector<face>& faces)
{
    using namespace duplicate_check_detail;
    const std::size_t n = faces.size();
    if (n < 2) return false;
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = duplicate_check_hash(faces[i]);

    // A radix pass walks all its buckets: below this many faces a plain sort is
    // cheaper.
    constexpr std::size_t faces_worth_a_radix_sort = std::size_t{1} << 16;
    if (n < faces_worth_a_radix_sort) {
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
    }
    // Least significant digit first: each pass is stable, so after the last the keys
    // are in order.
    std::vector<std::uint64_t> buffer(n);
    constexpr std::size_t buckets = std::size_t{1} << duplicate_check_digit_bits;
    std::vector<std::size_t> start(buckets);
    for (int shift = 0; shift < 64; shift += duplicate_check_digit_bits) {
        std::fill(start.begin(), start.end(), 0);
        for (std::uint64_t k : keys) ++start[(k >> shift) & (buckets - 1)];
        std::size_t sum = 0;
        for (std::size_t& s : start) {
            const std::size_t count = s;
            s = sum;
            sum += count;
        }
        for (std::uint64_t k : keys) buffer[start[(k >> shift) & (buckets - 1)]++] = k;
        keys.swap(buffer);
    }
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

} // namespace pelarn
