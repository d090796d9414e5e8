#include "models/mesh/duplicate_face_check.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "util/parallel_parts.h"

namespace pelarn {

namespace duplicate_check_detail {

inline void duplicate_check_order(int& a, int& b)
{
    const int low = std::min(a, b);
    b = std::max(a, b);
    a = low;
}

// The corners as a set: sorted (by a fixed network of exchanges), unused entries
// -1, mixed into 64 bits.
std::uint64_t duplicate_check_hash(const face& f)
{
    std::array<int, 4> c{{-1, -1, -1, -1}};
    for (int k = 0; k < f.angle_count && k < 4; ++k) c[k] = f.vertex_indices[k];
    duplicate_check_order(c[0], c[1]);
    duplicate_check_order(c[2], c[3]);
    duplicate_check_order(c[0], c[2]);
    duplicate_check_order(c[1], c[3]);
    duplicate_check_order(c[1], c[2]);
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int v : c) {
        h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    return h;
}

constexpr int duplicate_check_bucket_bits = 11;

} // namespace duplicate_check_detail

std::uint64_t duplicate_face_hash(const face& f) { return duplicate_check_detail::duplicate_check_hash(f); }

bool has_duplicate_faces(const std::vector<face>& faces)
{
    using namespace duplicate_check_detail;
    const std::size_t n = faces.size();
    if (n < 2) return false;
    std::vector<std::uint64_t> keys(n);
    // Reading the large face records is most of the cost: a large list is hashed in
    // parts on several threads.
    constexpr std::size_t faces_per_thread = std::size_t{1} << 16;
    const int parts = parallel_part_count(n, faces_per_thread);
    run_phases_in_chunks(parts, {static_cast<std::size_t>(parts)}, [&](std::size_t, std::size_t part) {
        const std::size_t end = parallel_part_begin(n, parts, static_cast<int>(part) + 1);
        for (std::size_t i = parallel_part_begin(n, parts, static_cast<int>(part)); i < end; ++i)
            keys[i] = duplicate_check_hash(faces[i]);
    });
    return has_repeated_hash(keys.data(), n);
}

bool has_repeated_hash(std::uint64_t* keys, std::size_t n)
{
    using namespace duplicate_check_detail;
    if (n < 2) return false;

    // A pass that spreads the hashes over buckets by their top bits walks all its
    // buckets: below this many faces a plain sort is cheaper.
    constexpr std::size_t faces_worth_buckets = std::size_t{1} << 16;
    if (n < faces_worth_buckets) {
        std::sort(keys, keys + n);
        return std::adjacent_find(keys, keys + n) != keys + n;
    }
    // One pass spreads the hashes over buckets by their top bits; each bucket is
    // then small enough to look for a repeat in a hash table that stays in the
    // cache, keyed by the low bits.
    constexpr int shift = 64 - duplicate_check_bucket_bits;
    constexpr std::size_t buckets = std::size_t{1} << duplicate_check_bucket_bits;
    std::vector<std::size_t> start(buckets + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++start[(keys[i] >> shift) + 1];
    for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    std::vector<std::uint64_t> spread(n);
    for (std::size_t i = 0; i < n; ++i) spread[fill[keys[i] >> shift]++] = keys[i];

    std::size_t largest = 0;
    for (std::size_t b = 0; b < buckets; ++b) largest = std::max(largest, start[b + 1] - start[b]);
    std::size_t slots = 1;
    while (slots < 2 * largest) slots <<= 1;
    // 0 marks a free slot, so every hash is stored with its lowest bit set: two
    // hashes that then meet count as repeated, on the safe side.
    std::vector<std::uint64_t> table(slots);
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t size = start[b + 1] - start[b];
        if (size < 2) continue;
        std::size_t used = 1;
        while (used < 2 * size) used <<= 1;
        const std::size_t mask = used - 1;
        std::fill_n(table.begin(), used, 0);
        for (std::size_t i = start[b]; i < start[b + 1]; ++i) {
            const std::uint64_t k = spread[i] | 1;
            std::size_t s = static_cast<std::size_t>(k >> 1) & mask;
            while (table[s] != 0) {
                if (table[s] == k) return true;
                s = (s + 1) & mask;
            }
            table[s] = k;
        }
    }
    return false;
}

} // namespace pelarn
