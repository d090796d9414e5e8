// The UV movers on points worked out by hand, and the UV handle's geometry, hit test
// and axis constraint in the test view.
#include <cmath>
#include <functional>
#include <memory>

#include "uv_editors/uv_editor_test_fixture.h"
#include "uv_editors/uv_handle.h"
#include "uv_editors/uv_movers.h"
#include "models/view/uv_view_drawing.h"

namespace pelarn::test {
namespace {

struct uv_mover_case {
    const char* name;
    // A factory rather than a mover, because the cases are copied into the test suite and a
    // unique_ptr cannot be copied.
    std::function<std::unique_ptr<uv_mover>()> make;
    uv in;
    uv out;
};

const uv_mover_case uv_mover_cases[] = {
    {"translator", [] { return std::make_unique<uv_translator>(uv(0.1f, -0.2f)); }, uv(0.5f, 0.5f), uv(0.6f, 0.3f)},
    {"rotator_quarter_turn", [] { return std::make_unique<uv_rotator>(uv(0.5f, 0.5f), 90.0f); }, uv(1.0f, 0.5f),
     uv(0.5f, 1.0f)},
    {"rotator_half_turn", [] { return std::make_unique<uv_rotator>(uv(0.0f, 0.0f), 180.0f); }, uv(0.3f, 0.1f),
     uv(-0.3f, -0.1f)},
    {"scaler_along_u", [] { return std::make_unique<uv_scaler>(uv(0, 0), uv(2.0f, 0.0f), 3.0f); }, uv(0.1f, 0.2f),
     uv(0.3f, 0.2f)},
    {"scaler_along_the_diagonal", [] { return std::make_unique<uv_scaler>(uv(0, 0), uv(1.0f, 1.0f), 2.0f); },
     uv(1.0f, 0.0f), uv(1.5f, 0.5f)},
    {"scaler_mirrors_across_the_perpendicular", [] { return std::make_unique<uv_scaler>(uv(1, 0), uv(1, 0), -1.0f); },
     uv(1.5f, 0.7f), uv(0.5f, 0.7f)},
    {"scaler_without_direction_is_the_identity", [] { return std::make_unique<uv_scaler>(uv(0, 0), uv(0, 0), 5.0f); },
     uv(0.3f, 0.4f), uv(0.3f, 0.4f)},
    {"equally_scaler", [] { return std::make_unique<uv_equally_scaler>(uv(1, 1), 0.5f); }, uv(3.0f, -1.0f),
     uv(2.0f, 0.0f)},
    {"magnet_at_the_centre", [] { return std::make_unique<uv_magnet_mover>(uv(0, 0), uv(0.1f, 0), 0.3f); },
     uv(0, 0), uv(0.1f, 0)},
    {"magnet_halfway_weighs_half", [] { return std::make_unique<uv_magnet_mover>(uv(0, 0), uv(0.1f, 0), 0.3f); },
     uv(0.15f, 0), uv(0.2f, 0)},
    {"magnet_at_the_range_moves_nothing",
     [] { return std::make_unique<uv_magnet_mover>(uv(0, 0), uv(0.1f, 0), 0.3f); }, uv(0, 0.3f), uv(0, 0.3f)},
    {"magnet_without_range_moves_nothing", [] { return std::make_unique<uv_magnet_mover>(uv(0, 0), uv(1, 1), 0.0f); },
     uv(0, 0), uv(0, 0)},
    {"unifyer", [] { return std::make_unique<uv_unifyer>(uv(0.25f, 0.75f)); }, uv(9.0f, -9.0f), uv(0.25f, 0.75f)},
};

class uv_movers_test : public ::testing::TestWithParam<uv_mover_case> {};

TEST_P(uv_movers_test, maps_the_point_as_worked_out_by_hand)
{
    const uv_mover_case& c = GetParam();
    EXPECT_TRUE(near_uv(c.make()->moved(c.in), c.out));
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(table, uv_movers_test, ::testing::ValuesIn(uv_mover_cases),
                         [](const ::testing::TestParamInfo<uv_mover_case>& info) { return info.param.name; });

TEST(uv_magnet_weight, is_smooth_from_one_to_zero)
{
    EXPECT_FLOAT_EQ(uv_magnet_mover::weight(0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(uv_magnet_mover::weight(0.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(uv_magnet_mover::weight(1.0f, 1.0f), 0.0f);
    // A straight ramp would also pass the three checks above; this one tells them apart. With t =
    // 1 - 5/6 = 1/6, 3t² - 2t³ = 1/12 - 1/108 = 2/27, where a ramp would give 1/6.
    EXPECT_NEAR(uv_magnet_mover::weight(5.0f, 6.0f), 2.0f / 27.0f, 1e-7);
}

using uv_handle_test = uv_editor_test;

TEST_F(uv_handle_test, keeps_its_size_on_screen_at_any_zoom)
{
    auto view = make_view();
    // At 0.0025 uv per pixel, the head's 0.12 to 0.2 uv is 48 to 80 pixels from the handle's
    // position.
    view->set_uv_per_pixel(0.0025f);
    uv_handle h;
    h.position = uv(0.5f, 0.5f);
    auto parts = h.parts(*view);
    // The arrow head of the u part spans u + 0.12 to u + 0.2.
    float lo = 10, hi = -10;
    for (const uv& p : parts[1]) lo = std::min(lo, p.u), hi = std::max(hi, p.u);
    EXPECT_NEAR(lo, 0.62f, 1e-6);
    EXPECT_NEAR(hi, 0.7f, 1e-6);
    view->set_uv_per_pixel(0.005f);
    // The outlines are in uv and depend on the view's scale, so they are fetched again after the
    // zoom. The tip stays 80 pixels out, now 80 * 0.005 = 0.4 uv, hence 0.9.
    parts = h.parts(*view);
    EXPECT_NEAR(parts[1][0].u, 0.9f, 1e-6);
    EXPECT_EQ(view->uv_to_pixel(parts[1][0]).x - view->uv_to_pixel(h.position).x, 80);
}

TEST_F(uv_handle_test, hits_the_part_whose_centroid_is_within_the_range_plus_twelve_pixels)
{
    auto view = make_view();
    uv_handle h;
    h.position = uv(0.5f, 0.5f);  // pixel (128, 128)
    uv_view_click_info entry;
    // The reach is 8 + 12 = 20 pixels, so 15 pixels from the middle still hits the centre part.
    ASSERT_TRUE(h.hit_test(screen_point(128 + 15, 128), 8, *view, entry));
    EXPECT_EQ(entry.clicked(), &h);
    EXPECT_EQ(entry.ids(), std::vector<int>{0});
    EXPECT_EQ(entry.layer(), 0);
    EXPECT_TRUE(entry.frozen());
    // The same entry is reused on purpose: a hit must replace the earlier id, not append to it.
    ASSERT_TRUE(h.hit_test(screen_point(128 + 50, 128), 8, *view, entry));
    EXPECT_EQ(entry.ids(), std::vector<int>{1});
    // A smaller window y is a larger v, so this point lies on the v arrow.
    ASSERT_TRUE(h.hit_test(screen_point(128, 128 - 55), 8, *view, entry));
    EXPECT_EQ(entry.ids(), std::vector<int>{2});
    uv_view_click_info untouched;
    // 35 pixels off both axes and about 49 from the centre, beyond the reach of 20. The fresh
    // entry shows that a miss writes nothing.
    EXPECT_FALSE(h.hit_test(screen_point(128 + 35, 128 - 35), 8, *view, untouched));
    EXPECT_EQ(untouched.clicked(), nullptr);
}

// Keeps the colours set and the names given while a handle draws.
class colour_recording_drawing : public uv_view_drawing {
public:
    explicit colour_recording_drawing(uv_view* view) : uv_view_drawing(view) {}
    bool is_picking() const override { return false; }
    void set_layer(int layer) override { layers.push_back(layer); }
    int layer() const override { return layers.empty() ? default_layer : layers.back(); }
    void set_color(const color_t<float>& c) override { colours.push_back(c); }
    void set_point_size(float) override {}
    void set_line_width(float) override {}
    void set_drawn_object(object* drawn, int element) override
    {
        // Calls with a null object are left out, so the list holds just the elements named, in
        // drawing order.
        if (drawn) parts.push_back(element);
    }
    void vertex(const uv&) override { ++vertices; }
    bool has(const color_t<float>& c) const
    {
        // Exact comparison of the three channels; alpha is ignored.
        for (const auto& k : colours)
            if (k.r == c.r && k.g == c.g && k.b == c.b) return true;
        return false;
    }
    std::vector<color_t<float>> colours;
    std::vector<int> layers;
    std::vector<int> parts;
    int vertices = 0;

protected:
    void begin_primitive(int) override {}
    void end_primitive() override {}
};

TEST_F(uv_handle_test, draws_on_top_and_the_dragged_part_in_yellow_until_the_release)
{
    auto view = make_view();
    uv_handle h;
    h.shape = uv_handle::circle_shape;
    const color_t<float> green(0, 1, 0), red(1, 0, 0);
    {
        colour_recording_drawing d(view.get());
        h.draw(d);
        // The first layer set must be the handle's own.
        EXPECT_EQ(d.layers.front(), uv_view_drawing::handle_layer);
        EXPECT_TRUE(d.has(green));
        EXPECT_TRUE(d.has(red));
        EXPECT_EQ(d.parts, (std::vector<int>{1, 2, 0}));
        // Two lines, two 16-point circles and the centre square.
        EXPECT_EQ(d.vertices, 2 + 16 + 2 + 16 + 4);
    }
    // The handle learns which part is dragged from the view's click entries, so placing one there
    // imitates a press on the v part without any mouse event. Green, the v part's usual colour,
    // must then be missing while the u part stays red.
    view->click_entries().assign(1, handle_entry(&h, uv_handle::v_part));
    {
        // Each pass gets a new recorder, because the lists only grow and the green of the first
        // pass would otherwise still be found.
        colour_recording_drawing d(view.get());
        h.draw(d);
        EXPECT_FALSE(d.has(green));
        EXPECT_TRUE(d.has(red));
    }
    // An empty entry list stands for the release; the handle itself is not told, yet must go back
    // to green at the next draw.
    view->click_entries().clear();
    colour_recording_drawing after(view.get());
    h.draw(after);
    EXPECT_TRUE(after.has(green));
}

TEST(uv_handle_constraint, holds_a_vector_to_the_axis_of_the_part)
{
    // Part 1 drops the v component, part 2 drops u, and part 0, the centre, lets the vector
    // through unchanged.
    EXPECT_TRUE(near_uv(uv_handle::constrain_to_part(uv(0.3f, -0.2f), 1), uv(0.3f, 0)));
    EXPECT_TRUE(near_uv(uv_handle::constrain_to_part(uv(0.3f, -0.2f), 2), uv(0, -0.2f)));
    EXPECT_TRUE(near_uv(uv_handle::constrain_to_part(uv(0.3f, -0.2f), 0), uv(0.3f, -0.2f)));
}

} // namespace
} // namespace pelarn::test
