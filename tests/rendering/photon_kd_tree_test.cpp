/*
 * Tests a photon map kept as a left-balanced kd-tree in an array, where the children of node i sit
 * at 2i+1 and 2i+2, along with the two-index direction code of its photons and the nearest-photon
 * search over it. Photons are added in any order, balanced against a bounding box, then read by
 * node index or searched. Balancing moves photons, so random ones carry their original index in
 * the red power channel, which identifies them afterwards. Expected results come from slower,
 * simpler means: a recursive selection over pointers for the tree, a scan over the whole list for
 * the search.
 */
#include "rendering/photon_kd_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "rendering/bounding_box_measures.h"
#include "rendering/nearest_photons.h"
#include "rendering/shared_work.h"

namespace pelarn {
namespace {

// --- Direction encoding ---

struct direction_case {
    const char* name;
    vector direction;
    int theta;
    int phi;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type it prints.
void PrintTo(const direction_case& c, std::ostream* os) { *os << c.name; }

class photon_direction_test : public ::testing::TestWithParam<direction_case> {};

TEST_P(photon_direction_test, encodes_into_two_angle_indices)
{
    const direction_case& c = GetParam();
    photon p;
    p.set_direction(c.direction);
    EXPECT_EQ(p.theta, c.theta);
    EXPECT_EQ(p.phi, c.phi);
}

// Theta spreads the angle from +y over 256 steps per half turn, phi the angle around y over 256
// steps per full turn. For +x, acos(0) x 256 / pi is 128 and a quarter turn of phi is 64. The y of
// -1.0000001 lies outside the domain of acos, which would return NaN for it, so the encoder has to
// cope with slightly overlong vectors.
INSTANTIATE_TEST_SUITE_P(
    cases, photon_direction_test,
    ::testing::Values(direction_case{"straight_up", vector(0, 1, 0), 0, 0},
                      // acos(-1) x 256 / pi is 256, one past the last index.
                      direction_case{"straight_down", vector(0, -1, 0), 255, 0},
                      direction_case{"a_hair_beyond_unit", vector(0, -1.0000001f, 0), 255, 0},
                      direction_case{"along_z", vector(0, 0, 1), 128, 0},
                      direction_case{"along_x", vector(1, 0, 0), 128, 64},
                      // atan2 -pi/2 gives index -64, which wraps to 192.
                      direction_case{"along_minus_x", vector(-1, 0, 0), 128, 192}),
    [](const ::testing::TestParamInfo<direction_case>& info) { return std::string(info.param.name); });

TEST(photon_test, decoded_directions_stay_within_one_angle_step)
{
    std::mt19937 rng(3);
    std::normal_distribution<float> g;
    // One step is pi / 256 in theta and 2 pi / 256 in phi: the decoded direction lies
    // within about 0.025 rad of the encoded one.
    for (int i = 0; i < 1000; ++i) {
        // Three independent normal draws, normalized, spread evenly over the sphere, so no region
        // of directions is favoured.
        const vector d = vector(g(rng), g(rng), g(rng)).get_normalized();
        photon p;
        p.set_direction(d);
        const vector back = p.direction();
        EXPECT_NEAR(back.length(), 1.0f, 1e-5f);
        // For unit vectors the dot product is the cosine of the angle between them, so a value
        // above cos(0.03) means less than 0.03 rad apart, a little slack over the 0.025 bound.
        EXPECT_GT(dot_product(back, d), std::cos(0.03f)) << d;
    }
}

// --- Balancing ---

TEST(photon_kd_tree_test, medians_give_left_balanced_trees)
{
    // Left subtree sizes of left-balanced heaps of 1..7 nodes.
    const std::size_t left_sizes[] = {0, 1, 1, 2, 3, 3, 3};
    // The start of 10 checks that the index is relative to the range's start. With 6 photons the
    // third level holds three nodes, two of them on the left, so the left subtree has 3 nodes and
    // the right 2.
    for (std::size_t m = 1; m <= 7; ++m)
        EXPECT_EQ(photon_kd_tree::median_index(10, m) - 10, left_sizes[m - 1]) << m;
}

struct axis_case {
    const char* name;
    vector extent;
    int axis;
};

void PrintTo(const axis_case& c, std::ostream* os) { *os << c.name; }

class longest_axis_test : public ::testing::TestWithParam<axis_case> {};

TEST_P(longest_axis_test, ties_go_to_the_later_axis)
{
    const axis_case& c = GetParam();
    EXPECT_EQ(photon_kd_tree::longest_axis(make_box(vector(), c.extent)), c.axis);
}

INSTANTIATE_TEST_SUITE_P(cases, longest_axis_test,
                         ::testing::Values(axis_case{"x", vector(3, 2, 1), 0}, axis_case{"y", vector(1, 3, 2), 1},
                                           axis_case{"z", vector(1, 2, 3), 2},
                                           axis_case{"x_equals_y", vector(2, 2, 1), 1},
                                           axis_case{"all_equal", vector(1, 1, 1), 2},
                                           axis_case{"x_equals_z", vector(2, 1, 2), 2}),
                         [](const ::testing::TestParamInfo<axis_case>& info) { return std::string(info.param.name); });

// The list comes back unbalanced, with photon i at index i. Tests that add more photons give each
// the current list size as its index, which keeps the indices unique. Equal arguments give equal
// photons within one build, so failures repeat.
photon_kd_tree random_photons(std::size_t n, unsigned seed, const bounding_box& box)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(box.min_x, box.max_x), y(box.min_y, box.max_y), z(box.min_z, box.max_z);
    photon_kd_tree list;
    for (std::size_t i = 0; i < n; ++i) {
        photon p;
        p.position = vector(x(rng), y(rng), z(rng));
        // The index, to tell photons apart after balancing.
        p.power = color_t<float>(static_cast<float>(i), 0, 0);
        list.add(p);
    }
    return list;
}

// Every photon of the subtree under `i` lies on the expected side of `bound` on `axis`.
void expect_side(const photon_kd_tree& list, std::size_t i, int axis, float bound, bool below)
{
    // An index past the end means the child does not exist, which ends the recursion and also lets
    // callers pass the children of a leaf.
    if (i >= list.size()) return;
    // Equality passes on both sides, because photons that tie with the median may land on either
    // side of it.
    const float c = list[i].position[axis];
    if (below)
        EXPECT_LE(c, bound) << "node " << i;
    else
        EXPECT_GE(c, bound) << "node " << i;
    // Axis and bound go down unchanged, so the whole subtree is held against the ancestor's split
    // and not just its direct children.
    expect_side(list, 2 * i + 1, axis, bound, below);
    expect_side(list, 2 * i + 2, axis, bound, below);
}

TEST(photon_kd_tree_test, balancing_orders_every_split_and_keeps_every_photon)
{
    const bounding_box box = make_box(vector(-3, 0, 0), vector(5, 2, 1));
    // 1023 nodes fill exactly ten levels, and 1024 put a single node on an eleventh. The small
    // sizes cover a lone root and a node with just a left child.
    for (std::size_t n : {1u, 2u, 5u, 6u, 100u, 1023u, 1024u}) {
        photon_kd_tree list = random_photons(n, static_cast<unsigned>(n), box);
        list.balance(box);
        ASSERT_EQ(list.size(), n);
        std::vector<float> ids;
        for (const photon& p : list.photons()) ids.push_back(p.power.r);
        std::sort(ids.begin(), ids.end());
        // After sorting, the indices must read 0 to n-1, so a lost photon or one stored twice
        // shows up as a mismatch.
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(ids[i], static_cast<float>(i));
        for (std::size_t i = 0; i < n; ++i) {
            const photon& p = list[i];
            expect_side(list, 2 * i + 1, p.axis, p.position[p.axis], true);
            expect_side(list, 2 * i + 2, p.axis, p.position[p.axis], false);
        }
    }
}

TEST(photon_kd_tree_test, a_balance_shared_with_helper_threads_builds_the_same_tree)
{
    // Large enough that many subtrees become jobs of their own, with ties on every axis.
    const bounding_box box = make_box(vector(-3, 0, 0), vector(5, 2, 1));
    photon_kd_tree alone = random_photons(50000, 3, box);
    for (std::size_t i = 0; i < 50000; i += 7) {
        // Another photon on the spot of one already there, with an index of its own.
        photon p;
        p.position = alone[i / 2].position;
        // The size before the add is the next free index: the first copy gets 50000, the next
        // 50001.
        p.power = color_t<float>(static_cast<float>(alone.size()), 0, 0);
        alone.add(p);
    }
    // Balancing reorders the list itself, so each attempt below needs a copy of the original
    // order; with ties, a different input order could give a different tree.
    const photon_kd_tree unbalanced = alone;
    alone.balance(box);

    // Whether a helper takes a job before the posting thread has done them all is up
    // to the scheduler, so the shared balance is repeated until helpers took part.
    photon_kd_tree shared;
    std::size_t helped = 0;
    for (int attempt = 0; attempt < 50 && helped == 0; ++attempt) {
        shared = unbalanced;
        shared_work work;
        work.open();
        std::vector<std::thread> helpers;
        for (int i = 0; i < 3; ++i) helpers.emplace_back([&work] { work.help_until_closed(); });
        const photon_kd_tree::job_poster post = [&work](std::function<void()> job) { work.post(std::move(job)); };
        shared.begin_balance(box, post);
        // The jobs of the first phase must all be done before finish_balance, which builds on
        // their result. The second run completes the jobs that finish_balance posts.
        work.run_until_idle();
        shared.finish_balance(post);
        work.run_until_idle();
        // Closing lets the helpers return from help_until_closed; without it the joins would wait
        // forever. The joins must come before the vector of threads goes away, since destroying a
        // joinable std::thread ends the program.
        work.close();
        for (std::thread& h : helpers) h.join();
        helped = work.helped_count();
    }
    // Fails if no helper took a job in any of the 50 attempts, as the comparison below would then
    // say nothing about sharing.
    EXPECT_GT(helped, 0u);

    ASSERT_EQ(shared.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        // Comparing indices and not positions is stricter than asking for a valid tree: among
        // photons on the same spot, the same one must end up at each node.
        ASSERT_EQ(shared[i].power.r, alone[i].power.r) << "node " << i;
        ASSERT_EQ(shared[i].axis, alone[i].axis) << "node " << i;
    }
}

// The tree as a recursive selection over pointers to the photons builds it: each
// node is the median of its photons on its box's longest axis, as std::nth_element
// leaves the pointers.
void pointer_tree(std::vector<const photon*>& source, std::vector<const photon*>& out, std::vector<int>& axes,
                  std::size_t node, std::size_t start, std::size_t end, const bounding_box& box)
{
    const int axis = photon_kd_tree::longest_axis(box);
    // The range must not be empty. Left-balanced sizes fill the output without gaps: 6 photons put
    // 3 in the left subtree (nodes 1, 3, 4) and 2 in the right (nodes 2, 5).
    const std::size_t median = photon_kd_tree::median_index(start, end - start);
    // Only the split axis is compared, so the order among ties is whatever the algorithm leaves,
    // and the tree under test has to reproduce it.
    std::nth_element(source.begin() + static_cast<std::ptrdiff_t>(start),
                     source.begin() + static_cast<std::ptrdiff_t>(median),
                     source.begin() + static_cast<std::ptrdiff_t>(end),
                     [axis](const photon* a, const photon* b) { return a->position[axis] < b->position[axis]; });
    out[node] = source[median];
    axes[node] = axis;
    // The boxes are cut at their middle, not at the median photon, so the axes further down depend
    // on the box alone and a photon may lie outside the box of its own subtree.
    const float split = box_center(box)[axis];
    // A single photon is placed directly and gets axis 0 instead of its box's longest axis. A tree
    // of one photon differs: its root goes through the selection and keeps the longest axis.
    if (median - start == 1) {
        out[2 * node + 1] = source[start];
        axes[2 * node + 1] = 0;
    } else if (median > start) {
        bounding_box lower = box;
        (axis == 0 ? lower.max_x : axis == 1 ? lower.max_y : lower.max_z) = split;
        pointer_tree(source, out, axes, 2 * node + 1, start, median, lower);
    }
    if (end - (median + 1) == 1) {
        out[2 * node + 2] = source[median + 1];
        axes[2 * node + 2] = 0;
    } else if (end > median + 1) {
        bounding_box upper = box;
        (axis == 0 ? upper.min_x : axis == 1 ? upper.min_y : upper.min_z) = split;
        pointer_tree(source, out, axes, 2 * node + 2, median + 1, end, upper);
    }
}

TEST(photon_kd_tree_test, balancing_gives_the_tree_a_selection_over_pointers_gives)
{
    // The sort works on copies of the positions; ties on every axis would show any
    // difference in the order of comparisons and moves.
    const bounding_box box = make_box(vector(-3, 0, 0), vector(5, 2, 1));
    for (std::size_t n : {1u, 2u, 3u, 7u, 1000u, 30000u}) {
        photon_kd_tree list = random_photons(n, static_cast<unsigned>(n) + 11, box);
        for (std::size_t i = 0; i < n; i += 5) {
            photon p;
            // Taking y from a second photon makes the new one tie with one photon on x and z and
            // with another on y, mostly without matching either completely.
            p.position = list[i / 3].position;
            p.position.y = list[i / 2].position.y;
            p.power = color_t<float>(static_cast<float>(list.size()), 0, 0);
            list.add(p);
        }
        // The pointers are gathered after the last add, which could move the photons in memory,
        // and the expected indices are read through them before balance reorders the list.
        std::vector<const photon*> source;
        for (const photon& p : list.photons()) source.push_back(&p);
        std::vector<const photon*> out(source.size());
        std::vector<int> axes(source.size(), 0);
        pointer_tree(source, out, axes, 0, 0, source.size(), box);
        std::vector<float> expected;
        for (const photon* p : out) expected.push_back(p->power.r);

        list.balance(box);
        ASSERT_EQ(list.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(list[i].power.r, expected[i]) << "n " << n << " node " << i;
            ASSERT_EQ(list[i].axis, axes[i]) << "n " << n << " node " << i;
        }
    }
}

TEST(photon_kd_tree_test, the_move_into_tree_order_scales_every_power_once)
{
    const bounding_box box = make_box(vector(0, 0, 0), vector(1, 1, 1));
    // More photons than one stretch of the move, so that several stretches run.
    const std::size_t n = photon_kd_tree::shared_move_size * 2 + 5;
    photon_kd_tree scaled = random_photons(n, 5, box);
    photon_kd_tree plain = scaled;
    plain.balance(box);
    std::vector<std::function<void()>> queued;
    const photon_kd_tree::job_poster post = [&queued](std::function<void()> job) { queued.push_back(std::move(job)); };
    scaled.begin_balance(box, post);
    // Queued jobs run last first: the order must not matter.
    while (!queued.empty()) {
        // The job leaves the queue before it runs, because it may post further jobs, and growing
        // the vector would move a job still stored in it.
        std::function<void()> job = std::move(queued.back());
        queued.pop_back();
        job();
    }
    scaled.finish_balance(post, 0.25f);
    EXPECT_EQ(queued.size(), 3u);
    while (!queued.empty()) {
        std::function<void()> job = std::move(queued.back());
        queued.pop_back();
        job();
    }
    ASSERT_EQ(scaled.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(scaled[i].position.x, plain[i].position.x) << "node " << i;
        // Scaling by 0.25 is exact in binary floating point, so equality is a fair test. A photon
        // scaled twice would show a factor of 0.0625, one missed a factor of 1.
        ASSERT_EQ(scaled[i].power.r, plain[i].power.r * 0.25f) << "node " << i;
    }
}

TEST(photon_kd_tree_test, the_first_split_takes_the_longest_axis_of_the_box)
{
    const bounding_box box = make_box(vector(0, 0, 0), vector(1, 9, 2));
    photon_kd_tree list = random_photons(50, 1, box);
    list.balance(box);
    EXPECT_EQ(list[0].axis, 1);
}

TEST(photon_kd_tree_test, a_photon_placed_alone_keeps_axis_zero)
{
    // Two photons spread along z: the root splits z, and the other photon becomes its
    // left child without a split of its own.
    const bounding_box box = make_box(vector(0, 0, 0), vector(1, 1, 4));
    photon_kd_tree list;
    photon a, b;
    a.position = vector(0.5f, 0.5f, 1);
    a.axis = 2;  // as if left over from elsewhere
    b.position = vector(0.5f, 0.5f, 3);
    list.add(a);
    list.add(b);
    list.balance(box);
    // Of two photons one goes left, so the median is the second in z order: b at z = 3 becomes the
    // root and a the left child, where its leftover axis of 2 must be reset to 0.
    EXPECT_EQ(list[0].axis, 2);
    EXPECT_EQ(list[0].position.z, 3);
    EXPECT_EQ(list[1].axis, 0);
    // The search still visits it.
    const nearest_photons search(list, vector(0.5f, 0.5f, 1), 1, 10);
    ASSERT_EQ(search.found().size(), 1u);
    // Entries point into the list's own storage, so the list must outlive the search and stay
    // unchanged while its results are used.
    EXPECT_EQ(search.found()[0].p, &list[1]);
}

// --- Searching ---

struct search_case {
    std::size_t photons;
    int max_count;
    float max_distance;
};

void PrintTo(const search_case& c, std::ostream* os)
{
    *os << c.photons << " photons, k " << c.max_count << ", r " << c.max_distance;
}

class nearest_photons_test : public ::testing::TestWithParam<search_case> {};

TEST_P(nearest_photons_test, finds_what_brute_force_finds)
{
    const search_case& c = GetParam();
    const bounding_box box = make_box(vector(-4, -1, -2), vector(4, 1, 2));
    photon_kd_tree list = random_photons(c.photons, 11, box);
    list.balance(box);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> q(-5.0f, 5.0f);
    for (int k = 0; k < 100; ++k) {
        // The ranges are x within 5, y within 1.5 and z within 2.5 of the origin, each a little
        // beyond the box, so some queries start outside it.
        const vector point(q(rng), q(rng) * 0.3f, q(rng) * 0.5f);
        std::vector<float> expected;
        for (const photon& p : list.photons()) {
            const float d2 = (p.position - point).length2();
            if (d2 <= c.max_distance * c.max_distance) expected.push_back(d2);
        }
        std::sort(expected.begin(), expected.end());
        const bool more_than_wanted = static_cast<int>(expected.size()) > c.max_count;
        if (more_than_wanted) expected.resize(static_cast<std::size_t>(c.max_count));

        const nearest_photons search(list, point, c.max_count, c.max_distance);
        std::vector<float> found;
        for (const nearest_photons::entry& e : search.found()) {
            // Exact equality requires the search to compute the squared distance just as this
            // expression does, without a rounding difference.
            EXPECT_EQ(e.distance2, (e.p->position - point).length2());
            found.push_back(e.distance2);
        }
        // The test relies on no order among the found entries, so both lists are sorted. Distances
        // are compared instead of photons, which leaves the choice between equally distant ones
        // open.
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected) << "query " << point;
        // The radius shrinks only once more photons than wanted were met.
        const float r2 = more_than_wanted ? expected.back() : c.max_distance * c.max_distance;
        EXPECT_EQ(search.radius2(), r2);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, nearest_photons_test,
                         ::testing::Values(search_case{1, 1, 100}, search_case{2, 1, 100}, search_case{7, 3, 2},
                                           search_case{100, 1, 0.5f}, search_case{1000, 10, 1},
                                           search_case{1000, 50, 100}, search_case{5000, 200, 0.7f},
                                           search_case{300, 500, 1.5f}));

TEST(nearest_photons_test, finds_nothing_without_photons_or_count)
{
    const bounding_box box = make_box(vector(0, 0, 0), vector(1, 1, 1));
    photon_kd_tree empty;
    // An empty list is searched without having been balanced. The temporary search lives until the
    // end of the full expression, so the reference to its results stays valid.
    EXPECT_TRUE(nearest_photons(empty, vector(), 10, 10).found().empty());
    photon_kd_tree list = random_photons(10, 1, box);
    list.balance(box);
    const nearest_photons none(list, vector(), 0, 10);
    EXPECT_TRUE(none.found().empty());
    EXPECT_FALSE(none.has_answer());
}

TEST(nearest_photons_test, a_photon_exactly_at_the_radius_counts)
{
    const bounding_box box = make_box(vector(0, 0, 0), vector(4, 4, 4));
    photon_kd_tree list;
    // The photons differ only in x, and the small whole numbers keep squared distances exact: from
    // x = 2 they are 4, 1, 0, 1 and 4, with the rim at exactly 4.
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}) {
        photon p;
        p.position = vector(x, 2, 2);
        list.add(p);
    }
    list.balance(box);
    // From x = 2 with radius 2 the photons at 0 and 4 lie exactly on the rim, on the
    // far side of splits at exactly the radius.
    EXPECT_EQ(nearest_photons(list, vector(2, 2, 2), 10, 2).found().size(), 5u);
}

} // namespace
} // namespace pelarn
