// The model tree view in a frame: rows follow the live tree, clicks, keys, renames,
// matrix edits and drags change the document as one undo step each, and refused
// input is reported without changing anything.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "controls/number_box.h"
#include "controls/rename_dialog.h"
#include "controls/tree_ctrl_levels.h"
#include "core/history.h"
#include "models/group_model.h"
#include "models/model_selection_operations.h"
#include "models/model_tree_operations.h"
#include "models/root_model.h"
#include "models/ui/matrix_setting_dialog.h"
#include "models/ui/model_tree_view.h"
#include "models/ui/model_ui_test_fixture.h"
#include "support/gui_test_helpers.h"
#include "util/string_functions.h"

namespace pelarn::test {
namespace {

class model_tree_view_test : public model_ui_test {
protected:
    void SetUp() override
    {
        model_ui_test::SetUp();
        view = new model_tree_view(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        pump_events();
        // root
        //   a
        //   g (b, c)
        //   d
        a = add<group_model>("a");
        g = add<group_model>("g");
        b = add<group_model>("b", g);
        c = add<group_model>("c", g);
        d = add<group_model>("d");
    }

    // The middle of the row's body (or its toggle / visibility column).
    wxPoint row_point(const model* m, int area = 1, int part = 1) const
    {
        const int row = view->row_of(m);
        int depth = 0;
        for (const model* p = m->parent(); p; p = p->parent()) ++depth;
        const int indent = view->margin() + std::min(depth, deepest_tree_ctrl_level) * view->row_height();
        const int p = view->pitch();
        const int y = row * p + (part == 0 ? 1 : part == 2 ? p - 1 : p / 2);
        if (area == 0) return wxPoint(indent + view->row_height() / 2, y);
        if (area == 2) return wxPoint(view->GetClientSize().x - view->row_height() / 2, y);
        return wxPoint(indent + view->row_height() + 4, y);
    }

    void drag(model* from, model* onto, int part)
    {
        mouse_drag_tracker::set_drag_distance(2, 2);
        auto send = [this](wxEventType type, const wxPoint& p, bool down) {
            wxMouseEvent e(type);
            e.SetPosition(p);
            e.SetLeftDown(down);
            e.SetEventObject(view);
            view->GetEventHandler()->ProcessEvent(e);
        };
        const wxPoint start = row_point(from);
        const wxPoint end = row_point(onto, 1, part);
        send(wxEVT_LEFT_DOWN, start, true);
        send(wxEVT_MOTION, start + wxPoint(0, 6), true);
        send(wxEVT_MOTION, end, true);
        send(wxEVT_LEFT_UP, end, false);
        mouse_drag_tracker::set_drag_distance(0, 0);
    }

    model_tree_view* view = nullptr;
    model *a = nullptr, *g = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(model_tree_view_test, rows_follow_the_tree_and_the_expand_state)
{
    EXPECT_EQ(6, view->row_count());
    EXPECT_EQ(0, view->row_of(model::root()));
    EXPECT_EQ(3, view->row_of(b));
    EXPECT_EQ(d, view->model_at_row(99));
    EXPECT_EQ(nullptr, view->model_at_row(-1));
    view->click_select(row_point(g, 0), false, false);
    EXPECT_FALSE(g->expand());
    EXPECT_EQ(4, view->row_count());
    EXPECT_EQ(-1, view->row_of(b));
    EXPECT_EQ(0, undo_steps()) << "expanding is no undo step";
    // A toggle click on a childless row does nothing.
    view->click_select(row_point(a, 0), false, false);
    EXPECT_TRUE(a->expand());
}

TEST_F(model_tree_view_test, a_row_height_below_sixteen_is_raised)
{
    view->set_row_height(5);
    EXPECT_EQ(16, view->row_height());
}

TEST_F(model_tree_view_test, clicks_select_as_plain_ctrl_and_shift_say)
{
    EXPECT_TRUE(view->click_select(row_point(a), false, false));
    EXPECT_EQ(std::vector<model*>{a}, model::selections());
    view->click_select(row_point(d), false, true);
    EXPECT_EQ((std::vector<model*>{a, g, b, c, d}), model::selections());
    view->click_select(row_point(g), true, false);
    EXPECT_EQ((std::vector<model*>{a, b, c, d}), model::selections());
    // A plain click on a selected model keeps the selection for a drag.
    view->click_select(row_point(d), false, false);
    EXPECT_EQ(4u, model::selections().size());
    // Beside a name: everything deselected.
    EXPECT_FALSE(view->click_select(wxPoint(300, row_point(a).y), false, false));
    EXPECT_TRUE(model::selections().empty());
    EXPECT_EQ(0, undo_steps());
}

TEST_F(model_tree_view_test, shift_click_over_a_collapsed_branch_selects_its_hidden_models)
{
    g->set_expand(false);
    view->click_select(row_point(a), false, false);
    view->click_select(row_point(d), false, true);
    EXPECT_EQ((std::vector<model*>{a, g, b, c, d}), model::selections());
}

TEST_F(model_tree_view_test, the_visibility_column_hides_as_one_undo_step)
{
    view->click_select(row_point(model::root(), 2), false, false);
    EXPECT_FALSE(model::root()->visible());
    EXPECT_EQ(1, undo_steps());
    history::instance().undo();
    EXPECT_TRUE(model::root()->visible());
}

TEST_F(model_tree_view_test, keys_move_the_selection_and_stop_at_the_ends)
{
    view->press_key(WXK_UP, false);
    EXPECT_TRUE(model::selections().empty()) << "up from the root";
    view->press_key(WXK_LEFT, false);
    EXPECT_TRUE(model::selections().empty()) << "left from the root";
    view->press_key(WXK_DOWN, false);
    EXPECT_EQ(std::vector<model*>{a}, model::selections());
    view->press_key(WXK_DOWN, false);
    view->press_key(WXK_RIGHT, false);
    EXPECT_EQ(std::vector<model*>{b}, model::selections());
    view->press_key(WXK_LEFT, false);
    EXPECT_EQ(std::vector<model*>{g}, model::selections());
    view->press_key(WXK_PAGEDOWN, false);
    EXPECT_EQ(std::vector<model*>{d}, model::selections()) << "page down ends at the last row";
    // Shift+PageDown on the last row has nothing left to walk.
    view->press_key(WXK_PAGEDOWN, true);
    EXPECT_EQ(std::vector<model*>{d}, model::selections());
    select_only_model(a);
    view->press_key(WXK_PAGEDOWN, true);
    EXPECT_EQ((std::vector<model*>{a, g, b, c, d}), model::selections());
    select_only_model(a);
    view->press_key(WXK_PAGEUP, false);
    EXPECT_EQ(std::vector<model*>{a}, model::selections()) << "page up near the top does nothing";
}

struct drop_case {
    const char* from;
    const char* onto;
    int part;
    const char* expected;
};

class model_tree_drop_test : public model_tree_view_test, public ::testing::WithParamInterface<drop_case> {};

TEST_P(model_tree_drop_test, a_drop_moves_the_selection_as_one_undo_step)
{
    const drop_case& dc = GetParam();
    auto named = [](const std::string& n) -> model* {
        if (n == "root") return model::root();
        for (model* m : model::all())
            if (m->name() == n) return m;
        return nullptr;
    };
    const std::string before = tree_text();
    drag(named(dc.from), named(dc.onto), dc.part);
    EXPECT_EQ(dc.expected, tree_text());
    if (before != tree_text()) {
        EXPECT_EQ(1, undo_steps());
        history::instance().undo();
        EXPECT_EQ(before, tree_text());
    } else {
        EXPECT_EQ(0, undo_steps());
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, model_tree_drop_test,
    ::testing::Values(drop_case{"a", "d", 2, "g(b c) d a"},       // after the last sibling
                      drop_case{"a", "d", 0, "g(b c) a d"},       // an earlier sibling, before a later one
                      drop_case{"a", "g", 1, "g(a b c) d"},       // middle half: first child
                      drop_case{"a", "g", 2, "g(a b c) d"},       // lower quarter of an expanded parent
                      drop_case{"d", "b", 0, "a g(d b c)"},       // upper quarter: before
                      drop_case{"b", "c", 2, "a g(c b) d"},       // after a later sibling
                      drop_case{"g", "b", 1, "a g(b c) d"},       // into its own subtree: refused
                      drop_case{"a", "a", 1, "a g(b c) d"},       // onto itself: refused
                      drop_case{"a", "root", 0, "a g(b c) d"}));  // above the root: refused

TEST_F(model_tree_view_test, rename_by_double_click_is_one_undo_step)
{
    dialog_answers answers;
    answers.answer = [](wxDialog* dialog) {
        static_cast<rename_dialog*>(dialog)->set_name("renamed");
        return wxID_OK;
    };
    wxMouseEvent e(wxEVT_LEFT_DCLICK);
    e.SetPosition(row_point(b));
    view->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ("renamed", b->name());
    EXPECT_EQ(1, undo_steps());
}

TEST_F(model_tree_view_test, rename_from_the_menu_renames_every_selected_model_in_one_group)
{
    dialog_answers answers;
    answers.answer = [](wxDialog* dialog) {
        static_cast<rename_dialog*>(dialog)->set_name("x");
        return wxID_OK;
    };
    a->set_select(true);
    d->set_select(true);
    view->run_menu_command(model_tree_view::rename_id);
    EXPECT_EQ("x g(b c) x", tree_text());
    EXPECT_EQ(1, undo_steps());
    history::instance().undo();
    EXPECT_EQ("a g(b c) d", tree_text());
}

TEST_F(model_tree_view_test, the_matrix_command_sets_the_typed_matrix_as_one_step)
{
    dialog_answers answers;
    answers.answer = [](wxDialog* dialog) {
        static_cast<matrix_setting_dialog*>(dialog)->field(0, 3)->set_value(5.0f);
        return wxID_OK;
    };
    select_only_model(b);
    view->run_menu_command(model_tree_view::matrix_id);
    EXPECT_FLOAT_EQ(5.0f, b->globalization_matrix()(0, 3));
    EXPECT_EQ(1, undo_steps());
}

TEST_F(model_tree_view_test, a_singular_matrix_is_reported_and_changes_nothing)
{
    dialog_answers answers;
    answers.answer = [](wxDialog* dialog) {
        auto* m = static_cast<matrix_setting_dialog*>(dialog);
        for (int c = 0; c < 4; ++c) m->field(1, c)->set_value(0.0f);
        return wxID_OK;
    };
    select_only_model(b);
    const matrix before = b->globalization_matrix();
    view->run_menu_command(model_tree_view::matrix_id);
    ASSERT_EQ(1u, answers.messages.size());
    EXPECT_NE(std::string::npos, answers.messages[0].find("not a regular matrix"));
    EXPECT_TRUE(before == b->globalization_matrix());
    EXPECT_EQ(0, undo_steps());
}

TEST_F(model_tree_view_test, changes_made_elsewhere_show_in_the_rows_and_the_virtual_size)
{
    frame->SetClientSize(120, 300);
    pump_events();
    const int width = view->GetVirtualSize().x;
    b->set_name("a much longer name than any other model has");
    pump_events();
    EXPECT_GT(view->GetVirtualSize().x, width);
    delete_model(g);
    EXPECT_EQ(3, view->row_count());
    history::instance().undo();
    EXPECT_EQ(6, view->row_count());
    history::instance().undo();
    pump_events();
    EXPECT_EQ(width, view->GetVirtualSize().x);
}

// An import adds models one by one: the view measures its rows once for the whole
// burst, not once per model (which grows with the square of the models), and a
// long chain of nested models is measured and drawn.
TEST_F(model_tree_view_test, a_burst_of_added_models_is_measured_once)
{
    pump_events();
    constexpr int added = 400;
    const std::size_t before = view->rows_measured();
    for (int i = 0; i < added; ++i) add<group_model>("burst " + std::to_string(i));
    pump_events();
    const std::size_t rows = static_cast<std::size_t>(view->row_count());
    EXPECT_LE(view->rows_measured() - before, 4 * rows);
    EXPECT_EQ(rows, 6u + added);

    model* parent = d;
    constexpr int deep = 20000;
    for (int i = 0; i < deep; ++i) parent = add<group_model>("deep", parent);
    pump_events();
    EXPECT_EQ(view->row_count(), static_cast<int>(rows) + deep);
    EXPECT_EQ(view->GetVirtualSize().y, view->row_count() * view->pitch() + view->margin());
    view->Refresh();
    view->Update();
}

// A step on one model of many lays the view out again, but measures only the names
// that changed: each row's width is kept while its name stays, also while its model
// is out of the tree (deleted with every other model, until the undo). A name of
// megabytes is measured as the excerpt the row shows (measured whole, it stalled the
// window for seconds).
TEST_F(model_tree_view_test, a_step_on_one_model_measures_only_its_name)
{
    for (int i = 0; i < 200; ++i) add<group_model>("many " + std::to_string(i));
    pump_events();
    const int width = view->GetVirtualSize().x;
    const std::string longer = "a much longer name than any other model has";
    const std::string huge = "huge " + std::string(2000000, 'n');
    const struct {
        const char* step;
        std::function<void()> run;
        std::size_t measured;
        std::size_t characters;
    } steps[] = {
        {"rename", [&] { b->set_name(longer); }, 1, longer.size()},
        {"delete", [this] { delete_model(a); }, 0, 0},
        {"undo the delete", [] { history::instance().undo(); }, 0, 0},
        {"undo the rename", [] { history::instance().undo(); }, 1, 1},
        {"delete every model", [] {
             for (model* m : model::all()) m->set_select(m != model::root());
             delete_selected_models();
         }, 0, 0},
        {"undo the delete of every model", [] { history::instance().undo(); }, 0, 0},
        {"rename to megabytes", [&] { c->set_name(huge); }, 1, shown_text_characters + 3},
        {"undo the rename to megabytes", [] { history::instance().undo(); }, 1, 1},
    };
    for (const auto& step : steps) {
        const std::size_t before = view->rows_measured();
        const std::size_t characters_before = view->characters_measured();
        step.run();
        pump_events();
        EXPECT_EQ(view->rows_measured() - before, step.measured) << step.step;
        EXPECT_EQ(view->characters_measured() - characters_before, step.characters) << step.step;
    }
    EXPECT_EQ(view->GetVirtualSize().x, width);
    EXPECT_EQ(view->row_count(), 206);
}

// Rows indent as the tree controls nest: below their deepest level a chain stays on
// that level, so the view does not grow wider with the depth and every row's
// toggle and name sit where they are drawn.
TEST_F(model_tree_view_test, a_chain_deeper_than_the_tree_controls_nest_stays_on_their_deepest_level)
{
    frame->SetClientSize(300, 300);
    std::vector<model*> chain;
    model* parent = d;
    for (int i = 0; i < 2 * deepest_tree_ctrl_level; ++i) chain.push_back(parent = add<group_model>("deep", parent));
    pump_events();
    const int width = view->GetVirtualSize().x;
    for (int i = 0; i < deepest_tree_ctrl_level; ++i) chain.push_back(parent = add<group_model>("deep", parent));
    pump_events();
    EXPECT_EQ(view->GetVirtualSize().x, width);
    EXPECT_LT(width, (deepest_tree_ctrl_level + 20) * view->row_height());

    struct row_case {
        std::size_t link;
        int expected_indent_level;
    };
    for (const row_case& c : {row_case{deepest_tree_ctrl_level - 3, deepest_tree_ctrl_level - 1},
                              row_case{deepest_tree_ctrl_level - 1, deepest_tree_ctrl_level},
                              row_case{deepest_tree_ctrl_level + 100, deepest_tree_ctrl_level}}) {
        model* m = chain[c.link];
        view->ensure_visible(m);
        pump_events();
        int vx = 0, vy = 0;
        view->CalcScrolledPosition(0, 0, &vx, &vy);
        const wxPoint body = row_point(m) + wxPoint(vx, vy);
        EXPECT_EQ(view->hit_test(body, false).hit_model, m) << c.link;
        const int toggle_x = view->margin() + c.expected_indent_level * view->row_height() + view->row_height() / 2;
        const wxPoint toggle(toggle_x + vx, body.y);
        const model_tree_view::tree_hit hit = view->hit_test(toggle, false);
        EXPECT_EQ(hit.hit_model, m) << c.link;
        EXPECT_EQ(hit.area, 0) << c.link;
    }
    const int rows = view->row_count();
    const std::size_t link = deepest_tree_ctrl_level + 100;
    model* collapsed = chain[link];
    int vx = 0, vy = 0;
    view->CalcScrolledPosition(0, 0, &vx, &vy);
    view->click_select(row_point(collapsed, 0) + wxPoint(vx, vy), false, false);
    EXPECT_FALSE(collapsed->expand());
    EXPECT_EQ(view->row_count(), rows - static_cast<int>(chain.size() - link - 1));
}

// The view drawn as a paint draws it, at the current scroll position.
wxImage tree_view_picture(model_tree_view* view)
{
    wxBitmap bitmap(view->GetClientSize());
    {
        wxMemoryDC dc(bitmap);
        view->draw(dc);
    }
    return bitmap.ConvertToImage();
}

// A row's band of the picture from x up to `right`, as 0xRRGGBB values.
std::vector<unsigned long> tree_view_band(const wxImage& picture, int top, int height, int x, int right)
{
    std::vector<unsigned long> out;
    for (int py = top; py < top + height; ++py) {
        for (int px = x; px < right; ++px)
            out.push_back(wxColour(picture.GetRed(px, py), picture.GetGreen(px, py), picture.GetBlue(px, py)).GetRGB());
    }
    return out;
}

// A long name fifteen levels deep in a narrow view, scrolled sideways: at every
// scroll position its row's visibility column looks exactly like that of a row with
// a one-letter name (the name and its highlight end where the column begins), and
// scrolled fully right the whole name ends before the column.
TEST_F(model_tree_view_test, a_deep_long_name_scrolled_sideways_ends_before_the_visibility_column)
{
    frame->SetClientSize(240, 600);
    model* deep = d;
    for (int i = 0; i < 15; ++i)
        deep = add<group_model>("level " + std::to_string(i + 2) + " of a deeply nested chain ________", deep);
    pump_events();
    ASSERT_LT(view->row_count() * view->pitch(), view->GetClientSize().y);
    const int column = view->visibility_column_x();
    const int client_right = view->GetClientSize().x;
    const unsigned long background = view->GetBackgroundColour().GetRGB();
    int units_x = 0, units_y = 0;
    view->GetVirtualSize(&units_x, &units_y);
    int step_x = 1, step_y = 1;
    view->GetScrollPixelsPerUnit(&step_x, &step_y);
    const int last_unit = (units_x - view->GetClientSize().x + step_x - 1) / step_x;
    ASSERT_GT(last_unit, 4) << "the name does not reach past the view";

    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        deep->set_select(selected);
        int positions_reaching_the_column = 0;
        for (int unit = 0; unit <= last_unit; ++unit) {
            view->Scroll(unit, 0);
            const wxImage picture = tree_view_picture(view);
            const int deep_top = view->margin() + view->row_of(deep) * view->pitch();
            const int short_top = view->margin() + view->row_of(a) * view->pitch();
            const std::vector<unsigned long> deep_column =
                tree_view_band(picture, deep_top, view->row_height(), column, client_right);
            const std::vector<unsigned long> short_column =
                tree_view_band(picture, short_top, view->row_height(), column, client_right);
            ASSERT_EQ(deep_column.size(), short_column.size());
            int differing = 0;
            for (std::size_t i = 0; i < deep_column.size(); ++i) differing += deep_column[i] != short_column[i];
            EXPECT_EQ(differing, 0) << "pixels of the column differ, scrolled " << unit << " units";
            // The pixels just before the column: the name (or its highlight) is there.
            for (const unsigned long c : tree_view_band(picture, deep_top, view->row_height(), column - 1, column)) {
                if (c != background) {
                    ++positions_reaching_the_column;
                    break;
                }
            }
        }
        EXPECT_GT(positions_reaching_the_column, 0);
    }

    // Scrolled fully right, and brought into view from the left: the name's last
    // pixels are drawn, clear of the column.
    deep->set_select(false);
    const int deep_top = view->margin() + view->row_of(deep) * view->pitch();
    for (const bool by_ensure_visible : {false, true}) {
        SCOPED_TRACE(by_ensure_visible ? "ensure_visible" : "scrolled fully right");
        if (by_ensure_visible) {
            view->Scroll(0, 0);
            view->ensure_visible(deep);
        } else {
            view->Scroll(last_unit, 0);
        }
        const wxImage picture = tree_view_picture(view);
        int rightmost_ink = -1;
        for (int px = 0; px < column; ++px) {
            for (const unsigned long c : tree_view_band(picture, deep_top, view->row_height(), px, px + 1))
                if (c != background) rightmost_ink = px;
        }
        EXPECT_GT(rightmost_ink, column / 2);
        EXPECT_LT(rightmost_ink, column - 1) << "the name's end is cut off by the column";
    }
}

// A name longer than a row shows is drawn as the excerpt the layout measured, on a
// highlight as wide as that excerpt: scrolled to the name's end, a row named 1,500
// characters looks exactly like one named as its excerpt, selected or not, and the
// highlight of the selected row reaches where the text ends.
TEST_F(model_tree_view_test, a_name_longer_than_a_row_shows_is_drawn_as_its_excerpt_on_a_highlight_as_wide)
{
    a->set_name(std::string(shown_text_characters + 500, 'n'));
    d->set_name(std::string(shown_text_characters, 'n') + "...");
    pump_events();
    int units_x = 0, units_y = 0;
    view->GetVirtualSize(&units_x, &units_y);
    int step_x = 1, step_y = 1;
    view->GetScrollPixelsPerUnit(&step_x, &step_y);
    view->Scroll((units_x - view->GetClientSize().x + step_x - 1) / step_x, 0);
    const int column = view->visibility_column_x();
    const unsigned long background = view->GetBackgroundColour().GetRGB();
    const auto top_of = [this](const model* m) { return view->margin() + view->row_of(m) * view->pitch(); };
    int text_end = -1;
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        a->set_select(selected);
        d->set_select(selected);
        const wxImage picture = tree_view_picture(view);
        const std::vector<unsigned long> long_row = tree_view_band(picture, top_of(a), view->row_height(), 0, column);
        EXPECT_TRUE(long_row == tree_view_band(picture, top_of(d), view->row_height(), 0, column));
        if (!selected) {
            for (std::size_t i = 0; i < long_row.size(); ++i)
                if (long_row[i] != background) text_end = std::max(text_end, static_cast<int>(i % column));
            ASSERT_GT(text_end, column / 2) << "the name's end is not in view";
        } else {
            const wxColour above_the_end(picture.GetRed(text_end, top_of(a)), picture.GetGreen(text_end, top_of(a)),
                                         picture.GetBlue(text_end, top_of(a)));
            EXPECT_EQ(above_the_end.GetRGB(), wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT).GetRGB());
        }
    }
}

// What a drawing asks of the toolkit's text: the characters it measured (apart from
// what the toolkit measures for a text it draws) and the longest text drawn.
struct text_work {
    std::size_t characters_measured = 0;
    std::size_t longest_drawn = 0;
    int texts_drawn = 0;
};

class text_counting_dc_impl : public wxGCDCImpl {
public:
    text_counting_dc_impl(wxDC* owner, const wxMemoryDC& target, text_work& work)
        : wxGCDCImpl(owner, target), work_(work)
    {
    }

    void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override
    {
        ++work_.texts_drawn;
        work_.longest_drawn = std::max(work_.longest_drawn, text.length());
        drawing_ = true;
        wxGCDCImpl::DoDrawText(text, x, y);
        drawing_ = false;
    }
    void DoGetTextExtent(const wxString& text, wxCoord* x, wxCoord* y, wxCoord* descent, wxCoord* leading,
                         const wxFont* font) const override
    {
        if (!drawing_) work_.characters_measured += text.length();
        wxGCDCImpl::DoGetTextExtent(text, x, y, descent, leading, font);
    }

private:
    text_work& work_;
    bool drawing_ = false;
};

class text_counting_dc : public wxDC {
public:
    text_counting_dc(const wxMemoryDC& target, text_work& work) : wxDC(new text_counting_dc_impl(this, target, work))
    {
    }
};

// A repaint draws each row's name as the excerpt the layout measured, and measures
// nothing: a name of megabytes drawn or measured whole stalled the window for seconds
// at each repaint.
TEST_F(model_tree_view_test, a_repaint_measures_no_name_and_draws_none_past_its_excerpt)
{
    c->set_name("huge " + std::string(2000000, 'n'));
    pump_events();
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        c->set_select(selected);
        text_work work;
        wxBitmap bitmap(view->GetClientSize());
        {
            wxMemoryDC target(bitmap);
            text_counting_dc dc(target, work);
            view->draw(dc);
        }
        EXPECT_EQ(work.texts_drawn, view->row_count());
        EXPECT_EQ(work.longest_drawn, shown_text_characters + 3);
        EXPECT_EQ(work.characters_measured, 0u);
    }
}

TEST_F(model_tree_view_test, losing_the_mouse_capture_ends_a_drag_without_a_drop)
{
    view->click_select(row_point(a), false, false);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(row_point(a));
    down.SetLeftDown(true);
    view->GetEventHandler()->ProcessEvent(down);
    wxMouseCaptureLostEvent lost(view->GetId());
    view->GetEventHandler()->ProcessEvent(lost);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(row_point(d, 1, 2));
    view->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ("a g(b c) d", tree_text());
}

// Kept up for a screenshot taken from outside (run by hand with the filter).
TEST_F(model_tree_view_test, DISABLED_show_for_screenshot)
{
    b->set_select(true);
    d->set_visible(false);
    frame->SetSize(300, 200);
    for (int i = 0; i < 60; ++i) pump_events(10);
}

// A chain far below the deepest indentation, scrolled to a row on that level (kept
// up for a screenshot, run by hand with the filter).
TEST_F(model_tree_view_test, DISABLED_show_deep_chain_for_screenshot)
{
    frame->SetSize(420, 320);
    model* parent = d;
    model* shown = nullptr;
    for (int i = 0; i < 1000; ++i) {
        parent = add<group_model>("level " + std::to_string(i + 2), parent);
        if (i == 600) shown = parent;
    }
    shown->set_select(true);
    pump_events();
    view->ensure_visible(shown);
    for (int i = 0; i < 500; ++i) pump_events(10);
}

// Fifteen levels of long names in a narrow view scrolled sideways, one of them
// selected and one hidden (kept up for a screenshot, run by hand with the filter).
TEST_F(model_tree_view_test, DISABLED_show_scrolled_deep_names_for_screenshot)
{
    frame->SetSize(260, 480);
    model* parent = d;
    for (int i = 0; i < 15; ++i) {
        parent = add<group_model>("level " + std::to_string(i + 2) + " of a deeply nested chain", parent);
        if (i == 9) parent->set_select(true);
        if (i == 11) parent->set_visible(false);
    }
    pump_events();
    view->Scroll(14, 0);
    for (int i = 0; i < 500; ++i) pump_events(10);
}

} // namespace
} // namespace pelarn::test
