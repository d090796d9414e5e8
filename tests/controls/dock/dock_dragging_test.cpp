// Tearing tabs off into floating frames and dropping them into the drop zones
// of another group, driven through the X server like a user's mouse.
#include <algorithm>

#include <wx/image.h>
#include <wx/utils.h>

#include "dock_test_fixture.h"

namespace pelarn::test {
namespace {

// A point of the pane (screen coordinates) in the given zone.
wxPoint zone_point(const dock_pane& pane, int zone)
{
    const wxRect r = pane.rect();
    wxPoint p;
    switch (zone) {
    case dock_pane::zone_left: p = wxPoint(r.x + r.width / 16, r.y + r.height / 2); break;
    case dock_pane::zone_right: p = wxPoint(r.x + r.width - r.width / 16, r.y + r.height / 2); break;
    case dock_pane::zone_top: p = wxPoint(r.x + r.width / 2, r.y + r.height / 8 - 4); break;
    case dock_pane::zone_bottom: p = wxPoint(r.x + r.width / 2, r.y + r.height - r.height / 16); break;
    case dock_pane::zone_none: p = wxPoint(r.x + r.width / 2, r.y + r.height / 4); break;
    default: p = wxPoint(r.x + r.width / 2, r.y + r.height / 2); break;
    }
    EXPECT_EQ(pane.drop_zone(p), zone);
    return pane.panel()->ClientToScreen(p);
}

const char* const left_after_tear_off = "[model_view_container uv_view_panel python_panel*]";
const char* const editors = "[model_editor_property_panel* uv_editor_property_panel]";
const char* const lists = "[model_list_panel* material_list_panel texture_source_list_panel]";

struct drop_case {
    int zone;
    std::string right_column;  // the tree of the main panel's right column afterwards
};

class dock_drop_test : public dock_test, public ::testing::WithParamInterface<drop_case> {};

TEST_P(dock_drop_test, tab_torn_off_and_dropped_on_a_zone_of_another_group)
{
    const drop_case& c = GetParam();
    dock_pane& root = manager->main_panel()->root();
    const dock_pane& target = *root.second()->second();
    const wxPoint start = tab_point("rendering_panel");
    // Straight down out of the tab row first, which tears the tab off.
    drag(start, {start + wxPoint(0, 120), zone_point(target, c.zone)});
    EXPECT_TRUE(floating_frames().empty());
    EXPECT_EQ(tree_text(*root.first()), left_after_tear_off);
    EXPECT_EQ(tree_text(*root.second()), c.right_column);
    EXPECT_TRUE(manager->is_shown("rendering_panel"));
    EXPECT_FALSE(manager->main_panel()->indicator()->IsShown());
    if (const char* path = std::getenv("PELARN_DOCK_SCREENSHOT")) {
        pump_events(10);
        wxExecute(wxString::Format("import -window root %s.zone%d.png", path, c.zone), wxEXEC_SYNC);
    }
}

INSTANTIATE_TEST_SUITE_P(
    zones, dock_drop_test,
    ::testing::Values(
        drop_case{dock_pane::zone_center,
                  std::string("H(") + editors
                      + "|[model_list_panel material_list_panel texture_source_list_panel rendering_panel*])"},
        drop_case{dock_pane::zone_left, std::string("H(") + editors + "|V([rendering_panel*]|" + lists + "))"},
        drop_case{dock_pane::zone_right, std::string("H(") + editors + "|V(" + lists + "|[rendering_panel*]))"},
        drop_case{dock_pane::zone_top, std::string("H(") + editors + "|H([rendering_panel*]|" + lists + "))"},
        drop_case{dock_pane::zone_bottom, std::string("H(") + editors + "|H(" + lists + "|[rendering_panel*]))"}),
    [](const ::testing::TestParamInfo<drop_case>& info) { return "zone_" + std::to_string(info.param.zone); });

TEST_F(dock_test, tab_torn_off_over_no_pane_floats_at_the_pointer)
{
    const wxPoint start = tab_point("uv_view_panel");
    const wxPoint end(1250, 800);
    drag(start, {start + wxPoint(0, 120), end});
    ASSERT_EQ(floating_frames().size(), 1u);
    floating_frame* floating = floating_frames()[0];
    EXPECT_TRUE(floating->IsShown());
    EXPECT_EQ(floating->GetPosition(), end + wxPoint(-8, -8));
    EXPECT_EQ(tree_text(floating->panel()->root()), "[uv_view_panel*]");
    EXPECT_EQ(floating->GetTitle(), "UV view");
    EXPECT_EQ(tree_text(*manager->main_panel()->root().first()),
              "[model_view_container rendering_panel* python_panel]");
    // The layout file now names the floating frame with its window.
    const window_layout layout = manager->current_layout();
    ASSERT_EQ(layout.panels.size(), 2u);
    EXPECT_TRUE(layout.panels[1].floating);
    EXPECT_EQ(layout.panels[1].pos, std::make_pair(end.x - 8, end.y - 8));

    // Its only tab drags the frame itself back; zone 0 leaves it floating.
    const dock_pane& lists_pane = *manager->main_panel()->root().second()->second();
    const wxPoint tab = tab_point("uv_view_panel");
    drag(tab, {tab + wxPoint(0, 80), zone_point(lists_pane, dock_pane::zone_none)});
    ASSERT_EQ(floating_frames().size(), 1u);
    EXPECT_EQ(floating_frames()[0], floating);
    // Then the middle of the group takes it as a tab.
    const wxPoint again = tab_point("uv_view_panel");
    drag(again, {again + wxPoint(0, 80), zone_point(lists_pane, dock_pane::zone_center)});
    EXPECT_TRUE(floating_frames().empty());
    EXPECT_EQ(tree_text(*manager->main_panel()->root().second()->second()),
              "[model_list_panel material_list_panel texture_source_list_panel uv_view_panel*]");
}

TEST_F(dock_test, frame_that_is_not_dockable_stays_floating_and_ctrl_inverts_it)
{
    const wxPoint start = tab_point("python_panel");
    drag(start, {start + wxPoint(0, 120), wxPoint(1250, 800)});
    ASSERT_EQ(floating_frames().size(), 1u);
    floating_frame* floating = floating_frames()[0];
    floating->set_dockable(false);
    const dock_pane& lists_pane = *manager->main_panel()->root().second()->second();

    const wxPoint tab = tab_point("python_panel");
    drag(tab, {tab + wxPoint(0, 80), zone_point(lists_pane, dock_pane::zone_center)});
    ASSERT_EQ(floating_frames().size(), 1u);

    simulator.KeyDown(WXK_CONTROL);
    pump_events(3);
    const wxPoint tab2 = tab_point("python_panel");
    drag(tab2, {tab2 + wxPoint(0, 80), zone_point(lists_pane, dock_pane::zone_center)});
    simulator.KeyUp(WXK_CONTROL);
    pump_events(3);
    EXPECT_TRUE(floating_frames().empty());
    EXPECT_EQ(tree_text(*manager->main_panel()->root().second()->second()),
              "[model_list_panel material_list_panel texture_source_list_panel python_panel*]");
}

TEST_F(dock_test, dragging_a_tab_along_its_row_exchanges_it_with_the_tabs_it_crosses)
{
    const wxPoint start = tab_point("model_view_container");
    drag(start, {tab_point("rendering_panel")});
    EXPECT_EQ(tree_text(*manager->main_panel()->root().first()),
              "[uv_view_panel rendering_panel model_view_container* python_panel]");
    EXPECT_TRUE(floating_frames().empty());
}

TEST_F(dock_test, close_button_closes_the_current_tab_and_show_brings_it_back)
{
    dock_group* group = group_of("model_view_container");
    click(group->panel()->ClientToScreen(group->close_button_rect().GetPosition() + wxPoint(4, 4)));
    EXPECT_EQ(tree_text(*manager->main_panel()->root().first()),
              "[-model_view_container uv_view_panel* rendering_panel python_panel]");
    // Just outside the 8 x 8 square nothing happens.
    click(group->panel()->ClientToScreen(group->close_button_rect().GetPosition() + wxPoint(-2, 4)));
    EXPECT_EQ(group->selected(), 1);
    manager->show("model_view_container", true);
    EXPECT_EQ(tree_text(*manager->main_panel()->root().first()),
              "[model_view_container* uv_view_panel rendering_panel python_panel]");
}

TEST_F(dock_test, sash_drag_moves_the_split_within_its_bounds)
{
    dock_pane& root = manager->main_panel()->root();
    const wxPoint sash = manager->main_panel()->ClientToScreen(root.sash_rect().GetPosition() + wxPoint(3, 300));
    drag(sash, {sash + wxPoint(-100, 0)});
    EXPECT_EQ(root.split_pos(), 443);
    // Dragged to the far left, it stops at a tenth of the width or, where that is
    // more, at the width the left column's tab row needs.
    drag(sash + wxPoint(-100, 0), {wxPoint(2, sash.y)});
    EXPECT_EQ(root.split_pos(), std::max(root.rect().width / 10, root.first()->group()->tab_row_least_width()));
    EXPECT_TRUE(floating_frames().empty());
}

// The right-hand column grows when the editor panel brought to front needs more
// than it has and keeps its width when one that needs less follows, so the model
// views beside it hold still; a width the user dragged holds the same way. A new
// editor panel sends its dock panel a size event of an unchanged size, as the
// property panel container does.
TEST_F(dock_test, the_right_column_grows_for_a_wider_editor_and_holds_its_width)
{
    dock_pane& root = manager->main_panel()->root();
    wxWindow* editor = window("model_editor_property_panel");
    const auto column = [&root] { return root.second()->rect().width; };
    const auto show_editor_needing = [this, editor](int width) {
        editor->SetMinSize(wxSize(width, 1));
        editor->GetParent()->SendSizeEvent(wxSEND_EVENT_POST);
        pump_events(3);
    };
    const int first = column();
    ASSERT_EQ(first, root.rect().width - 540 - dock_pane::sash_size);
    // A group needs its window's width and 2 x 4 pixels of margin.
    const struct {
        int editor_needs, column;
    } switches[] = {{first + 42, first + 50}, {100, first + 50}, {first + 92, first + 100}, {1, first + 100}};
    for (const auto& s : switches) {
        show_editor_needing(s.editor_needs);
        EXPECT_EQ(column(), s.column) << s.editor_needs;
        EXPECT_EQ(editor->GetSize().x, s.column - 8) << s.editor_needs;
    }

    // Pressed 3 pixels into the sash, which then follows the pointer's left edge.
    const int widened = column();
    const wxPoint sash = manager->main_panel()->ClientToScreen(root.sash_rect().GetPosition() + wxPoint(3, 300));
    drag(sash, {sash + wxPoint(150, 0)});
    const int dragged = widened - 153;
    ASSERT_EQ(column(), dragged);
    const struct {
        int editor_needs, column;
    } after_drag[] = {{dragged - 8, dragged}, {1, dragged}, {dragged + 12, dragged + 20}, {1, dragged + 20}};
    for (const auto& s : after_drag) {
        show_editor_needing(s.editor_needs);
        EXPECT_EQ(column(), s.column) << s.editor_needs;
    }
}

TEST_F(dock_test, screenshot_of_a_torn_off_tab_over_a_drop_zone)
{
    const dock_pane& lists_pane = *manager->main_panel()->root().second()->second();
    const wxPoint start = tab_point("uv_view_panel");
    const wxPoint over = zone_point(lists_pane, dock_pane::zone_left);
    simulator.MouseMove(start);
    pump_events(3);
    simulator.MouseDown();
    pump_events(3);
    for (const wxPoint& to : {start + wxPoint(0, 120), over}) {
        for (int step = 1; step <= 8; ++step) {
            const wxPoint from = wxGetMousePosition();
            simulator.MouseMove(from + (to - from) * step / 8);
            pump_events(2);
        }
    }
    pump_events(10);
    ASSERT_EQ(floating_frames().size(), 1u);
    EXPECT_EQ(floating_frames()[0]->target_zone(), dock_pane::zone_left);
    const wxFrame* indicator = manager->main_panel()->indicator();
    EXPECT_TRUE(indicator->IsShown());
    const wxRect zone = lists_pane.drop_zone_rect(lists_pane.panel()->ScreenToClient(over));
    EXPECT_EQ(indicator->GetScreenRect().GetPosition(), lists_pane.panel()->ClientToScreen(zone.GetPosition()));
    if (const char* path = std::getenv("PELARN_DOCK_SCREENSHOT")) {
        wxExecute(wxString::Format("import -window root %s", path), wxEXEC_SYNC);
    }
    simulator.MouseUp();
    settle();
    EXPECT_EQ(tree_text(*manager->main_panel()->root().second()->second()),
              std::string("V([uv_view_panel*]|") + lists + ")");
}

} // namespace
} // namespace pelarn::test
