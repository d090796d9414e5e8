// The thumbnail list: the flow of its cells, selection by mouse and keys, reordering
// by dragging, renaming, the context menu's commands, and cells that follow the list
// and the thumbnails whoever changes them.
#include <functional>

#include <wx/settings.h>

#include "app/ui/modal_answers.h"
#include "controls/rename_dialog.h"
#include "materials/ui/material_ui_test_fixture.h"
#include "materials/material_thumbnail.h"
#include "materials/ui/thumbnail_list_box.h"

namespace pelarn::test {
namespace {

// Drives a thumbnail list box through a real frame: the fixture shows the box over the document's
// materials, the helpers send it made-up mouse and key events, and the tests read the outcome from
// the list, the cells and the undo history. In the listings a star marks a selected element. Cells
// come in unscrolled coordinates while mouse events use client ones, so the helpers convert
// between them. Materials are added through a helper that empties the history, which lets a test
// count its own steps from zero. A second class puts a counting renderer in place of the thumbnail
// renderer for as long as it lives.
class thumbnail_list_box_test : public material_ui_test {
protected:
    using box_type = thumbnail_list_box<material_list>;

    void SetUp() override
    {
        // The base set-up comes first because the frame and the material list used below are not
        // made here.
        material_ui_test::SetUp();
        // The frame is the box's parent and destroys it with its other children, so the fixture
        // never deletes it.
        box = new box_type(frame);
        box->set_list(&materials());
        show_in_frame(box);
    }

    // The client point at the middle of the left or right half of a cell.
    wxPoint on_cell(int index, bool left_half = true) const
    {
        // An index outside the cells, -1 included, makes at() throw instead of reading a wrong
        // rectangle. For a cell at x = 4 that is 40 wide, the left point is x = 14 and the right
        // one x = 34, well clear of the middle.
        const wxRect r = box->cell_rects().at(static_cast<std::size_t>(index));
        const wxPoint p(r.x + (left_half ? r.width / 4 : 3 * r.width / 4), r.y + r.height / 2);
        return box->CalcScrolledPosition(p);
    }
    wxPoint empty_space() const
    {
        // Two pixels in from the bottom right corner, which is empty only while the cells leave
        // that corner free. Tests that use it add a handful of materials and keep the window's
        // first size.
        const wxSize c = box->GetClientSize();
        return wxPoint(c.x - 2, c.y - 2);
    }
    void click(const wxPoint& at, bool ctrl = false, bool shift = false)
    {
        send_mouse(box, wxEVT_LEFT_DOWN, at, true, ctrl, shift);
        send_mouse(box, wxEVT_LEFT_UP, at, false, ctrl, shift);
    }
    void drag(const wxPoint& from, const wxPoint& to)
    {
        // The press, both moves and the release go out in the order a real drag has. The move to
        // the halfway point lets the box see the pointer travel with the button down before it
        // reaches the target.
        send_mouse(box, wxEVT_LEFT_DOWN, from, true);
        send_mouse(box, wxEVT_MOTION, (from + to) / 2, true);
        send_mouse(box, wxEVT_MOTION, to, true);
        send_mouse(box, wxEVT_LEFT_UP, to);
    }
    void press_key(int code)
    {
        // The event goes straight to the box's handler, so it needs no keyboard focus and has been
        // dealt with when this returns.
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(e);
    }
    std::vector<material*> add_materials(const std::string& names)
    {
        // Each character becomes one material: "abc" adds a, b and c in that order. The history is
        // cleared afterwards, so a later undo cannot take the additions back.
        std::vector<material*> added;
        for (char c : names) added.push_back(add_material(std::string(1, c)));
        hist().clear();
        return added;
    }

    // The part of the scrolled area in sight, in unscrolled coordinates.
    wxRect in_sight() const { return wxRect(box->CalcUnscrolledPosition(wxPoint(0, 0)), box->GetClientSize()); }

    box_type* box = nullptr;
};

// Thumbnails rendered as the window program renders them, when asked for, and
// counted; each shows the red of its material's diffuse colour.
class on_demand_thumbnails {
public:
    on_demand_thumbnails()
    {
        // The renderer holds a pointer to this object, which must therefore stay alive and in
        // place until the destructor takes the renderer out again.
        set_material_thumbnail_renderer([this](const rendering_material& r, int w, int h) {
            ++renders;
            wxImage picture(w, h);
            // Only the red channel is written, so a white material gives 255 and one without red
            // gives 0. A material of another class leaves the picture black, as wxImage starts
            // out.
            if (const auto* m = dynamic_cast<const normal_material*>(&r))
                picture.SetRGB(wxRect(0, 0, w, h), static_cast<unsigned char>(m->diffuse_color().r * 255), 0, 0);
            return picture;
        });
        set_material_thumbnails_on_demand(true);
    }
    ~on_demand_thumbnails()
    {
        // The reverse of the constructor's order: the on-demand mode ends while the renderer is
        // still there to serve it.
        set_material_thumbnails_on_demand(false);
        set_material_thumbnail_renderer({});
    }
    int renders = 0;
};

TEST_F(thumbnail_list_box_test, an_empty_list_shows_no_cell_and_a_small_virtual_area)
{
    EXPECT_TRUE(box->cell_rects().empty());
    EXPECT_EQ(box->GetVirtualSize(), box->GetClientSize()) << "nothing to scroll";
    // A box without a list is a valid state and must lay out no cells.
    box->set_list(nullptr);
    EXPECT_TRUE(box->cell_rects().empty());
}

TEST_F(thumbnail_list_box_test, cells_are_as_wide_as_their_thumbnail_or_name_within_bounds)
{
    add_material("a");
    // Sixty wide letters need far more than the widest cell, so this name tests the upper bound
    // while the one-letter name tests the lower.
    add_material(std::string(60, 'W'));
    const std::vector<wxRect> cells = box->cell_rects();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].GetPosition(), wxPoint(4, 4));
    EXPECT_EQ(cells[0].width, 40) << "a 20-pixel thumbnail and a short name";
    EXPECT_GT(cells[0].height, 20) << "the thumbnail and the name below it";
    EXPECT_EQ(cells[1].width, 128) << "a long name is cut at the widest cell";
    EXPECT_EQ(box->cell_bitmap(0).GetWidth(), 20);
}

TEST_F(thumbnail_list_box_test, cells_wrap_and_a_narrow_window_gives_each_its_own_row)
{
    add_materials("abcdefghijkl");
    std::vector<wxRect> cells = box->cell_rects();
    EXPECT_EQ(cells[1].y, cells[0].y) << "the first row holds several cells";
    // GetRight() is the last pixel inside the cell, so 1 leads past it and 4 is the gap. A first
    // cell at x = 4 with width 40 ends at 43, and the next starts at 48.
    EXPECT_EQ(cells[1].x, cells[0].GetRight() + 1 + 4);

    // At 30 pixels the window is narrower than the smallest cell of 40, so no cell fits beside
    // another. The first one wraps too, which moves it one gap of 4 down, from y = 4 to y = 8.
    box->SetSize(wxSize(30, 300));
    pump_events();
    cells = box->cell_rects();
    EXPECT_EQ(cells[0].GetPosition(), wxPoint(4, 8)) << "even the first cell starts a new row";
    for (std::size_t i = 1; i < cells.size(); ++i) EXPECT_EQ(cells[i].y, cells[i - 1].GetBottom() + 1 + 4);
    EXPECT_EQ(box->GetVirtualSize().y, cells.back().GetBottom() + 1) << "the scrolled area ends at the last cell";
}

TEST_F(thumbnail_list_box_test, clicks_select_as_the_modifiers_say)
{
    add_materials("abcde");
    click(on_cell(1));
    EXPECT_EQ(listing(materials()), "a b* c d e ");
    click(on_cell(3), true);
    EXPECT_EQ(listing(materials()), "a b* c d* e ") << "Ctrl adds";
    click(on_cell(1), true);
    EXPECT_EQ(listing(materials()), "a b c d* e ") << "Ctrl toggles";
    click(empty_space(), true);
    EXPECT_EQ(listing(materials()), "a b c d* e ") << "Ctrl on empty space changes nothing";
    // The range runs from the selected d to the clicked a and takes in b and c between them.
    click(on_cell(0), false, true);
    EXPECT_EQ(listing(materials()), "a* b* c* d* e ") << "Shift selects the range";
    // A press on a selected cell has to leave the others selected, or a drag of several cells
    // would shrink to one cell as it began.
    click(on_cell(2));
    EXPECT_EQ(listing(materials()), "a* b* c* d* e ") << "a click on a selected cell keeps the selection";
    click(empty_space());
    EXPECT_EQ(listing(materials()), "a b c d e ");
    EXPECT_EQ(hist().count(), 0) << "selections are not recorded";
}

TEST_F(thumbnail_list_box_test, shift_click_alone_selects_only_the_clicked_cell)
{
    add_materials("abc");
    // With nothing selected there is no other end for a range, so Shift acts like a plain click.
    click(on_cell(2), false, true);
    EXPECT_EQ(listing(materials()), "a b c* ");
}

TEST_F(thumbnail_list_box_test, arrow_keys_move_the_single_selection)
{
    add_materials("abcdefghijkl");
    // Two cells of 40 end at x = 88 and a third would need 132, so a width of 100 gives two a row.
    // Down and Up then move by two: the keys below walk through 0, 1, 3, 2, 0 and stay at 0.
    box->SetSize(wxSize(100, 600));
    pump_events();
    const std::vector<wxRect> cells = box->cell_rects();
    ASSERT_EQ(cells[0].y, cells[1].y);
    ASSERT_LT(cells[1].y, cells[2].y) << "two cells a row";
    press_key(WXK_RIGHT);
    EXPECT_EQ(listing(materials()), "a b c d e f g h i j k l ") << "nothing selected, nothing moves";
    materials().select_only(materials()[0]);
    press_key(WXK_RIGHT);
    EXPECT_TRUE(materials()[1]->select());
    press_key(WXK_DOWN);
    EXPECT_TRUE(materials()[3]->select());
    press_key(WXK_NUMPAD_LEFT);
    EXPECT_TRUE(materials()[2]->select());
    press_key(WXK_UP);
    EXPECT_TRUE(materials()[0]->select());
    press_key(WXK_LEFT);
    EXPECT_EQ(listing(materials()), "a* b c d e f g h i j k l ") << "nothing before the first";
}

TEST_F(thumbnail_list_box_test, dragging_moves_the_selection_as_one_undo_step)
{
    auto items = add_materials("abcd");
    items[1]->set_select(true);
    items[3]->set_select(true);
    // The press lands on d, but b is selected as well, so both go in front of a and keep their
    // order.
    drag(on_cell(3), on_cell(0, true));
    EXPECT_EQ(listing(materials()), "b* d* a c ");
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(last_step(), "Move an item (class pelarn::material *)");
    hist().undo();
    EXPECT_EQ(listing(materials()), "a b* c d* ");
}

TEST_F(thumbnail_list_box_test, dropping_an_element_beside_itself_changes_nothing)
{
    add_materials("abc");
    click(on_cell(1));
    // The right half of b and the left half of c both stand for the gap just after b, where b
    // already is. Such a drop must leave no empty step in the history.
    drag(on_cell(1), on_cell(1, false));
    drag(on_cell(1), on_cell(2, true));
    EXPECT_EQ(listing(materials()), "a b* c ");
    EXPECT_EQ(hist().count(), 0);
    drag(on_cell(1), empty_space());
    EXPECT_EQ(hist().count(), 0) << "a drop on empty space moves nothing";
}

TEST_F(thumbnail_list_box_test, a_lost_mouse_capture_ends_the_drag_without_a_move)
{
    add_materials("abc");
    send_mouse(box, wxEVT_LEFT_DOWN, on_cell(0), true);
    send_mouse(box, wxEVT_MOTION, on_cell(2, false), true);
    // The drop index is set while a drag is over the cells, and -1 means that no drop is pending.
    EXPECT_EQ(box->drop_index(), 2);
    wxMouseCaptureLostEvent lost(box->GetId());
    box->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(box->drop_index(), -1);
    // The button still comes up after the capture is lost, and this late release must not complete
    // the move. The star on a is from the press, which had already selected it.
    send_mouse(box, wxEVT_LEFT_UP, on_cell(2, false));
    EXPECT_EQ(listing(materials()), "a* b c ");
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(thumbnail_list_box_test, a_double_click_renames_the_cell_under_the_pointer)
{
    add_materials("abc");
    modal_answers answers;
    int dialogs = 0;
    // Answers the rename dialog as a user would: it types a name and returns OK. The cast relies
    // on no other kind of dialog being opened here.
    answers.on_other = [&dialogs](wxDialog* d) {
        ++dialogs;
        static_cast<rename_dialog*>(d)->set_name("renamed");
        return int(wxID_OK);
    };
    send_mouse(box, wxEVT_LEFT_DCLICK, empty_space());
    EXPECT_EQ(dialogs, 0) << "empty space names no element";
    send_mouse(box, wxEVT_LEFT_DCLICK, on_cell(1));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(materials()[1]->name(), "renamed");
    EXPECT_EQ(hist().count(), 1);
}

TEST_F(thumbnail_list_box_test, renaming_the_selection_is_one_step)
{
    auto items = add_materials("abc");
    for (material* m : items) m->set_select(true);
    modal_answers answers;
    std::string offered;
    answers.on_other = [&offered](wxDialog* d) {
        auto* rename = static_cast<rename_dialog*>(d);
        offered = rename->name();
        rename->set_name("same");
        return int(wxID_OK);
    };
    box->run_menu_command(thumbnail_list_box_base::rename_id);
    // With several elements selected the dialog starts from the name of the first. The one name
    // typed then goes to each of them, so equal names are allowed.
    EXPECT_EQ(offered, "a");
    EXPECT_EQ(listing(materials()), "same* same* same* ");
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(last_step(), "Rename items (class pelarn::material *)");
    hist().undo();
    EXPECT_EQ(listing(materials()), "a* b* c* ");
}

TEST_F(thumbnail_list_box_test, the_context_menu_commands_copy_and_delete_with_the_lists_groups)
{
    auto items = add_materials("ab");
    items[0]->set_select(true);
    box->run_menu_command(thumbnail_list_box_base::copy_id);
    // The copy goes in right after its original and takes over the selection. The delete below
    // therefore removes the copy and leaves the original.
    EXPECT_EQ(listing(materials()), "a a* b ");
    EXPECT_EQ(last_step(), "copy selected elements (class pelarn::material)");
    box->run_menu_command(thumbnail_list_box_base::delete_id);
    EXPECT_EQ(listing(materials()), "a b ");
    EXPECT_EQ(last_step(), "delete selected elements (class pelarn::material)");
    EXPECT_EQ(box->cell_rects().size(), 2u) << "the cells follow the list";
}

TEST_F(thumbnail_list_box_test, cells_follow_thumbnails_names_and_undo)
{
    auto items = add_materials("ab");
    auto* m = static_cast<normal_material*>(items[1]);
    const wxImage before = box->cell_bitmap(1).ConvertToImage();
    EXPECT_EQ(before.GetRed(5, 5), 255) << "a new material is white";
    // White and red both have a red value of 255, so the checks read green, which drops from 255
    // to 0 and returns with the undo.
    m->set_diffuse_color(color_t<float>(1, 0, 0));
    EXPECT_EQ(box->cell_bitmap(1).ConvertToImage().GetGreen(5, 5), 0) << "the cell shows the new thumbnail";
    hist().undo();
    EXPECT_EQ(box->cell_bitmap(1).ConvertToImage().GetGreen(5, 5), 255) << "and follows the undo";

    const int narrow = box->cell_rects()[1].width;
    m->set_name(std::string(40, 'W'));
    EXPECT_GT(box->cell_rects()[1].width, narrow);
    hist().undo();
    EXPECT_EQ(box->cell_rects()[1].width, narrow);
}

TEST_F(thumbnail_list_box_test, an_element_selected_elsewhere_is_scrolled_into_view)
{
    std::string names;
    // With 40-pixel cells and gaps of 4, four fit in a row of 200 pixels. Sixty cells make fifteen
    // rows, far more than 120 pixels can show, so the last one starts out of sight.
    for (int i = 0; i < 60; ++i) names += 'a';
    add_materials(names);
    box->SetSize(wxSize(200, 120));
    pump_events();
    materials().select_only(materials()[59]);
    int x = 0, y = 0;
    // The view start is counted in scroll units, not pixels, so it only tells that the box has
    // scrolled. The rectangle check below shows that it went far enough.
    box->GetViewStart(&x, &y);
    EXPECT_GT(y, 0);
    const wxRect cell = box->cell_rects()[59];
    EXPECT_TRUE(wxRect(box->CalcUnscrolledPosition(wxPoint(0, 0)), box->GetClientSize()).Contains(cell));
}

// Within one event the cells walked for one scroll serve the next, but a change of the
// list in between (elements added before, names that widen cells) is followed: the
// element selected after it is scrolled to where it stands now.
TEST_F(thumbnail_list_box_test, an_element_selected_after_the_list_changed_in_the_same_event_is_scrolled_to)
{
    struct between_case {
        const char* what;
        std::function<void()> change;
    };
    const between_case cases[] = {
        {"elements added before it",
         [this] {
             // Sixty insertions at the front push the last element from index 59 to 119, so a
             // position remembered from before the change would be sixty cells short.
             const history_suspend_scope quiet;
             for (int i = 0; i < 60; ++i) {
                 auto* m = new normal_material();
                 m->set_name("b");
                 document::instance().add_data(m);
                 materials().insert(observable_list<material>::iterator(&materials(), 0), m);
             }
         }},
        {"the names before it widened", [this] {
             // Wider cells leave room for fewer in a row, so the last element keeps its index but
             // moves down.
             for (int i = 0; i < 40; ++i) materials()[i]->set_name(std::string(30, 'W'));
         }},
    };
    for (const between_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty document and history, so the elements of the case before
        // cannot shift its indices.
        document::instance().init();
        hist().clear();
        std::string names;
        for (int i = 0; i < 60; ++i) names += 'a';
        const std::vector<material*> added = add_materials(names);
        box->SetSize(wxSize(200, 120));
        pump_events();
        // No event in between: one scroll request, the change, another.
        materials().select_only(added[30]);
        c.change();
        materials().select_only(added[59]);
        // The index is looked up again because the first case has moved the element.
        const std::size_t index = static_cast<std::size_t>(materials().index_of(added[59]));
        EXPECT_TRUE(in_sight().Contains(box->cell_rects().at(index)));
        pump_events();
    }
}

TEST_F(thumbnail_list_box_test, elements_added_in_one_event_are_all_in_the_scrolled_area_and_leave_with_their_undo)
{
    box->SetSize(wxSize(200, 120));
    pump_events();
    constexpr int count = 300;
    std::vector<normal_material*> added;
    {
        // As a file adds its materials: one by one, in one event and one undo step.
        const history_grouping_scope group("add many");
        // Each material is handed to the document before it enters the list.
        for (int i = 0; i < count; ++i) {
            auto* m = new normal_material();
            m->set_name("m" + std::to_string(i));
            document::instance().add_data(m);
            materials().push_back(m);
            added.push_back(m);
        }
    }
    pump_events();
    std::vector<wxRect> cells = box->cell_rects();
    ASSERT_EQ(cells.size(), std::size_t(count));
    EXPECT_EQ(box->GetVirtualSize().y, cells.back().GetBottom() + 1) << "the scrolled area holds every cell";

    // The grouping scope has closed by now, so a single undo removes the 300 materials together.
    hist().undo();
    pump_events();
    EXPECT_TRUE(box->cell_rects().empty());
    EXPECT_EQ(box->GetVirtualSize(), box->GetClientSize()) << "nothing left to scroll";

    // Redo has to bring back the very same objects, as the pointers collected before the undo are
    // used again below.
    hist().redo();
    // Selected before the box has had an event to follow the additions in.
    materials().select_only(added.back());
    cells = box->cell_rects();
    ASSERT_EQ(cells.size(), std::size_t(count));
    EXPECT_TRUE(in_sight().Contains(cells.back())) << "the last cell is scrolled to";
}

TEST_F(thumbnail_list_box_test, thumbnails_rendered_on_demand_are_rendered_for_the_cells_in_sight)
{
    // Installed before any material is added, so that renderings for the new ones would be
    // counted.
    on_demand_thumbnails thumbnails;
    box->SetSize(wxSize(200, 120));
    pump_events();
    constexpr int count = 300;
    add_materials(std::string(count, 'a'));
    // Taken after the materials were added, so the check below is about asking for the cells
    // alone.
    const int before = thumbnails.renders;
    const std::vector<wxRect> cells = box->cell_rects();
    ASSERT_EQ(cells.size(), std::size_t(count));
    EXPECT_EQ(cells[0].width, 40) << "laid out with the thumbnail's size";
    EXPECT_EQ(thumbnails.renders, before) << "the flow renders nothing";

    box->Refresh();
    // Refresh() only marks the window for painting, and the paint comes with a later event, hence
    // the wait.
    ASSERT_TRUE(pump_until([&] { return thumbnails.renders > 0; })) << "no paint asked for a thumbnail";
    EXPECT_LT(thumbnails.renders, count) << "only the cells in sight";

    // A change is shown, rendered when the cell asks for it.
    EXPECT_EQ(box->cell_bitmap(0).ConvertToImage().GetRed(5, 5), 255);
    // This colour has no red, the one channel the test renderer writes, so the pixel goes from 255
    // to 0.
    static_cast<normal_material*>(materials()[0])->set_diffuse_color(color_t<float>(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(box->cell_bitmap(0).ConvertToImage().GetRed(5, 5), 0);
}

} // namespace
} // namespace pelarn::test
