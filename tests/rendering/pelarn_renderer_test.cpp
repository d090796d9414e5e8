// The renderer object: construction, image buffers and their size, the partial
// area, the effect list, reset, saving of curves and effects, and the static
// object that the application registers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/object.h"
#include "core/static_object_registry.h"
#include "rendering/effects/dof_effect.h"
#include "rendering/effects/effect_test_support.h"
#include "rendering/effects/fog_effect.h"
#include "rendering/effects/outline_effect.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/renderer_image_size.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Each test drives a pelarn_renderer through its public calls and then checks both the state left
// behind and the property_changed events an event_recorder caught, so the number and order of
// events count as behaviour too. The recorder is attached after the preparation, which keeps the
// set-up's own events out of the lists. Simple tests make their own renderer, while the effect
// list tests share a fixture holding three effects, and the order tests derive from that fixture.
// Serialization tests write into a memory_part, alter its text where needed and read it back. The
// last tests use the process-wide registry, so their fixture takes the renderer out again.
const color_t<float> black;
const color_t<float> grey(0.5f, 0.5f, 0.5f);

// Turns the effect list into ids, so that an order can be compared with plain text. Two effects of
// one kind look alike here; tests that must tell them apart compare pointers instead.
std::vector<std::string> ids(const pelarn_renderer& r)
{
    std::vector<std::string> result;
    for (const rendering_effect* e : r.effect_list()) result.push_back(e->id());
    return result;
}

// An effect that tells when it is deleted.
class probe_effect : public rendering_effect {
public:
    // The destructor writes through this pointer, so the flag must outlive the effect.
    explicit probe_effect(bool* deleted) : deleted_(deleted) {}
    ~probe_effect() override { *deleted_ = true; }
    void reset() override {}
    void prepare(rendering_scene&) override {}
    void apply(rendering_image_accessor&, const pelarn_renderer&) override {}
    std::string progress_text() const override { return std::string(); }
    std::string id() const override { return "probe"; }
    wxString label() const override { return "Probe"; }
    void serialize(document_serializer&) override {}

private:
    bool* deleted_;
};

TEST(pelarn_renderer_test, constructs_with_four_black_buffers_of_400_by_300)
{
    const pelarn_renderer r;
    for (const wxSize size : {wxSize(r.image().width(), r.image().height()),
                              wxSize(r.raw_image().width(), r.raw_image().height()),
                              wxSize(r.depth_buffer().width(), r.depth_buffer().height()),
                              wxSize(r.normal_buffer().width(), r.normal_buffer().height())}) {
        EXPECT_EQ(size, wxSize(400, 300));
    }
    // The last valid pixel, column 399 and row 299, so the check also reaches the far corner of
    // the buffer.
    EXPECT_EQ(r.image().at(399, 299), black);
    // An empty partial area stands for the whole image, which is why render_area gives 400 x 300
    // on the next line.
    EXPECT_EQ(r.partial_area(), wxRect(0, 0, 0, 0));
    EXPECT_EQ(r.render_area(), wxRect(0, 0, 400, 300));
    EXPECT_FALSE(r.is_busy());
    EXPECT_EQ(r.state(), rendering_state_idle);
    EXPECT_EQ(r.current_effect(), nullptr);
    EXPECT_TRUE(r.effect_list().empty());
}

TEST(pelarn_renderer_test, constructs_its_curves_as_a_new_document_has_them)
{
    const pelarn_renderer r;
    const tone_curve identity;
    // The expected points come from the same set_steps call on a fresh curve instead of being
    // written out. The interpolation type is compared on its own below, since equal points do not
    // show equal types.
    tone_curve two_steps;
    two_steps.set_steps(2);
    EXPECT_EQ(r.tone_curve().all_cp(), identity.all_cp());
    EXPECT_EQ(r.tone_curve().get_interpolation_type(), tone_curve::cubic);
    EXPECT_EQ(r.toon_gradation().all_cp(), two_steps.all_cp());
    EXPECT_EQ(r.toon_gradation().get_interpolation_type(), tone_curve::step);
}

TEST(pelarn_renderer_test, is_a_static_object_registered_without_a_factory)
{
    pelarn_renderer r;
    EXPECT_EQ(r.name(), "pelarn_renderer");
    ASSERT_NE(r.type(), nullptr);
    EXPECT_STREQ(r.type()->name, "pelarn_renderer");
    EXPECT_EQ(find_type("pelarn_renderer"), r.type());
    // With no factory the renderer cannot be made from its type record, whereas the three effects
    // below can.
    EXPECT_EQ(r.type()->factory, nullptr);
    for (const char* effect : {"dof_effect", "fog_effect", "outline_effect"}) {
        const type_record* record = find_type(effect);
        // ASSERT rather than EXPECT: the lines below read through the record and call its factory,
        // so a null must end the test here.
        ASSERT_NE(record, nullptr) << effect;
        ASSERT_NE(record->factory, nullptr) << effect;
        object* made = record->factory();
        // An effect's id equals the name of its registered type. The cast is needed because a
        // factory returns a plain object.
        EXPECT_EQ(dynamic_cast<rendering_effect*>(made)->id(), effect);
        delete made;
    }
}

// One rectangle handed to set_partial_area with the two results expected from it. The stored area
// and the render area differ only where the stored one is empty, because the whole image is
// rendered then.
struct partial_area_case {
    const char* name;
    wxRect given;
    wxRect stored;
    wxRect render_area;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const partial_area_case& c, std::ostream* out)
{
    *out << c.name;
}

class renderer_partial_area_test : public ::testing::TestWithParam<partial_area_case> {};

TEST_P(renderer_partial_area_test, is_cut_to_the_image_and_fires_when_it_changes)
{
    pelarn_renderer r;
    event_recorder recorder(r.property_changed);
    r.set_partial_area(GetParam().given);
    // The same rectangle again: the cut result equals the stored one, so this call must fire
    // nothing and the list below holds a single event.
    r.set_partial_area(GetParam().given);
    EXPECT_EQ(r.partial_area(), GetParam().stored);
    EXPECT_EQ(r.render_area(), GetParam().render_area);
    // ASSERT, because the next two lines index the first event.
    ASSERT_EQ(recorder.names(), std::vector<std::string>{"partial_area"});
    EXPECT_EQ(boost::any_cast<wxRect>(recorder.events[0].old_value()), wxRect(0, 0, 0, 0));
    EXPECT_EQ(boost::any_cast<wxRect>(recorder.events[0].new_value()), GetParam().stored);
}

// The cut keeps the part inside 400 x 300. For "over_top_left", x runs from -10 to 40, so 0 to 40
// remains, 40 wide. For "huge", 1 + 2147483647 does not fit an int, so a right edge computed that
// way would overflow; the expected width is 400 - 1 = 399 and the height 300 - 1 = 299.
INSTANTIATE_TEST_SUITE_P(
    areas, renderer_partial_area_test,
    ::testing::Values(
        partial_area_case{"inside", wxRect(10, 20, 50, 40), wxRect(10, 20, 50, 40), wxRect(10, 20, 50, 40)},
        partial_area_case{"over_top_left", wxRect(-10, -10, 50, 50), wxRect(0, 0, 40, 40), wxRect(0, 0, 40, 40)},
        partial_area_case{"over_bottom_right", wxRect(390, 290, 50, 50), wxRect(390, 290, 10, 10),
                          wxRect(390, 290, 10, 10)},
        // Empty, so the whole image is rendered, yet not the stored empty rectangle.
        partial_area_case{"right_of_the_image", wxRect(500, 10, 20, 20), wxRect(500, 10, 0, 0),
                          wxRect(0, 0, 400, 300)},
        partial_area_case{"huge", wxRect(1, 1, 2147483647, 2147483647), wxRect(1, 1, 399, 299),
                          wxRect(1, 1, 399, 299)}),
    [](const ::testing::TestParamInfo<partial_area_case>& info) { return std::string(info.param.name); });

TEST(pelarn_renderer_test, resize_with_the_current_size_does_nothing)
{
    pelarn_renderer r;
    // A real change of size empties the area, so finding it intact at the end shows that the call
    // returned without doing any work.
    r.set_partial_area(wxRect(1, 2, 3, 4));
    event_recorder recorder(r.property_changed);
    r.resize_image(400, 300);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(r.partial_area(), wxRect(1, 2, 3, 4));
}

TEST(pelarn_renderer_test, resize_brings_every_buffer_to_the_size_and_empties_the_area)
{
    pelarn_renderer r;
    r.image().fill(grey);
    r.set_partial_area(wxRect(1, 2, 3, 4));
    event_recorder recorder(r.property_changed);
    r.resize_image(400, 200);
    // The area is emptied first, then the size is announced as a whole, then only the side that
    // changed: the width stays 400, so there is no "image_width".
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"partial_area", "image_size", "image_height"}));
    EXPECT_EQ(boost::any_cast<wxSize>(recorder.events[1].old_value()), wxSize(400, 300));
    EXPECT_EQ(boost::any_cast<wxSize>(recorder.events[1].new_value()), wxSize(400, 200));
    EXPECT_EQ(boost::any_cast<int>(recorder.events[2].old_value()), 300);
    EXPECT_EQ(boost::any_cast<int>(recorder.events[2].new_value()), 200);
    EXPECT_EQ(r.partial_area(), wxRect(0, 0, 0, 0));
    EXPECT_EQ(r.raw_image().height(), 200);
    EXPECT_EQ(r.depth_buffer().height(), 200);
    EXPECT_EQ(r.normal_buffer().height(), 200);
    // The picture is resampled, not dropped.
    EXPECT_EQ(r.image().at(200, 100), grey);
}

TEST(pelarn_renderer_test, resize_without_an_area_fires_only_the_size_events)
{
    pelarn_renderer r;
    event_recorder recorder(r.property_changed);
    // The area is already empty, so emptying it again is no change and fires no "partial_area".
    r.resize_image(640, 300);
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"image_size", "image_width"}));
}

TEST(pelarn_renderer_test, a_size_without_pixels_is_reported_as_the_buffers_take_it)
{
    pelarn_renderer r;
    event_recorder recorder(r.property_changed);
    r.resize_image(400, 0);
    // A buffer with one side of zero has both sides zero, so the width drops from 400 to 0
    // although 400 was asked for. The events report this real size, which is why "image_width" is
    // among them.
    EXPECT_EQ(wxSize(r.image_width(), r.image_height()), wxSize(0, 0));
    ASSERT_EQ(recorder.names(), (std::vector<std::string>{"image_size", "image_width", "image_height"}));
    EXPECT_EQ(boost::any_cast<wxSize>(recorder.events[0].new_value()), wxSize(0, 0));
    EXPECT_EQ(r.render_area(), wxRect(0, 0, 0, 0));
    // Without pixels the pixel limit cannot be passed; the side limit still holds.
    r.set_image_height(300);
    // The width is 0 by now, so the call asks for 0 x 300, which has no pixels either, and the
    // buffers stay at 0 x 0.
    EXPECT_EQ(wxSize(r.image_width(), r.image_height()), wxSize(0, 0));
}

TEST(pelarn_renderer_test, a_negative_size_is_refused_before_anything_changes)
{
    pelarn_renderer r;
    event_recorder recorder(r.property_changed);
    // Each side is negative in a call of its own, so a check of only one of them would fail here.
    EXPECT_THROW_MESSAGE(r.resize_image(-1, 300), std::invalid_argument, "negative size");
    EXPECT_THROW_MESSAGE(r.resize_image(400, -1), std::invalid_argument, "negative size");
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(wxSize(r.image_width(), r.image_height()), wxSize(400, 300));
    EXPECT_EQ(r.normal_buffer().width(), 400);
}

// A script's resize and picture take the same road: past the limit they are
// refused with the reason, before any buffer is touched.
TEST(pelarn_renderer_test, a_size_above_the_limit_is_refused_before_anything_changes)
{
    pelarn_renderer r;
    event_recorder recorder(r.property_changed);
    // Each limit is passed alone. Here both sides are exactly at 10000, which is allowed, but the
    // product is 100000000 pixels. Next, 2000 x 5001 is 10002000 pixels, just over with both sides
    // well within. Last, 10001 x 1 has few pixels and one side too long.
    EXPECT_THROW_MESSAGE(r.resize_image(10000, 10000), std::invalid_argument,
                         "image size 10000 x 10000 is above the renderer's limit of 10000 pixels a side and "
                         "10000000 pixels");
    EXPECT_THROW_MESSAGE(r.resize_image(2000, 5001), std::invalid_argument,
                         "image size 2000 x 5001 is above the renderer's limit of 10000 pixels a side and "
                         "10000000 pixels");
    EXPECT_THROW_MESSAGE(r.set_image(hdri(10001, 1)), std::invalid_argument,
                         "image size 10001 x 1 is above the renderer's limit of 10000 pixels a side and "
                         "10000000 pixels");
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(wxSize(r.image_width(), r.image_height()), wxSize(400, 300));
    EXPECT_EQ(r.depth_buffer().width(), 400);
}

// The same cases serve both boxes: one side is set up beforehand and the other is then typed in.
struct size_box_case {
    const char* name;
    int other_side;  // the height for a width box, the width for a height box
    int given;
    bool accepted;
};

void PrintTo(const size_box_case& c, std::ostream* out)
{
    *out << c.name;
}

class renderer_size_box_test : public ::testing::TestWithParam<size_box_case> {};

TEST_P(renderer_size_box_test, width_box_keeps_the_side_and_pixel_limits)
{
    pelarn_renderer r;
    // This first resize must itself be within the limits, or it would throw: the largest case
    // gives 400 x 2000, which is 800000 pixels.
    r.resize_image(400, GetParam().other_side);
    r.set_image_width(GetParam().given);
    // A refused value is dropped without an exception, unlike in resize_image, and the old width
    // stays. Typing 5000 beside a height of 2000 gives exactly 10000000 pixels and is taken; 5001
    // gives 10002000 and leaves 400.
    EXPECT_EQ(r.image_width(), GetParam().accepted ? GetParam().given : 400);
}

TEST_P(renderer_size_box_test, height_box_keeps_the_side_and_pixel_limits)
{
    pelarn_renderer r;
    r.resize_image(GetParam().other_side, 300);
    r.set_image_height(GetParam().given);
    // The fallback is 300 here, the height set up above. The box also refuses 0, which
    // resize_image accepts.
    EXPECT_EQ(r.image_height(), GetParam().accepted ? GetParam().given : 300);
}

INSTANTIATE_TEST_SUITE_P(
    sizes, renderer_size_box_test,
    ::testing::Values(size_box_case{"ordinary", 300, 640, true}, size_box_case{"zero", 300, 0, false},
                      size_box_case{"negative", 300, -5, false}, size_box_case{"side_limit", 1000, 10000, true},
                      size_box_case{"over_side_limit", 1, 10001, false},
                      size_box_case{"pixel_limit", 2000, 5000, true},
                      size_box_case{"over_pixel_limit", 2000, 5001, false}),
    [](const ::testing::TestParamInfo<size_box_case>& info) { return std::string(info.param.name); });

TEST(pelarn_renderer_test, set_image_takes_size_and_pixels_into_the_image_only)
{
    pelarn_renderer r;
    hdri source(4, 2, grey);
    // One pixel differs from the rest, in the last column and row, so that swapped or shifted
    // coordinates would show.
    source.at(3, 1) = color_t<float>(1, 2, 3);
    event_recorder recorder(r.property_changed);
    r.set_image(source);
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"image_size", "image_width", "image_height", "image"}));
    EXPECT_EQ(r.image().at(3, 1), color_t<float>(1, 2, 3));
    EXPECT_EQ(r.image().at(0, 0), grey);
    EXPECT_EQ(r.raw_image().width(), 4);
    // The raw buffer follows the size but not the pixels: it stays black where the image is now
    // grey.
    EXPECT_EQ(r.raw_image().at(0, 0), black);

    recorder.events.clear();
    // Handing the renderer its own image must be noticed before any resizing or copying, and it
    // counts as no change.
    r.set_image(r.image());
    EXPECT_TRUE(recorder.events.empty());
}

TEST(pelarn_renderer_test, set_depth_buffer_needs_the_image_size)
{
    pelarn_renderer r;
    r.resize_image(3, 2);
    depth_buffer depths(3, 2);
    depths.fill(7.0f);
    event_recorder recorder(r.property_changed);
    r.set_depth_buffer(depths);
    EXPECT_EQ(r.depth_buffer().at(2, 1), 7.0f);
    EXPECT_TRUE(recorder.events.empty());

    // It holds six values just like a 3 x 2 buffer, so the check has to compare width and height
    // and not merely the number of pixels.
    depth_buffer wrong(2, 3);
    EXPECT_THROW_MESSAGE(r.set_depth_buffer(wrong), std::invalid_argument, "invalid depth buffer size!");
    EXPECT_EQ(r.depth_buffer().at(2, 1), 7.0f);
}

// The list as the application builds it: outline, depth of field, fog.
class renderer_effect_list_test : public ::testing::Test {
protected:
    // The default initializers of the members below run before this body, so the three effects
    // exist by the time they are added.
    renderer_effect_list_test()
    {
        r.add_effect(outline);
        r.add_effect(dof);
        r.add_effect(fog);
    }

    pelarn_renderer r;
    // Once added, the effects belong to the renderer, which deletes those it still lists. These
    // pointers only borrow them, so a test deletes an effect itself only after removing it.
    outline_effect* outline = new outline_effect;
    dof_effect* dof = new dof_effect;
    fog_effect* fog = new fog_effect;
};

TEST_F(renderer_effect_list_test, add_and_insert_place_the_effect_and_fire)
{
    // A second effect of the same kind is allowed: an effect counts as already added by its
    // address, not by its id.
    auto* second_fog = new fog_effect;
    event_recorder recorder(r.property_changed);
    r.insert_effect(second_fog, 1);
    EXPECT_EQ(r.effect_list(), (std::vector<rendering_effect*>{outline, second_fog, dof, fog}));
    EXPECT_EQ(recorder.names(), std::vector<std::string>{"effect_list"});
    EXPECT_EQ(r.effect_index(second_fog), 1);
    EXPECT_EQ(r.effect_index(nullptr), -1);
    // find_effect gives the first of that id.
    EXPECT_EQ(r.find_effect("fog_effect"), second_fog);
    EXPECT_EQ(r.find_effect("dof_effect"), dof);
    EXPECT_EQ(r.find_effect("nothing"), nullptr);
}

TEST_F(renderer_effect_list_test, remove_hands_the_effect_back_undeleted)
{
    event_recorder recorder(r.property_changed);
    r.remove_effect(dof);
    EXPECT_EQ(ids(r), (std::vector<std::string>{"outline_effect", "fog_effect"}));
    EXPECT_EQ(recorder.names(), std::vector<std::string>{"effect_list"});
    dof->set_use_dof(true);  // still alive: the caller owns it now
    delete dof;
}

TEST_F(renderer_effect_list_test, move_effect_takes_out_and_puts_back_with_one_event)
{
    event_recorder recorder(r.property_changed);
    // The target index counts in the list after the effect is taken out. Moving 2 to 0 puts fog in
    // front; moving 0 to 2 then takes it out of three, leaves two, and puts it back at the end.
    r.move_effect(2, 0);
    EXPECT_EQ(r.effect_list(), (std::vector<rendering_effect*>{fog, outline, dof}));
    r.move_effect(0, 2);
    EXPECT_EQ(r.effect_list(), (std::vector<rendering_effect*>{outline, dof, fog}));
    // Source and target are the same, so no third event follows.
    r.move_effect(1, 1);
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"effect_list", "effect_list"}));
}

TEST_F(renderer_effect_list_test, move_effect_to_removes_and_inserts_with_two_events)
{
    event_recorder recorder(r.property_changed);
    r.move_effect_to(fog, 0);
    EXPECT_EQ(r.effect_list(), (std::vector<rendering_effect*>{fog, outline, dof}));
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"effect_list", "effect_list"}));
    recorder.events.clear();
    // The effect is already at index 0, so it is neither removed nor inserted.
    r.move_effect_to(fog, 0);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(renderer_effect_list_test, refused_operations_change_nothing)
{
    // This effect lives on the stack, so none of the calls may take it in: the renderer would
    // later delete it.
    fog_effect unlisted;
    event_recorder recorder(r.property_changed);
    EXPECT_THROW_MESSAGE(r.add_effect(nullptr), std::invalid_argument, "null effect");
    EXPECT_THROW_MESSAGE(r.add_effect(fog), std::invalid_argument, "already added effect");
    EXPECT_THROW_MESSAGE(r.insert_effect(&unlisted, 4), std::out_of_range, "invalid index");
    EXPECT_THROW_MESSAGE(r.insert_effect(&unlisted, -1), std::out_of_range, "invalid index");
    EXPECT_THROW_MESSAGE(r.remove_effect(&unlisted), std::invalid_argument, "not aded effect");
    EXPECT_THROW_MESSAGE(r.move_effect(3, 0), std::out_of_range, "invalid 'from' index");
    EXPECT_THROW_MESSAGE(r.move_effect(-1, 0), std::out_of_range, "invalid 'from' index");
    // A move keeps the number of effects, so with three listed the last target is 2.
    EXPECT_THROW_MESSAGE(r.move_effect(0, 3), std::out_of_range, "invalid 'to' index");
    // The index has to be checked before the removal, otherwise fog would be gone from the list
    // when the exception leaves. The exception type differs from that of move_effect, which throws
    // out_of_range for a bad index.
    EXPECT_THROW_MESSAGE(r.move_effect_to(fog, 3), std::invalid_argument, "invalid index");
    EXPECT_THROW_MESSAGE(r.move_effect_to(&unlisted, 0), std::invalid_argument, "not added effect");
    EXPECT_EQ(r.effect_list(), (std::vector<rendering_effect*>{outline, dof, fog}));
    EXPECT_TRUE(recorder.events.empty());
}

TEST(pelarn_renderer_test, deletes_the_effects_it_still_lists)
{
    bool listed_deleted = false;
    bool removed_deleted = false;
    auto* removed = new probe_effect(&removed_deleted);
    {
        // The inner block ends the renderer's life before the flags are read, while the flags
        // themselves live on.
        pelarn_renderer r;
        r.add_effect(new probe_effect(&listed_deleted));
        r.add_effect(removed);
        r.remove_effect(removed);
    }
    EXPECT_TRUE(listed_deleted);
    EXPECT_FALSE(removed_deleted);
    // Removing handed the ownership back, so the test deletes the effect, and only after its flag
    // has been checked.
    delete removed;
}

TEST_F(renderer_effect_list_test, reset_restores_a_new_document_and_ends_with_all)
{
    r.resize_image(20, 10);
    r.image().fill(grey);
    r.raw_image().fill(grey);
    r.tone_curve().set_interpolation_type(tone_curve::linear);
    r.tone_curve().add_cp(0.5f, 0.8f, true);
    r.toon_gradation().set_steps(5);
    fog->set_use_fog(true);
    outline->set_line_alpha(0.1f);
    dof->set_intensity(3.0f);
    r.set_use_gi(true);
    event_recorder recorder(r.property_changed);

    // The thread count was not touched above, yet it appears among the changes below: a renderer
    // just constructed holds a different value from the one reset gives.
    r.reset();

    EXPECT_EQ(wxSize(r.image_width(), r.image_height()), wxSize(400, 300));
    EXPECT_EQ(r.image().at(399, 299), black);
    EXPECT_EQ(r.raw_image().at(0, 0), black);
    EXPECT_EQ(r.tone_curve().all_cp(), tone_curve().all_cp());
    EXPECT_EQ(r.tone_curve().get_interpolation_type(), tone_curve::cubic);
    tone_curve two_steps;
    two_steps.set_steps(2);
    EXPECT_EQ(r.toon_gradation().all_cp(), two_steps.all_cp());
    EXPECT_FALSE(fog->use_fog());
    EXPECT_EQ(outline->line_alpha(), 0.7f);
    EXPECT_EQ(dof->intensity(), 0.0f);
    // The size first, then every setting that changed, in table order, then "all".
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"image_size", "image_width", "image_height", "use_gi",
                                                          "thread_count", "all"}));
    // "all" names no single value, so it carries none; a listener has to read the renderer again.
    EXPECT_FALSE(recorder.events.back().has_new_value());
}

TEST_F(renderer_effect_list_test, saves_each_effect_in_its_part_and_the_order)
{
    fog->set_depth_end(123.0f);
    memory_part part;
    document_serializer writer = part.writer();
    r.serialize(writer);
    // The ids stand in list order with one blank between them.
    EXPECT_EQ(part.property_text("effect_order"), "outline_effect dof_effect fog_effect");
    EXPECT_EQ(part.property_text("depth_end", "fog_effect"), "123");
    EXPECT_EQ(part.property_text("use_outline", "outline_effect"), "0");
    // No matrix creator was added to the effect in this fixture, so there is no name to write.
    EXPECT_EQ(part.property_text("matrix_type", "dof_effect"), "");
    // The points stand one to a line between a leading count and a closing number for the
    // interpolation type, which is 1 for this cubic curve and 2 for the stepped one on the next
    // line.
    EXPECT_EQ(part.property_text("tone_curve"), "2\n0 0\n1 1\n1");
    EXPECT_EQ(part.property_text("toon_gradation"), "2\n0.5 0.5\n1 1\n2");
}

struct effect_order_case {
    const char* name;
    const char* text;  // null: no "effect_order" in the document
    std::vector<std::string> order;
};

void PrintTo(const effect_order_case& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class renderer_effect_order_test : public renderer_effect_list_test,
                                   public ::testing::WithParamInterface<effect_order_case> {};

TEST_P(renderer_effect_order_test, reading_puts_the_named_effects_first)
{
    memory_part part;
    {
        document_serializer writer = part.writer();
        r.serialize(writer);
    }
    // Null and the empty string are separate cases: one takes the property out of the document,
    // the other leaves it there with nothing in it.
    if (GetParam().text)
        part.set_property_text("effect_order", GetParam().text);
    else
        part.remove_property("effect_order");
    document_serializer reader = part.reader();
    // The same call reads or writes depending on the serializer it is given. The list is still
    // outline, dof, fog at this point, and effects not named in the text keep that order among
    // themselves.
    r.serialize(reader);
    EXPECT_EQ(ids(r), GetParam().order);
}

// For "blur_effect fog_effect" the first word matches no listed effect and is passed over, fog
// moves to the front, and outline and dof follow as they stood. No effect is lost, however few the
// text names.
INSTANTIATE_TEST_SUITE_P(
    orders, renderer_effect_order_test,
    ::testing::Values(
        effect_order_case{"two_named", "fog_effect dof_effect", {"fog_effect", "dof_effect", "outline_effect"}},
        effect_order_case{"unknown_word_skipped", "blur_effect fog_effect",
                          {"fog_effect", "outline_effect", "dof_effect"}},
        effect_order_case{"all_named", "dof_effect fog_effect outline_effect",
                          {"dof_effect", "fog_effect", "outline_effect"}},
        effect_order_case{"extra_blanks", "  fog_effect   outline_effect ",
                          {"fog_effect", "outline_effect", "dof_effect"}},
        effect_order_case{"empty", "", {"outline_effect", "dof_effect", "fog_effect"}},
        effect_order_case{"absent", nullptr, {"outline_effect", "dof_effect", "fog_effect"}}),
    [](const ::testing::TestParamInfo<effect_order_case>& info) { return std::string(info.param.name); });

TEST_F(renderer_effect_list_test, reading_restores_each_effect_and_fires_all_once_per_object)
{
    memory_part part;
    fog->set_fog_color(color_t<float>(0.25f, 0.5f, 1.0f));
    outline->set_use_outline(true);
    {
        document_serializer writer = part.writer();
        r.serialize(writer);
    }
    // Puts the changed values back to their defaults, so that the checks can only succeed if
    // reading restores them. It comes before the recorders, which therefore hear the reading
    // alone.
    r.reset();
    event_recorder renderer_events(r.property_changed);
    event_recorder fog_events(fog->property_changed);
    document_serializer reader = part.reader();
    r.serialize(reader);
    EXPECT_EQ(fog->fog_color(), color_t<float>(0.25f, 0.5f, 1.0f));
    EXPECT_TRUE(outline->use_outline());
    // The settings changed by reading are not announced one by one; each object fires a single
    // "all".
    EXPECT_EQ(renderer_events.names(), std::vector<std::string>{"all"});
    EXPECT_EQ(fog_events.names(), std::vector<std::string>{"all"});
}

TEST(pelarn_renderer_test, reading_curves_takes_valid_text_and_defaults_for_absent_text)
{
    memory_part part;
    {
        pelarn_renderer r;
        r.tone_curve().add_cp(0.5f, 0.25f, true);
        document_serializer writer = part.writer();
        r.serialize(writer);
    }
    part.remove_property("toon_gradation");
    pelarn_renderer r;
    // Gives the curve points that reading must replace: absent text sets the default and does not
    // leave the curve alone.
    r.toon_gradation().set_steps(4);
    document_serializer reader = part.reader();
    r.serialize(reader);
    ASSERT_EQ(r.tone_curve().cp_count(), 3);
    EXPECT_EQ(r.tone_curve().cp(1), tone_curve::control_point(0.5f, 0.25f));
    // Absent: the document default, (0, 0) to (1, 1) in steps.
    EXPECT_EQ(r.toon_gradation().all_cp(),
              (std::vector<tone_curve::control_point>{{0.0f, 0.0f}, {1.0f, 1.0f}}));
    // These points are not those of a new renderer, whose two steps are saved as (0.5, 0.5) and
    // (1, 1); only the interpolation type is the same.
    EXPECT_EQ(r.toon_gradation().get_interpolation_type(), tone_curve::step);
}

TEST(pelarn_renderer_test, a_malformed_curve_text_leaves_the_curve)
{
    memory_part part;
    {
        pelarn_renderer r;
        document_serializer writer = part.writer();
        r.serialize(writer);
    }
    // The text announces three points but holds only three more numbers, enough for one and a
    // half.
    part.set_property_text("tone_curve", "3 0 0 1");
    pelarn_renderer r;
    r.tone_curve().add_cp(0.5f, 0.25f, true);
    document_serializer reader = part.reader();
    r.serialize(reader);
    // Three points are the two ends and the one added above. Falling back to the default curve, as
    // for absent text, would leave two.
    EXPECT_EQ(r.tone_curve().cp_count(), 3);
}

TEST(pelarn_renderer_test, reading_starts_the_buffers_again_from_the_image)
{
    memory_part part;
    {
        pelarn_renderer r;
        document_serializer writer = part.writer();
        r.serialize(writer);
    }
    pelarn_renderer r;
    r.image().fill(grey);
    // Depth, normals and area get values that differ from a fresh start, so that the checks below
    // can tell a cleared buffer from an untouched one.
    r.depth_buffer().fill(5.0f);
    r.normal_buffer().fill(vector(0, 1, 0));
    r.set_partial_area(wxRect(1, 1, 5, 5));
    document_serializer reader = part.reader();
    r.serialize(reader);
    // No picture beside an in-memory document: the current one stays.
    EXPECT_EQ(r.image().at(10, 10), grey);
    // The raw buffer was never filled here, so its grey can only have come from the image.
    EXPECT_EQ(r.raw_image().at(10, 10), grey);
    EXPECT_EQ(r.depth_buffer().at(10, 10), 0.0f);
    EXPECT_EQ(r.normal_buffer().at(10, 10), vector());
    EXPECT_EQ(r.partial_area(), wxRect(0, 0, 0, 0));
}

class registered_renderer_test : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Null when the test has already removed and deleted its renderer. Otherwise it must leave
        // the registry before it is deleted, or the registry would keep a dangling pointer for the
        // next test.
        if (pelarn_renderer* r = find_renderer()) {
            static_object_registry::instance().remove_static_object(r);
            delete r;
        }
    }
};

TEST_F(registered_renderer_test, is_found_by_name_and_sizes_the_camera_film)
{
    // A renderer left over from another test would make register_renderer hand that one back, and
    // the checks below would say nothing about a new one.
    ASSERT_EQ(find_renderer(), nullptr);
    pelarn_renderer* r = register_renderer();
    EXPECT_EQ(find_renderer(), r);
    // Registering again returns the existing renderer and makes no second one.
    EXPECT_EQ(register_renderer(), r);
    EXPECT_EQ(static_object_registry::instance().find_static_object("pelarn_renderer"), r);
    r->resize_image(640, 480);
    EXPECT_EQ(renderer_image_size::width(), 640);
    EXPECT_EQ(renderer_image_size::height(), 480);
}

TEST_F(registered_renderer_test, a_deleted_renderer_no_longer_sizes_the_film)
{
    pelarn_renderer* r = register_renderer();
    r->resize_image(640, 480);
    static_object_registry::instance().remove_static_object(r);
    delete r;
    // The film size must not go on reading from the deleted object; it falls back to the defaults
    // instead of keeping 640 x 480.
    EXPECT_EQ(renderer_image_size::width(), renderer_image_size::default_width);
    EXPECT_EQ(renderer_image_size::height(), renderer_image_size::default_height);
}

TEST_F(registered_renderer_test, a_private_renderer_leaves_the_film_to_the_registered_one)
{
    pelarn_renderer* r = register_renderer();
    {
        // The block covers both the resize and the destruction of the private renderer; neither
        // may change or detach the film size that the registered one provides.
        pelarn_renderer thumbnails;
        thumbnails.resize_image(20, 20);
    }
    EXPECT_EQ(renderer_image_size::width(), r->image_width());
}

} // namespace
} // namespace pelarn::test
