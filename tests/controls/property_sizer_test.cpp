/*
 * Checks property_sizer, a grid of two columns in which two consecutive items make a row. The
 * fixture gives it the panel that becomes the parent of its labels and a border of 3, then adds it
 * to the panel's sizer so that layout() arranges its rows as well. Items are looked up by index: 0
 * and 1 are the first row, 2 and 3 the second.
 */
#include "controls/property_sizer.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include "controls/controls_test_fixture.h"

namespace pelarn {
namespace {

class property_sizer_test : public test::controls_test {
protected:
    void SetUp() override
    {
        controls_test::SetUp();
        sizer = new property_sizer(panel, 3);
        panel->GetSizer()->Add(sizer, 0, wxALL, 0);
    }

    // The panel owns the button as its parent; a sizer only places windows.
    wxButton* button(const char* label) { return new wxButton(panel, wxID_ANY, label); }

    property_sizer* sizer = nullptr;
};

constexpr int vertical_centre_all = wxALIGN_CENTER_VERTICAL | wxALL;

TEST_F(property_sizer_test, is_two_columns_without_gaps)
{
    EXPECT_EQ(sizer->GetCols(), 2);
    EXPECT_EQ(sizer->GetHGap(), 0);
    EXPECT_EQ(sizer->GetVGap(), 0);
}

TEST_F(property_sizer_test, add_puts_a_right_aligned_label_before_the_window)
{
    wxButton* b = button("b");
    EXPECT_EQ(sizer->add(wxT("Size:"), b), b);
    ASSERT_EQ(sizer->GetItemCount(), 2u);
    // The cast is needed because a plain 0 also converts to a null pointer, which makes the call
    // ambiguous with the overloads taking a window or a sizer.
    wxSizerItem* label = sizer->GetItem(size_t(0));
    auto* text = dynamic_cast<wxStaticText*>(label->GetWindow());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLabel(), wxT("Size:"));
    EXPECT_EQ(text->GetName(), wxT("staticText"));
    EXPECT_EQ(text->GetParent(), panel);
    EXPECT_EQ(label->GetFlag(), wxALIGN_RIGHT | vertical_centre_all);
    EXPECT_EQ(label->GetBorder(), 3);
    EXPECT_EQ(sizer->GetItem(1)->GetWindow(), b);
    EXPECT_EQ(sizer->GetItem(1)->GetFlag(), vertical_centre_all);
    EXPECT_EQ(sizer->GetItem(1)->GetProportion(), 0);
}

TEST_F(property_sizer_test, a_sizer_row_has_its_label_without_border)
{
    auto* inner = new wxBoxSizer(wxHORIZONTAL);
    EXPECT_EQ(sizer->add_sizer(wxT("Range:"), inner), inner);
    EXPECT_EQ(sizer->GetItem(size_t(0))->GetFlag(), wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    EXPECT_EQ(sizer->GetItem(1)->GetSizer(), inner);
    EXPECT_EQ(sizer->GetItem(1)->GetFlag(), vertical_centre_all);
    EXPECT_EQ(sizer->GetItem(1)->GetBorder(), 3);
}

TEST_F(property_sizer_test, single_rows_leave_the_other_column_empty)
{
    wxButton* left = button("left");
    wxButton* right = button("right");
    auto* inner = new wxBoxSizer(wxHORIZONTAL);
    // With true the content comes first and the spacer second, with false the other way round, so
    // three calls give six items.
    sizer->add_single(left, true);
    sizer->add_single(right, false);
    sizer->add_single_sizer(inner, false);
    ASSERT_EQ(sizer->GetItemCount(), 6u);
    EXPECT_EQ(sizer->GetItem(size_t(0))->GetWindow(), left);
    EXPECT_TRUE(sizer->GetItem(1)->IsSpacer());
    // The empty cell needs a real item: a grid fills its cells in order, and without the spacer
    // the next row's content would move up into it.
    EXPECT_EQ(sizer->GetItem(1)->GetSize(), wxSize(0, 0));
    EXPECT_TRUE(sizer->GetItem(2)->IsSpacer());
    EXPECT_EQ(sizer->GetItem(3)->GetWindow(), right);
    EXPECT_TRUE(sizer->GetItem(4)->IsSpacer());
    EXPECT_EQ(sizer->GetItem(5)->GetSizer(), inner);
}

TEST_F(property_sizer_test, labels_line_up_on_their_right_edge)
{
    sizer->add(wxT("A:"), button("1"));
    sizer->add(wxT("Longer label:"), button("2"));
    layout();
    // The texts differ in width, so equal right edges can only come from the alignment inside a
    // shared column.
    const wxRect short_label = sizer->GetItem(size_t(0))->GetWindow()->GetRect();
    const wxRect long_label = sizer->GetItem(2)->GetWindow()->GetRect();
    EXPECT_EQ(short_label.GetRight(), long_label.GetRight());
    EXPECT_EQ(sizer->GetItem(1)->GetWindow()->GetPosition().x,
              sizer->GetItem(3)->GetWindow()->GetPosition().x);
}

} // namespace
} // namespace pelarn
