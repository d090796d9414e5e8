// The depth-of-field effect: its properties and creators, saving, and the scatter
// blur on small hand-made images.
//
// The camera of the blur tests sits at the origin looking at a focus 10 units away
// with zoom 10, so the thin lens has focal length 10 x 10 / 20 = 5 and a pixel at
// depth 10 is sharp. A pixel at depth 15 has image distance 15 x 5 / 10 = 7.5 and a
// blur radius of |10 - 7.5| x k / 7.5 = k / 3 pixels, where k = intensity x H / 24.
// The images are 24 rows high, so k is the intensity itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "rendering/default_rendering_camera.h"
#include "rendering/effects/circle_dof_matrix.h"
#include "rendering/effects/circle_dof_matrix_creator.h"
#include "rendering/effects/dof_effect.h"
#include "rendering/effects/effect_test_support.h"
#include "rendering/rendering_image_accessor.h"
#include "rendering/rendering_scene.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Runs the effect on small images whose blurred colours can be worked out by hand, after checking
// its properties, creators and saved form. The blur fixture prepares an effect with a camera and a
// sharp image; a test then puts single pixels out of focus, calls apply(), which changes the image
// in place, and compares colours. An effect has to be given a creator, switched on, given an
// intensity and prepared with a scene before it blurs, and several tests leave out one of these
// steps. The last test compares a larger image with a plain reference scatter and counts the
// kernel reads.
constexpr int width = 7;
constexpr int height = 24;
constexpr float sharp_depth = 10.0f;
constexpr float blurred_depth = 15.0f;
// Radius 3 (k / 3 = 3.33) and radius 2 (2.33).
constexpr float intensity_for_radius_3 = 10.0f;
constexpr float intensity_for_radius_2 = 7.0f;

// The three channels differ within each colour and between the two, so a mixed-up channel cannot
// go unnoticed.
const color_t<float> background(0.2f, 0.4f, 0.6f);
const color_t<float> spot(1.0f, 0.5f, 0.25f);

// Compares with GoogleTest's tolerance of 4 units in the last place, since blurred colours go
// through a weighted sum and a division. Pixels that must stay untouched are compared exactly
// instead.
void expect_color_near(const color_t<float>& actual, const color_t<float>& expected, const std::string& where)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r) << where;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << where;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << where;
}

// Owns the buffers, camera, effect and renderer for one blur test. Every pixel starts at the sharp
// depth, so whatever changes in the image comes from the pixels that a test moves out of focus.
class dof_effect_test : public ::testing::Test {
protected:
    dof_effect_test() : image(width, height, background), depths(width, height), normals(width, height)
    {
        depths.fill(sharp_depth);
        effect.add_creator(new circle_dof_matrix_creator);
        effect.set_use_dof(true);
        effect.set_intensity(intensity_for_radius_3);
        // The camera has to be set up before prepare(), which captures its position, focus and
        // zoom. A test that moves the camera later must call prepare() again. The scene is a local
        // that ends with this constructor, while the camera is a member and lives on.
        camera.state().pos = vector(0, 0, 0);
        camera.state().focus = vector(0, 0, -10);
        camera.state().zoom = 10.0f;
        rendering_scene scene(0);
        scene.set_camera(&camera);
        effect.prepare(scene);
    }

    // One pixel out of focus in a sharp image.
    void put_spot(int x, int y)
    {
        image.at(x, y) = spot;
        // The depth is what makes the pixel blur; the colour only makes the result visible.
        depths.at(x, y) = blurred_depth;
    }

    // Wraps the fixture's buffers afresh for each run. The area limits which pixels are written
    // and defaults to the whole image.
    void apply(const wxRect& area = wxRect(0, 0, width, height))
    {
        rendering_image_accessor accessor(&image, &depths, &normals, area);
        effect.apply(accessor, renderer);
    }

    // The destination of a disc element that holds the background itself.
    static color_t<float> shared(float weight)
    {
        // The background pixel gives itself weight 1 and receives the spot at `weight`, and the
        // sum is divided by both. For weight 1/11 the red channel is (0.2 + 1/11) / (12/11) = 3.2
        // / 12, about 0.267.
        return (background + spot * weight) / (1.0f + weight);
    }

    hdri image;
    depth_buffer depths;
    pixel_buffer<vector> normals;
    default_rendering_camera camera;
    dof_effect effect;
    stoppable_renderer renderer;
};

TEST(dof_effect_properties_test, construct_with_defaults_and_without_a_creator)
{
    const dof_effect e;
    EXPECT_FALSE(e.use_dof());
    EXPECT_EQ(e.intensity(), 0.0f);
    EXPECT_EQ(e.angle(), 0.0f);
    EXPECT_EQ(e.matrix_creator(), nullptr);
    EXPECT_EQ(e.id(), "dof_effect");
    EXPECT_EQ(e.label(), "DOF");
    EXPECT_STREQ(e.type()->name, "dof_effect");
    // Before a run the pixel total is 0, and the percentage must still read 0.
    EXPECT_EQ(e.progress_text(), "DOF  0 / 0 pixels  0 %");
}

TEST(dof_effect_properties_test, setters_fire_once_per_change_with_old_and_new_values)
{
    dof_effect e;
    event_recorder recorder(e.property_changed);
    e.set_use_dof(true);
    // Setting the value a property already has fires nothing, so these five calls leave three
    // events.
    e.set_use_dof(true);
    e.set_intensity(-4.5f);  // any value is taken
    e.set_intensity(-4.5f);
    e.set_angle(30.0f);
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"use_dof", "intensity", "angle"}));
    // boost::any_cast throws unless the stored type matches exactly, so these lines also fix the
    // types that a listener has to ask for: a dof_effect pointer for the sender and float for the
    // values.
    EXPECT_EQ(boost::any_cast<dof_effect*>(recorder.events[1].sender()), &e);
    EXPECT_EQ(boost::any_cast<float>(recorder.events[1].old_value()), 0.0f);
    EXPECT_EQ(boost::any_cast<float>(recorder.events[1].new_value()), -4.5f);
}

TEST(dof_effect_properties_test, the_first_creator_added_becomes_current)
{
    dof_effect e;
    event_recorder recorder(e.property_changed);
    auto* circle = new circle_dof_matrix_creator;
    // Two separate creators may share a name; only the same pointer added twice is refused. A
    // search by name then returns the one added first.
    auto* second = new circle_dof_matrix_creator;
    e.add_creator(circle);
    e.add_creator(second);
    EXPECT_EQ(e.matrix_creator(), circle);
    EXPECT_EQ(e.creators(), (std::vector<dof_matrix_creator*>{circle, second}));
    // The second add_creator() leaves the current creator alone and so fires nothing. The check is
    // an ASSERT because the next lines index into the events.
    ASSERT_EQ(recorder.names(), std::vector<std::string>{"matrix_creator"});
    EXPECT_EQ(boost::any_cast<dof_matrix_creator*>(recorder.events[0].old_value()), nullptr);
    EXPECT_EQ(boost::any_cast<dof_matrix_creator*>(recorder.events[0].new_value()), circle);
    EXPECT_EQ(e.find_creator("circle"), circle);
    EXPECT_EQ(e.find_creator("square"), nullptr);

    // An unknown name does not keep the previous choice: it leaves the effect without a current
    // creator, and so without a blur.
    e.select_matrix_creator("square");
    EXPECT_EQ(e.matrix_creator(), nullptr);
    e.select_matrix_creator("circle");
    EXPECT_EQ(e.matrix_creator(), circle);
}

TEST(dof_effect_properties_test, add_creator_refuses_null_and_repeats)
{
    dof_effect e;
    auto* circle = new circle_dof_matrix_creator;
    e.add_creator(circle);
    EXPECT_THROW_MESSAGE(e.add_creator(nullptr), std::invalid_argument, "null creator");
    EXPECT_THROW_MESSAGE(e.add_creator(circle), std::invalid_argument, "already added creator");
    // The refused calls must leave the list as it was.
    EXPECT_EQ(e.creators().size(), 1u);
}

TEST(dof_effect_properties_test, reset_clears_the_properties_and_keeps_the_creator)
{
    dof_effect e;
    e.add_creator(new circle_dof_matrix_creator);
    e.set_use_dof(true);
    e.set_intensity(2.0f);
    e.set_angle(1.0f);
    // Recording starts after the setters, so only events from reset() count. Each property was
    // moved off its default first, since a property already at its default would fire nothing. No
    // matrix_creator event may appear, because the creator stays.
    event_recorder recorder(e.property_changed);
    e.reset();
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"use_dof", "intensity", "angle"}));
    EXPECT_NE(e.matrix_creator(), nullptr);
}

TEST(dof_effect_properties_test, prepare_captures_the_scene_camera)
{
    default_rendering_camera camera;
    camera.state().pos = vector(1, 2, 3);
    camera.state().focus = vector(4, 5, 6);
    camera.state().zoom = 50.0f;
    rendering_scene scene(0);
    scene.set_camera(&camera);
    dof_effect e;
    e.prepare(scene);
    EXPECT_EQ(e.camera_position(), vector(1, 2, 3));
    EXPECT_EQ(e.camera_focus(), vector(4, 5, 6));
    EXPECT_EQ(e.camera_zoom(), 50.0f);
}

// Writes one effect, checks the stored texts, then reads them into a second effect. The inner
// block destroys the first effect and its writer before the part is read.
TEST(dof_effect_properties_test, saves_its_properties_and_the_creator_name)
{
    memory_part part;
    {
        dof_effect e;
        e.add_creator(new circle_dof_matrix_creator);
        e.set_use_dof(true);
        e.set_intensity(2.5f);
        e.set_angle(-1.0f);
        document_serializer writer = part.writer();
        e.serialize(writer);
    }
    EXPECT_EQ(part.property_text("use_dof"), "1");
    EXPECT_EQ(part.property_text("intensity"), "2.5");
    EXPECT_EQ(part.property_text("angle"), "-1");
    EXPECT_EQ(part.property_text("matrix_type"), "circle");

    dof_effect e;
    e.add_creator(new circle_dof_matrix_creator);
    // Adding the creator has already made it current. Selecting an unknown name clears it, so that
    // finding it again below proves that reading restored it.
    e.select_matrix_creator("none");
    event_recorder recorder(e.property_changed);
    document_serializer reader = part.reader();
    e.serialize(reader);
    EXPECT_TRUE(e.use_dof());
    EXPECT_EQ(e.intensity(), 2.5f);
    EXPECT_EQ(e.angle(), -1.0f);
    EXPECT_EQ(e.matrix_creator(), e.find_creator("circle"));
    // Reading reports a single event named "all" instead of one for each property, so a listener
    // that waits for single names misses a load.
    EXPECT_EQ(recorder.names(), std::vector<std::string>{"all"});
}

// One stored matrix_type text and what reading must make of it. The flags say whether the reading
// effect has a creator and whether that creator must end up current; without one the result is
// null, even for a known name.
struct matrix_type_case {
    const char* name;
    const char* stored;
    bool with_creator;
    bool expect_first_creator;
};

void PrintTo(const matrix_type_case& c, std::ostream* out)
{
    *out << c.name;
}

class dof_matrix_type_test : public ::testing::TestWithParam<matrix_type_case> {};

TEST_P(dof_matrix_type_test, reading_falls_back_to_the_first_creator)
{
    memory_part part;
    {
        dof_effect e;
        document_serializer writer = part.writer();
        e.serialize(writer);
    }
    // The writing effect has no creator, so the text under test is put in place of what it saved.
    part.set_property_text("matrix_type", GetParam().stored);
    dof_effect e;
    if (GetParam().with_creator) e.add_creator(new circle_dof_matrix_creator);
    // Adding a creator selects it, so the choice is cleared here; otherwise the test would pass
    // even if reading never touched it.
    e.set_matrix_creator(nullptr);
    document_serializer reader = part.reader();
    e.serialize(reader);
    // The conditional also keeps front() from being called on the empty list of the no_creator
    // case.
    EXPECT_EQ(e.matrix_creator(), GetParam().expect_first_creator ? e.creators().front() : nullptr);
}

INSTANTIATE_TEST_SUITE_P(types, dof_matrix_type_test,
                         ::testing::Values(matrix_type_case{"circle", "circle", true, true},
                                           matrix_type_case{"empty", "", true, true},
                                           matrix_type_case{"unknown", "hexagon", true, true},
                                           matrix_type_case{"no_creator", "circle", false, false}),
                         [](const ::testing::TestParamInfo<matrix_type_case>& info) {
                             return std::string(info.param.name);
                         });

// Each case breaks exactly one of the three conditions for a blur and keeps the other two, so each
// condition is shown to be enough on its own to switch the effect off.
struct disabled_case {
    const char* name;
    bool use_dof;
    float intensity;
    bool with_creator;
};

void PrintTo(const disabled_case& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture already derives from ::testing::Test, and TestWithParam would bring in a second copy
// of that base. WithParamInterface adds GetParam() alone.
class dof_disabled_test : public dof_effect_test, public ::testing::WithParamInterface<disabled_case> {};

TEST_P(dof_disabled_test, leaves_the_image_as_it_is)
{
    // With the fixture's settings this pixel would spread at radius 3, so an unchanged image means
    // that the switch worked.
    put_spot(3, 10);
    effect.set_use_dof(GetParam().use_dof);
    effect.set_intensity(GetParam().intensity);
    if (!GetParam().with_creator) effect.set_matrix_creator(nullptr);
    const hdri before = image;
    apply();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(image.at(x, y), before.at(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(switches, dof_disabled_test,
                         ::testing::Values(disabled_case{"use_dof_off", false, intensity_for_radius_3, true},
                                           disabled_case{"intensity_zero", true, 0.0f, true},
                                           disabled_case{"no_creator", true, intensity_for_radius_3, false}),
                         [](const ::testing::TestParamInfo<disabled_case>& info) {
                             return std::string(info.param.name);
                         });

// Equality can be exact here: a sharp pixel adds its colour once with weight 1 and is divided by
// 1, which rounds nothing.
TEST_F(dof_effect_test, an_image_in_focus_everywhere_stays_exactly_as_it_was)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.at(x, y) = color_t<float>(0.1f * x, 0.01f * y, 0.3f);
    const hdri before = image;
    apply();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(image.at(x, y), before.at(x, y)) << x << "," << y;
    // After a complete run the text stands at 167 of 7 x 24 = 168 pixels, and 99.4 percent is
    // shown as 99.
    EXPECT_EQ(effect.progress_text(), "DOF  167 / 168 pixels  99 %");
}

TEST_F(dof_effect_test, a_pixel_of_radius_3_spreads_over_the_17_elements_of_its_disc)
{
    put_spot(3, 10);
    apply();
    // The weight of a radius 3 kernel, one over the 5 + 3 + 3 elements of rows 0 to 2. The 17
    // elements together weigh 17/11, not 1; dividing each destination by the weight it received
    // makes up for that.
    const float w = 1.0f / 11.0f;
    int changed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dx = std::abs(x - 3);
            const int dy = std::abs(y - 10);
            // Rows -2..2; columns -2..2 in row 0, -1..1 in the others.
            const bool in_disc = (dy == 0 && dx <= 2) || (dy <= 2 && dx <= 1);
            const std::string where = std::to_string(x) + "," + std::to_string(y);
            if (x == 3 && y == 10) {
                // It received nothing but its own share.
                expect_color_near(image.at(x, y), spot, where);
            } else if (in_disc) {
                // The sharp background pixel keeps its own weight of 1 beside the spot's 1/11.
                expect_color_near(image.at(x, y), shared(w), where);
                ++changed;
            } else {
                ASSERT_EQ(image.at(x, y), background) << where;
            }
        }
    }
    // The 17 elements less the centre. The spot is at column 3 of 7 and row 10 of 24, so the disc
    // covers columns 1 to 5 and rows 8 to 12 and none of it is cut off.
    EXPECT_EQ(changed, 16);
}

TEST_F(dof_effect_test, on_black_a_blurred_pixel_gives_a_twelfth_of_its_colour_to_each_neighbour)
{
    // Filling has to come before put_spot(), or it would erase the spot.
    image.fill(color_t<float>());
    put_spot(3, 10);
    apply();
    // Black adds no colour but still counts with weight 1, so the result is (spot / 11) / (1 +
    // 1/11) = spot / 12. The second pixel checked is the far end of row 0, two columns from the
    // centre, where the weight is the same.
    expect_color_near(image.at(4, 11), spot / 12.0f, "4,11");
    expect_color_near(image.at(1, 10), spot / 12.0f, "1,10");
}

TEST_F(dof_effect_test, kernel_elements_outside_the_image_are_dropped)
{
    effect.set_intensity(intensity_for_radius_2);
    put_spot(0, 0);
    apply();
    // Radius 2: the centre, the row neighbours and the column neighbours, weight 1/4;
    // only (1, 0) and (0, 1) of them lie inside the image.
    expect_color_near(image.at(0, 0), spot, "0,0");
    // The weight of the dropped elements is not passed on to the remaining ones: the neighbour
    // receives 1/4 as it would in the middle of the image, giving a red of (0.2 + 0.25) / 1.25 =
    // 0.36.
    expect_color_near(image.at(1, 0), shared(0.25f), "1,0");
    expect_color_near(image.at(0, 1), shared(0.25f), "0,1");
    // A radius 2 disc has half widths 2 and 1, so it reaches neither the diagonal neighbour nor a
    // pixel two columns away.
    EXPECT_EQ(image.at(1, 1), background);
    EXPECT_EQ(image.at(2, 0), background);
}

TEST_F(dof_effect_test, with_a_partial_area_the_whole_image_is_blurred_but_only_the_area_written)
{
    put_spot(3, 10);
    // The area holds the spot's right half: columns 3 .. 6 of rows 9 .. 11.
    apply(wxRect(3, 9, 4, 3));
    // The colours equal those of a run over the whole image; the area does not change the weights.
    expect_color_near(image.at(4, 10), shared(1.0f / 11.0f), "4,10");
    expect_color_near(image.at(4, 9), shared(1.0f / 11.0f), "4,9");
    // Outside the area: read as a source, never written.
    EXPECT_EQ(image.at(2, 10), background);
    // This pixel and the one before it belong to the spot's disc, so both would have changed if
    // the area had covered them.
    EXPECT_EQ(image.at(3, 8), background);
}

TEST_F(dof_effect_test, a_stop_abandons_the_blur_without_writing)
{
    put_spot(3, 10);
    const hdri before = image;
    // The stop is requested before the run begins, so no pixel is counted, yet the total of 168 is
    // already in the progress text.
    renderer.set_stop_requested(true);
    apply();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(image.at(x, y), before.at(x, y)) << x << "," << y;
    EXPECT_EQ(effect.progress_text(), "DOF  0 / 168 pixels  0 %");
}

TEST_F(dof_effect_test, without_a_captured_camera_every_pixel_stays_sharp)
{
    // Everything except prepare() is done as in the fixture, so the missing camera alone keeps the
    // spot sharp. The accessor is built by hand because the fixture's apply() runs its own effect.
    dof_effect fresh;
    fresh.add_creator(new circle_dof_matrix_creator);
    fresh.set_use_dof(true);
    fresh.set_intensity(intensity_for_radius_3);
    put_spot(3, 10);
    const hdri before = image;
    rendering_image_accessor accessor(&image, &depths, &normals, wxRect(0, 0, width, height));
    fresh.apply(accessor, renderer);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(image.at(x, y), before.at(x, y)) << x << "," << y;
}

TEST_F(dof_effect_test, pixels_nearer_than_the_lens_focal_length_stay_sharp)
{
    // Depth 5 is the focal length itself (infinite image distance), depth 2 lies in
    // front of it (negative image distance).
    image.at(1, 1) = spot;
    // Image distance is depth x 5 / (depth - 5). Depth 5 divides by zero and depth 2 gives 10 /
    // -3, about -3.3; neither yields a usable radius, and the pixel has to count as sharp. The
    // spot colour makes it visible if one of them spreads after all.
    depths.at(1, 1) = 5.0f;
    image.at(5, 20) = spot;
    depths.at(5, 20) = 2.0f;
    const hdri before = image;
    apply();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(image.at(x, y), before.at(x, y)) << x << "," << y;
}

TEST_F(dof_effect_test, an_enormous_radius_is_bounded_and_keeps_the_colours_finite)
{
    // A focus almost at the camera makes the far pixels' radius about 1e7 pixels.
    camera.state().focus = vector(0, 0, -1e-6f);
    rendering_scene scene(0);
    scene.set_camera(&camera);
    // The fixture prepared the effect with the old focus, so the moved camera takes effect only
    // after this call.
    effect.prepare(scene);
    depths.fill(1e8f);
    put_spot(3, 10);
    // put_spot() has just set this pixel to the ordinary blurred depth; it goes back to the far
    // depth of all the others.
    depths.at(3, 10) = 1e8f;
    apply();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const color_t<float>& c = image.at(x, y);
            // The final division would turn a destination without any weight, or an overflowing
            // sum, into NaN or infinity.
            ASSERT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b)) << x << "," << y;
        }
    }
    // Every pixel reaches every other: the spot is spread over the whole image.
    EXPECT_GT(image.at(0, 0).r, background.r);
}

// The round kernel of a radius, its weights read through a count; `graded` weighs each
// element by its column, so that a row is no longer of one weight.
class counted_kernel : public dof_matrix {
public:
    // Keeps a reference to a counter that belongs to the creator, so the kernel must not outlive
    // that creator.
    counted_kernel(int radius, bool graded, long long& weight_reads)
        : circle_(radius), graded_(graded), weight_reads_(weight_reads)
    {
    }
    void row_extent(int row, int& first, int& end) const override { circle_.row_extent(row, first, end); }
    void row_range(int& first, int& end) const override { circle_.row_range(first, end); }
    float weight(float x, float y) const override
    {
        // Counting works in a const method because the counter is reached through a reference. In
        // the graded kernel column 0 keeps the disc's weight and column 2 or -2 gets 1.5 times as
        // much.
        ++weight_reads_;
        return circle_.weight(x, y) * (graded_ ? 1.0f + 0.25f * std::fabs(x) : 1.0f);
    }
    // A promise that one weight holds for a whole row, which lets the effect read it once. The
    // graded kernel has to answer false, or a single value would be used for unequal elements.
    bool uniform_rows() const override { return !graded_; }

private:
    circle_dof_matrix circle_;
    bool graded_;
    long long& weight_reads_;
};

// Hands out counting kernels of either kind. All kernels made by one creator add to the same
// total, whatever their radius.
class counted_creator : public dof_matrix_creator {
public:
    explicit counted_creator(bool graded) : graded_(graded) {}
    std::unique_ptr<dof_matrix> create(int radius, float, float) const override
    {
        return std::make_unique<counted_kernel>(radius, graded_, weight_reads);
    }
    std::string name() const override { return graded_ ? "graded" : "counted circle"; }
    wxString label() const override { return name(); }
    // Mutable because create() is const but has to give each kernel a counter it can write to.
    mutable long long weight_reads = 0;

private:
    bool graded_;
};

// The blur as its definition reads: every pixel adds its colour times each element's
// weight to the element's destination, and every destination is divided by the
// weights it received. The radii come from the effect's own kernels through
// `radius_of`.
hdri scattered_element_by_element(const hdri& source, const std::vector<int>& radius_of, const dof_matrix_creator& creator)
{
    const int w = source.width();
    const int h = source.height();
    hdri sums(w, h, color_t<float>());
    std::vector<float> weights(static_cast<std::size_t>(w) * h, 0.0f);
    std::map<int, std::unique_ptr<dof_matrix>> kernels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const color_t<float> c = source.at(x, y);
            const int r = radius_of[static_cast<std::size_t>(y) * w + x];
            // A radius of 1 is a single element of weight 1, in the graded kernel too, so this
            // shortcut gives what the kernel would.
            if (r <= 1) {
                sums.at(x, y) += c;
                weights[static_cast<std::size_t>(y) * w + x] += 1.0f;
                continue;
            }
            // The map creates an empty slot on first use and the reference fills it, so each
            // radius is built once.
            std::unique_ptr<dof_matrix>& kernel = kernels[r];
            if (!kernel) kernel = creator.create(r, 0.0f, 0.0f);
            int row_first = 0;
            int row_end = 0;
            kernel->row_range(row_first, row_end);
            for (int j = row_first; j < row_end; ++j) {
                int first = 0;
                int end = 0;
                kernel->row_extent(j, first, end);
                for (int q = first; q < end; ++q) {
                    // An element outside the image adds neither colour nor weight, so nothing has
                    // to be corrected for it later.
                    if (x + q < 0 || x + q >= w || y + j < 0 || y + j >= h) continue;
                    const float weight = kernel->weight(static_cast<float>(q), static_cast<float>(j));
                    sums.at(x + q, y + j) += c * weight;
                    weights[static_cast<std::size_t>(y + j) * w + x + q] += weight;
                }
            }
        }
    }
    // No divisor is zero: every pixel lies in its own disc and gives itself a positive weight.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) sums.at(x, y) /= weights[static_cast<std::size_t>(y) * w + x];
    return sums;
}

TEST(dof_effect_wide_blur_test, matches_the_element_by_element_scatter_and_reads_a_round_kernel_once_per_row)
{
    // 40 x 24 pixels at intensity 30.5: depth 10 is sharp, depth 15 has radius 10, and
    // depth 1e8 (a missed ray) radius 30, whose disc has 59 rows and about 2,800
    // elements.
    constexpr int w = 40;
    constexpr int h = 24;
    hdri source(w, h);
    depth_buffer depths(w, h);
    std::vector<int> radius_of(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            source.at(x, y) = color_t<float>(0.05f * x, 0.03f * y, (x * 7 + y * 3) % 5 * 0.2f);
            // Mixes the depths so that neighbours differ and wide discs overlap sharp pixels.
            // Pixel (0, 0) gives 0 and is far away, (0, 1) gives 5 % 4 = 1 and has depth 15, (1,
            // 0) gives 3 and is sharp.
            const int kind = (x * 3 + y * 5) % 4;
            depths.at(x, y) = kind == 0 ? 1e8f : kind == 1 ? 15.0f : 10.0f;
            // The radii at intensity 30.5 and height 24: depth 15 gives 30.5 / 3 = 10.17, hence
            // 10. At depth 1e8 the image distance is practically the focal length 5, so |10 - 5| x
            // 30.5 / 5 = 30.5, hence 30.
            radius_of[static_cast<std::size_t>(y) * w + x] = kind == 0 ? 30 : kind == 1 ? 10 : 1;
        }
    }
    default_rendering_camera camera;
    camera.state().pos = vector(0, 0, 0);
    camera.state().focus = vector(0, 0, -10);
    camera.state().zoom = 10.0f;
    rendering_scene scene(0);
    scene.set_camera(&camera);
    stoppable_renderer renderer;
    pixel_buffer<vector> normals(w, h);
    // The first round has one weight per row, the second has weights that change along it, so the
    // effect is checked with and without the promise of uniform rows.
    for (const bool graded : {false, true}) {
        SCOPED_TRACE(graded ? "weights graded along each row" : "round kernel of one weight");
        dof_effect effect;
        // A new creator for each round starts its count at zero.
        auto* creator = new counted_creator(graded);
        effect.add_creator(creator);
        effect.set_use_dof(true);
        effect.set_intensity(30.5f);
        effect.prepare(scene);
        hdri image = source;
        rendering_image_accessor accessor(&image, &depths, &normals, wxRect(0, 0, w, h));
        effect.apply(accessor, renderer);
        // Taken before the reference runs, because that uses the same creator and would add its
        // own reads to the count.
        const long long reads = creator->weight_reads;
        // Starts from the untouched source, since the image now holds the blurred result.
        const hdri expected = scattered_element_by_element(source, radius_of, *creator);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const color_t<float> a = image.at(x, y);
                const color_t<float> e = expected.at(x, y);
                // A tolerance is needed because a destination can collect shares from many of the
                // 960 pixels, and the rounding of such a float sum depends on how it is added up.
                ASSERT_NEAR(a.r, e.r, 1e-5f) << x << "," << y;
                ASSERT_NEAR(a.g, e.g, 1e-5f) << x << "," << y;
                ASSERT_NEAR(a.b, e.b, 1e-5f) << x << "," << y;
            }
        }
        // A kernel of one weight per row is read once per row inside the image: at
        // most 59 reads for each pixel, where element by element took up to 2,800.
        if (!graded) {
            // The limit is 960 pixels x 59 rows = 56,640 reads. It applies to the uniform kernel
            // only, because graded weights have to be read element by element.
            EXPECT_LE(reads, static_cast<long long>(w) * h * 59);
        }
    }
}

} // namespace
} // namespace pelarn::test
