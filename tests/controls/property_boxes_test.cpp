// Each property box kind: what it shows, when it commits and what it writes.
#include <ostream>

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include "controls/bound_objects.h"
#include "controls/choice_property_box.h"
#include "controls/color_property_box.h"
#include "controls/controls_test_fixture.h"
#include "controls/image_property_box.h"
#include "controls/number_property_box.h"
#include "controls/radio_property_buttons.h"
#include "controls/slider_number_property_box.h"
#include "controls/text_property_box.h"
#include "controls/tool_property_buttons.h"
#include "controls/uv_property_box.h"
#include "controls/vector_property_box.h"

namespace pelarn {
namespace {

using test::lamp;

// Boxes are created with new and not deleted here: the panel is their parent, and a wxWidgets
// parent destroys its children. The lamp is a member, so each test starts with a new one.
class property_boxes_test : public test::controls_test {
protected:
    // Returns the pointer with its own type, so a test can create, place and use a box in one
    // expression. The layout call gives the window its real size and position, which some tests
    // measure or click on.
    template <class W>
    W* placed(W* window)
    {
        panel->GetSizer()->Add(window, 0, wxALL, 4);
        layout();
        return window;
    }

    // Stands in for a user's edit. ChangeValue replaces the text without sending a text event, and
    // send_value_changed then triggers the commit, so nothing is written between the two calls.
    static void commit_text(number_box* b, const char* text)
    {
        b->ChangeValue(wxString::FromUTF8(text));
        b->send_value_changed();
    }

    lamp light;
};

TEST_F(property_boxes_test, choice_with_offset_minus_one_shows_and_commits_shifted)
{
    // The offset is added to the value to get the item index and taken off again on commit. With
    // -1, a value of 1 selects item 0 and 3 selects item 2.
    auto* choice = placed(new choice_property_box<lamp, int>(panel, &lamp::steps, &lamp::set_steps, "steps", -1));
    choice->Append(wxT("one"));
    choice->Append(wxT("two"));
    choice->Append(wxT("three"));
    EXPECT_EQ(choice->GetName(), wxT("choice"));
    light.set_steps(1);
    choice->set_target(&light);
    EXPECT_EQ(choice->GetSelection(), 0);
    light.set_steps(3);
    EXPECT_EQ(choice->GetSelection(), 2);
    // 9 maps to index 8, past the last index 2, so the selection is cleared instead of staying on
    // the old item.
    light.set_steps(9);  // no item for it
    EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);

    // SetSelection sends no event, so the user's choice is completed by building the event by
    // hand. Index 0 is written as 1.
    choice->SetSelection(0);
    wxCommandEvent selected(wxEVT_CHOICE, choice->GetId());
    selected.SetEventObject(choice);
    selected.SetInt(0);
    choice->ProcessWindowEvent(selected);
    EXPECT_EQ(light.steps(), 1);
}

struct truncation_case {
    const char* typed;
    int stored;
};
// Labels the case by the typed text in failure messages.
void PrintTo(const truncation_case& c, std::ostream* os) { *os << c.typed; }

class int_number_box_test : public property_boxes_test,
                            public ::testing::WithParamInterface<truncation_case> {};

TEST_P(int_number_box_test, commits_the_typed_number_truncated_toward_zero)
{
    auto* box = placed(new number_property_box<lamp, int>(panel, false, &lamp::steps, &lamp::set_steps, "steps"));
    EXPECT_EQ(box->precision(), 0);
    box->set_target(&light);
    // The field keeps "2.9" as typed even though the precision is 0, so the commit sees the
    // fraction and cuts it off. Rounding would have stored 3.
    commit_text(box, GetParam().typed);
    EXPECT_EQ(light.steps(), GetParam().stored);
}

// Truncation goes toward zero, so -2.9 gives -2 and not -3. The last number does not fit an int,
// and converting such a float directly is undefined in C++, so the limit has to apply before the
// conversion.
INSTANTIATE_TEST_SUITE_P(typed, int_number_box_test, ::testing::Values(
    truncation_case{"2.9", 2},
    truncation_case{"-2.9", -2},
    truncation_case{"7", 7},
    truncation_case{"99999999999", 2147483647}));  // saturates, never wraps

TEST_F(property_boxes_test, a_read_only_number_box_is_a_read_only_field)
{
    auto* box = placed(new number_property_box<lamp, float>(panel, true, &lamp::power, &lamp::set_power, "power"));
    EXPECT_FALSE(box->IsEditable());
    // At least the width it was made with, and wide enough to show a typical value
    // whole: a 60-pixel GTK entry cuts "1000.00" to "1000.0".
    EXPECT_GE(box->GetSize().x, 60);
    // The qualified call picks the base class's set_value, which writes the text. "-1000.00" is
    // eight characters long, sign and decimals included.
    box->number_box::set_value(-1000.0f);
    // GetSizeFromTextSize adds the control's own borders and margins to the text width, so the
    // comparison is between whole control widths.
    EXPECT_GE(box->GetSize().x, box->GetSizeFromTextSize(box->GetTextExtent(box->GetValue()).x).x) << box->GetValue();
}

TEST_F(property_boxes_test, slider_box_commits_once_when_the_drag_ends)
{
    auto* box = placed(new slider_number_property_box<lamp, float>(panel, &lamp::power, &lamp::set_power,
                                                                   "power", 0.0f, 10.0f));
    EXPECT_EQ(box->GetName(), wxT("slider_number_box"));
    EXPECT_EQ(box->slider_min(), 0.0f);
    EXPECT_EQ(box->slider_max(), 10.0f);
    light.set_power(5.0f);
    box->set_target(&light);
    // The slider is an inner window found by its name. The assertion ends the test if the name or
    // type differs, before the pointer is used.
    auto* slider = dynamic_cast<wxSlider*>(box->FindWindow(wxT("slider")));
    ASSERT_NE(slider, nullptr);
    // The range 0 to 10 is spread over slider positions 0 to 100: 5.0 sits at 50, and position 70
    // is read back as 7.0.
    EXPECT_EQ(slider->GetValue(), 50);
    // Drops the call made by set_power above, so the counts below cover the drag alone.
    light.calls.clear();

    // Each pass imitates one step of a drag: the slider moves and reports it, but the lamp must
    // not be written yet.
    for (int position : {55, 60, 70}) {
        slider->SetValue(position);
        wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
        moved.SetEventObject(slider);
        slider->ProcessWindowEvent(moved);
    }
    EXPECT_EQ(light.calls["power"], 0);
    // This event marks the end of the drag and causes the single write, with the last position,
    // 70.
    wxScrollEvent ended(wxEVT_SCROLL_CHANGED, slider->GetId(), 70, wxHORIZONTAL);
    ended.SetEventObject(slider);
    slider->ProcessWindowEvent(ended);
    EXPECT_EQ(light.calls["power"], 1);
    EXPECT_EQ(light.power(), 7.0f);
}

TEST_F(property_boxes_test, an_int_slider_box_shows_no_decimals_and_truncates)
{
    auto* box = placed(new slider_number_property_box<lamp, int>(panel, &lamp::steps, &lamp::set_steps,
                                                                 "steps", 0.0f, 20.0f));
    EXPECT_EQ(box->precision(), 0);
    box->set_target(&light);
    // The typed number goes through the inner field, so the commit is triggered there and has to
    // reach the lamp through the surrounding box.
    auto* field = dynamic_cast<number_box*>(box->FindWindow(wxT("text")));
    ASSERT_NE(field, nullptr);
    // -2.9 also lies below the slider's minimum of 0, yet -2 is stored: the slider range does not
    // limit typed numbers.
    commit_text(field, "-2.9");
    EXPECT_EQ(light.steps(), -2);
}

TEST_F(property_boxes_test, color_box_writes_the_chosen_colour)
{
    auto* box = placed(new color_property_box<lamp, color_t<float>>(panel, &lamp::tint, &lamp::set_tint, "tint"));
    EXPECT_TRUE(box->HasFlag(wxSIMPLE_BORDER));
    // The colour is set before the target, so the box can only have learned it by reading the
    // property in set_target.
    light.set_tint(color_t<float>(0.0f, 0.0f, 1.0f));
    box->set_target(&light);
    EXPECT_EQ(box->color(), color_t<float>(0.0f, 0.0f, 1.0f));
    // The set-up call to set_tint is cleared, so the count of 1 below belongs to set_color.
    light.calls.clear();
    box->set_color(color_t<float>(1.0f, 0.0f, 0.0f));  // what the colour dialog does on OK
    EXPECT_EQ(light.tint(), color_t<float>(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(light.calls["tint"], 1);
}

TEST_F(property_boxes_test, uv_box_writes_the_whole_uv_and_follows_it)
{
    auto* box = placed(new uv_property_box<lamp>(panel, &lamp::offset, &lamp::set_offset, "offset"));
    box->set_target(&light);
    // The target is already set here, so the box picks up the new value from the lamp's event, not
    // from set_target.
    light.set_offset(uv(0.25f, 0.5f));
    EXPECT_EQ(box->value(), uv(0.25f, 0.5f));
    EXPECT_EQ(light.calls["offset"], 1);  // showing the value wrote nothing back

    // The number fields are collected in child order, and the tests use that order as the
    // component order: index 0 is the first component, index 1 the second.
    std::vector<number_box*> fields;
    for (wxWindow* child : box->GetChildren())
        if (auto* f = dynamic_cast<number_box*>(child)) fields.push_back(f);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_LT(fields[0]->GetPosition().y + fields[0]->GetSize().y, fields[1]->GetPosition().y + 40);  // across
    // Only the second component is edited, but the setter takes a whole uv, so the box has to
    // combine 0.75 with the 0.25 still shown in the other field.
    commit_text(fields[1], "0.75");
    EXPECT_EQ(light.offset(), uv(0.25f, 0.75f));
    EXPECT_EQ(light.calls["offset"], 2);
}

TEST_F(property_boxes_test, vector_box_writes_the_whole_vector_and_follows_it)
{
    auto* box = placed(new vector_property_box<lamp>(panel, &lamp::position, &lamp::set_position, "position"));
    box->set_target(&light);
    // Attaching already shows the lamp's starting position, which equals a default-constructed
    // vector.
    EXPECT_EQ(box->value(), vector());
    light.set_position(vector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(box->value(), vector(1.0f, 2.0f, 3.0f));

    std::vector<number_box*> fields;
    for (wxWindow* child : box->GetChildren())
        if (auto* f = dynamic_cast<number_box*>(child)) fields.push_back(f);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0]->GetPosition().y, fields[2]->GetPosition().y);  // laid out across
    // The other two components must survive the edit: (1, 2, 3) becomes (-4, 2, 3).
    commit_text(fields[0], "-4");
    EXPECT_EQ(light.position(), vector(-4.0f, 2.0f, 3.0f));
}

TEST_F(property_boxes_test, radio_buttons_show_and_commit_the_selection)
{
    // The order of the items has to match the enumerators, because the selection index is the
    // value: spot is 1 and area is 2.
    wxArrayString items;
    items.Add(wxT("Point"));
    items.Add(wxT("Spot"));
    items.Add(wxT("Area"));
    // The flag after the panel chooses the direction: true stacks the items, false puts them in a
    // row.
    auto* radio = placed(new radio_property_buttons<lamp, lamp::kind_type>(panel, true, wxT("Kind"), items,
                                                                         &lamp::kind, &lamp::set_kind, "kind"));
    EXPECT_EQ(radio->GetName(), wxT("radioBox"));
    light.set_kind(lamp::spot);
    radio->set_target(&light);
    EXPECT_EQ(radio->GetSelection(), 1);

    // Selecting in code sends no event, so the radio box event is sent separately, as a click
    // would do.
    radio->SetSelection(2);
    wxCommandEvent selected(wxEVT_RADIOBOX, radio->GetId());
    selected.SetEventObject(radio);
    selected.SetInt(2);
    radio->ProcessWindowEvent(selected);
    EXPECT_EQ(light.kind(), lamp::area);

    auto* across = placed(new radio_property_buttons<lamp, lamp::kind_type>(panel, false, wxT("Kind"), items,
                                                                          &lamp::kind, &lamp::set_kind, "kind"));
    // Stacked items make a tall box, a row of them a wide one.
    EXPECT_GT(radio->GetSize().y, radio->GetSize().x);
    EXPECT_GT(across->GetSize().x, across->GetSize().y);
}

TEST_F(property_boxes_test, text_box_commits_on_enter_and_on_leaving_a_changed_text)
{
    auto* text = placed(new text_property_box<lamp>(
        panel, false, [](lamp* l) { return l->name(); },
        [](lamp* l, const std::string& n) { l->set_name(n); }, "name"));
    EXPECT_EQ(text->GetName(), wxT("text"));
    text->set_target(&light);
    EXPECT_EQ(text->GetValue(), wxT("no name"));

    // Counts the lamp's events for its name, not calls to the setter. Writing an equal name raises
    // no event, so the number stands for real changes.
    int name_events = 0;
    light.property_changed.connect([&name_events](const property_event_args& e) {
        if (e.name() == "name") ++name_events;
    });
    focus(text);
    text->SelectAll();
    type("Lamp");
    // Typing alone changes only the field; the lamp keeps its old name until Enter.
    EXPECT_EQ(name_events, 0);
    press_key(WXK_RETURN);
    EXPECT_EQ(light.name(), "Lamp");
    EXPECT_EQ(name_events, 1);
    click_elsewhere();  // the text differs from the one at focus: written again, unchanged
    EXPECT_EQ(name_events, 1);
    EXPECT_EQ(light.name(), "Lamp");

    // The name is held as UTF-8, where this u-umlaut takes two bytes. The box has to decode them
    // into one character.
    light.set_name("W\xc3\xbcrfel");
    EXPECT_EQ(text->GetValue(), wxString::FromUTF8("W\xc3\xbcrfel"));
}

TEST_F(property_boxes_test, leaving_an_unchanged_text_box_writes_nothing)
{
    // Here the setter itself counts, because an unwanted write of the same name would raise no
    // event and go unnoticed.
    int writes = 0;
    auto* text = placed(new text_property_box<lamp>(
        panel, false, [](lamp* l) { return l->name(); },
        [&writes](lamp* l, const std::string& n) { ++writes; l->set_name(n); }, "name"));
    text->set_target(&light);
    focus(text);
    click_elsewhere();
    EXPECT_EQ(writes, 0);
}

TEST_F(property_boxes_test, tool_buttons_check_the_value_and_commit_a_new_choice)
{
    auto* bar = placed(new tool_property_buttons<lamp, lamp::kind_type>(panel, &lamp::kind, &lamp::set_kind, "kind"));
    EXPECT_EQ(bar->GetName(), wxT("tool_bar"));
    wxImage icon(16, 16);
    // The item ids 0 to 2 equal the enumerator values, which is how the bar finds the button to
    // check for a given kind.
    for (int i = 0; i < 3; ++i) bar->add_radio_item(i, wxString::Format("%d", i), wxBitmap(icon), wxEmptyString);
    // The best size depends on the items, so it is taken after they are added. The clicks below
    // need their final rectangles.
    bar->SetSize(bar->GetBestSize());
    layout();
    light.set_kind(lamp::area);
    bar->set_target(&light);
    EXPECT_TRUE(bar->item(2)->checked());
    EXPECT_FALSE(bar->item(0)->checked());
    light.calls.clear();

    // Clicks the middle of an item with the real pointer. The position is converted to screen
    // coordinates for the simulator, and pending events are handled after the move so that the bar
    // knows the pointer is there before the button goes down.
    auto click_item = [&](int index) {
        const wxRect r = bar->item_rect(index);
        const wxPoint p = bar->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
        simulator.MouseMove(p);
        test::pump_events();
        simulator.MouseClick();
        test::pump_events(10);
    };
    click_item(2);  // already on: nothing
    EXPECT_EQ(light.calls["kind"], 0);
    // Moves the choice from area to spot: one write, and the old button is released because only
    // one may be on.
    click_item(1);
    EXPECT_EQ(light.kind(), lamp::spot);
    EXPECT_EQ(light.calls["kind"], 1);
    EXPECT_FALSE(bar->item(2)->checked());
}

TEST_F(property_boxes_test, image_box_shows_the_bitmap_property)
{
    // This kind takes a getter and no setter: it displays the property and has nothing to commit.
    auto* image = placed(new image_property_box<lamp>(panel, &lamp::preview, "preview"));
    EXPECT_TRUE(image->HasFlag(wxVSCROLL));
    EXPECT_TRUE(image->HasFlag(wxSIMPLE_BORDER));
    image->set_target(&light);
    EXPECT_FALSE(image->bitmap().IsOk());
    // The lamp starts without a valid bitmap, so the new size can only arrive through the change
    // event while the box is attached.
    light.change_preview(wxBitmap(wxImage(30, 20)));
    EXPECT_EQ(image->bitmap().GetSize(), wxSize(30, 20));
}

TEST_F(property_boxes_test, every_kind_is_disabled_when_detached)
{
    // The windows stay out of the sizer, since only their enabled state is checked, not their size
    // or position.
    std::vector<wxWindow*> boxes = {
        new number_property_box<lamp, float>(panel, false, &lamp::power, &lamp::set_power, "power"),
        new slider_number_property_box<lamp, float>(panel, &lamp::power, &lamp::set_power, "power", 0, 1),
        new color_property_box<lamp, color_t<float>>(panel, &lamp::tint, &lamp::set_tint, "tint"),
        new uv_property_box<lamp>(panel, &lamp::offset, &lamp::set_offset, "offset"),
        new vector_property_box<lamp>(panel, &lamp::position, &lamp::set_position, "position"),
        new image_property_box<lamp>(panel, &lamp::preview, "preview"),
    };
    for (wxWindow* w : boxes) {
        // A cast across from the window class to the binding interface, which works because each
        // box derives from both. It yields null for a window that does not.
        auto* box = dynamic_cast<property_ctrl_interface<lamp>*>(w);
        ASSERT_NE(box, nullptr);
        box->set_target(&light);
        EXPECT_TRUE(w->IsEnabled()) << w->GetName();
        // A box must have had a target before this means anything: one that was never attached
        // stays enabled.
        box->set_target(nullptr);
        EXPECT_FALSE(w->IsEnabled()) << w->GetName();
    }
}

} // namespace
} // namespace pelarn
