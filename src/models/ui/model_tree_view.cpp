/*
 * Draws the model tree itself and turns mouse and keyboard input into changes of the models. Rows
 * are not stored: counting, hit testing and drawing walk the tree's links from the root, while
 * selection, expansion and visibility live in the models. The models' class-wide signals come back
 * here and cause a repaint, or a layout when rows or widths may have changed. The layout measures
 * names into a cache that painting reads. Mouse handlers keep the last hit in pointed_, which the
 * drop indicator and the rename by double click use.
 */
#include "models/ui/model_tree_view.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "controls/rename_dialog.h"
#include "controls/tree_ctrl_levels.h"
#include "core/history.h"
#include "models/model.h"
#include "models/model_selection_operations.h"
#include "models/model_tree_operations.h"
#include "models/root_model.h"
#include "models/ui/matrix_setting_dialog.h"
#include "models/ui/model_ui_support.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

constexpr int model_tree_icon_size = 16;
constexpr int model_tree_indicator_width = 64;

// The row after m: its first child when m is expanded, else the next model that is
// not below m.
model* model_tree_next_row(const model* m)
{
    return m->expand() ? m->next() : m->next_except_descendants();
}

// A model without a usable icon gives an empty bitmap; draw_row tests for that and draws the name
// alone.
wxBitmap model_tree_icon_bitmap(const model* m)
{
    const wxImage icon = m->icon();
    return icon.IsOk() ? wxBitmap(icon) : wxBitmap();
}

} // namespace

// Commands of the context menu arrive through the range 0 to 8. An item added with an id outside
// it would not reach run_menu_command until the range is widened.
wxBEGIN_EVENT_TABLE(model_tree_view, wxScrolledWindow)
    EVT_PAINT(model_tree_view::on_paint)
    EVT_SIZE(model_tree_view::on_size)
    EVT_LEFT_DOWN(model_tree_view::on_left_down)
    EVT_LEFT_UP(model_tree_view::on_left_up)
    EVT_MOTION(model_tree_view::on_motion)
    EVT_LEFT_DCLICK(model_tree_view::on_left_dclick)
    EVT_MOUSE_CAPTURE_LOST(model_tree_view::on_capture_lost)
    EVT_KEY_DOWN(model_tree_view::on_key_down)
    EVT_SET_FOCUS(model_tree_view::on_focus)
    EVT_KILL_FOCUS(model_tree_view::on_focus)
    EVT_CONTEXT_MENU(model_tree_view::on_context_menu)
    EVT_MENU_RANGE(0, 8, model_tree_view::on_menu)
wxEND_EVENT_TABLE()

model_tree_view::model_tree_view(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxVSCROLL | wxHSCROLL | wxSIMPLE_BORDER | wxFULL_REPAINT_ON_RESIZE, wxT("panel")),
      toggle_opened_(model_ui_bitmap("toggle_opened.png", 9)),
      toggle_closed_(model_ui_bitmap("toggle_closed.png", 9)),
      model_shown_(model_ui_bitmap("model_shown.png", model_tree_icon_size)),
      model_hidden_(model_ui_bitmap("model_hidden.png", model_tree_icon_size)),
      window_brush_(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)),
      highlight_brush_(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT))
{
    // wxAutoBufferedPaintDC in on_paint requires this style: the window paints its whole
    // background itself and the system erases nothing beforehand.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    // The font has to be set before GetTextExtent below, which measures in the window's current
    // font. draw sets the same font on its DC, so the measured widths fit the drawn text.
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    int w = 0, h = 0, descent = 0, leading = 0;
    GetTextExtent(wxT("ABCDE"), &w, &h, &descent, &leading);
    // The icon size is the lower limit. A text height of 15 with descent 4 and leading 0 gives 19,
    // while 10 with 3 and 0 gives 13 and is raised to 16.
    row_height_ = std::max(model_tree_icon_size, h + descent + leading);
    tree_connection_ = model::tree_changed.connect(
        [this](const collection_changed_args<model*>&) { on_model_tree_changed(); });
    property_connection_ =
        model::model_property_changed.connect([this](const property_event_args& e) { on_model_property_changed(e); });
}

void model_tree_view::set_row_height(int h)
{
    if (h == row_height_) return;
    // Clamped as in the constructor: a request for 10 gives 16, so that icons of neighbouring rows
    // do not overlap.
    row_height_ = std::max(model_tree_icon_size, h);
    Refresh();
}

void model_tree_view::set_margin(int m)
{
    if (m == margin_) return;
    margin_ = m;
    Refresh();
}

// Counts the rows on display: a collapsed model counts as one, whatever lies below it. The cost is
// a walk over the shown rows at each call.
int model_tree_view::row_count() const
{
    int n = 0;
    for (const model* m = model::root(); m; m = model_tree_next_row(m)) ++n;
    return n;
}

// Gives -1 for null and also for a model hidden inside a collapsed ancestor, since the walk steps
// over it. Callers must check before using the row as a position.
int model_tree_view::row_of(const model* target) const
{
    if (!target) return -1;
    int row = 0;
    for (const model* m = model::root(); m; m = model_tree_next_row(m), ++row)
        if (m == target) return row;
    return -1;
}

// A negative index gives null, but an index past the end gives the last row. Page Down relies on
// that clamping; hit_test, which must not clamp, compares with row_count first.
model* model_tree_view::model_at_row(int index) const
{
    if (index < 0) return nullptr;
    model* m = model::root();
    for (int row = 0; row < index; ++row) {
        model* next = model_tree_next_row(m);
        if (!next) break;
        m = next;
    }
    return m;
}

// With a margin of 2 and rows 16 high, depth 3 starts at 2 + 3 * 16 = 50.
int model_tree_view::indent_at(int depth) const
{
    // Indented as the tree controls nest: rows deeper than their deepest level stay
    // on that level, so a chain of models thousands deep keeps its names in reach.
    return margin_ + std::min(depth, deepest_tree_ctrl_level) * row_height_;
}

int model_tree_view::indent_of(const model* m) const
{
    int depth = 0;
    // The climb can stop at the deepest level because indent_at would cut a larger depth back to
    // it anyway. This bounds the cost for very deep models.
    for (const model* p = m->parent(); p && depth < deepest_tree_ctrl_level; p = p->parent()) ++depth;
    return indent_at(depth);
}

// The reference points into the cache, so it must not be held across update_virtual_size, which
// may clear the map.
const model_tree_view::measured_name& model_tree_view::measured(const model* m) const
{
    // Keyed by the model but checked against the name: a model made where a deleted
    // one lay finds a width only when it has the same name, which has the same width.
    measured_name& kept = measured_names_[m];
    std::string name = m->name();
    // A negative width marks an entry that has not been measured yet. A renamed model fails the
    // name comparison and is measured again in place.
    if (kept.width >= 0 && kept.name == name) return kept;
    ++rows_measured_;
    kept.shown = window_text(name);
    characters_measured_ += kept.shown.length();
    int h = 0;
    GetTextExtent(kept.shown, &kept.width, &h);
    kept.name = std::move(name);
    return kept;
}

int model_tree_view::text_width(const model* m) const { return measured(m).width; }

// Visits top and the shown rows below it in display order, passing the depth relative to top. If
// top has children a and c, and the expanded a has child b, the visits are top 0, a 1, b 2, c 1.
// The callback must leave the links and expansion alone during the walk.
template <class Visit>
void model_tree_view::for_each_shown_row(model* top, Visit visit)
{
    // Along the tree's own links, not by recursion or a stack: a chain of nested
    // models can be far deeper than the call stack, and a model of 100,000 children
    // would copy and stack them all at each layout.
    model* m = top;
    int depth = 0;
    for (;;) {
        visit(m, depth);
        if (m->expand() && m->first_child()) {
            m = m->first_child();
            ++depth;
            continue;
        }
        // Climbs to the nearest ancestor that still has a sibling to visit. Stopping at top keeps
        // the walk from running on into the siblings of top itself.
        while (m != top && !m->next_sibling()) {
            m = m->parent();
            --depth;
        }
        if (m == top) return;
        m = m->next_sibling();
    }
}

// With margin 2, rows 16 high and a name 50 wide, a row alone measures 50 + 2 + 16 = 68 by 18, and
// the toggle makes it 84 wide. With children, the width becomes that of the widest shown row and
// the height grows by 18 for each row below.
wxSize model_tree_view::measure(model* m, bool with_toggle, bool with_children) const
{
    const int row_base = margin_ + model_tree_icon_size;
    wxSize size(text_width(m) + row_base, margin_ + row_height_);
    if (with_toggle) size.x += row_height_;
    if (with_children && m->expand()) {
        // A row below m sits as much further right as its indentation exceeds m's,
        // and has its own toggle.
        int m_depth = 0;
        for (const model* p = m->parent(); p && m_depth < deepest_tree_ctrl_level; p = p->parent()) ++m_depth;
        const int m_indent = indent_at(m_depth);
        bool top = true;
        for_each_shown_row(m, [&](model* row, int depth) {
            // The walk starts with m itself, whose size is already counted above.
            if (top) {
                top = false;
                return;
            }
            const int shift = indent_at(m_depth + depth) - m_indent;
            size.x = std::max(size.x, text_width(row) + row_base + row_height_ + shift);
            size.y += margin_ + row_height_;
        });
    }
    return size;
}

// Finds the row under a window point, its vertical part and its area: 0 the toggle, 1 the body, 2
// the visibility column. Clicks use the strict form, which misses beside the name; drags use the
// loose form, which accepts the full width of the row so a drop need not aim at the text.
model_tree_view::tree_hit model_tree_view::hit_test(const wxPoint& point, bool loose) const
{
    int ux = 0, uy = 0;
    CalcUnscrolledPosition(point.x, point.y, &ux, &uy);
    const int rows = row_count();
    const int p = pitch();
    // Has to come before the results are used: integer division rounds toward zero, so a point
    // just above the tree would otherwise count as row 0.
    if (uy < 0) return tree_hit();
    const int row = uy / p;
    const int rem = uy % p;
    if (row >= rows) return tree_hit();
    tree_hit hit;
    hit.row = row;
    // The outer quarters mean before and after the row, the middle half means into it. With a
    // pitch of 20, offsets 0 to 4 give part 0, 5 to 14 part 1 and 15 to 19 part 2.
    hit.part = rem < p / 4 ? 0 : rem >= (3 * p) / 4 ? 2 : 1;
    hit.hit_model = model_at_row(row);
    const int indent = indent_of(hit.hit_model);
    // The column is compared in window coordinates because it does not scroll, while the toggle
    // and the name are compared in unscrolled ones. It is tested first since it covers whatever
    // row content lies beneath it.
    if (point.x >= visibility_column_x())
        hit.area = 2;
    else if (indent <= ux && ux <= indent + row_height_)
        hit.area = 0;
    else
        hit.area = 1;
    if (!loose && hit.area != 2) {
        const int w = measure(hit.hit_model, true, false).x;
        if (ux < indent || ux > indent + w) return tree_hit();
    }
    return hit;
}

// Translates a hit into a new parent and a child index. For a model that is child 2 of p, part 0
// gives p and 2, part 1 the model itself and 0, part 2 p and 3. Beside the root there is no
// parent, so the result holds null, which can_drop refuses.
std::pair<model*, int> model_tree_view::drop_destination(const tree_hit& hit) const
{
    model* m = hit.hit_model;
    if (!m) return {nullptr, 0};
    model* parent = m->parent();
    switch (hit.part) {
    case 0:
        return {parent, parent ? parent->child_index_of(m) : 0};
    case 1:
        return {m, 0};
    case 2:
        // Below an expanded model the next row is its first child, so a drop at this edge goes in
        // front of that child and not after the model.
        if (m->expand() && m->child_count() > 0) return {m, 0};
        return {parent, parent ? parent->child_index_of(m) + 1 : 0};
    default:
        PELARN_THROW(std::logic_error, "invalid part");
    }
}

bool model_tree_view::can_drop(const tree_hit& hit) const
{
    const model* parent = drop_destination(hit).first;
    if (!parent) return false;
    // A model must not land in itself or below itself, as that would cut a loop out of the tree.
    // Checking the topmost selected models is enough: whatever lies below their selected
    // descendants lies below them too.
    for (const model* m : model::selections_except_descendants()) {
        if (parent == m || parent->is_descendant_of(m)) return false;
    }
    return true;
}

void model_tree_view::update_virtual_size()
{
    // Widths of models that have left the tree are kept until they outnumber the
    // most rows the tree has had since they were last dropped: the undo of a delete
    // of every model finds them all, and a session of many documents keeps no more
    // than twice the largest tree's. Once dropped, the next layout measures the rows
    // again, once.
    const std::size_t rows = static_cast<std::size_t>(row_count());
    most_rows_ = std::max(most_rows_, rows);
    // If the tree had at most 100 rows, the cache is dropped above 264 entries. The constant keeps
    // a tree of a few rows from passing the limit after a few deletions.
    if (measured_names_.size() > 2 * most_rows_ + 64) {
        measured_names_.clear();
        most_rows_ = rows;
    }
    const wxSize size = measure(model::root(), true, true);
    // The visibility column covers the right edge of the view: the widest row is
    // followed by a margin and room for the column, so its name can be scrolled
    // clear of the icons.
    SetVirtualSize(size.x + 2 * margin_ + visibility_column_width(), size.y + margin_);
    // Vertical scrolling moves by whole rows. ensure_visible reads these units back, so the rate
    // may change with the row height without a change there.
    SetScrollRate(16, pitch());
}

// In window coordinates; draw_row converts it to unscrolled ones before drawing.
int model_tree_view::visibility_column_x() const
{
    const wxRect client = GetClientRect();
    return client.x + client.width - visibility_column_width();
}

// Scrolls as little as possible to show the row's name, and does nothing for a model without a
// row, such as one inside a collapsed parent.
void model_tree_view::ensure_visible(model* m)
{
    const int row = row_of(m);
    if (row < 0) return;
    const int x = indent_of(m);
    const int y = margin_ + row * pitch();
    const wxSize size = measure(m, true, false);
    int vx = 0, vy = 0, cw = 0, ch = 0, ux = 1, uy = 1;
    GetViewStart(&vx, &vy);
    GetScrollPixelsPerUnit(&ux, &uy);
    // The units can be 0 while no scroll rate is set, and they are divisors below.
    ux = std::max(ux, 1);
    uy = std::max(uy, 1);
    vx *= ux;
    vy *= uy;
    GetClientSize(&cw, &ch);
    // A row is in view when its name ends a margin before the visibility column.
    cw = std::max(1, cw - visibility_column_width() - margin_);
    // Keeps the view if the extent fits, else aligns its start or its end. A row at 120 of height
    // 18, in a view at 0 of height 100, gives 120 - 100 + 18 = 38; with units of 18 that rounds up
    // to 3, so the view moves to 54.
    auto place = [](int pos, int extent, int view, int client) {
        if (pos < view) return pos;
        if (pos + extent >= view + client) return pos - client + extent;
        return view;
    };
    // Scrolling goes by whole units: back to a row's start rounds down, on to its
    // end rounds up, so the part that was asked for is in view.
    auto units = [](int target, int view, int unit) {
        return std::max(0, target > view ? (target + unit - 1) / unit : target / unit);
    };
    const int nx = place(x, size.x, vx, cw);
    const int ny = place(y, size.y, vy, ch);
    // An axis that stays put passes its own view start, a whole multiple of the unit, so the
    // division returns the current position.
    if (nx != vx || ny != vy) Scroll(units(nx, vx, ux), units(ny, vy, uy));
}

// Draws one row at unscrolled coordinates. With single set it paints the row highlighted whatever
// its selection and leaves out the visibility icon; the drop indicator uses this to mark a model
// that would receive the drop.
void model_tree_view::draw_row(wxDC& dc, model* m, int x, int y, bool single) const
{
    const bool selected = single || m->select();
    int column = 0, left = 0, unused = 0;
    // The DC is shifted by the scroll position, so window-fixed places are converted to unscrolled
    // coordinates to stay put on screen.
    CalcUnscrolledPosition(visibility_column_x(), 0, &column, &unused);
    CalcUnscrolledPosition(0, 0, &left, &unused);
    {
        // The body ends where the window-fixed visibility column begins.
        const wxDCClipper body_only(dc, wxRect(left, y, std::max(0, column - left), pitch()));
        if (m->child_count() > 0) {
            const wxBitmap& toggle = m->expand() ? toggle_opened_ : toggle_closed_;
            const int w = toggle_opened_.GetWidth(), h = toggle_opened_.GetHeight();
            dc.DrawBitmap(toggle, x + (row_height_ - w) / 2, y + (row_height_ - h) / 2, false);
        }
        const int body = x + row_height_;
        // The text and width the layout measured, in the same font: a repaint measures
        // nothing.
        const measured_name& name = measured(m);
        const int tw = name.width;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(selected ? highlight_brush_ : window_brush_);
        dc.DrawRectangle(body, y, tw + margin_ + model_tree_icon_size, margin_ + row_height_);
        const wxBitmap& icon = icon_of(m);
        if (icon.IsOk())
            dc.DrawBitmap(icon, body, y + std::max(0, (row_height_ - model_tree_icon_size) / 2), false);
        dc.SetTextForeground(
            wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT));
        dc.DrawText(name.shown, body + margin_ + model_tree_icon_size, y);
    }
    // Drawn after the clipper's block has ended; inside it the column would be clipped away.
    if (!single) dc.DrawBitmap(m->visible() ? model_shown_ : model_hidden_, column, y, true);
}

// One bitmap is kept per type string, made from the first model of that type that is drawn. An
// empty bitmap is kept too, so a type without an icon is not asked again at each repaint.
const wxBitmap& model_tree_view::icon_of(const model* m) const
{
    auto found = icons_.find(m->type());
    if (found == icons_.end()) found = icons_.emplace(m->type(), model_tree_icon_bitmap(m)).first;
    return found->second;
}

// Shows where a release would drop, during a left drag over a place that can_drop accepts: a bar
// above or below the row, or the row itself highlighted.
void model_tree_view::draw_drop_indicator(wxDC& dc) const
{
    const bool dragging = (drag_tracker_.buttons & mouse_drag_tracker::left_dragging) != 0;
    if (!dragging || !pointed_.hit_model || !can_drop(pointed_)) return;
    model* m = pointed_.hit_model;
    const int indent = indent_of(m);
    int top = margin_ + pointed_.row * pitch();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(highlight_brush_);
    const int bar_x = indent + row_height_ + margin_;
    switch (pointed_.part) {
    case 0:
        dc.DrawRectangle(bar_x, top, model_tree_indicator_width, 2);
        break;
    case 1:
        draw_row(dc, m, indent, top, true);
        break;
    default: {
        // Mirrors the case in drop_destination where the drop becomes the first child: the bar
        // then moves one level to the right. The two conditions must be changed together.
        const int shift = m->expand() && m->child_count() > 0 ? row_height_ : 0;
        dc.DrawRectangle(bar_x + shift, top + pitch(), model_tree_indicator_width, 2);
        break;
    }
    }
}

void model_tree_view::on_paint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    draw(dc);
}

void model_tree_view::draw(wxDC& dc)
{
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    // Filled before DoPrepareDC, while the DC still uses window coordinates. Afterwards the same
    // rectangle would be shifted by the scroll position.
    dc.DrawRectangle(GetClientRect());
    DoPrepareDC(dc);
    int unused = 0;
    CalcUnscrolledPosition(0, 0, &unused, &visible_top_);
    visible_bottom_ = visible_top_ + GetClientSize().y;
    // Applying the layout here clears the flag, so the call queued by request_layout then finds
    // nothing to do.
    if (layout_pending_) apply_layout();
    // Rows outside the visible band only advance y: a large tree costs a walk, not
    // thousands of drawing calls.
    int y = margin_;
    for_each_shown_row(model::root(), [&](model* m, int depth) {
        if (y + pitch() >= visible_top_ && y <= visible_bottom_) draw_row(dc, m, indent_at(depth), y, false);
        y += pitch();
    });
    // Comes last so that the rows do not paint over it.
    draw_drop_indicator(dc);
}

void model_tree_view::on_size(wxSizeEvent& e)
{
    update_virtual_size();
    e.Skip();
}

// Returns true only for a hit on a row's body, which the callers need before they start a drag, a
// rename or a menu. The toggle and the visibility column act at once and leave the selection
// alone. Ctrl wins over Shift when both are held.
bool model_tree_view::click_select(const wxPoint& point, bool ctrl, bool shift)
{
    SetFocus();
    pointed_ = hit_test(point, false);
    model* hit = pointed_.hit_model;
    if (hit && pointed_.area == 0) {
        if (hit->child_count() > 0) hit->set_expand(!hit->expand());
        return false;
    }
    if (hit && pointed_.area == 2) {
        hit->set_visible(!hit->visible());
        return false;
    }
    if (ctrl) {
        if (hit) hit->set_select(!hit->select());
    } else if (shift) {
        if (hit) {
            model* first = nullptr;
            model* last = nullptr;
            // Finds the first and last model in the tree that is selected or hit, then selects the
            // whole span. With models 2 and 5 selected and 9 hit, 2 to 9 become selected,
            // including those inside collapsed models, since next() enters them.
            for (model* m : model::all()) {
                if (m->select() || m == hit) {
                    if (!first) first = m;
                    last = m;
                }
            }
            for (model* m = first; m; m = m->next()) {
                m->set_select(true);
                if (m == last) break;
            }
        }
    } else if (!hit) {
        for (model* m : model::all()) m->set_select(false);
    } else if (!hit->select()) {
        select_only_model(hit);
    }
    Refresh(false);
    return hit != nullptr;
}

void model_tree_view::on_left_down(wxMouseEvent& e)
{
    if (click_select(e.GetPosition(), e.ControlDown(), e.ShiftDown())) drag_tracker_.on_button_down(this, e);
}

void model_tree_view::on_motion(wxMouseEvent& e)
{
    if (!drag_tracker_.on_motion(e)) return;
    if (!(drag_tracker_.buttons & mouse_drag_tracker::left_dragging)) return;
    const tree_hit hit = hit_test(e.GetPosition(), true);
    // The area is not compared, because the drop destination depends on the model and the part
    // alone.
    if (hit.hit_model != pointed_.hit_model || hit.part != pointed_.part) {
        pointed_ = hit;
        if (hit.hit_model) ensure_visible(hit.hit_model);
        Refresh(false);
    }
}

void model_tree_view::on_left_up(wxMouseEvent& e)
{
    if (!drag_tracker_.on_button_up(this, e)) return;
    Refresh();
    // Tested again at the release point, as the last motion event may have been elsewhere.
    pointed_ = hit_test(e.GetPosition(), true);
    if (!pointed_.hit_model || !can_drop(pointed_)) return;
    const std::pair<model*, int> destination = drop_destination(pointed_);
    try {
        // Selected models below another selected one are left out: they travel with their ancestor
        // and keep their place under it.
        move_models(model::selections_except_descendants(), destination.first, destination.second);
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

void model_tree_view::on_capture_lost(wxMouseCaptureLostEvent&)
{
    // The drag ends where it is and drops nothing.
    drag_tracker_.reset(this);
    Refresh(false);
}

void model_tree_view::on_left_dclick(wxMouseEvent& e)
{
    if (!click_select(e.GetPosition(), e.ControlDown(), e.ShiftDown())) return;
    // Not null here: click_select returned true, so it has just stored a hit in pointed_.
    model* m = pointed_.hit_model;
    rename_dialog dialog(this);
    dialog.set_name(m->name());
    dialog.CentreOnParent();
    if (dialog.ShowModal() != wxID_OK) return;
    try {
        m->set_name(dialog.name());
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

// Moves the selection from the main selection to a neighbour. Shift matters for the page keys
// only, where it adds the models passed over to the selection; with an arrow key the target is
// selected alone.
void model_tree_view::press_key(int key, bool shift)
{
    model* cur = model::main_selection();
    // Whole rows that fit the window, at least one: a height of 200 with a pitch of 18 gives 11.
    const int page = std::max(1, GetClientSize().y / pitch());
    model* target = nullptr;
    // The models selected besides the target by a Shift+page move, nearest first.
    std::vector<model*> range;
    switch (key) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        target = cur->parent();
        break;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        target = cur->prev();
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        target = cur->first_child();
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        target = model_tree_next_row(cur);
        break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        target = model_at_row(row_of(cur) - page);
        // Walking stops at the tree's start: a target that is the current model
        // itself (already on the first row) selects nothing more.
        if (shift && target && target != cur) {
            for (model* m = cur->prev(); m; m = m->prev()) {
                range.push_back(m);
                if (m == target) break;
            }
        }
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        target = model_at_row(row_of(cur) + page);
        // The last row clamps the target; the walk never runs past the tree's end.
        if (shift && target && target != cur) {
            for (model* m = cur->next(); m; m = m->next()) {
                range.push_back(m);
                if (m == target) break;
            }
        }
        break;
    default:
        return;
    }
    // Left on the root or Right on a childless model has no target and changes nothing.
    if (!target) return;
    const bool page_key = key == WXK_PAGEUP || key == WXK_NUMPAD_PAGEUP || key == WXK_PAGEDOWN ||
                          key == WXK_NUMPAD_PAGEDOWN;
    if (page_key && shift) {
        if (target == cur) return;
        for (model* m : range) m->set_select(true);
    } else {
        select_only_model(target);
    }
    ensure_visible(target);
}

void model_tree_view::on_key_down(wxKeyEvent& e)
{
    // Shift must be the sole modifier: Ctrl+Shift with a page key moves the selection instead of
    // extending it.
    press_key(e.GetKeyCode(), e.GetModifiers() == wxMOD_SHIFT);
}

void model_tree_view::on_focus(wxFocusEvent& e)
{
    Refresh(false);
    e.Skip();
}

void model_tree_view::on_context_menu(wxContextMenuEvent&)
{
    const wxPoint position = ScreenToClient(wxGetMousePosition());
    // Selects the row under the pointer first, so the commands act on what was clicked. Off a
    // row's body no menu appears.
    if (!click_select(position, false, false)) return;
    wxMenu menu;
    menu.Append(rename_id, _("Rename"), _("Rename the selected models"));
    menu.Append(matrix_id, _("Transformation matrix"), _("Edit transformation matrix"));
    menu.Append(reset_matrix_id, _("Reset transformation matrix"), _("Set transformation matrix identity"));
    menu.AppendSeparator();
    menu.Append(copy_id, _("Copy"), _("Copy the selected models"));
    menu.Append(delete_id, _("Delete"), _("Delete the selected models"));
    menu.AppendSeparator();
    menu.Append(compose_id, _("Compose"), _("Compose the selected models"));
    menu.Append(divide_id, _("Divide"), _("Devide the selected models"));
    // PopupMenu returns after the menu has closed, so the menu can live on the stack.
    PopupMenu(&menu, position);
}

void model_tree_view::on_menu(wxCommandEvent& e) { run_menu_command(e.GetId()); }

// Shared end point for errors of the commands: edit_transformation_matrix, for one, has no handler
// of its own and relies on this one to report a matrix that is refused.
void model_tree_view::run_menu_command(int id)
{
    try {
        switch (id) {
        case rename_id:
            rename_selected();
            break;
        case copy_id:
            copy_selected_models();
            break;
        case delete_id:
            delete_selected_models();
            break;
        case compose_id:
            compose_selected_models();
            break;
        case divide_id:
            divide_selected_models();
            break;
        case matrix_id:
            edit_transformation_matrix();
            break;
        case reset_matrix_id:
            reset_matrix_of_selections();
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

void model_tree_view::rename_selected()
{
    model* main = model::main_selection();
    rename_dialog dialog(this);
    dialog.set_name(main ? main->name() : std::string("no name"));
    dialog.CentreOnParent();
    if (dialog.ShowModal() != wxID_OK) return;
    try {
        // Opened after OK, so a cancelled dialog leaves no group, and inside the try block, so the
        // group has ended before the error message is shown.
        history_grouping_scope group("Rename models");
        for (model* m : model::selections()) m->set_name(dialog.name());
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

void model_tree_view::edit_transformation_matrix()
{
    model* m = model::main_selection();
    if (!m) return;
    matrix_setting_dialog dialog(wxGetTopLevelParent(this));
    dialog.set_matrix(m->globalization_matrix());
    if (dialog.ShowModal() != wxID_OK) return;
    history_grouping_scope group("Change transformation matrix");
    // Changes the main selection alone, even when several models are selected.
    m->set_globalization_matrix(dialog.matrix());
}

void model_tree_view::on_model_property_changed(const property_event_args& e)
{
    // Selection and visibility alter how a row looks but not its size, so a repaint is enough.
    // Expansion changes the number of rows and a name changes a width, so both need a new layout.
    if (e.matches("select") || e.matches("visible")) Refresh();
    if (e.matches("expand") || e.matches("name")) request_layout();
}

void model_tree_view::on_model_tree_changed() { request_layout(); }

void model_tree_view::request_layout()
{
    // An import adds models by the thousand: the size is measured once, when the
    // window next gets its turn, not once per model.
    if (layout_pending_) return;
    layout_pending_ = true;
    CallAfter([this]() {
        if (layout_pending_) apply_layout();
    });
    Refresh(false);
}

void model_tree_view::apply_layout()
{
    // Cleared before measuring, so that a change arriving from here on queues a layout of its own.
    layout_pending_ = false;
    update_virtual_size();
    Refresh(false);
}

} // namespace pelarn
