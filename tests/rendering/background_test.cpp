/*
 * Tests rendering_back, the scene's background, which is either two hemisphere colours or an
 * environment image and also serves as a light. The first tests look up colours and convert
 * between directions and pixels for both map types, then follow property events, image loading,
 * reset and saving. The lighting tests call prepare() and average many illuminate() samples,
 * comparing the result with a known irradiance or with an independent estimate built on
 * background(). The last test calls prepare_emission() and checks every emitted photon against the
 * disc it should start from. Random sources have fixed seeds, and image files live in a temporary
 * folder made for each test.
 */
#include "rendering/rendering_back.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/angle.h"
#include "core/document.h"
#include "core/history.h"
#include "core/static_object.h"
#include "core/static_object_registry.h"
#include "io/document_serializer.h"
#include "io/pelarn_file_handler.h"
#include "rendering/bounding_box_measures.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"
#include "rendering/sampler.h"
#include "support/test_helpers.h"
#include "util/xml_document.h"

namespace pelarn {
namespace {

// The property names a background fires, in order.
class event_log {
public:
    // The slot captures this, so the log must stay where it was built: a moved log would leave the
    // slot writing to the old object. Events fired before construction are not seen, and tests use
    // that by creating the log only after their setup.
    explicit event_log(rendering_back& back)
        : connection_(back.property_changed.connect([this](property_event_args e) { events.push_back(e); }))
    {
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const property_event_args& e : events) n.push_back(e.name());
        return n;
    }
    // Public because tests also clear it between steps and read the sender and the old and new
    // values, which names() leaves out.
    std::vector<property_event_args> events;

private:
    // Declared after events, so it is destroyed first: the slot is disconnected before the vector
    // it writes to goes away.
    boost::signals2::scoped_connection connection_;
};

// The tolerance is absolute and applies to each channel by itself. Callers that want a relative
// one scale it by the expected size.
void expect_color_near(const color_t<float>& actual, const color_t<float>& expected, float tolerance)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

// A background with an image of w x h loaded from a file in `folder`, pixel (u, v)
// coloured by `colour`.
template <class Colour>
std::string write_image(const std::string& folder, const std::string& name, int w, int h, Colour colour)
{
    // Calls colour once per pixel, row by row, with u as the column and v as the row. The returned
    // path can go straight to load_image().
    hdri image(w, h);
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) image.at(u, v) = colour(u, v);
    const std::string path = folder + "/" + name;
    image.save(path);
    return path;
}

class background_test : public ::testing::Test {
protected:
    // Each test gets its own folder, so files with the same name, such as env.exr, do not meet.
    // TearDown removes it with all it holds.
    void SetUp() override { folder_ = test::make_temp_dir("pelarn_background_"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    template <class Colour>
    std::string image_file(const std::string& name, int w, int h, Colour colour)
    {
        return write_image(folder_, name, w, h, colour);
    }

    std::string folder_;
};

// --- Colours without an image ---

struct hemisphere_case {
    const char* name;
    vector direction;
    // Picks the expected colour. The horizontal case has y = 0 and expects the lower colour, so
    // the upper one needs y strictly above 0, however small: 0.01 in an unnormalised direction is
    // enough.
    bool above;
};

// googletest finds PrintTo by argument-dependent lookup and prints the name for a failing case.
// Without it a struct would show up as raw bytes.
void PrintTo(const hemisphere_case& c, std::ostream* os) { *os << c.name; }

class background_hemisphere_test : public ::testing::TestWithParam<hemisphere_case> {};

TEST_P(background_hemisphere_test, takes_the_colour_of_the_hemisphere)
{
    rendering_back back;
    back.set_above_color(color_t<float>(0.1f, 0.2f, 0.3f));
    back.set_below_color(color_t<float>(0.5f, 0.25f, 0.125f));
    // The intensity multiplies either colour: the upper red of 0.1 becomes 0.2, the lower red of
    // 0.5 becomes 1.
    back.set_intensity(2.0f);
    const color_t<float> expected = GetParam().above ? color_t<float>(0.2f, 0.4f, 0.6f) : color_t<float>(1, 0.5f, 0.25f);
    EXPECT_EQ(back.background(GetParam().direction), expected);
}

INSTANTIATE_TEST_SUITE_P(cases, background_hemisphere_test,
                         ::testing::Values(hemisphere_case{"straight_up", vector(0, 1, 0), true},
                                           hemisphere_case{"slightly_up_unnormalised", vector(5, 0.01f, 3), true},
                                           hemisphere_case{"horizontal", vector(1, 0, 0), false},
                                           hemisphere_case{"down", vector(0, -1, 0), false}),
                         [](const ::testing::TestParamInfo<hemisphere_case>& info) {
                             return std::string(info.param.name);
                         });

// --- Projections ---

struct pixel_case {
    const char* name;
    rendering_back_map_type map;
    vector direction;
    // The expected column and row hold for an image of 64 x 32. In the spherical map the azimuth
    // from +z toward +x spans the width, so +x, a quarter turn, is column 64 / 4 = 16 and -z is
    // column 32. The angle from straight up spans the height, so the horizon is row 16.
    float u;
    float v;
};

void PrintTo(const pixel_case& c, std::ostream* os) { *os << c.name; }

class background_projection_test : public background_test, public ::testing::WithParamInterface<pixel_case> {};

TEST_P(background_projection_test, maps_directions_to_pixels)
{
    const pixel_case& c = GetParam();
    rendering_back back;
    // The pixels themselves do not matter here, but the size does: every expected u and v in the
    // cases is worked out for 64 x 32.
    back.load_image(image_file("env.hdr", 64, 32, [](int, int) { return color_t<float>(1, 1, 1); }));
    back.set_map_type(c.map);
    // Starts from -1, a value no case expects, so an output that was left unset would fail the
    // comparison.
    float u = -1;
    float v = -1;
    back.direction_to_pixel(c.direction, u, v);
    EXPECT_NEAR(u, c.u, 1e-3f);
    EXPECT_NEAR(v, c.v, 1e-3f);
}

const auto spherical = rendering_back_map_type::spherical;
const auto probe = rendering_back_map_type::probe;

INSTANTIATE_TEST_SUITE_P(
    cases, background_projection_test,
    ::testing::Values(pixel_case{"spherical_forward", spherical, vector(0, 0, 1), 0, 16},
                      pixel_case{"spherical_backward", spherical, vector(0, 0, -1), 32, 16},
                      pixel_case{"spherical_right", spherical, vector(1, 0, 0), 16, 16},
                      pixel_case{"spherical_up", spherical, vector(0, 1, 0), 0, 0},
                      // Straight down lands on row H, clamped to the last row.
                      pixel_case{"spherical_down", spherical, vector(0, -1, 0), 0, 31},
                      pixel_case{"probe_forward", probe, vector(0, 0, 1), 32, 16},
                      // phi pi/2: u = (sin(pi/4) + 1) W / 2
                      pixel_case{"probe_right", probe, vector(1, 0, 0), 54.627417f, 16},
                      // theta 0: v = (1 - sin(pi/4)) H / 2
                      pixel_case{"probe_up", probe, vector(0, 1, 0), 32, 4.6862915f}),
    [](const ::testing::TestParamInfo<pixel_case>& info) { return std::string(info.param.name); });

TEST_F(background_test, pixel_and_direction_invert_each_other)
{
    rendering_back back;
    back.load_image(image_file("env.hdr", 64, 32, [](int, int) { return color_t<float>(1, 1, 1); }));
    // The fixed seed makes the same 200 pixels per map come up on every run, so a failure can be
    // repeated.
    std::mt19937 rng(9);
    for (rendering_back_map_type map : {spherical, probe}) {
        back.set_map_type(map);
        // Away from the clamped edges (and, for the probe, within the rows that
        // carry directions).
        std::uniform_real_distribution<float> us(1.0f, 63.0f);
        // In the probe map straight up is row (1 - sin(pi/4)) * 16 = 4.69, so rows above that hold
        // no direction and could not come back to themselves. The range starts at 5, and 27
        // mirrors it about the middle row 16.
        std::uniform_real_distribution<float> vs(map == probe ? 5.0f : 1.0f, map == probe ? 27.0f : 31.0f);
        for (int i = 0; i < 200; ++i) {
            const float u = us(rng);
            const float v = vs(rng);
            const vector d = back.pixel_to_direction(u, v);
            EXPECT_NEAR(d.length(), 1.0f, 1e-5f);
            float u2 = 0;
            float v2 = 0;
            back.direction_to_pixel(d, u2, v2);
            // The tolerance is in pixels. The map type is added as a number because both maps run
            // through the same lines.
            EXPECT_NEAR(u2, u, 2e-3f) << static_cast<int>(map);
            EXPECT_NEAR(v2, v, 2e-3f) << static_cast<int>(map);
        }
    }
}

TEST(background_image_test, projections_need_an_image)
{
    // Without an image there is no width or height to scale by, so both conversions throw instead
    // of returning a pixel or a direction.
    rendering_back back;
    float u = 0;
    float v = 0;
    EXPECT_THROW_MESSAGE(back.direction_to_pixel(vector(0, 1, 0), u, v), std::logic_error, "image not loaded");
    EXPECT_THROW_MESSAGE(back.pixel_to_direction(0, 0), std::logic_error, "image not loaded");
}

TEST_F(background_test, an_image_is_looked_up_bilinearly_and_scaled_by_the_intensity)
{
    rendering_back back;
    // Column u has red u / 64; every row alike.
    back.load_image(image_file("ramp.exr", 64, 32, [](int u, int) {
        return color_t<float>(static_cast<float>(u) / 64.0f, 0.5f, 0.0f);
    }));
    // With this factor column 16 gives red 16 / 64 * 2 = 0.5, and the constant green of 0.5 gives
    // 1.
    back.set_intensity(2.0f);
    // (1, 0, 0) is column 16 exactly; half a pixel further is between 16 and 17.
    expect_color_near(back.background(vector(1, 0, 0)), color_t<float>(0.5f, 1.0f, 0.0f), 2e-3f);
    // The azimuth of column 16.5, where red must be 16.5 / 32 = 0.515625. Taking the nearest pixel
    // would give 0.5 or 0.53125, both off by 0.0156 and well outside the tolerance of 0.002.
    const float phi = 2.0f * pi * 16.5f / 64.0f;
    expect_color_near(back.background(vector(std::sin(phi), 0, std::cos(phi))),
                      color_t<float>(16.5f / 32.0f, 1.0f, 0.0f), 2e-3f);
}

// --- Properties ---

TEST(background_property_test, setters_fire_only_on_change)
{
    rendering_back back;
    event_log log(back);
    back.set_above_color(color_t<float>(1, 0, 0));
    // Repeats the value just set, so it must fire nothing: eight setter calls leave seven names in
    // the log.
    back.set_above_color(color_t<float>(1, 0, 0));
    back.set_below_color(color_t<float>(0, 1, 0));
    back.set_intensity(0.5f);
    back.set_fit_image_center(true);
    back.set_use_ibl(true);
    back.set_map_type(probe);
    back.set_sampling_count(8);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"above_color", "below_color", "intensity", "fit_image_center",
                                                     "use_ibl", "map_type", "sampling_count"}));
    const property_event_args& e = log.events.front();
    // any_cast needs the exact stored type and throws otherwise, so these lines also fix that the
    // sender is stored as rendering_back* and the values as color_t<float>.
    EXPECT_EQ(boost::any_cast<rendering_back*>(e.sender()), &back);
    EXPECT_EQ(boost::any_cast<color_t<float>>(e.old_value()), color_t<float>());
    EXPECT_EQ(boost::any_cast<color_t<float>>(e.new_value()), color_t<float>(1, 0, 0));
}

TEST(background_property_test, a_sampling_count_below_one_is_one)
{
    rendering_back back;
    event_log log(back);
    // The count is limited to 1 before it is compared with the current one. From the default of
    // 32, setting 0 stores 1 and fires; setting -5 then comes to 1 again and fires nothing. The
    // event reports the stored 1, not the requested 0.
    back.set_sampling_count(0);
    EXPECT_EQ(back.sampling_count(), 1);
    back.set_sampling_count(-5);
    EXPECT_EQ(log.names(), std::vector<std::string>{"sampling_count"});
    EXPECT_EQ(boost::any_cast<int>(log.events[0].new_value()), 1);
}

TEST(background_property_test, is_registered_without_a_factory)
{
    // The type can be found by its name, but its factory is null, so nothing can be created
    // through the type entry. The default sampling count of 32 checked here is the one reset()
    // must bring back.
    rendering_back back;
    ASSERT_NE(find_type("rendering_back"), nullptr);
    EXPECT_EQ(back.type(), find_type("rendering_back"));
    EXPECT_EQ(back.type()->factory, nullptr);
    EXPECT_EQ(back.light_type(), rendering_light::area_light_type);
    EXPECT_EQ(back.sampling_count(), 32);
}

// --- Image ---

TEST_F(background_test, loading_an_image_names_it_and_makes_a_thumbnail)
{
    rendering_back back;
    event_log log(back);
    // The image is 20 x 10, yet the thumbnail must measure 80 x 80: its size does not follow the
    // image's shape.
    const std::string path = image_file("env.exr", 20, 10, [](int, int) { return color_t<float>(0.5f, 0.5f, 0.5f); });
    back.load_image(path);
    EXPECT_TRUE(back.is_image_loaded());
    EXPECT_EQ(back.image_filename(), path);
    ASSERT_TRUE(back.thumbnail().IsOk());
    EXPECT_EQ(back.thumbnail().GetWidth(), 80);
    EXPECT_EQ(back.thumbnail().GetHeight(), 80);
    // The order is part of the check: by the time is_image_loaded fires, the thumbnail and the
    // file name have been announced.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"thumbnail", "image_filename", "is_image_loaded"}));

    back.delete_image();
    EXPECT_FALSE(back.is_image_loaded());
    EXPECT_EQ(back.image_filename(), "");
    EXPECT_FALSE(back.thumbnail().IsOk());
}

TEST_F(background_test, a_failed_load_changes_nothing_and_keeps_the_image_before)
{
    // The failure is tried twice, first with no image and then over a loaded one, since the second
    // could lose the old image, its name or its thumbnail. Neither attempt may fire an event.
    rendering_back back;
    event_log log(back);
    EXPECT_THROW(back.load_image(folder_ + "/missing.exr"), std::exception);
    EXPECT_FALSE(back.is_image_loaded());
    EXPECT_EQ(back.image_filename(), "");
    EXPECT_TRUE(log.names().empty());

    const std::string path = image_file("env.exr", 8, 4, [](int, int) { return color_t<float>(1, 1, 1); });
    back.load_image(path);
    // Drops the events of the successful load, so the last check sees only what the failed one
    // fires.
    log.events.clear();
    EXPECT_THROW(back.load_image(folder_ + "/missing.hdr"), std::exception);
    EXPECT_TRUE(back.is_image_loaded());
    EXPECT_EQ(back.image_filename(), path);
    EXPECT_TRUE(back.thumbnail().IsOk());
    EXPECT_TRUE(log.names().empty());
}

TEST_F(background_test, reset_restores_every_default_and_fires_all_last)
{
    rendering_back back;
    back.set_above_color(color_t<float>(1, 1, 1));
    back.set_intensity(3);
    back.set_use_ibl(true);
    back.set_sampling_count(4);
    back.set_map_type(probe);
    back.set_fit_image_center(true);
    back.load_image(image_file("env.exr", 8, 4, [](int, int) { return color_t<float>(1, 1, 1); }));
    // Created after the setters and the load, so it records nothing but the events of reset()
    // itself.
    event_log log(back);
    back.reset();
    EXPECT_EQ(back.above_color(), color_t<float>());
    EXPECT_FALSE(back.is_image_loaded());
    EXPECT_EQ(back.intensity(), 1.0f);
    EXPECT_FALSE(back.use_ibl());
    EXPECT_FALSE(back.fit_image_center());
    EXPECT_EQ(back.sampling_count(), 32);
    EXPECT_EQ(back.map_type(), spherical);
    // Has to be an ASSERT: back() on an empty vector is undefined, so the test must stop here if
    // nothing was fired.
    ASSERT_FALSE(log.names().empty());
    EXPECT_EQ(log.names().back(), "all");
    EXPECT_TRUE(log.events.back().is_all());
}

// --- Saving and opening ---

class background_serialize_test : public background_test {
protected:
    // element_ is built from the root of file_, which is therefore declared, and so constructed,
    // before it.
    background_serialize_test()
        : file_("urn:pelarn:document", "pelarn-document"), element_(&append_element(file_.root(), "object"))
    {
    }

    // write() and read() build a serializer on the same element and differ only in the last
    // argument, true for saving and false for reading. Whatever write() stores is thus what a
    // later read() finds, with no file on disk.
    void write(rendering_back& back)
    {
        document_serializer s(element_, nullptr, true);
        back.serialize(s);
    }
    void read(rendering_back& back)
    {
        document_serializer s(element_, nullptr, false);
        back.serialize(s);
    }

    xml_document file_;
    // Belongs to the tree inside file_, so it is not freed here and is valid only as long as file_
    // is.
    xercesc::DOMElement* element_;
};

TEST_F(background_serialize_test, every_setting_reads_back)
{
    // The settings differ from the defaults, so a value that was not read back would show. The
    // fractions used are exact in binary, which lets EXPECT_EQ compare the floats after their trip
    // through text.
    rendering_back saved;
    saved.set_above_color(color_t<float>(0.25f, 0.5f, 1));
    saved.set_below_color(color_t<float>(0.125f, 0, 2));
    saved.set_intensity(1.5f);
    saved.set_fit_image_center(true);
    saved.set_sampling_count(7);
    saved.set_map_type(probe);
    saved.set_use_ibl(true);
    write(saved);

    rendering_back opened;
    event_log log(opened);
    read(opened);
    EXPECT_EQ(opened.above_color(), saved.above_color());
    EXPECT_EQ(opened.below_color(), saved.below_color());
    EXPECT_EQ(opened.intensity(), 1.5f);
    EXPECT_TRUE(opened.fit_image_center());
    EXPECT_EQ(opened.sampling_count(), 7);
    EXPECT_EQ(opened.map_type(), probe);
    EXPECT_TRUE(opened.use_ibl());
    EXPECT_FALSE(opened.is_image_loaded());
    // Values are stored without their own events; one "all" follows.
    EXPECT_EQ(log.names(), std::vector<std::string>{"all"});
}

TEST_F(background_serialize_test, absent_settings_keep_their_values_and_an_empty_name_keeps_the_image)
{
    // The element is still empty when it is read, so nothing in it mentions the intensity or an
    // image, and both must stay as they were set. Were a missing setting read as its default, the
    // intensity would fall back to 1.
    rendering_back back;
    back.set_intensity(4);
    back.load_image(image_file("env.exr", 8, 4, [](int, int) { return color_t<float>(1, 1, 1); }));
    read(back);  // nothing written
    EXPECT_EQ(back.intensity(), 4.0f);
    EXPECT_TRUE(back.is_image_loaded());
}

// The background as the renderer saves it: a sub-object of a static object.
class background_holder : public static_object {
public:
    std::string name() const override { return "background_test_holder"; }
    void serialize(document_serializer& s) override
    {
        // The settings go under an element of their own named "back". The same path serves saving
        // and loading, because the serializer passed in decides the direction.
        document_serializer sub = s.sub_object("back");
        back.serialize(sub);
    }
    void reset() override { back.reset(); }

    // Public so that the test can load, drop and inspect the image directly while the document
    // reaches it through serialize().
    rendering_back back;
};

TEST_F(background_serialize_test, an_image_beside_the_document_moves_with_it)
{
    document& doc = document::instance();
    // The document is one shared instance that outlives this test, so the handler is added only if
    // none for pelarn is there yet.
    if (!doc.find_file_handler("pelarn", true, true)) doc.add_file_handler(new pelarn_file_handler);
    doc.init();
    background_holder holder;
    // The registry is given the address of a local object, so the holder has to be taken out again
    // before the test returns. While it is registered, saving and loading the document also saves
    // and loads its background.
    static_object_registry::instance().add_static_object(&holder);

    const std::string first = folder_ + "/first";
    const std::string second = folder_ + "/second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    holder.back.load_image(write_image(first, "sky.exr", 8, 4, [](int, int) { return color_t<float>(0, 0.5f, 1); }));
    doc.save(first + "/scene.pelarn");
    // Looks for the bare file name as the element's whole text. With the folder in front of it the
    // ">" would not touch "sky.exr", and the document could not be moved together with its image.
    EXPECT_NE(test::read_file(first + "/scene.pelarn").find(">sky.exr<"), std::string::npos);

    std::filesystem::copy_file(first + "/scene.pelarn", second + "/scene.pelarn");
    std::filesystem::copy_file(first + "/sky.exr", second + "/sky.exr");
    // With the first folder gone, the load can succeed only if the name is resolved against the
    // folder of the document being opened. The image in memory is dropped as well, so that the
    // checks below see one that was read anew.
    std::filesystem::remove_all(first);
    holder.back.delete_image();
    doc.load(second + "/scene.pelarn");
    EXPECT_TRUE(holder.back.is_image_loaded());
    EXPECT_EQ(holder.back.image_filename(), second + "/sky.exr");
    expect_color_near(holder.back.image().at(3, 2), color_t<float>(0, 0.5f, 1), 1e-3f);

    // A document whose image is gone still opens, without the image.
    std::filesystem::remove(second + "/sky.exr");
    // The holder still has the image from the load before, so this also shows that opening a
    // document whose image can't be read does not leave the previous image in place.
    doc.load(second + "/scene.pelarn");
    EXPECT_FALSE(holder.back.is_image_loaded());

    // Unregisters the holder before the document is set up afresh and before the holder goes out
    // of scope. Clearing the history keeps this test's entries from later tests in the same
    // process.
    static_object_registry::instance().remove_static_object(&holder);
    doc.init();
    history::instance().clear();
}

// --- Lighting the scene ---

constexpr int estimate_samples = 400000;

// The Monte Carlo estimate of the irradiance at a point facing up, from the
// background's own samples: the mean of L cos / pdf.
color_t<float> irradiance_estimate(const rendering_back& back, rendering_scene& scene, int n)
{
    ray_hit hit;
    hit.normal = vector(0, 1, 0);
    // Sums in double: with 400000 additions a float total would grow so large beside each term
    // that rounding would eat into the 1% tolerance.
    double r = 0, g = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        vector wi;
        float pdf = 0;
        const color_t<float> c = back.illuminate(hit, scene, wi, pdf);
        EXPECT_GT(pdf, 0.0f);
        // Light from below the surface adds nothing, but the sample still counts in the division
        // by n. Leaving it out of the count would make the estimate too bright, by about a factor
        // of two when half the samples point down.
        if (wi.y <= 0) continue;
        // wi.y is the cosine between the sample and the normal because the normal is (0, 1, 0) and
        // wi has length 1.
        const double k = wi.y / pdf;
        r += c.r * k;
        g += c.g * k;
        b += c.b * k;
    }
    return color_t<float>(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n));
}

struct sky_case {
    const char* name;
    color_t<float> above;
    color_t<float> below;
    // The expected share of samples sent to the upper hemisphere, which is the upper brightness
    // over the sum of both: 0.1 / (0.1 + 0.9) = 0.1 for bright_ground, and 1 when the ground is
    // black.
    float upper_probability;
};

void PrintTo(const sky_case& c, std::ostream* os) { *os << c.name; }

class background_sky_light_test : public ::testing::TestWithParam<sky_case> {};

TEST_P(background_sky_light_test, lights_a_surface_with_pi_times_the_sky)
{
    const sky_case& c = GetParam();
    rendering_back back;
    back.set_above_color(c.above);
    back.set_below_color(c.below);
    back.set_intensity(2.0f);
    rendering_scene scene(17);
    // Comes after the colours and the intensity are set and before any sample is drawn; the
    // probability checked next is read once it has run.
    back.prepare(scene);
    EXPECT_NEAR(back.upper_probability(), c.upper_probability, 1e-6f);
    const color_t<float> e = irradiance_estimate(back, scene, estimate_samples);
    // A hemisphere of constant radiance L gives an upward surface the irradiance pi * L. With the
    // intensity of 2 that makes 2 * pi * above, or about 3.14 for 0.5. The lower colour has no
    // part in it, whatever share of the samples it takes.
    const color_t<float> expected = c.above * (2.0f * pi);
    // Allows 1% for sampling noise. The small constant keeps the tolerance above zero when the
    // expected channel is black.
    EXPECT_NEAR(e.r, expected.r, 0.01f * expected.r + 1e-6f);
    EXPECT_NEAR(e.g, expected.g, 0.01f * expected.g + 1e-6f);
    EXPECT_NEAR(e.b, expected.b, 0.01f * expected.b + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    cases, background_sky_light_test,
    ::testing::Values(sky_case{"uniform", color_t<float>(0.5f, 0.5f, 0.5f), color_t<float>(0.5f, 0.5f, 0.5f), 0.5f},
                      sky_case{"dark_ground", color_t<float>(0.2f, 0.4f, 0.8f), color_t<float>(), 1.0f},
                      sky_case{"bright_ground", color_t<float>(0.1f, 0.1f, 0.1f), color_t<float>(0.9f, 0.9f, 0.9f),
                               0.1f},
                      // Both black: every sample takes the lower colour and lights nothing.
                      sky_case{"black", color_t<float>(), color_t<float>(), 0.0f}),
    [](const ::testing::TestParamInfo<sky_case>& info) { return std::string(info.param.name); });

struct map_case {
    const char* name;
    rendering_back_map_type map;
};

void PrintTo(const map_case& c, std::ostream* os) { *os << c.name; }

class background_image_light_test : public background_test, public ::testing::WithParamInterface<map_case> {};

TEST_P(background_image_light_test, a_uniform_image_lights_like_a_uniform_sky)
{
    rendering_back back;
    back.load_image(image_file("grey.exr", 128, 64, [](int, int) { return color_t<float>(0.25f, 0.5f, 0.75f); }));
    back.set_map_type(GetParam().map);
    rendering_scene scene(23);
    back.prepare(scene);
    // The table holds one entry per pixel and runs upward to 1, as a cumulative distribution does,
    // so a uniform random number can be turned into a pixel by searching it. The size is asserted
    // first because back() needs an entry to read.
    const std::vector<float>& table = back.sampling_table();
    ASSERT_EQ(table.size(), 128u * 64u);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    EXPECT_NEAR(table.back(), 1.0f, 1e-6f);
    // The intensity is left at its default of 1, so the expected values are pi times the pixel
    // colour, about 0.785 for red. The probe map stretches pixels unevenly over the sphere, so
    // this holds only if the pdfs account for the solid angle of each pixel.
    const color_t<float> e = irradiance_estimate(back, scene, estimate_samples);
    EXPECT_NEAR(e.r, 0.25f * pi, 0.01f * 0.25f * pi);
    EXPECT_NEAR(e.g, 0.5f * pi, 0.01f * 0.5f * pi);
    EXPECT_NEAR(e.b, 0.75f * pi, 0.01f * 0.75f * pi);
}

TEST_P(background_image_light_test, samples_agree_with_what_the_background_shows)
{
    rendering_back back;
    // Brighter toward the top and toward the middle columns, never black, and
    // continuous across the left and right edges, which both show the azimuth pi.
    back.load_image(image_file("sky.exr", 128, 64, [](int u, int v) {
        // s is 0 at the left edge and close to 0 in the last column, so red varies by a factor
        // from 1 to 2 and back. up falls from 2 in row 0 to 2 - 63 / 32 = 0.03125 in row 63, which
        // keeps it above 0.
        const float s = std::sin(pi * static_cast<float>(u) / 128.0f);
        const float across = 1.0f + s * s;
        const float up = 2.0f - static_cast<float>(v) / 32.0f;
        return color_t<float>(across * up, up, 1.0f);
    }));
    back.set_map_type(GetParam().map);
    back.set_intensity(0.5f);
    rendering_scene scene(29);
    back.prepare(scene);

    // Each sample's colour is the background in its direction.
    ray_hit hit;
    for (int i = 0; i < 2000; ++i) {
        vector wi;
        float pdf = 0;
        const color_t<float> c = back.illuminate(hit, scene, wi, pdf);
        EXPECT_NEAR(wi.length(), 1.0f, 1e-4f);
        // The tolerance is 1% of the sample's red and is used for all three channels. It leaves
        // room for rounding between the direction handed out and the pixel position found again
        // from it.
        expect_color_near(c, back.background(wi), 0.01f * c.r);
    }

    // Importance sampling by the background's pdfs must find the irradiance that
    // sampling the sphere evenly finds.
    const color_t<float> e = irradiance_estimate(back, scene, estimate_samples);
    // A generator apart from the scene's. This estimate uses neither the sampling table nor its
    // pdfs, so a mistake in those can't cancel out in the comparison.
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    double even = 0;
    const int n = 2000000;
    for (int i = 0; i < n; ++i) {
        const float y = uniform(rng);  // upper hemisphere only: the rest adds nothing
        // Height and azimuth drawn evenly spread points evenly over the sphere's surface, since
        // bands of equal height have equal area. This radius puts the point at height y on the
        // unit sphere.
        const float r = std::sqrt(1.0f - y * y);
        const float phi = 2.0f * pi * uniform(rng);
        const vector d(r * std::sin(phi), y, r * std::cos(phi));
        // Over a hemisphere the density is 1 / (2 * pi), so dividing by it multiplies by 2 * pi,
        // and y is the cosine at a surface facing up.
        even += back.background(d).r * y * 2.0 * pi;
    }
    even /= n;
    // A little wider than the 1% used elsewhere, because both sides of this comparison are random
    // estimates.
    EXPECT_NEAR(e.r, even, 0.015 * even);
}

INSTANTIATE_TEST_SUITE_P(maps, background_image_light_test,
                         ::testing::Values(map_case{"spherical", spherical}, map_case{"probe", probe}),
                         [](const ::testing::TestParamInfo<map_case>& info) { return std::string(info.param.name); });

TEST_F(background_test, a_black_image_gives_black_samples)
{
    // No pixel is brighter than another here, so brightness gives nothing to choose by. The pdf
    // must still be above 0, because users of a sample divide by it, as irradiance_estimate does.
    rendering_back back;
    back.load_image(image_file("black.exr", 16, 8, [](int, int) { return color_t<float>(); }));
    rendering_scene scene(3);
    back.prepare(scene);
    ray_hit hit;
    vector wi;
    float pdf = 0;
    EXPECT_EQ(back.illuminate(hit, scene, wi, pdf), color_t<float>());
    EXPECT_GT(pdf, 0.0f);
}

// --- Shooting photons ---

TEST(background_photon_test, shoots_from_a_disc_facing_the_scene)
{
    rendering_back back;
    back.set_above_color(color_t<float>(1, 1, 1));
    back.set_below_color(color_t<float>(0.5f, 0, 0));
    back.set_intensity(2.0f);
    rendering_scene scene(41);
    // The box has to be set before prepare_emission(), as the disc is derived from it. Its middle
    // is (1, 1, 0), and its diagonal (4, 2, 4) has length sqrt(36) = 6, which gives the radius of
    // 3.
    scene.set_bounding_box(make_box(vector(-1, 0, -2), vector(3, 2, 2)));
    back.prepare_emission(scene);
    const vector centre(1, 1, 0);
    const float radius = 3.0f;  // half of the diagonal (4, 2, 4)
    EXPECT_EQ(back.emission_center(), centre);
    EXPECT_FLOAT_EQ(back.emission_radius(), radius);
    // The plain mean of the two hemispheres, with red (1 + 0.5) / 2 = 0.75 and the others (1 + 0)
    // / 2 = 0.5. The intensity of 2 is not part of it.
    EXPECT_EQ(back.average_color(), color_t<float>(0.75f, 0.5f, 0.5f));
    const float lum = 0.29891f * 0.75f + 0.58661f * 0.5f + 0.11448f * 0.5f;
    // With a luminance of about 0.575 and a radius of 3 the expected power comes to about 204.2.
    EXPECT_NEAR(back.emitted_power(), lum * 2.0f * pi * radius * radius * 2.0f * pi, 1e-3f);

    for (int i = 0; i < 500; ++i) {
        vector position;
        vector direction;
        color_t<float> power;
        float pdf = 0;
        back.emit_photon(scene, position, direction, power, pdf);
        EXPECT_NEAR(direction.length(), 1.0f, 1e-5f);
        // On the disc of radius R through centre - R d, perpendicular to d (for
        // directions within a few hundredths of z, the disc spans x and y instead).
        const vector from_disc_centre = position - (centre - direction * radius);
        // At |z| = 0.999 the direction leans sqrt(1 - 0.998) = 0.0447 away from the z axis. A
        // point on a disc lying in x and y is then at most 0.0447 R out of the perpendicular
        // plane, which fits within 0.05 R. Other directions get only a rounding allowance.
        const float tilt = std::fabs(direction.z) > 0.999f ? 0.05f * radius : 1e-4f;
        EXPECT_NEAR(dot_product(from_disc_centre, direction), 0.0f, tilt);
        EXPECT_LE(from_disc_centre.length(), radius * 1.0001f);
        // The density of a direction spread evenly over the sphere, 1 / (4 * pi), times that of a
        // point on the disc, 1 / (9 * pi), is about 0.00281 for every photon.
        EXPECT_NEAR(pdf, 1.0f / (4.0f * pi) / (pi * radius * radius), 1e-7f);
        // The light of the sky the photon comes from.
        EXPECT_EQ(power, back.background(-direction));
    }
}

} // namespace
} // namespace pelarn
