// The per-thread random sources of a render: every scene draws its own stream,
// repeatable for a fixed seed, and its own stretch of the quasi-random sequences.
// Then the scene data a render collects (triangles, lights, camera, the kd-tree in
// its widened box) and the scenes made over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <stdexcept>
#include <vector>

#include "rendering/default_rendering_material.h"
#include "rendering/radical_inverse.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_scene_data.h"
#include "rendering/surface_integrator.h"
#include "rendering/tone_curve.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Makes scenes either straight from a seed and a stream number or through the scene data's
// make_scene, and checks what they draw, hold and trace. The data keeps the triangles, lights,
// camera and kd-tree, and a made scene points into it. So a tracing test fills the data first,
// makes a scene, passes that scene to build_kd_tree, and then traces. The build takes the random
// margin of the box from that scene, which ties the box to the seed. The last tests compare
// radical_inverse, the function behind the quasi-random sequences, bit for bit with a plain digit
// loop.
std::vector<float> draws(rendering_scene& s, int n)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(s.uniform());
    return v;
}

TEST(rendering_scene_test, equal_seed_and_stream_repeat_the_numbers)
{
    // Two scenes are needed because drawing advances a scene: a second call of draws on the same
    // one would return the next hundred numbers.
    rendering_scene a(1234u, 3);
    rendering_scene b(1234u, 3);
    EXPECT_EQ(draws(a, 100), draws(b, 100));
}

TEST(rendering_scene_test, the_threads_of_one_render_draw_different_streams)
{
    // Scenes made within the same second share the base seed; their streams must
    // still differ, and so must their quasi-random points.
    const std::uint32_t base = rendering_scene::clock_seed();
    // The sets serve as counters of distinct values: two threads with equal results would collapse
    // into one entry and leave the size below 16.
    std::set<std::vector<float>> streams;
    std::set<std::pair<float, float>> first_points;
    std::set<float> first_samples;
    for (int thread = 0; thread < 16; ++thread) {
        rendering_scene s(base, thread);
        // Eight numbers together form one entry, so two streams that happen to share a single
        // number still count as different.
        streams.insert(draws(s, 8));
        float u = 0;
        float v = 0;
        s.next_halton_2d(u, v);
        first_points.insert({u, v});
        first_samples.insert(s.next_sample_1d());
    }
    EXPECT_EQ(streams.size(), 16u);
    EXPECT_EQ(first_points.size(), 16u);
    EXPECT_EQ(first_samples.size(), 16u);
}

TEST(rendering_scene_test, uniform_numbers_stay_in_the_unit_interval_with_a_mean_near_a_half)
{
    // The mean of 100000 uniform numbers has a standard error of about 0.289 / sqrt(100000) =
    // 0.0009. The tolerance of 0.01 is some eleven times that, so a sound generator does not fail
    // by chance.
    rendering_scene s(7u, 0);
    double sum = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const float u = s.uniform();
        ASSERT_GE(u, 0.0f);
        // One itself is excluded: code that scales a number by a count and truncates would
        // otherwise step one past the last index.
        ASSERT_LT(u, 1.0f);
        sum += u;
    }
    EXPECT_NEAR(sum / n, 0.5, 0.01);
}

TEST(rendering_scene_test, the_first_stream_follows_the_sequences_from_index_one)
{
    rendering_scene s(1u, 0);
    EXPECT_EQ(s.halton_2d().first_base, 2);
    EXPECT_EQ(s.halton_2d().second_base, 3);
    EXPECT_EQ(s.sample_base(), 2);
    // The indices 1, 2, 3, 4 are 1, 10, 11, 100 in base 2. Mirrored behind the point they become
    // 0.1, 0.01, 0.11, 0.001, which are these four values.
    const float expected_1d[] = {0.5f, 0.25f, 0.75f, 0.125f};
    for (float e : expected_1d) EXPECT_FLOAT_EQ(s.next_sample_1d(), e);
    float u = 0;
    float v = 0;
    // The pairs count with an index of their own: the four single samples taken above leave it at
    // 1, so this pair is 1 mirrored in base 2 and in base 3.
    s.next_halton_2d(u, v);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 1.0f / 3.0f);
    // Index 2 is 10 in base 2, giving 1/4, and the single digit 2 in base 3, giving 2/3.
    s.next_halton_2d(u, v);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 2.0f / 3.0f);
    // The index names the next point to hand out: two pairs from 1 on leave it at 3.
    EXPECT_EQ(s.halton_2d().index, 3);
}

TEST(rendering_scene_test, other_streams_start_their_sequences_further_on)
{
    rendering_scene s(1u, 2);
    // Stream k starts at 1 + k * stride, so neighbouring threads walk separate stretches for as
    // long as one takes fewer than a stride of points.
    EXPECT_EQ(s.sample_index(), 1 + 2 * rendering_scene::halton_stream_stride);
    EXPECT_EQ(s.halton_2d().index, 1 + 2 * rendering_scene::halton_stream_stride);
    // The stream number wraps at the stream count, so this stream starts where stream 0 does.
    rendering_scene wrapped(1u, rendering_scene::halton_stream_count);
    EXPECT_EQ(wrapped.sample_index(), 1);
    // A negative stream number must still give a positive start, because radical_inverse returns 0
    // for an index of zero or less and the points would all fall together.
    rendering_scene negative(1u, -1);
    EXPECT_GT(negative.sample_index(), 0);
}

TEST(rendering_scene_test, ray_stamps_start_at_one)
{
    rendering_scene s(1u);
    // Reading the stamp does not advance it, while next_ray_stamp raises it first and returns the
    // new value. Zero therefore stands for the time before the first ray.
    EXPECT_EQ(s.ray_stamp(), 0u);
    EXPECT_EQ(s.next_ray_stamp(), 1u);
    EXPECT_EQ(s.next_ray_stamp(), 2u);
}

// ---- scene data ------------------------------------------------------------------

std::string text_of(const bounding_box& b)
{
    // The stream prints six significant digits by default, so two boxes count as equal here when
    // their sides agree to that many digits. The text also makes a failed comparison readable.
    std::ostringstream os;
    os << b.min_x << ' ' << b.min_y << ' ' << b.min_z << " / " << b.max_x << ' ' << b.max_y << ' ' << b.max_z;
    return os.str();
}

void add_triangle(rendering_scene_data& data, const vector& a, const vector& b, const vector& c,
                  const rendering_material* m = nullptr)
{
    const vector positions[3] = {a, b, c};
    // The corner normals point along +z however the corners lie. They do not decide the face
    // normal, which follows from the two edges and so from the order of the corners.
    const vector normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const uv uvs[3] = {uv(0, 0), uv(1, 0), uv(0, 1)};
    data.add_triangle(positions, normals, uvs, m);
}

TEST(rendering_scene_data_test, reserving_accepts_zero_and_refuses_a_negative_count)
{
    rendering_scene_data data;
    add_triangle(data, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    data.reserve_triangles(0);
    data.reserve_triangles(10);
    // The count is in addition to what is stored: one triangle present and ten asked for make at
    // least eleven places.
    EXPECT_GE(data.triangles().capacity(), 11u);
    EXPECT_THROW_MESSAGE(data.reserve_triangles(-1), std::invalid_argument, "negative additional count");
    EXPECT_EQ(data.triangles().size(), 1u);
}

TEST(rendering_scene_data_test, many_small_reservations_move_the_triangles_only_a_few_times)
{
    // As a scene of many one-triangle models fills it: one reservation per model.
    rendering_scene_data data;
    int moves = 0;
    // Starting from null counts the first allocation as a move as well.
    const rendering_triangle* storage = nullptr;
    for (int i = 0; i < 10000; ++i) {
        data.reserve_triangles(1);
        add_triangle(data, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        // A changed address means that the vector reallocated, which also invalidates references
        // to triangles taken earlier.
        if (data.triangles().data() != storage) ++moves;
        storage = data.triangles().data();
    }
    EXPECT_EQ(data.triangles().size(), 10000u);
    // Growth by a factor g needs about ln(10000) / ln(g) moves: some 14 when doubling and 23 when
    // growing by half. Reserving exactly one more place per model would move the storage nearly
    // every time.
    EXPECT_LE(moves, 40) << "the storage grows by a share of itself, not by what each model asks";
}

TEST(rendering_scene_data_test, a_triangle_without_material_gets_the_default_and_its_derived_fields)
{
    rendering_scene_data data;
    // The edges run from the first corner: (3,0,0) - (1,0,0) = (2,0,0) and (1,2,0) - (1,0,0) =
    // (0,2,0). Their cross product (0,0,4), brought to length one, is the face normal (0,0,1).
    add_triangle(data, {1, 0, 0}, {3, 0, 0}, {1, 2, 0});
    // With the first two corners equal, edge1 is zero and so is the cross product. It has no
    // length to divide by, and the normal stays the zero vector instead of turning into NaN.
    add_triangle(data, {1, 1, 1}, {1, 1, 1}, {2, 0, 0});
    // The reference is taken after both triangles are in, since adding one may move the storage.
    const rendering_triangle& t = data.triangles()[0];
    EXPECT_EQ(t.material, &default_rendering_material::instance());
    EXPECT_EQ(t.edge1(), vector(2, 0, 0));
    EXPECT_EQ(t.edge2(), vector(0, 2, 0));
    EXPECT_EQ(t.face_normal(), vector(0, 0, 1));
    EXPECT_EQ(data.triangles()[1].face_normal(), vector(0, 0, 0)) << "two equal corners: no normal, still listed";
}

TEST(rendering_scene_data_test, lights_are_kept_in_order_and_null_is_refused)
{
    rendering_scene_data data;
    EXPECT_THROW_MESSAGE(data.add_light(nullptr), std::invalid_argument, "null light");
    // The ambient light is added by hand and then again with the default lights. The list holds
    // three pointers, so duplicates are not merged and the refused null has left no entry.
    data.add_light(&data.default_ambient());
    data.add_default_lights();
    EXPECT_EQ(data.lights(), (std::vector<rendering_light*>{&data.default_ambient(), &data.default_light(),
                                                            &data.default_ambient()}));
}

TEST(rendering_scene_data_test, a_null_camera_means_the_default_camera)
{
    rendering_scene_data data;
    EXPECT_EQ(data.camera(), &data.default_camera());
    default_rendering_camera other;
    // set_camera returns the camera now in effect, which for null is the default one and not the
    // argument.
    EXPECT_EQ(data.set_camera(&other), &other);
    EXPECT_EQ(data.set_camera(nullptr), &data.default_camera());
    // The previous call has just put the default camera back, so another one is set again;
    // otherwise the check after clear_scene could not tell a reset from no change.
    data.set_camera(&other);
    add_triangle(data, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    data.add_default_lights();
    data.clear_scene();
    EXPECT_TRUE(data.triangles().empty());
    EXPECT_TRUE(data.lights().empty());
    EXPECT_EQ(data.camera(), &data.default_camera());
}

TEST(rendering_scene_data_test, the_box_is_widened_by_less_than_one_unit_per_side_and_repeats_with_the_seed)
{
    rendering_scene_data data;
    // The two triangles together span x from -2 to 4, y from 0 to 3 and z from -5 to 1. Neither
    // reaches all six sides alone, so the box has to take in both.
    add_triangle(data, {-2, 0, 1}, {4, 0, 1}, {0, 3, 1});
    add_triangle(data, {0, 0, -5}, {1, 0, -5}, {0, 1, -5});
    rendering_scene::settings_copy settings;
    std::unique_ptr<rendering_scene> scene = data.make_scene(settings, 77u, 0);
    data.build_kd_tree(*scene);
    // This is a copy, because the later builds replace the box in the data and are compared with
    // this first one.
    const bounding_box box = data.bounding_box();
    const float tight[6] = {-2, 0, -5, 4, 3, 1};
    const float widened[6] = {box.min_x, box.min_y, box.min_z, box.max_x, box.max_y, box.max_z};
    for (int i = 0; i < 6; ++i) {
        // The margin is measured outwards: a minimum may only move down and a maximum only up, so
        // a negative value would mean that the box cuts into the triangles.
        const float margin = i < 3 ? tight[i] - widened[i] : widened[i] - tight[i];
        EXPECT_GE(margin, 0.0f) << "side " << i;
        EXPECT_LT(margin, 1.0f) << "side " << i;
    }
    // The build also passes the box on to the scene it was given, so scene, data and tree agree.
    EXPECT_EQ(text_of(scene->bounding_box()), text_of(box));
    EXPECT_FALSE(data.kd_tree().empty());
    EXPECT_EQ(text_of(data.kd_tree().box()), text_of(box));

    // Repeating the box takes a new scene with the same seed, as the first scene's generator has
    // already moved on during its build.
    std::unique_ptr<rendering_scene> same_seed = data.make_scene(settings, 77u, 0);
    data.build_kd_tree(*same_seed);
    EXPECT_EQ(text_of(data.bounding_box()), text_of(box));
    std::unique_ptr<rendering_scene> other_seed = data.make_scene(settings, 78u, 0);
    data.build_kd_tree(*other_seed);
    EXPECT_NE(text_of(data.bounding_box()), text_of(box));
}

TEST(rendering_scene_data_test, release_frees_the_tree_the_lights_and_the_triangle_storage)
{
    rendering_scene_data data;
    default_rendering_camera other;
    data.set_camera(&other);
    add_triangle(data, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    data.add_default_lights();
    std::unique_ptr<rendering_scene> scene = data.make_scene({}, 1u, 0);
    data.build_kd_tree(*scene);
    data.release();
    EXPECT_TRUE(data.kd_tree().empty());
    EXPECT_TRUE(data.lights().empty());
    EXPECT_TRUE(data.triangles().empty());
    // An empty vector can still hold its memory after a clear, so the capacity is what shows that
    // the storage was given back.
    EXPECT_EQ(data.triangles().capacity(), 0u);
    EXPECT_EQ(data.vertex_arrays().memory_bytes(), 0u) << "the corners go with the triangles";
    // Unlike clear_scene, release leaves the camera as it was set.
    EXPECT_EQ(data.camera(), &other);
}

TEST(rendering_scene_data_test, an_indexed_triangle_names_stored_corners_and_an_index_past_them_is_refused)
{
    rendering_scene_data data;
    rendering_vertex_arrays& arrays = data.vertex_arrays();
    for (const vector& p : {vector(0, 0, 0), vector(2, 0, 0), vector(0, 2, 0)}) arrays.add_position(p);
    arrays.add_normal(vector(0, 0, 1));
    // The three corners share the single stored normal, so positions and normals are indexed
    // separately, while the uvs are passed by value for each corner.
    const std::uint32_t shared[3] = {0, 0, 0};
    const std::uint32_t corners[3] = {0, 1, 2};
    const uv uvs[3] = {uv(0.75f, 0.5f), uv(0.25f, 0.5f), uv(0.75f, 0.5f)};
    data.add_indexed_triangle(corners, shared, uvs, nullptr);
    ASSERT_EQ(data.triangles().size(), 1u);
    const rendering_triangle& t = data.triangles()[0];
    EXPECT_EQ(t.material, &default_rendering_material::instance());
    EXPECT_EQ(t.position(1), vector(2, 0, 0));
    EXPECT_EQ(t.face_normal(), vector(0, 0, 1));
    EXPECT_EQ(t.normal(2), vector(0, 0, 1));
    EXPECT_EQ(t.uv(0).u, 0.75f);
    EXPECT_EQ(t.uv(1).u, 0.25f);

    // Three positions are stored, so 3 is the first index past them; one normal is stored, so
    // there it is 1. Each case breaks one list while the other stays valid, which shows that both
    // are checked.
    const std::uint32_t past_positions[3] = {0, 1, 3};
    const std::uint32_t past_normals[3] = {1, 0, 0};
    const struct {
        const std::uint32_t (&positions)[3];
        const std::uint32_t (&normals)[3];
    } refused[] = {{past_positions, shared}, {corners, past_normals}};
    for (const auto& r : refused) {
        EXPECT_THROW_MESSAGE(data.add_indexed_triangle(r.positions, r.normals, uvs, nullptr), std::out_of_range,
                             "corner index out of range");
    }
    EXPECT_EQ(data.triangles().size(), 1u) << "a refused triangle is not listed";
}

TEST(rendering_scene_data_test, a_made_scene_copies_the_settings_and_traces_over_the_data)
{
    rendering_scene_data data;
    add_triangle(data, {-1, -1, 0}, {1, -1, 0}, {0, 1, 0});
    data.add_default_lights();
    rendering_scene::settings_copy settings;
    // The settings get different values, so that two fields swapped in the copy would show up.
    settings.show_shadow = true;
    settings.anti_alias = 3;
    settings.max_trace = 5;
    settings.sampling_count = 7;
    std::unique_ptr<rendering_scene> scene = data.make_scene(settings, 3u, 2);
    // The scene was made before the tree existed. Its tracer refers to the tree inside the data,
    // so it sees the build without being told of it.
    data.build_kd_tree(*scene);
    EXPECT_TRUE(scene->settings().show_shadow);
    EXPECT_EQ(scene->settings().anti_alias, 3);
    EXPECT_EQ(scene->settings().max_trace, 5);
    EXPECT_EQ(scene->settings().sampling_count, 7);
    EXPECT_EQ(scene->stream_index(), 2);
    EXPECT_EQ(scene->camera(), data.camera());
    // The addresses are compared, not the contents: the scene refers to the light list and the
    // tree of the data, which must outlive it.
    EXPECT_EQ(scene->lights(), &data.lights());
    ASSERT_NE(scene->ray_tracer(), nullptr);
    EXPECT_EQ(&scene->ray_tracer()->tree(), &data.kd_tree());

    ray_hit hit;
    // The corners run counter-clockwise seen from +z, so the front faces +z. A ray from z = 5
    // downwards meets it after 5 units.
    ASSERT_TRUE(scene->trace(hit, vector(0, 0, 5), vector(0, 0, -1), ray_tracer::front_faces));
    EXPECT_EQ(hit.triangle, &data.triangles()[0]);
    EXPECT_FLOAT_EQ(hit.distance, 5.0f);
    EXPECT_FALSE(scene->trace(hit, vector(0, 0, -5), vector(0, 0, 1), ray_tracer::front_faces)) << "its back";
    // The same ray from behind that front_faces lets through is stopped once both faces count.
    EXPECT_TRUE(scene->is_occluded(vector(0, 0, -5), vector(0, 0, 1), ray_tracer::both_faces));
    // is_visible takes two end points where trace and is_occluded take a direction. The segment
    // from z = 5 to z = -5 crosses the triangle at z = 0, while the one ending at z = 1 stops
    // short of it.
    EXPECT_FALSE(scene->is_visible(vector(0, 0, 5), vector(0, 0, -5), ray_tracer::front_faces));
    EXPECT_TRUE(scene->is_visible(vector(0, 0, 5), vector(0, 0, 1), ray_tracer::front_faces));
}

// One scene at several sizes and places: a floor 1000 x 1000 at y = 0 and a panel
// above it at y = 50, both facing down, their size times the scale, moved by the
// offset; with a stray triangle of one unit far away where the case has one. The box's
// margin grows and shrinks with the scene's extent; what the tracer takes as "close
// enough" follows each hit, so neither the scene's place nor a far part of it hides
// the panel from the floor.
struct tracer_scene_case {
    const char* name;
    float scale;
    float offset;
    // The x of the stray triangle; 0 for none.
    float stray;
};

// The test framework finds this overload by the argument's type and prints the name of a failing
// case instead of its raw bytes.
void PrintTo(const tracer_scene_case& c, std::ostream* os) { *os << c.name; }

class tracer_scene_size_test : public ::testing::TestWithParam<tracer_scene_case> {};

TEST_P(tracer_scene_size_test, the_margin_follows_the_scene_size_and_the_tracer_each_hit)
{
    const float s = GetParam().scale;
    const vector at(GetParam().offset, GetParam().offset, GetParam().offset);
    rendering_scene_data data;
    // Each quad is two triangles that meet along the diagonal where x + z = 0, with the corner
    // order chosen so that both face down.
    const auto add_quad = [&](float y) {
        add_triangle(data, at + vector(-500, y, -500) * s, at + vector(500, y, -500) * s,
                     at + vector(-500, y, 500) * s);
        add_triangle(data, at + vector(500, y, -500) * s, at + vector(500, y, 500) * s,
                     at + vector(-500, y, 500) * s);
    };
    add_quad(0);
    add_quad(50);
    const float stray = GetParam().stray;
    if (stray != 0.0f)
        add_triangle(data, vector(stray, 0, 0), vector(stray, 1, 0), vector(stray, 0, 1));
    std::unique_ptr<rendering_scene> scene = data.make_scene({}, 5u, 0);
    data.build_kd_tree(*scene);
    const bounding_box box = data.bounding_box();
    // With the stray triangle the box reaches far beyond the quads, so the sides worked out below
    // hold only without it.
    if (stray == 0.0f) {
        // The floor is 1000 * s wide, so the length scale comes to a thousandth of that width.
        EXPECT_FLOAT_EQ(data.length_scale(), s);
        const float tight[6] = {at.x - 500 * s, at.y, at.z - 500 * s, at.x + 500 * s, at.y + 50 * s, at.z + 500 * s};
        const float widened[6] = {box.min_x, box.min_y, box.min_z, box.max_x, box.max_y, box.max_z};
        for (int i = 0; i < 6; ++i) {
            const float margin = i < 3 ? tight[i] - widened[i] : widened[i] - tight[i];
            // The margin must survive rounding. At an offset of 1e6 floats lie 0.0625 apart, so a
            // margin of at most 0.01 added there could vanish; the side then has to move by a
            // whole float, which the upper bound allows for.
            EXPECT_GT(margin, 0.0f) << "side " << i;
            // Within the scale, or one float where the floats lie further apart.
            EXPECT_LE(margin, std::max(s, std::fabs(std::nextafter(tight[i], 2.0f * tight[i]) - tight[i])))
                << "side " << i;
        }
    }

    // From points of the floor, away from its middle, straight up: the panel is a
    // twentieth of the scene away.
    const vector up(0, 1, 0);
    // In the floor's own units x + z is -198.3 for the first point and 0.8 for the second, so they
    // lie on different sides of the diagonal, the second close to it.
    for (const vector& on : {vector(123.4f, 0, -321.7f), vector(-3.3f, 0, 4.1f)}) {
        const vector from = at + on * s;
        ray_hit hit;
        // The ray starts in the floor itself, so the tracer has to pass over the floor at distance
        // 0 and still report the panel at 50 * s.
        ASSERT_TRUE(scene->trace(hit, from, up, ray_tracer::both_faces));
        // The tolerance has one part for the size of the scene and one for its offset, because
        // coordinates far from the origin are rounded more coarsely.
        EXPECT_NEAR(hit.distance, 50 * s, 1e-4f * s + 1e-6f * GetParam().offset);
        // The panel is 50 * s up: a segment of 200 * s runs through it, while one of 25 * s ends
        // halfway below it.
        EXPECT_FALSE(scene->is_visible(from, from + up * (200 * s), ray_tracer::both_faces));
        EXPECT_TRUE(scene->is_visible(from, from + up * (25 * s), ray_tracer::both_faces));
        // A scene made after the build traces alike.
        std::unique_ptr<rendering_scene> later = data.make_scene({}, 6u, 1);
        // This scene was not passed to build_kd_tree. It works from what the earlier build left in
        // the data.
        EXPECT_FALSE(later->is_visible(from, from + up * (200 * s), ray_tracer::both_faces));
        ASSERT_TRUE(later->trace(hit, from, up, ray_tracer::both_faces));
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(scales, tracer_scene_size_test,
                         ::testing::Values(tracer_scene_case{"a_thousandth", 0.001f, 0.0f, 0.0f},
                                           tracer_scene_case{"full_size", 1.0f, 0.0f, 0.0f},
                                           tracer_scene_case{"a_thousandfold", 1000.0f, 0.0f, 0.0f},
                                           tracer_scene_case{"a_hundredth_moved_by_1e5", 0.01f, 1e5f, 0.0f},
                                           tracer_scene_case{"a_hundredth_moved_by_1e6", 0.01f, 1e6f, 0.0f},
                                           tracer_scene_case{"full_size_moved_by_1e6", 1.0f, 1e6f, 0.0f},
                                           tracer_scene_case{"with_a_stray_triangle_at_1e7", 1.0f, 0.0f, 1e7f},
                                           tracer_scene_case{"with_a_stray_triangle_at_1e30", 1.0f, 0.0f, 1e30f}),
                         [](const ::testing::TestParamInfo<tracer_scene_case>& info) { return info.param.name; });

TEST(rendering_scene_data_test, a_scene_without_tracer_or_integrator_says_so)
{
    // A scene constructed directly gets neither a tracer nor an integrator, and using one must
    // throw instead of following a null pointer.
    rendering_scene scene(1u);
    ray_hit hit;
    EXPECT_THROW_MESSAGE(scene.trace(hit, vector(), vector(0, 0, 1), ray_tracer::front_faces), std::logic_error,
                         "no ray tracer");
    EXPECT_THROW_MESSAGE(scene.radiance(hit), std::logic_error, "no surface integrator");
}

TEST(rendering_scene_test, toon_reads_the_gradation_curve)
{
    rendering_scene scene(1u);
    EXPECT_FLOAT_EQ(scene.toon(0.3f), 0.3f) << "no curve: the value itself";
    tone_curve falling({{0.0f, 1.0f}, {1.0f, 0.0f}});
    // The value between two points depends on the interpolation type. Linear from (0, 1) to (1, 0)
    // gives 1 - 0.25 = 0.75 at 0.25.
    falling.set_interpolation_type(tone_curve::linear);
    scene.set_toon_gradation(&falling);
    EXPECT_FLOAT_EQ(scene.toon(0.25f), 0.75f);
}

TEST(rendering_scene_test, the_sampler_draws_apart_from_the_scene_generator)
{
    rendering_scene a(9u, 1);
    rendering_scene b(9u, 1);
    std::vector<float> from_sampler;
    // The sampler of each scene is used before anything else is drawn, so both runs begin at the
    // same state.
    for (int i = 0; i < 8; ++i) from_sampler.push_back(a.sampler().uniform());
    std::vector<float> again;
    for (int i = 0; i < 8; ++i) again.push_back(b.sampler().uniform());
    EXPECT_EQ(from_sampler, again) << "repeatable with the seed";
    EXPECT_NE(from_sampler, draws(a, 8));
    EXPECT_FALSE(a.sampler().quasi_random());
}

struct radical_inverse_case {
    int index;
    int base;
    float expected;
};

void PrintTo(const radical_inverse_case& c, std::ostream* os)
{
    *os << "radical_inverse(" << c.index << ", " << c.base << ")";
}

class radical_inverse_test : public ::testing::TestWithParam<radical_inverse_case> {};

TEST_P(radical_inverse_test, mirrors_the_digits_behind_the_point)
{
    EXPECT_FLOAT_EQ(radical_inverse(GetParam().index, GetParam().base), GetParam().expected);
}

// Index 5 is 12 in base 3 and mirrors to 0.21, which is 2/3 + 1/9 = 7/9. Indices of zero or less
// give 0. So do the bases 1 and 0: dividing by 1 would never use up the index, and dividing by 0
// is undefined.
INSTANTIATE_TEST_SUITE_P(table, radical_inverse_test,
                         ::testing::Values(radical_inverse_case{1, 2, 0.5f}, radical_inverse_case{2, 2, 0.25f},
                                           radical_inverse_case{3, 2, 0.75f}, radical_inverse_case{1, 3, 1.0f / 3},
                                           radical_inverse_case{5, 3, 7.0f / 9}, radical_inverse_case{0, 2, 0.0f},
                                           radical_inverse_case{-4, 2, 0.0f}, radical_inverse_case{9, 1, 0.0f},
                                           radical_inverse_case{9, 0, 0.0f}));

// The float the definition gives: digit after digit from the lowest, summed in that
// order. The renderer's bases take shortcuts that must give these floats to the bit,
// or a render would change.
float digit_by_digit(int index, int base)
{
    const float f = 1.0f / static_cast<float>(base);
    float sum = 0.0f;
    // The weight of the current digit is multiplied down step by step, and its rounding is part of
    // the expected result. Computing the powers another way could change the last bit. For index 6
    // in base 2 the digits 0, 1, 1 add 0, 0.25 and 0.125 to give 0.375.
    float d = f;
    for (; index > 0; index /= base) {
        sum += static_cast<float>(index % base) * d;
        d *= f;
    }
    return sum;
}

std::uint32_t bits_of(float v)
{
    // Copying the bytes is the defined way to read a float's bits. Comparing bits is stricter than
    // ==, which takes 0 and -0 as equal.
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(radical_inverse_bits, the_sequence_bases_give_the_floats_of_the_digit_sum)
{
    // Every small index (past the lengths of any table of low digits many times),
    // then indices spread over the whole int range: in base 2 a quarter of those from
    // 2^24 up need the sum's tie to round up, and the loop's rounding is the hard part.
    std::vector<int> indices;
    for (int i = -2; i < (1 << 17); ++i)
        indices.push_back(i);
    std::uint32_t state = 12345u;
    for (int i = 0; i < 200000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, and the fixed start gives the same indices in
        // every run. Dropping one bit in the next step leaves 31, so the value fits a non-negative
        // int.
        state = state * 1664525u + 1013904223u;
        indices.push_back(static_cast<int>(state >> 1));
    }
    // Runs of ones that carry to 1 when rounded, and sums that just fit.
    for (int low = 0; low < 31; ++low) {
        // A float holds 24 binary digits. The 25 ones mirror to 1 - 2^-25, halfway between two
        // floats, and round to 1; 24 ones just fit. The last two patterns are ties as well: 2^24 +
        // 1 rounds down to 0.5, and 3 * 2^23 + 1 rounds up.
        for (const std::int64_t digits : {(std::int64_t{1} << 25) - 1, (std::int64_t{1} << 24) - 1,
                                          (std::int64_t{1} << 24) + 1, (std::int64_t{3} << 23) + 1}) {
            // The shift is done in 64 bits because most of the shifted patterns exceed an int;
            // those are left out afterwards.
            const std::int64_t index = digits << low;
            if (index <= std::numeric_limits<int>::max())
                indices.push_back(static_cast<int>(index));
        }
    }
    indices.push_back(std::numeric_limits<int>::max());
    for (const int base : {2, 3, 5, 7}) {
        int wrong = 0;
        for (const int index : indices) {
            // The count goes up only on a mismatch, since && skips its right side otherwise. Every
            // mismatch is counted, but no more than three are printed for a base.
            if (bits_of(radical_inverse(index, base)) != bits_of(digit_by_digit(index, base)) && ++wrong <= 3)
                ADD_FAILURE() << "radical_inverse(" << index << ", " << base << ") = " << std::hexfloat
                              << radical_inverse(index, base) << ", the digits sum to " << digit_by_digit(index, base);
        }
        EXPECT_EQ(wrong, 0) << "base " << base;
    }
}

} // namespace
} // namespace pelarn::test
