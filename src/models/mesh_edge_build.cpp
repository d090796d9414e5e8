#include "models/mesh_edge_build.h"

#include <algorithm>

#include "util/huge_page_allocator.h"

namespace pelarn {

namespace {

std::uint64_t edge_key(int lo, int hi)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(lo)) << 32) | static_cast<std::uint32_t>(hi);
}

std::size_t crowded_slot(std::uint64_t key, std::size_t mask)
{
    // Fibonacci hashing spreads neighbouring pairs (a fan's hub with rim vertices in
    // a row) over the table.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

constexpr std::uint64_t free_slot = ~std::uint64_t(0);

} // namespace

edge_numbering::edge_numbering(std::size_t likely_edges)
{
    links_.reserve(likely_edges);
    advise_huge_pages(links_.data(), links_.capacity() * sizeof(links_[0]));
}

int edge_numbering::find_crowded(std::uint64_t key) const
{
    if (crowded_keys_.empty()) return -1;
    const std::size_t mask = crowded_keys_.size() - 1;
    for (std::size_t slot = crowded_slot(key, mask);; slot = (slot + 1) & mask) {
        ++steps_;
        if (crowded_keys_[slot] == key) return crowded_numbers_[slot];
        if (crowded_keys_[slot] == free_slot) return -1;
    }
}

void edge_numbering::add_crowded(std::uint64_t key, int number)
{
    // Kept at most half full, so a probe sequence stays short.
    if (2 * (crowded_count_ + 1) > crowded_keys_.size()) {
        std::vector<std::uint64_t> old_keys(std::max<std::size_t>(64, 2 * crowded_keys_.size()), free_slot);
        std::vector<int> old_numbers(old_keys.size(), -1);
        old_keys.swap(crowded_keys_);
        old_numbers.swap(crowded_numbers_);
        crowded_count_ = 0;
        for (std::size_t i = 0; i < old_keys.size(); ++i) {
            if (old_keys[i] != free_slot) add_crowded(old_keys[i], old_numbers[i]);
        }
    }
    const std::size_t mask = crowded_keys_.size() - 1;
    std::size_t slot = crowded_slot(key, mask);
    while (crowded_keys_[slot] != free_slot) slot = (slot + 1) & mask;
    crowded_keys_[slot] = key;
    crowded_numbers_[slot] = number;
    ++crowded_count_;
}

int edge_numbering::find_or_add(int& head, int lo, int hi, bool& added)
{
    int walked = 0;
    for (int found = head; found >= 0; found = links_[static_cast<std::size_t>(found)].next) {
        ++steps_;
        ++walked;
        if (links_[static_cast<std::size_t>(found)].hi == hi) {
            added = false;
            return found;
        }
    }
    // Every edge has a link, so an edge's number is its link's place; a crowded
    // edge's link is in no list.
    const int number = static_cast<int>(links_.size());
    if (walked >= listed_per_vertex) {
        const std::uint64_t key = edge_key(lo, hi);
        const int crowded = find_crowded(key);
        if (crowded >= 0) {
            added = false;
            return crowded;
        }
        add_crowded(key, number);
        links_.push_back({hi, -1});
    } else {
        links_.push_back({hi, head});
        head = number;
    }
    added = true;
    return number;
}

void build_face_edges(std::vector<face>& faces, std::size_t vertex_count, std::vector<edge>& edges, std::size_t* steps)
{
    // Each lower end vertex's list head in one flat array: a list object per vertex
    // would take a heap block for every vertex of a large mesh while it opens.
    std::vector<int> first_edge_at(vertex_count, -1);
    // A mesh like a disc has vertices + faces - 1 edges: room for that many spares
    // the copies of a growing list on most meshes.
    const std::size_t likely = vertex_count + faces.size();
    edges.reserve(edges.size() + likely);
    // The list of a large mesh fills tens of megabytes of fresh memory.
    advise_huge_pages(edges.data() + edges.size(), (edges.capacity() - edges.size()) * sizeof(edge));
    edge_numbering numbering(likely);
    for (face& f : faces) {
        const int n = f.angle_count;
        for (int k = 0; k < n; ++k) {
            const int a = f.vertex_indices[k];
            const int b = f.vertex_indices[k + 1 < n ? k + 1 : 0];
            const int lo = std::min(a, b);
            const int hi = std::max(a, b);
            bool added = false;
            f.edge_indices[k] = numbering.find_or_add(first_edge_at[static_cast<std::size_t>(lo)], lo, hi, added);
            if (added) edges.emplace_back(lo, hi);
        }
    }
    if (steps) *steps = numbering.steps();
}

} // namespace pelarn
