// The sample tree read by several threads while one thread inserts: the writer grows
// nodes, run after run, and links in new ones, while readers look up points whose
// answers are known beforehand. A lookup must show every sample inserted before it
// began that reaches its point, none inserted after it ended, each once, each whole.
//
// A program of its own rather than a test of the rendering tests, so that it builds in
// seconds with nothing but the tree: run it in a ThreadSanitizer tree too, where a
// store published with too weak an order shows as a race even on a processor whose
// own ordering hides it:
//   cmake -S . -B build-tsan -G Ninja -DPELARN_SANITIZE=thread
//   cmake --build build-tsan --target octree_threads && build-tsan/tests/octree_threads
// It prints "N passed, N failed" for its readers and exits 1 when any failed.
//
// What it catches there: a count published relaxed (a race on the sample's bytes) and
// a count published before the new run is linked (a lookup follows the missing link;
// a plain run seldom meets it). Not a child link published relaxed: everything a
// lookup reads through it is atomic and acquired on its own, and the sanitizer runs on
// this processor's ordering, which shows stores in order. Nor a lookup that reads a
// node's first run before its count: wrong only for a node whose first sample goes in
// between the two loads.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "rendering/bounding_box_measures.h"
#include "rendering/octree.h"
#include "tag_sample.h"

namespace {

using namespace pelarn;

using tagged_ball = test::tag_sample;

struct tag_list {
    std::vector<tagged_ball> seen;
    bool visit_sample(const vector&, const tagged_ball& s)
    {
        seen.push_back(s);
        return true;
    }
};

using ball_tree = octree<tagged_ball, tag_list>;

constexpr int sample_total = 20000;
constexpr int reader_count = 3;
constexpr int point_total = 64;

bool reaches(const tagged_ball& b, const vector& p)
{
    return !((p - b.centre).length2() > b.reach * b.reach);
}

// Checks one lookup made while the writer had inserted at least `before` and at most
// `after` samples; the reason of the first fault, or null.
const char* check_lookup(const std::vector<tagged_ball>& balls, const std::vector<int>& reaching,
                         const vector& point, const std::vector<tagged_ball>& seen, int before, int after)
{
    std::vector<int> tags;
    for (const tagged_ball& s : seen) {
        // The sample being inserted as the lookup ended may be in some of its nodes.
        if (s.tag < 0 || s.tag > after) return "a sample not inserted yet, or not a sample";
        const tagged_ball& b = balls[static_cast<std::size_t>(s.tag)];
        if (s.centre.x != b.centre.x || s.centre.y != b.centre.y || s.centre.z != b.centre.z || s.reach != b.reach)
            return "a sample's ball not as inserted";
        if (!reaches(b, point)) return "a sample that does not reach the point";
        tags.push_back(s.tag);
    }
    std::sort(tags.begin(), tags.end());
    if (std::adjacent_find(tags.begin(), tags.end()) != tags.end()) return "a sample shown twice";
    for (int t : reaching) {
        if (t >= before) break;
        if (!std::binary_search(tags.begin(), tags.end(), t)) return "a sample inserted before the lookup missed";
    }
    return nullptr;
}

} // namespace

int main()
{
    const bounding_box box = make_box(vector(0, 0, 0), vector(8, 8, 8));
    std::mt19937 rng(11);
    // Most balls small and crowded into one corner, so that its nodes fill many runs;
    // the rest spread over the box, so that new nodes keep being linked in; a few large
    // ones, stored high in the tree.
    std::uniform_real_distribution<float> corner(0.5f, 1.5f);
    std::uniform_real_distribution<float> anywhere(0.0f, 8.0f);
    std::uniform_real_distribution<float> small(0.02f, 0.3f);
    std::uniform_real_distribution<float> large(1.0f, 3.0f);
    std::vector<tagged_ball> balls;
    for (int i = 0; i < sample_total; ++i) {
        const int kind = i % 8;
        const vector c = kind < 5 ? vector(corner(rng), corner(rng), corner(rng))
                                  : vector(anywhere(rng), anywhere(rng), anywhere(rng));
        balls.push_back(tagged_ball{i, c, kind == 7 && i % 64 == 7 ? large(rng) : small(rng)});
    }
    std::vector<vector> points;
    for (int k = 0; k < point_total; ++k)
        points.push_back(k % 2 ? vector(corner(rng), corner(rng), corner(rng))
                               : vector(anywhere(rng), anywhere(rng), anywhere(rng)));
    // The samples reaching each point, in the order of insertion.
    std::vector<std::vector<int>> reaching(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        for (const tagged_ball& b : balls)
            if (reaches(b, points[k])) reaching[k].push_back(b.tag);

    ball_tree tree(box, 5);
    std::atomic<int> inserted{0};
    std::atomic<int> ready{0};
    std::atomic<int> lookups{0};
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < reader_count; ++r) {
        readers.emplace_back([&, r] {
            std::size_t k = static_cast<std::size_t>(r);
            ready.fetch_add(1);
            // Until the writer is done, and once more after.
            for (bool last = false; !last; k = (k + 1) % points.size()) {
                const int before = inserted.load(std::memory_order_acquire);
                last = before == sample_total;
                tag_list found;
                tree.find(points[k], found);
                const int after = inserted.load(std::memory_order_acquire);
                lookups.fetch_add(1, std::memory_order_relaxed);
                if (const char* fault = check_lookup(balls, reaching[k], points[k], found.seen, before, after)) {
                    if (faults.fetch_add(1) < 5) std::printf("reader %d: %s\n", r, fault);
                }
            }
        });
    }
    // The writer starts once every reader runs.
    while (ready.load() < reader_count) std::this_thread::yield();
    for (const tagged_ball& b : balls) {
        tree.insert(b);
        inserted.fetch_add(1, std::memory_order_release);
    }
    for (std::thread& t : readers) t.join();
    const int failed = faults.load();
    std::printf("%d lookups while %d samples went in\n%d passed, %d failed\n", lookups.load(), sample_total,
                lookups.load() - failed, failed);
    return failed == 0 ? 0 : 1;
}
