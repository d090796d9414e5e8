// Every rendering setting: its default at construction and after reset, the range
// its setter clamps to, its events, and its form in the document.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "rendering/effects/effect_test_support.h"
#include "rendering/pelarn_renderer.h"

namespace pelarn::test {
namespace {

// Values of every setting type fit a double exactly (bool as 0 / 1, ints, floats).
struct setting_case {
    // Serves as the property name in events, the key in the document and the suffix of the test's
    // name, so it must be unique and hold only letters, digits and underscores.
    std::string name;
    std::function<double(const pelarn_renderer&)> get;
    std::function<void(pelarn_renderer&, double)> set;
    // The old and new values of an event, read as the setting's own type.
    std::function<std::pair<double, double>(const property_event_args&)> event_values;
    // Kept apart from after_reset because the two can differ: thread_count is constructed as 1 but
    // reset to 0.
    double constructed;
    double after_reset;
    // Given to the setter -> stored.
    std::vector<std::pair<double, double>> clamps;
    // A valid value other than both defaults, and its text in the document.
    double other;
    std::string other_text;
    // A document text outside the range -> the value read (empty text: none).
    std::string out_of_range_text;
    // Has meaning only when out_of_range_text is not empty.
    double out_of_range_read;
};

void PrintTo(const setting_case& c, std::ostream* out)
{
    *out << c.name;
}

// Hides the setting's type T behind functions on double, so that bools, ints, enums and floats
// share one table and one set of tests. The member pointers require a const getter returning T and
// a setter taking const T&.
template <class T>
setting_case make_case(const std::string& name, T (pelarn_renderer::*getter)() const,
                       void (pelarn_renderer::*setter)(const T&), double constructed, double after_reset,
                       std::vector<std::pair<double, double>> clamps, double other, std::string other_text,
                       std::string out_of_range_text = std::string(), double out_of_range_read = 0)
{
    setting_case c;
    c.name = name;
    c.get = [getter](const pelarn_renderer& r) { return static_cast<double>((r.*getter)()); };
    c.set = [setter](pelarn_renderer& r, double v) {
        // Types other than floating point pass through long long, so 2.0 becomes the integer 2 and
        // then the enum value 2, and 1.0 becomes true. A fraction would be cut off, so the table
        // gives these types whole numbers.
        if constexpr (std::is_floating_point_v<T>)
            (r.*setter)(static_cast<T>(v));
        else
            (r.*setter)(static_cast<T>(static_cast<long long>(v)));
    };
    // any_cast needs the exact type, so an event that carries, say, an int for a bool setting
    // throws and fails the test.
    c.event_values = [](const property_event_args& e) {
        return std::make_pair(static_cast<double>(boost::any_cast<T>(e.old_value())),
                              static_cast<double>(boost::any_cast<T>(e.new_value())));
    };
    c.constructed = constructed;
    c.after_reset = after_reset;
    c.clamps = std::move(clamps);
    c.other = other;
    c.other_text = std::move(other_text);
    c.out_of_range_text = std::move(out_of_range_text);
    c.out_of_range_read = out_of_range_read;
    return c;
}

using r = pelarn_renderer;
// The limits are held as double to fit the table; the int and float maxima are both exact in a
// double, so they come back unchanged in the setter's type.
constexpr double int_max = INT_MAX;
constexpr double float_max = FLT_MAX;
constexpr double infinity = std::numeric_limits<float>::infinity();

// Defined ahead of the suite instantiations that read it, because objects in one source file are
// initialised in order of definition. An empty clamps list means there is no range to test.
// gi_algorithm lists 7 and -3 as stored unchanged, so its setter is expected not to clamp, and
// cache_error has a lower bound of 0 but keeps even the largest float.
const std::vector<setting_case> settings = {
    make_case<bool>("show_back", &r::show_back, &r::set_show_back, 1, 1, {}, 0, "0"),
    make_case<bool>("show_shadow", &r::show_shadow, &r::set_show_shadow, 1, 1, {}, 0, "0"),
    make_case<bool>("show_shadow_color", &r::show_shadow_color, &r::set_show_shadow_color, 0, 0, {}, 1, "1"),
    make_case<bool>("use_default_light", &r::use_default_light, &r::set_use_default_light, 1, 1, {}, 0, "0"),
    make_case<bool>("exclude_invisible_models", &r::exclude_invisible_models, &r::set_exclude_invisible_models, 1,
                    1, {}, 0, "0"),
    make_case<bool>("use_gi", &r::use_gi, &r::set_use_gi, 0, 0, {}, 1, "1"),
    make_case<rendering_gi_algorithm>("gi_algorithm", &r::gi_algorithm, &r::set_gi_algorithm, 0, 0,
                                      {{7, 7}, {-3, -3}, {2, 2}}, 2, "2"),
    make_case<bool>("use_cache", &r::use_cache, &r::set_use_cache, 1, 1, {}, 0, "0"),
    make_case<bool>("use_caustic_photons", &r::use_caustic_photons, &r::set_use_caustic_photons, 1, 1, {}, 0, "0"),
    make_case<bool>("toon_shading", &r::toon_shading, &r::set_toon_shading, 0, 0, {}, 1, "1"),
    make_case<int>("anti_alias", &r::anti_alias, &r::set_anti_alias, 1, 1,
                   {{0, 1}, {-5, 1}, {9, 8}, {int_max, r::max_anti_alias}}, 3,
                   "3", "0", 1),
    make_case<int>("max_trace", &r::max_trace, &r::set_max_trace, 4, 4,
                   {{0, 1}, {-1, 1}, {64, 64}, {int_max, r::max_trace_limit}}, 9,
                   "9", "-2", 1),
    make_case<int>("thread_count", &r::thread_count, &r::set_thread_count, 1, 0,
                   {{20, 16}, {16, 16}, {-1, 0}, {0, 0}}, 8, "8", "99", 16),
    make_case<int>("sampling_count", &r::sampling_count, &r::set_sampling_count, 32, 32,
                   {{0, 1}, {-100, 1}, {4097, 4096}, {int_max, r::max_sampling_count}}, 200, "200", "0", 1),
    make_case<float>("cache_error", &r::cache_error, &r::set_cache_error, 1, 1,
                     {{-0.5, 0}, {0, 0}, {float_max, float_max}}, 0.25,
                     "0.25", "-2", 0),
};

class renderer_setting_test : public ::testing::TestWithParam<setting_case> {};

TEST_P(renderer_setting_test, constructs_with_its_default)
{
    const pelarn_renderer renderer;
    EXPECT_EQ(GetParam().get(renderer), GetParam().constructed);
}

TEST_P(renderer_setting_test, reset_restores_the_value_of_a_new_document)
{
    pelarn_renderer renderer;
    // Moves the setting away from both defaults first, so that reset() has something to undo. For
    // thread_count the value goes from 1 to 8 and must end at 0.
    GetParam().set(renderer, GetParam().other);
    renderer.reset();
    EXPECT_EQ(GetParam().get(renderer), GetParam().after_reset);
}

TEST_P(renderer_setting_test, setter_clamps_to_the_range)
{
    for (const auto& [given, stored] : GetParam().clamps) {
        // A new renderer for each pair keeps an earlier stored value from passing for the result
        // of this one.
        pelarn_renderer renderer;
        GetParam().set(renderer, given);
        EXPECT_EQ(GetParam().get(renderer), stored) << "given " << given;
    }
}

TEST(renderer_cache_error_test, a_number_that_is_not_finite_is_refused_and_changes_nothing)
{
    pelarn_renderer renderer;
    // 0.5 differs from the default of 1, so a refused call that fell back to the default would
    // show up in the last check.
    renderer.set_cache_error(0.5f);
    for (const double value : {infinity, -infinity, static_cast<double>(std::numeric_limits<float>::quiet_NaN())})
        EXPECT_THROW(renderer.set_cache_error(static_cast<float>(value)), std::invalid_argument) << value;
    EXPECT_EQ(renderer.cache_error(), 0.5f);
}

TEST_P(renderer_setting_test, a_change_fires_one_event_with_old_and_new_value)
{
    pelarn_renderer renderer;
    event_recorder recorder(renderer.property_changed);
    GetParam().set(renderer, GetParam().other);
    // Setting the same value again must stay silent; the assertion below expects a single event
    // from the two calls.
    GetParam().set(renderer, GetParam().other);
    // Has to be an ASSERT, since front() on an empty list would be undefined.
    ASSERT_EQ(recorder.names(), std::vector<std::string>{GetParam().name});
    const property_event_args& e = recorder.events.front();
    EXPECT_EQ(boost::any_cast<pelarn_renderer*>(e.sender()), &renderer);
    EXPECT_EQ(GetParam().event_values(e), std::make_pair(GetParam().constructed, GetParam().other));
}

TEST_P(renderer_setting_test, is_saved_under_its_name_and_read_back)
{
    // The part is the only thing that outlives the inner scope, so the value can reach the second
    // renderer through the document alone.
    memory_part part;
    {
        pelarn_renderer renderer;
        GetParam().set(renderer, GetParam().other);
        document_serializer writer = part.writer();
        renderer.serialize(writer);
    }
    EXPECT_EQ(part.property_text(GetParam().name), GetParam().other_text);
    // Starts from the default, which differs from the saved value, so the comparison after reading
    // proves that the value came from the part.
    pelarn_renderer renderer;
    event_recorder recorder(renderer.property_changed);
    document_serializer reader = part.reader();
    renderer.serialize(reader);
    EXPECT_EQ(GetParam().get(renderer), GetParam().other);
    // Read without the setters: the only event of the setting's is "all".
    EXPECT_EQ(recorder.names(), std::vector<std::string>{"all"});
}

TEST_P(renderer_setting_test, an_absent_property_keeps_the_current_value)
{
    memory_part part;
    {
        pelarn_renderer renderer;
        document_serializer writer = part.writer();
        renderer.serialize(writer);
    }
    // The saved part held the default. With the property gone, the value set on the next renderer
    // must survive reading, which shows that absence is not taken as a default.
    part.remove_property(GetParam().name);
    pelarn_renderer renderer;
    GetParam().set(renderer, GetParam().other);
    document_serializer reader = part.reader();
    renderer.serialize(reader);
    EXPECT_EQ(GetParam().get(renderer), GetParam().other);
}

// The setting's name replaces the running index, so a failure names the setting directly.
INSTANTIATE_TEST_SUITE_P(settings, renderer_setting_test, ::testing::ValuesIn(settings),
                         [](const ::testing::TestParamInfo<setting_case>& info) { return info.param.name; });

// A hand-edited document cannot bring a value the setters would refuse.
class renderer_ranged_setting_test : public ::testing::TestWithParam<setting_case> {};

TEST_P(renderer_ranged_setting_test, a_value_out_of_range_in_a_document_is_brought_into_range)
{
    memory_part part;
    {
        pelarn_renderer renderer;
        document_serializer writer = part.writer();
        renderer.serialize(writer);
    }
    // Writes the text straight into the document and so goes round the setter. For thread_count
    // "99" must be read as 16, for max_trace "-2" as 1.
    part.set_property_text(GetParam().name, GetParam().out_of_range_text);
    pelarn_renderer renderer;
    document_serializer reader = part.reader();
    renderer.serialize(reader);
    EXPECT_EQ(GetParam().get(renderer), GetParam().out_of_range_read);
}

// Picks the cases that carry an out-of-range text: anti_alias, max_trace, thread_count,
// sampling_count and cache_error. The others are left out because they have no text to put into
// the document.
std::vector<setting_case> ranged_settings()
{
    std::vector<setting_case> result;
    for (const setting_case& c : settings)
        if (!c.out_of_range_text.empty()) result.push_back(c);
    return result;
}

// A fixture class of its own lets this suite take the filtered list while the other tests run over
// every setting.
INSTANTIATE_TEST_SUITE_P(settings, renderer_ranged_setting_test, ::testing::ValuesIn(ranged_settings()),
                         [](const ::testing::TestParamInfo<setting_case>& info) { return info.param.name; });


} // namespace
} // namespace pelarn::test
