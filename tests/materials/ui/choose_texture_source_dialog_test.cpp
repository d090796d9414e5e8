// The texture choice dialog: one icon per source in list order (also for a source
// whose picture failed to load), a preview of the selected source, and the chosen
// source after OK.
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "controls/image_box.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/proc_textures/dot_texture.h"
#include "materials/ui/choose_texture_source_dialog.h"
#include "materials/ui/material_ui_test_fixture.h"

namespace pelarn::test {
namespace {

// A source with whatever thumbnail a test gives it: none, or one of a size the
// icon list does not take.
class odd_thumbnail_source : public texture_source {
public:
    explicit odd_thumbnail_source(wxImage picture = wxImage()) : picture_(std::move(picture)) {}
    odd_thumbnail_source* clone() const override { return new odd_thumbnail_source(*this); }
    bool uses_uv() const override { return true; }
    color_t<float> color_at_position(const vector&) const override { return color_t<float>(); }
    color_t<float> color_at_uv(const uv&) const override { return color_t<float>(); }
    void differential_at_position(const vector&, color_t<float>&, color_t<float>&, color_t<float>&) const override {}
    void differential_at_uv(const uv&, color_t<float>&, color_t<float>&) const override {}
    wxImage thumbnail() const override { return picture_; }
    wxImage large_thumbnail() const override { return picture_; }

private:
    wxImage picture_;
};

class choose_texture_source_dialog_test : public material_ui_test {
protected:
    void select_item(choose_texture_source_dialog& dialog, int index)
    {
        dialog.list_ctrl()->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        pump_events();
    }
};

TEST_F(choose_texture_source_dialog_test, nothing_is_chosen_until_an_item_is_selected)
{
    choose_texture_source_dialog empty(frame);
    EXPECT_EQ(empty.list_ctrl()->GetItemCount(), 0);
    EXPECT_EQ(empty.selected_source(), nullptr);

    add_source<check_texture>("a");
    choose_texture_source_dialog dialog(frame);
    EXPECT_EQ(dialog.selected_source(), nullptr);
}

TEST_F(choose_texture_source_dialog_test, every_source_keeps_its_own_icon_even_after_one_without_a_picture)
{
    add_source<check_texture>("check");
    // A source whose picture failed to load has none; another has a wider one.
    add_source_item(new odd_thumbnail_source(), "failed");
    add_source_item(new odd_thumbnail_source(wxImage(64, 16)), "wide");
    add_source<dot_texture>("dot");
    choose_texture_source_dialog dialog(frame);
    wxListCtrl* list = dialog.list_ctrl();
    ASSERT_EQ(list->GetItemCount(), 4);
    wxImageList* icons = list->GetImageList(wxIMAGE_LIST_NORMAL);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->GetImageCount(), 4);
    const wxString names[] = {"check", "failed", "wide", "dot"};
    for (int i = 0; i < 4; ++i) {
        wxListItem item;
        item.SetId(i);
        item.SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_TEXT);
        ASSERT_TRUE(list->GetItem(item));
        EXPECT_EQ(item.GetText(), names[i]);
        EXPECT_EQ(item.GetImage(), i) << "icons are not shifted";
    }
    // The dot source's icon is its own thumbnail, not a neighbour's.
    const wxImage dot_icon = icons->GetBitmap(3).ConvertToImage();
    const wxImage dot_thumbnail = sources()[3]->thumbnail();
    EXPECT_EQ(dot_icon.GetRed(5, 5), dot_thumbnail.GetRed(5, 5));
    EXPECT_EQ(dot_icon.GetGreen(20, 9), dot_thumbnail.GetGreen(20, 9));
}

TEST_F(choose_texture_source_dialog_test, the_selected_item_gives_the_preview_and_the_source)
{
    add_source<check_texture>("a");
    add_source<dot_texture>("b");
    auto* c = add_source<check_texture>("c");
    choose_texture_source_dialog dialog(frame);
    select_item(dialog, 2);
    EXPECT_EQ(dialog.selected_source(), c);
    EXPECT_EQ(dialog.preview()->bitmap().GetWidth(), 96);
    select_item(dialog, 1);
    EXPECT_EQ(dialog.selected_source(), sources()[1]) << "one selection at a time";
    EXPECT_EQ(dialog.list_ctrl()->GetSelectedItemCount(), 1);
}

} // namespace
} // namespace pelarn::test
