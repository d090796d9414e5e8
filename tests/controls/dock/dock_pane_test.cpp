// The tab group and the pane tree on one dock panel with five plain windows.
#include <cmath>
#include <stdexcept>

#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>

#include "dock_test_fixture.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class pane_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        fail_on_wx_asserts();
        frame = new wxFrame(nullptr, wxID_ANY, "panes", wxPoint(0, 0), wxSize(800, 600));
        frame->SetClientSize(800, 600);
        frame->Show();
        manager = std::make_unique<dock_manager>(frame);
        frame->SendSizeEvent();
        pump_until([this] { return panel()->GetSize() == frame->GetClientSize(); });
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            auto* w = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
            manager->add_window(w, wxString(name).Upper() + " window");
        }
        pump_events();
    }
    void TearDown() override
    {
        manager.reset();
        frame->Destroy();
        pump_events();
    }

    dock_panel* panel() const { return manager->main_panel(); }
    dock_pane& root() const { return panel()->root(); }
    wxWindow* w(const char* name) const { return manager->find_window(name); }
    void load(const std::string& main_window_content)
    {
        manager->load_layout_string("<pelarn-window-layout><main-window>" + main_window_content
                                    + "</main-window></pelarn-window-layout>");
    }
    // A panel wide enough that a tenth of it, and the side beyond nine tenths, are
    // wider than a tab row needs for a title and its buttons.
    void widen()
    {
        resize(wxSize(1600, 600));
        ASSERT_EQ(root().rect().width, 1596);
    }
    void resize(const wxSize& client_size)
    {
        frame->SetClientSize(client_size);
        pump_until([this] { return panel()->GetSize() == frame->GetClientSize(); });
    }
    // In the widened panel, a column of the tabs `tabs` right of "a" and "b", asked at
    // 1400; "c" needs no room, "d" `d_needs` pixels.
    void column_beside(const char* tabs, int d_needs)
    {
        widen();
        w("c")->SetMinSize(wxSize(1, 1));
        w("d")->SetMinSize(wxSize(d_needs, 1));
        load(split_of("vertical", group_of("ab"), group_of(tabs), 1400));
    }
    static std::string group_of(const char* windows, int select = 0)
    {
        std::string text = "<group select=\"" + std::to_string(select) + "\">";
        for (const char* c = windows; *c; ++c) {
            text += std::string("<window visible=\"1\">") + *c + "</window>";
        }
        return text + "</group>";
    }
    static std::string split_of(const char* dir, const std::string& first, const std::string& second, int pos = -1)
    {
        return std::string("<split dir=\"") + dir + "\"" + (pos >= 0 ? " pos=\"" + std::to_string(pos) + "\"" : "")
            + "><first-pane>" + first + "</first-pane><second-pane>" + second + "</second-pane></split>";
    }

    wxFrame* frame = nullptr;
    std::unique_ptr<dock_manager> manager;
};

TEST_F(pane_test, windows_land_as_tabs_of_the_root_and_the_last_added_is_current)
{
    EXPECT_EQ(tree_text(root()), "[a b c d e*]");
    EXPECT_EQ(root().rect(), wxRect(2, 2, 800 - 4, 600 - 4));
    dock_group& group = *root().group();
    EXPECT_EQ(group.content_rect(), wxRect(6, 32, 800 - 4 - 8, 600 - 4 - 34));
    EXPECT_EQ(w("e")->GetRect(), group.content_rect());
    EXPECT_TRUE(w("e")->IsShown());
    EXPECT_FALSE(w("a")->IsShown());
    EXPECT_EQ(w("a")->GetPosition(), wxPoint(10000, 10000));
    EXPECT_EQ(group.close_button_rect(), wxRect(2 + 796 - 18, 2 + 9, 8, 8));
    EXPECT_EQ(group.menu_button_rect(), wxRect(2 + 796 - 53, 2, 26, 26));
}

TEST_F(pane_test, tabs_share_a_pixel_column_and_a_closed_tab_takes_no_room)
{
    dock_group& group = *root().group();
    group.select(1);
    const dock_group::tab_geometry first = group.tab_rect(0, false);
    const dock_group::tab_geometry second = group.tab_rect(1, false);
    EXPECT_EQ(first.rect.x, 2);
    EXPECT_EQ(first.rect.y, 2 + 4);
    EXPECT_EQ(first.rect.height, 22);
    EXPECT_EQ(second.rect.x, first.rect.x + first.rect.width - 1);
    EXPECT_EQ(second.rect.y, 2 + 2);  // the current tab stands taller
    EXPECT_EQ(second.rect.height, 24);
    EXPECT_EQ(second.text.x, second.rect.x + 8);
    EXPECT_GT(first.rect.width, 16);

    group.set_visible(w("c"), false);
    const wxRect closed = group.tab_rect(2, false).rect;
    EXPECT_EQ(closed.width, 1);
    EXPECT_EQ(group.tab_rect(3, false).rect.x, closed.x);
    EXPECT_EQ(group.visible_count(), 4);
    EXPECT_EQ(group.visible_index(w("d")), 2);
    EXPECT_EQ(group.nth_visible(2), w("d"));
    EXPECT_EQ(group.nth_visible(-1), nullptr);
    EXPECT_EQ(group.nth_visible(4), nullptr);
}

TEST_F(pane_test, group_refusals)
{
    dock_group& group = *root().group();
    EXPECT_THROW_MESSAGE(group.add_window(6, w("a"), false), std::out_of_range, "invalid index");
    EXPECT_THROW_MESSAGE(group.add_window(0, w("a"), false), std::invalid_argument, "alredy added");
    EXPECT_THROW_MESSAGE(group.select(5), std::out_of_range, "invalid index");
    EXPECT_THROW_MESSAGE(group.select(-2), std::out_of_range, "invalid index");
    EXPECT_THROW_MESSAGE(group.move_tab(0, 5), std::out_of_range, "invalid index");
    EXPECT_THROW_MESSAGE(group.tab_rect(-1, true), std::out_of_range, "invalid index");
    EXPECT_THROW_MESSAGE(group.is_visible(frame), std::invalid_argument, "unknown window");
    EXPECT_THROW_MESSAGE(group.set_visible(frame, true), std::invalid_argument, "unknown window");
    EXPECT_EQ(tree_text(root()), "[a b c d e*]");
}

TEST_F(pane_test, removing_keeps_the_index_so_the_next_tab_moves_into_place)
{
    dock_group& group = *root().group();
    group.select(1);
    panel()->remove_window(w("b"), true);
    EXPECT_EQ(tree_text(root()), "[a c* d e]");
    panel()->remove_window(w("e"), true);
    panel()->remove_window(w("d"), true);
    EXPECT_EQ(tree_text(root()), "[a c*]");
    panel()->remove_window(w("a"), true);
    panel()->remove_window(w("c"), true);
    EXPECT_EQ(group.selected(), -1);
    EXPECT_TRUE(root().is_leaf());  // an empty tree keeps its shape
}

TEST_F(pane_test, selecting_nothing_hides_every_window_and_a_first_window_is_selected_anyway)
{
    root().group()->select(-1);
    for (const char* name : {"a", "b", "c", "d", "e"}) EXPECT_FALSE(w(name)->IsShown()) << name;
    EXPECT_EQ(root().group()->current_window(), nullptr);

    auto* f = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "f");
    panel()->split_add_window(f, nullptr, false, false);
    dock_group& fresh = *root().second()->group();
    EXPECT_EQ(fresh.window_count(), 1);
    EXPECT_EQ(fresh.selected(), 0);  // alone, hence current, though not selected
}

TEST_F(pane_test, moving_a_tab_exchanges_two_and_follows_the_current_one)
{
    dock_group& group = *root().group();
    group.select(0);
    group.move_tab(0, 3);
    EXPECT_EQ(tree_text(root()), "[d b c a* e]");
    group.move_tab(1, 2);
    EXPECT_EQ(tree_text(root()), "[d c b a* e]");
}

TEST_F(pane_test, overflowing_row_offers_the_menu_button_and_keeps_the_current_tab_in_view)
{
    frame->SetSize(200, 300);
    pump_until([this] { return panel()->GetSize() == frame->GetClientSize(); });
    dock_group& group = *root().group();
    EXPECT_TRUE(group.tabs_overflow());
    EXPECT_TRUE(group.menu_button_hit(group.menu_button_rect().GetPosition() + wxPoint(5, 5)));
    group.select(4);
    EXPECT_GT(group.first_tab(), 0);
    const wxRect tab = group.tab_rect(4, false).rect;
    EXPECT_LE(tab.x + tab.width - 1, group.rect().x + group.rect().width - 53);
    EXPECT_EQ(group.tab_rect(0, false).rect, wxRect(0, 0, 0, 0));  // scrolled out
    group.select(0);
    EXPECT_EQ(group.first_tab(), 0);

    frame->SetClientSize(800, 600);
    pump_until([this] { return panel()->GetSize() == frame->GetClientSize(); });
    EXPECT_FALSE(group.tabs_overflow());
    EXPECT_FALSE(group.menu_button_hit(group.menu_button_rect().GetPosition() + wxPoint(5, 5)));
}

TEST_F(pane_test, a_group_with_every_tab_closed_draws_nothing)
{
    const auto draw = [this] {
        wxBitmap bitmap(810, 610);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxGREEN_BRUSH);
        dc.Clear();
        root().paint(dc);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    const wxImage drawn = draw();
    const wxRect close = root().group()->close_button_rect();
    EXPECT_FALSE(drawn.GetRed(close.x + 4, close.y + 4) == 0 && drawn.GetGreen(close.x + 4, close.y + 4) == 255);
    for (const char* name : {"a", "b", "c", "d", "e"}) root().group()->set_visible(w(name), false);
    const wxImage empty = draw();
    for (int y = 0; y < 610; y += 7) {
        for (int x = 0; x < 810; x += 7) {
            ASSERT_EQ(empty.GetGreen(x, y), 255) << x << ", " << y;
            ASSERT_EQ(empty.GetRed(x, y), 0) << x << ", " << y;
        }
    }
}

TEST_F(pane_test, split_sends_the_old_windows_to_the_other_side_with_shown_tabs)
{
    root().group()->set_visible(w("b"), false);
    dock_pane* half = panel()->split_add_window(new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                            wxTAB_TRAVERSAL, "f"),
                                                nullptr, true, false);
    EXPECT_EQ(half, root().first());
    EXPECT_EQ(tree_text(root()), "V([f*]|[a* b c d e])");
    EXPECT_EQ(root().split_pos(), 796 / 2);
    EXPECT_EQ(root().first()->rect(), wxRect(2, 2, 398, 596));
    EXPECT_EQ(root().second()->rect(), wxRect(2 + 398 + 6, 2, 796 - 398 - 6, 596));
    EXPECT_THROW_MESSAGE(root().split(nullptr, true, true), std::runtime_error, "already splitted");
    EXPECT_THROW_MESSAGE(root().first()->unsplit(), std::runtime_error, "not splitted");
    EXPECT_EQ(tree_text(root()), "V([f*]|[a* b c d e])");
    root().unsplit();
    EXPECT_EQ(tree_text(root()), "[f* a b c d e]");
}

TEST_F(pane_test, panel_refusals_come_in_order)
{
    dock_manager other_manager(frame);
    dock_pane* foreign = &other_manager.main_panel()->root();
    auto* f = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "f");
    EXPECT_THROW_MESSAGE(panel()->add_window(f, foreign, true), std::invalid_argument,
                         "the owner of the given pane isn't this panel");
    EXPECT_THROW_MESSAGE(panel()->add_window(w("a"), nullptr, true), std::invalid_argument, "already added child");
    EXPECT_THROW_MESSAGE(panel()->split_add_window(w("a"), foreign, true, true), std::invalid_argument,
                         "the owner of the given pane isn't this panel");
    EXPECT_THROW_MESSAGE(other_manager.main_panel()->split_add_window(f, nullptr, true, true), std::invalid_argument,
                         "empty pane cannnot be splitted");
    EXPECT_THROW_MESSAGE(panel()->split_add_window(w("a"), nullptr, true, true), std::invalid_argument,
                         "already added child");
    panel()->split_add_window(f, nullptr, true, true);
    EXPECT_THROW_MESSAGE(panel()->split_add_window(f, nullptr, true, true), std::invalid_argument,
                         "already splitted pane");
    EXPECT_THROW_MESSAGE(panel()->remove_window(frame, true), std::invalid_argument, "not added child");
    EXPECT_THROW_MESSAGE(panel()->start_drag(frame), std::invalid_argument, "not added child");
}

TEST_F(pane_test, layout_gives_an_empty_side_no_room_and_keeps_the_sash_for_later)
{
    load(split_of("horizontal", group_of("ab"), group_of("cde"), 300));
    ASSERT_EQ(root().split_pos(), 300);
    for (const char* name : {"a", "b"}) root().first()->group()->set_visible(w(name), false);
    EXPECT_EQ(root().second()->rect(), wxRect(2, 2 + 6, 796, 596 - 6));
    EXPECT_EQ(root().split_pos(), 300);
    root().first()->group()->select(0);
    for (const char* name : {"c", "d", "e"}) root().second()->group()->set_visible(w(name), false);
    EXPECT_EQ(root().first()->rect(), wxRect(2, 2, 796, 596));
    root().second()->group()->select(0);
    EXPECT_EQ(root().split_pos(), 300);

    // The sash keeps its proportion when the panel is resized.
    frame->SetClientSize(800, 900);
    pump_until([this] { return panel()->GetSize() == frame->GetClientSize(); });
    EXPECT_EQ(root().split_pos(), static_cast<int>(300.0f / 596.0f * 896.0f));
}

TEST_F(pane_test, sash_positions_are_kept_between_a_tenth_and_nine_tenths)
{
    widen();
    load(split_of("vertical", group_of("ab"), group_of("cde")));
    const struct {
        int asked, kept;
    } cases[] = {{0, 159}, {50, 159}, {159, 159}, {300, 300}, {1437, 1437}, {1500, 1437}, {5000, 1437}};
    for (const auto& c : cases) {
        root().set_split_pos(c.asked);
        EXPECT_EQ(root().split_pos(), c.kept) << c.asked;
        EXPECT_EQ(root().first()->rect().width, c.kept) << c.asked;
    }
}

// A side whose windows need more room than the asked sash leaves them moves the
// sash away, as far as the other side's needs allow; when both cannot have their
// room they share the shortfall by their needs; without needs the asked place
// comes back. A group needs its window's least size with the tab row and margins,
// and at least the width of its front tab with the row's buttons.
TEST_F(pane_test, the_sash_leaves_each_side_the_room_its_windows_need)
{
    widen();
    for (const char* name : {"a", "b", "c", "d", "e"}) w(name)->SetMinSize(wxSize(1, 1));
    load(split_of("vertical", group_of("ab"), group_of("cde"), 1400));
    const struct {
        int first_needs, second_needs, kept;
    } cases[] = {
        {1, 1, 1400},     // as asked
        {1, 300, 1282},   // 1596 - 6 - (300 + 8)
        {1200, 1, 1400},  // 1208 fits left of the asked place
        {1440, 1, 1448},  // 1440 + 8, past the nine tenths a drag may ask
        {900, 800, 841},  // 1590 shared as 908 : 808
        {1, 1, 1400},     // back where it was asked
    };
    for (const auto& c : cases) {
        w("a")->SetMinSize(wxSize(c.first_needs, 1));
        w("c")->SetMinSize(wxSize(c.second_needs, 1));
        root().set_split_pos(1400);
        EXPECT_EQ(root().split_pos(), c.kept) << c.first_needs << " " << c.second_needs;
        EXPECT_EQ(root().first()->rect().width, c.kept);
        EXPECT_EQ(root().second()->rect().x, 2 + c.kept + dock_pane::sash_size);
    }
    // The room is kept when the panel shrinks too: the asked share would leave the
    // second side 55 pixels.
    w("c")->SetMinSize(wxSize(300, 1));
    frame->SetClientSize(500, 600);
    pump_until([this] { return panel()->GetSize() == frame->GetClientSize(); });
    EXPECT_EQ(root().second()->rect().width, 308);
}

// One above the other, a side keeps its whole height while both fit; when they do
// not, each side keeps its least (a scrolled window none of its own, a plain window
// its minimum) and the sash stays where it was asked as far as neither side gets
// more than its whole. The scrolled windows' content stands for a panel of fields,
// the plain one for a list.
TEST_F(pane_test, stacked_sides_keep_their_height_and_scrolled_ones_give_way)
{
    const auto scrolled = [this](const char* name) {
        auto* window = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL, name);
        new wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "content");
        manager->add_window(window, name);
        return window;
    };
    wxScrolledWindow* fields = scrolled("s");
    wxScrolledWindow* more_fields = scrolled("t");
    const auto content_height = [](wxScrolledWindow* window, int height) {
        window->GetChildren().front()->SetMinSize(wxSize(10, height));
    };
    // 596 high: 590 besides the sash; a tab row and the margins take 34 of each side.
    // The lower group's first tab is the one shown.
    const struct {
        const char* lower_tabs;
        int fields_height, second_height, kept;
    } cases[] = {
        {"cabdet", 100, 100, 180},  // both whole where asked
        {"cabdet", 300, 100, 334},  // 300 + 34
        {"cabdet", 500, 100, 456},  // the list keeps 100 + 34, the fields scroll
        {"cabdet", 500, 600, 30},   // not even the least: 590 shared as 34 : 634
        {"tabcde", 500, 300, 256},  // the lower side whole, the upper scrolls
        {"tabcde", 500, 500, 180},  // both scroll: as asked
        {"cabdet", 100, 100, 180},  // back where it was asked
    };
    for (const auto& c : cases) {
        content_height(fields, c.fields_height);
        if (c.lower_tabs[0] == 't')
            content_height(more_fields, c.second_height);
        else
            w("c")->SetMinSize(wxSize(1, c.second_height));
        load(split_of("horizontal", group_of("s"), group_of(c.lower_tabs), 180));
        EXPECT_EQ(root().split_pos(), c.kept) << c.fields_height << " " << c.second_height;
        EXPECT_EQ(root().first()->rect().height, c.kept);
        EXPECT_EQ(root().second()->rect().y, 2 + c.kept + dock_pane::sash_size);
    }
}

// A scrolled window that sets itself a minimum above what it scrolls needs that
// minimum: where the two sides' leasts fill the room exactly, each side gets its
// least, wherever the sash was asked.
TEST_F(pane_test, leasts_that_fill_the_room_exactly_are_each_kept)
{
    const auto fields = [this](const char* name, int content_height, int least_height) {
        auto* window = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL, name);
        auto* content = new wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "content");
        content->SetMinSize(wxSize(10, content_height));
        window->SetMinSize(wxSize(-1, least_height));
        manager->add_window(window, name);
    };
    // 590 besides the sash: 300 + 34 above, 222 + 34 below.
    fields("s", 100, 300);
    fields("t", 500, 222);
    for (const int asked : {100, 300, 500}) {
        load(split_of("horizontal", group_of("s"), group_of("tabcde"), asked));
        EXPECT_EQ(root().split_pos(), 334) << asked;
        EXPECT_EQ(root().second()->rect().height, 256) << asked;
    }
}

// Side by side, a window that scrolls sideways gives way to a window beside that
// cannot, down to its tab row: the plain window keeps its whole width.
TEST_F(pane_test, a_column_that_scrolls_sideways_gives_way_to_a_wide_window)
{
    widen();
    auto* wide = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, "h");
    new wxPanel(wide, wxID_ANY, wxDefaultPosition, wxSize(600, 10), wxTAB_TRAVERSAL, "content");
    wide->GetChildren().front()->SetMinSize(wxSize(600, 10));
    manager->add_window(wide, "h");
    w("a")->SetMinSize(wxSize(1300, 1));
    load(split_of("vertical", group_of("ab"), group_of("hcde"), 800));
    EXPECT_EQ(root().split_pos(), 1308);
    EXPECT_EQ(root().second()->rect().width, 1590 - 1308);
    EXPECT_LT(wide->GetSize().x, 600);
}

// A tab brought to front is given the width its window needs at once, not at the
// next resize; going back to a tab that needs little keeps the width, so the side
// beside does not move at every change of tab.
TEST_F(pane_test, bringing_a_tab_to_front_gives_its_window_the_room_it_needs)
{
    widen();
    w("c")->SetMinSize(wxSize(1, 1));
    w("d")->SetMinSize(wxSize(300, 1));
    load(split_of("vertical", group_of("ab"), group_of("cde"), 1400));
    ASSERT_EQ(root().second()->rect().width, 1596 - 1400 - dock_pane::sash_size);
    manager->show("d", true);
    EXPECT_EQ(root().second()->rect().width, 300 + 8);
    EXPECT_EQ(w("d")->GetSize().x, 300);
    manager->show("c", true);
    EXPECT_EQ(root().second()->rect().width, 300 + 8);
}

// A column widened for the window brought to front takes that width as its asked
// share, as a drag would: it keeps it when a narrower window follows and through a
// resize of the panel, there and back.
TEST_F(pane_test, a_column_widened_for_a_window_keeps_its_width_as_its_share_through_resizes)
{
    column_beside("cde", 300);
    manager->show("d", true);
    manager->show("c", true);
    ASSERT_EQ(root().split_pos(), 1596 - 6 - (300 + 8));
    resize(wxSize(800, 600));
    EXPECT_EQ(root().split_pos(), std::lround(1282.0 / 1596.0 * 796.0));
    widen();
    EXPECT_EQ(root().second()->rect().width, 300 + 8);
}

// A column widened because the panel shrank below what its window needs holds that
// width while the panel keeps its size, also when a narrower window comes to front;
// as the panel grows again the asked place comes back.
TEST_F(pane_test, a_column_widened_because_the_panel_shrank_holds_there_and_goes_back_as_it_grows)
{
    column_beside("dce", 150);
    ASSERT_EQ(root().second()->rect().width, 1596 - 1400 - 6);
    resize(wxSize(800, 600));
    ASSERT_EQ(root().second()->rect().width, 150 + 8);
    manager->show("c", true);
    EXPECT_EQ(root().second()->rect().width, 150 + 8);
    manager->show("d", true);
    widen();
    EXPECT_EQ(root().split_pos(), 1400);
}

// One above the other, a sash moved down for a taller window holds when a shorter
// one comes to front, so the list below does not jump with every change of tab.
TEST_F(pane_test, a_stacked_sash_moved_for_a_taller_window_holds_for_a_shorter_one)
{
    const auto fields = [this](const char* name, int height) {
        auto* window = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL, name);
        new wxPanel(window, wxID_ANY, wxDefaultPosition, wxSize(10, height), wxTAB_TRAVERSAL, "content");
        window->GetChildren().front()->SetMinSize(wxSize(10, height));
        manager->add_window(window, name);
    };
    fields("s", 300);
    fields("t", 100);
    w("c")->SetMinSize(wxSize(1, 100));
    load(split_of("horizontal", group_of("st"), group_of("cabde"), 180));
    ASSERT_EQ(root().split_pos(), 300 + 34);
    manager->show("t", true);
    EXPECT_EQ(root().split_pos(), 300 + 34);
    EXPECT_EQ(w("c")->GetSize().y, 596 - 6 - (300 + 34) - 34);
}

TEST_F(pane_test, removing_the_last_window_of_a_side_merges_the_split_only_when_collapsing)
{
    load(split_of("vertical", group_of("a"), split_of("horizontal", group_of("bc"), group_of("de"), 200), 300));
    ASSERT_EQ(tree_text(root()), "V([a*]|H([b* c]|[d* e]))");
    wxWindow* b = w("b");
    panel()->remove_window(b, false);
    panel()->remove_window(w("c"), false);
    EXPECT_EQ(tree_text(root()), "V([a*]|H([]|[d* e]))");
    panel()->add_window(b, root().second()->first(), true);
    panel()->remove_window(b, true);
    EXPECT_EQ(tree_text(root()), "V([a*]|[d* e])");
    EXPECT_EQ(root().second()->group()->pane(), root().second());
    panel()->remove_window(w("a"), true);
    EXPECT_EQ(tree_text(root()), "[d* e]");
    EXPECT_EQ(root().group()->pane(), &root());
    EXPECT_EQ(root().parent(), nullptr);
}

TEST_F(pane_test, reading_a_split_into_a_split_pane_changes_its_direction_and_keeps_the_children)
{
    load(split_of("vertical", group_of("ab"), group_of("cde"), 300));
    load("<split dir=\"horizontal\"/>");
    EXPECT_EQ(tree_text(root()), "H([a* b]|[c* d e])");
    // A group read into a split pane merges the whole tree first.
    load(group_of("e", 0));
    EXPECT_EQ(tree_text(root()), "[a* b c d e]");
    // Nested splits get their own positions back, not scaled by their parents.
    load(split_of("vertical", split_of("vertical", group_of("a"), group_of("b"), 150), group_of("cde"), 500));
    EXPECT_EQ(root().split_pos(), 500);
    EXPECT_EQ(root().first()->split_pos(), 150);
}

TEST_F(pane_test, find_pane_and_sash_at_answer_for_sashes_and_leaves)
{
    load(split_of("vertical", group_of("ab"), split_of("horizontal", group_of("c"), group_of("de"), 200), 300));
    const wxRect sash = root().sash_rect();
    EXPECT_EQ(sash, wxRect(2 + 300, 2, 6, 596));
    EXPECT_EQ(root().find_pane(sash.GetPosition()), &root());
    EXPECT_EQ(root().sash_at(sash.GetPosition()), dock_pane::dir_vertical);
    const wxRect inner = root().second()->sash_rect();
    EXPECT_EQ(root().sash_at(inner.GetPosition() + wxPoint(10, 1)), dock_pane::dir_horizontal);
    EXPECT_EQ(root().find_pane(wxPoint(10, 100)), root().first());
    EXPECT_EQ(root().find_pane(wxPoint(1, 1)), nullptr);  // the panel's margin
    EXPECT_EQ(root().sash_at(wxPoint(10, 100)), dock_pane::dir_leaf);
    EXPECT_EQ(root().first()->sash_rect(), wxRect(0, 0, 0, 0));
}

TEST_F(pane_test, drop_zones_of_a_leaf)
{
    // The root leaf: X = 2, Y = 2, W = 796, H = 596.
    const struct {
        wxPoint point;
        int zone;
    } cases[] = {
        {{1, 300}, dock_pane::zone_none},      // outside
        {{400, 10}, dock_pane::zone_center},   // tab row
        {{400, 300}, dock_pane::zone_center},  // middle quarter
        {{200, 300}, dock_pane::zone_none},    // between the middle and the band
        {{20, 300}, dock_pane::zone_left},
        {{780, 300}, dock_pane::zone_right},
        {{400, 40}, dock_pane::zone_top},
        {{400, 590}, dock_pane::zone_bottom},
        {{80, 40}, dock_pane::zone_top},       // above both diagonals
        {{20, 560}, dock_pane::zone_left},     // above the rising diagonal only
        {{40, 590}, dock_pane::zone_bottom},   // above neither
    };
    for (const auto& c : cases) EXPECT_EQ(root().drop_zone(c.point), c.zone) << c.point.x << ", " << c.point.y;
    EXPECT_EQ(root().drop_zone_rect(wxPoint(20, 300)), wxRect(2, 2, 398, 596));
    EXPECT_EQ(root().drop_zone_rect(wxPoint(780, 300)), wxRect(2 + 398, 2, 398, 596));
    EXPECT_EQ(root().drop_zone_rect(wxPoint(400, 40)), wxRect(2, 2, 796, 298));
    EXPECT_EQ(root().drop_zone_rect(wxPoint(400, 590)), wxRect(2, 2 + 298, 796, 298));
    EXPECT_EQ(root().drop_zone_rect(wxPoint(200, 300)), wxRect(0, 0, 0, 0));
}

TEST_F(pane_test, docking_into_an_empty_or_a_split_pane_adds_tabs_whatever_the_zone)
{
    dock_manager other_manager(frame);
    auto* floating = new floating_frame(frame, manager.get());
    wxWindow* a = w("a");
    panel()->remove_window(a, true);
    floating->panel()->add_window(a, nullptr, true);
    floating->dock_into(&other_manager.main_panel()->root(), dock_pane::zone_left);
    EXPECT_EQ(tree_text(other_manager.main_panel()->root()), "[a*]");
    EXPECT_TRUE(floating->is_closing());
    pump_events();

    load(split_of("vertical", group_of("bc"), group_of("de"), 300));
    auto* second = new floating_frame(frame, manager.get());
    other_manager.main_panel()->remove_window(a, true);
    second->panel()->add_window(a, nullptr, true);
    second->dock_into(&root(), dock_pane::zone_right);
    EXPECT_EQ(tree_text(*root().first()), "[b c a*]");
    pump_events();
}

TEST_F(pane_test, dockable_menu_item_exists_only_on_floating_frames_and_sets_the_flag)
{
    auto* floating = new floating_frame(frame, manager.get());
    wxWindow* a = w("a");
    panel()->remove_window(a, true);
    floating->panel()->add_window(a, nullptr, true);
    wxCommandEvent untick(wxEVT_MENU, dock_panel::dockable_menu_id);
    untick.SetInt(0);
    floating->panel()->GetEventHandler()->ProcessEvent(untick);
    EXPECT_FALSE(floating->is_dockable());
    wxUpdateUIEvent update(dock_panel::dockable_menu_id);
    floating->panel()->GetEventHandler()->ProcessEvent(update);
    EXPECT_FALSE(update.GetChecked());
    wxCommandEvent tick(wxEVT_MENU, dock_panel::dockable_menu_id);
    tick.SetInt(1);
    floating->panel()->GetEventHandler()->ProcessEvent(tick);
    EXPECT_TRUE(floating->is_dockable());
    // The main panel has no frame to set; the command ends there all the same.
    wxCommandEvent on_main(wxEVT_MENU, dock_panel::dockable_menu_id);
    EXPECT_TRUE(panel()->GetEventHandler()->ProcessEvent(on_main));
    EXPECT_FALSE(panel()->is_floating());
    EXPECT_TRUE(floating->panel()->is_floating());
}

TEST_F(pane_test, choosing_from_the_tab_menu_selects_that_tab)
{
    dock_group& group = *root().group();
    group.set_visible(w("c"), false);
    // The menu runs its own loop; the choice arrives there as a menu command,
    // then the menu is dismissed.
    panel()->CallAfter([this] {
        wxCommandEvent choice(wxEVT_MENU, 2);
        panel()->GetEventHandler()->ProcessEvent(choice);
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    group.show_tab_menu();
    pump_events();
    EXPECT_EQ(tree_text(root()), "[a b c* d e]");
    // Once the menu is gone, other commands select nothing.
    wxCommandEvent late(wxEVT_MENU, 0);
    panel()->GetEventHandler()->ProcessEvent(late);
    EXPECT_EQ(group.selected(), 2);
}

TEST_F(pane_test, losing_the_mouse_capture_ends_a_press_and_drops_nothing)
{
    wxUIActionSimulator simulator;
    const wxPoint tab = panel()->ClientToScreen(root().group()->tab_rect(1, false).rect.GetPosition() + wxPoint(5, 5));
    simulator.MouseMove(tab);
    pump_events(3);
    simulator.MouseDown();
    pump_events(3);
    EXPECT_TRUE(panel()->HasCapture());
    EXPECT_TRUE(root().group()->pressed());
    wxMouseCaptureLostEvent lost(panel()->GetId());
    panel()->GetEventHandler()->ProcessEvent(lost);
    panel()->ReleaseMouse();
    simulator.MouseMove(tab + wxPoint(0, 200));
    pump_events(3);
    simulator.MouseUp();
    pump_events(3);
    EXPECT_EQ(tree_text(root()), "[a b* c d e]");
    EXPECT_EQ(manager->panels().size(), 1u);
}

TEST_F(pane_test, a_click_in_the_margin_captures_and_releases_and_changes_nothing)
{
    wxUIActionSimulator simulator;
    simulator.MouseMove(panel()->ClientToScreen(wxPoint(1, 300)));
    pump_events(3);
    simulator.MouseDown();
    pump_events(3);
    EXPECT_TRUE(panel()->HasCapture());
    simulator.MouseUp();
    pump_events(3);
    EXPECT_FALSE(panel()->HasCapture());
    EXPECT_EQ(tree_text(root()), "[a b c d e*]");
}

} // namespace
} // namespace pelarn::test
