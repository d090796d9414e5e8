// The fog effect: properties, saving, and the blend toward the fog colour by depth
// on small hand-made buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "rendering/effects/effect_test_support.h"
#include "rendering/effects/fog_effect.h"
#include "rendering/rendering_image_accessor.h"

namespace pelarn::test {
namespace {

// Runs the fog effect on small buffers with known depths and compares single pixels with
// hand-computed colours. The property tests use an effect alone, with an event recorder and an
// in-memory document part. The apply tests share a fixture: a test sets depths and fog properties
// first, then calls apply, which wraps the fixture's buffers in an accessor, and reads the result
// from the same image. Progress text serves as a second witness, showing how far a run came before
// it ended.
const color_t<float> grey(0.5f, 0.5f, 0.5f);
const color_t<float> white(1.0f, 1.0f, 1.0f);

TEST(fog_effect_properties_test, construct_with_the_defaults_and_the_names)
{
    const fog_effect e;
    EXPECT_FALSE(e.use_fog());
    EXPECT_EQ(e.depth_start(), 1000.0f);
    EXPECT_EQ(e.depth_end(), 10000.0f);
    EXPECT_EQ(e.fog_color(), color_t<float>());
    EXPECT_EQ(e.fog_alpha(), 1.0f);
    EXPECT_EQ(e.id(), "fog_effect");
    EXPECT_EQ(e.label(), "Fog");
    EXPECT_STREQ(e.type()->name, "fog_effect");
    EXPECT_EQ(e.progress_text(), "Fog  0 / 0 pixels  0 %");
}

TEST(fog_effect_properties_test, setters_fire_once_per_change_and_reset_restores_the_defaults)
{
    fog_effect e;
    event_recorder recorder(e.property_changed);
    e.set_use_fog(true);
    e.set_depth_start(-5.0f);
    e.set_depth_end(3.0f);
    // The second call passes the colour already held, so it must add no event; the list below has
    // five names for six calls.
    e.set_fog_color(grey);
    e.set_fog_color(grey);
    e.set_fog_alpha(2.0f);
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"use_fog", "depth_start", "depth_end", "fog_color", "fog_alpha"}));
    // Events arrive in the order of the calls, so index 3 is the colour change.
    EXPECT_EQ(boost::any_cast<fog_effect*>(recorder.events[3].sender()), &e);
    EXPECT_EQ(boost::any_cast<color_t<float>>(recorder.events[3].new_value()), grey);

    // Cleared so that the comparison below sees only the events of the reset. All five properties
    // differ from their defaults by now, so the reset has to report each of them.
    recorder.events.clear();
    e.reset();
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"use_fog", "depth_start", "depth_end", "fog_color", "fog_alpha"}));
    EXPECT_EQ(e.depth_end(), 10000.0f);
    EXPECT_EQ(e.fog_color(), color_t<float>());
}

TEST(fog_effect_properties_test, saves_its_properties_and_reads_them_back)
{
    memory_part part;
    {
        fog_effect e;
        e.set_use_fog(true);
        e.set_depth_start(10.0f);
        e.set_depth_end(20.5f);
        e.set_fog_color(color_t<float>(0.25f, 0.5f, 1.0f));
        e.set_fog_alpha(0.75f);
        document_serializer writer = part.writer();
        e.serialize(writer);
    }
    EXPECT_EQ(part.property_text("depth_start"), "10");
    EXPECT_EQ(part.property_text("depth_end"), "20.5");
    EXPECT_EQ(part.property_text("fog_color"), "0.25 0.5 1");
    EXPECT_EQ(part.property_text("fog_alpha"), "0.75");
    EXPECT_EQ(part.property_text("use_fog"), "1");

    // With its element gone, the alpha has nothing to be read from and must keep the value set
    // beforehand.
    part.remove_property("fog_alpha");
    fog_effect e;
    e.set_fog_alpha(0.1f);
    // Connected after set_fog_alpha, so the recorder sees only what reading fires: a single event
    // named "all" instead of one for each property.
    event_recorder recorder(e.property_changed);
    document_serializer reader = part.reader();
    e.serialize(reader);
    EXPECT_TRUE(e.use_fog());
    EXPECT_EQ(e.depth_start(), 10.0f);
    EXPECT_EQ(e.depth_end(), 20.5f);
    EXPECT_EQ(e.fog_color(), color_t<float>(0.25f, 0.5f, 1.0f));
    EXPECT_EQ(e.fog_alpha(), 0.1f);  // absent: kept
    EXPECT_EQ(recorder.names(), std::vector<std::string>{"all"});
}

// A 4 x 3 grey image whose pixels lie at chosen depths.
class fog_apply_test : public ::testing::Test {
protected:
    fog_apply_test() : image(4, 3, grey), depths(4, 3), normals(4, 3)
    {
        // 500 lies before the default start of 1000, so a pixel stays grey unless a test moves it
        // or the range.
        depths.fill(500.0f);
        fog.set_use_fog(true);
    }

    void apply(const wxRect& area = wxRect(0, 0, 4, 3))
    {
        // The accessor is given pointers to the fixture's buffers, so the effect's changes show up
        // directly in image. A second apply in the same test works on the result of the first.
        rendering_image_accessor accessor(&image, &depths, &normals, area);
        fog.apply(accessor, renderer);
    }

    hdri image;
    depth_buffer depths;
    pixel_buffer<vector> normals;
    fog_effect fog;
    stoppable_renderer renderer;
};

struct fog_case {
    const char* name;
    float depth_start;
    float depth_end;
    color_t<float> color;
    float alpha;
    float depth;
    color_t<float> expected;  // what a grey pixel at the depth becomes
};

// GoogleTest finds this overload through the namespace of fog_case and prints the case name in
// failure messages instead of raw bytes.
void PrintTo(const fog_case& c, std::ostream* out)
{
    *out << c.name;
}

class fog_depth_test : public fog_apply_test, public ::testing::WithParamInterface<fog_case> {};

TEST_P(fog_depth_test, blends_toward_the_fog_colour_by_depth)
{
    const fog_case& c = GetParam();
    fog.set_depth_start(c.depth_start);
    fog.set_depth_end(c.depth_end);
    fog.set_fog_color(c.color);
    fog.set_fog_alpha(c.alpha);
    // Only this pixel gets the depth of the case; the others stay at 500.
    depths.at(2, 1) = c.depth;
    apply();
    // Exact comparison works because the expected values, such as 0.5625, are exact binary
    // fractions.
    EXPECT_EQ(image.at(2, 1), c.expected);
}

const color_t<float> black;

// The blend is o x pixel + (1 - o) x fog, with t = (end - depth) / (end - start) limited to 0 .. 1
// and o = 1 - alpha x (1 - t). For depth 50 with start 100 and end 0, t = -50 / -100 = 0.5, giving
// 0.5 x 0.5 + 0.5 x 1 = 0.75. Case names become part of the test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    depths, fog_depth_test,
    ::testing::Values(
        // Defaults: 1000 .. 10000, black, full strength.
        fog_case{"nearer_than_the_start", 1000, 10000, black, 1.0f, 500.0f, grey},
        fog_case{"at_the_start", 1000, 10000, black, 1.0f, 1000.0f, grey},
        // t = 0.5, o = 0.5: the colour is halved.
        fog_case{"half_way", 1000, 10000, black, 1.0f, 5500.0f, color_t<float>(0.25f, 0.25f, 0.25f)},
        fog_case{"at_the_end", 1000, 10000, black, 1.0f, 10000.0f, black},
        fog_case{"background", 1000, 10000, black, 1.0f, 1e8f, black},
        // Beyond the end with half strength toward white: 0.5 x 0.5 + 0.5 x 1.
        fog_case{"half_strength", 0, 100, white, 0.5f, 200.0f, color_t<float>(0.75f, 0.75f, 0.75f)},
        // t = 0.75, o = 1 - 0.5 x 0.25 = 0.875: 0.875 x 0.5 + 0.125 x 1.
        fog_case{"quarter_way_half_strength", 0, 100, white, 0.5f, 25.0f,
                 color_t<float>(0.5625f, 0.5625f, 0.5625f)},
        // Start beyond the end: pixels nearer than the end get the full fog,
        // those beyond the start none.
        fog_case{"reversed_near", 100, 0, white, 1.0f, -5.0f, white},
        fog_case{"reversed_far", 100, 0, white, 1.0f, 150.0f, grey},
        fog_case{"reversed_between", 100, 0, white, 1.0f, 50.0f, color_t<float>(0.75f, 0.75f, 0.75f)},
        // Start and end equal: clear before, full fog from that depth on.
        fog_case{"no_ramp_nearer", 100, 100, white, 1.0f, 99.0f, grey},
        fog_case{"no_ramp_at", 100, 100, white, 1.0f, 100.0f, white},
        fog_case{"no_ramp_beyond", 100, 100, white, 1.0f, 101.0f, white}),
    [](const ::testing::TestParamInfo<fog_case>& info) { return std::string(info.param.name); });

TEST_F(fog_apply_test, does_nothing_when_off_or_without_strength)
{
    // Far beyond the default end, where active fog would turn the pixel black; grey therefore
    // proves that the effect was skipped.
    depths.fill(1e8f);
    fog.set_use_fog(false);
    apply();
    EXPECT_EQ(image.at(0, 0), grey);
    fog.set_use_fog(true);
    fog.set_fog_alpha(0.0f);
    apply();
    EXPECT_EQ(image.at(0, 0), grey);
    // A skipped run leaves even the pixel total at 0.
    EXPECT_EQ(fog.progress_text(), "Fog  0 / 0 pixels  0 %");
}

TEST_F(fog_apply_test, touches_only_the_area_and_counts_its_pixels)
{
    depths.fill(1e8f);
    apply(wxRect(1, 1, 2, 2));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ(image.at(x, y), inside ? black : grey) << x << "," << y;
        }
    }
    // The last pixel of a 2 x 2 area: 3 of 4 done.
    EXPECT_EQ(fog.progress_text(), "Fog  3 / 4 pixels  75 %");
}

TEST_F(fog_apply_test, stops_between_rows_when_the_renderer_is_stopped)
{
    depths.fill(1e8f);
    // Raised before apply, so the run must end before its first row. The total of 12 is already
    // set by then, unlike the 0 / 0 of an effect that is off.
    renderer.set_stop_requested(true);
    apply();
    EXPECT_EQ(image.at(0, 0), grey);
    EXPECT_EQ(fog.progress_text(), "Fog  0 / 12 pixels  0 %");
}

} // namespace
} // namespace pelarn::test
