/*
 * Exercises a control that edits a vector through three number fields. Each test builds the box in
 * the fixture's panel, finds its parts by dynamic type among the child windows, and counts change
 * events at the panel, so the counts hold only if the events reach the parent.
 */
#include "controls/vector_box.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/controls_test_fixture.h"
#include "controls/number_box.h"

namespace pelarn {
namespace {

class vector_box_test : public test::controls_test {
protected:
    vector_box* make(bool horizontal)
    {
        auto* box = new vector_box(panel, wxID_ANY, horizontal);
        panel->GetSizer()->Add(box, 0, wxALL, 4);
        layout();
        return box;
    }

    template <class W>
    static std::vector<W*> children_of(wxWindow* box)
    {
        std::vector<W*> found;
        for (wxWindow* child : box->GetChildren())
            if (auto* w = dynamic_cast<W*>(child)) found.push_back(w);
        return found;
    }
};

TEST_F(vector_box_test, has_labelled_fields_x_y_z_with_two_decimals)
{
    vector_box* box = make(true);
    const auto labels = children_of<wxStaticText>(box);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0]->GetLabel(), wxT("X"));
    EXPECT_EQ(labels[2]->GetLabel(), wxT("Z"));
    EXPECT_EQ(children_of<number_box>(box).size(), 3u);
    EXPECT_EQ(box->precision(), 2);
}

TEST_F(vector_box_test, set_value_announces_once_per_field)
{
    vector_box* box = make(false);
    test::command_counter events(panel, vector_box_value_changed_event);
    box->set_value(vector(1.0f, -2.5f, 3.25f));
    EXPECT_EQ(events.count, 3);
    EXPECT_EQ(events.last_string, "");
    const vector v = box->value();
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, -2.5f);
    EXPECT_EQ(v.z, 3.25f);
}

TEST_F(vector_box_test, leaving_an_edited_field_announces_the_box)
{
    vector_box* box = make(true);
    // Child windows are listed in creation order, so index 2 is the z field; the check on
    // value().z below depends on that.
    number_box* z = children_of<number_box>(box)[2];
    focus(z);
    // Selecting the old text makes the typed characters replace it instead of joining it.
    z->SelectAll();
    test::command_counter events(panel, vector_box_value_changed_event);
    type("-4");
    click_elsewhere();
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(box->value().z, -4.0f);
}

TEST_F(vector_box_test, set_precision_reaches_every_field)
{
    vector_box* box = make(true);
    box->set_precision(0);
    // The text must lose its decimals at once, without a new value being set.
    for (number_box* field : children_of<number_box>(box)) EXPECT_EQ(field->GetValue(), wxT("0"));
}

TEST_F(vector_box_test, both_creations_add_tab_traversal)
{
    // Default construction followed by Create is the two-step wxWidgets way; it must leave the
    // same style flag as the full constructor used by make.
    auto* later = new vector_box;
    ASSERT_TRUE(later->Create(panel, wxID_ANY, true));
    EXPECT_TRUE(later->HasFlag(wxTAB_TRAVERSAL));
    EXPECT_TRUE(make(true)->HasFlag(wxTAB_TRAVERSAL));
}

} // namespace
} // namespace pelarn
