#include "controls/dock/dock_pane.h"

#include "controls/dock/dock_group.h"
#include "controls/dock/dock_panel.h"
#include "core/window_layout.h"
#include "util/error.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <wx/event.h>

namespace pelarn {

namespace dock_pane_detail {

// The extent along the split axis: height for a horizontal sash, width for a
// vertical one.
int extent_of(const wxRect& rect, int dir)
{
    return dir == dock_pane::dir_horizontal ? rect.height : rect.width;
}

// Ratios this close to an end would squeeze a child to nothing: the sash goes
// back to the middle instead.
constexpr float ratio_margin = 0.01f;

// The first child's extent c moved as little as gives each side what it needs out
// of the extent (the sash's pixels taken off): both whole where they fit; else
// neither side less than its least nor more than its whole, so the sash holds
// wherever it stands between those bounds and a side that can scroll gives way
// to one that cannot; when not even the leasts fit, the room is shared by them.
int room_for_both(int c, int extent, const dock_pane::extent_need& first, const dock_pane::extent_need& second)
{
    const int room = extent - dock_pane::sash_size;
    if (room <= 0) return c;
    if (first.whole + second.whole <= room) return std::min(std::max(c, first.whole), room - second.whole);
    if (first.least + second.least > room)
        return static_cast<int>(static_cast<long long>(room) * first.least / (first.least + second.least));
    return std::clamp(c, std::max(first.least, room - second.whole), std::min(room - second.least, first.whole));
}

} // namespace dock_pane_detail

dock_pane::dock_pane(dock_panel* panel, dock_pane* parent)
    : panel_(panel), parent_(parent), group_(std::make_unique<dock_group>(panel, this)), rect_(0, 0, 0, 0)
{
}

dock_pane::~dock_pane() = default;

wxRect dock_pane::sash_rect() const
{
    if (dir_ == dir_horizontal) return wxRect(rect_.x, rect_.y + pos_, rect_.width, sash_size);
    if (dir_ == dir_vertical) return wxRect(rect_.x + pos_, rect_.y, sash_size, rect_.height);
    return wxRect(0, 0, 0, 0);
}

dock_pane* dock_pane::pane_of(wxWindow* window) const
{
    if (is_leaf()) return group_->contains(window) ? const_cast<dock_pane*>(this) : nullptr;
    if (dock_pane* found = first_->pane_of(window)) return found;
    return second_->pane_of(window);
}

bool dock_pane::holds_pane(const dock_pane* pane) const
{
    if (pane == this) return true;
    return is_split() && (first_->holds_pane(pane) || second_->holds_pane(pane));
}

int dock_pane::window_count() const
{
    return is_leaf() ? group_->window_count() : first_->window_count() + second_->window_count();
}

int dock_pane::visible_count() const
{
    return is_leaf() ? group_->visible_count() : first_->visible_count() + second_->visible_count();
}

std::vector<wxWindow*> dock_pane::windows() const
{
    return collect_windows(false);
}

std::vector<wxWindow*> dock_pane::visible_windows() const
{
    return collect_windows(true);
}

std::vector<wxWindow*> dock_pane::collect_windows(bool only_visible) const
{
    if (is_leaf()) return only_visible ? group_->visible_windows() : group_->windows();
    std::vector<wxWindow*> result = first_->collect_windows(only_visible);
    const std::vector<wxWindow*> more = second_->collect_windows(only_visible);
    result.insert(result.end(), more.begin(), more.end());
    return result;
}

void dock_pane::add_to_first_group(wxWindow* window, bool select)
{
    dock_pane* leaf = this;
    while (leaf->is_split()) leaf = leaf->first_.get();
    leaf->group_->append_window(window, select);
}

bool dock_pane::remove_window(wxWindow* window, bool collapse)
{
    if (is_split()) return first_->remove_window(window, collapse) || second_->remove_window(window, collapse);
    if (!group_->remove_window(window)) return false;
    if (collapse) collapse_from_here();
    return true;
}

void dock_pane::collapse_from_here()
{
    dock_pane* pane = this;
    while (pane && pane->is_empty()) pane = pane->parent_;
    if (!pane || pane->is_leaf()) return;
    const bool first_empty = pane->first_->is_empty();
    if (!first_empty && !pane->second_->is_empty()) return;
    std::unique_ptr<dock_pane> survivor = std::move(first_empty ? pane->second_ : pane->first_);
    std::unique_ptr<dock_pane> empty = std::move(first_empty ? pane->first_ : pane->second_);
    pane->group_ = std::move(survivor->group_);
    pane->first_ = std::move(survivor->first_);
    pane->second_ = std::move(survivor->second_);
    pane->dir_ = survivor->dir_;
    pane->pos_ = survivor->pos_;
    pane->share_ = survivor->share_;
    pane->pending_pos_ = survivor->pending_pos_;
    if (pane->group_) pane->group_->set_pane(pane);
    if (pane->first_) pane->first_->parent_ = pane;
    if (pane->second_) pane->second_->parent_ = pane;
    // `this` may be the emptied child: it goes with `empty` or `survivor` here,
    // so nothing below may touch it.
}

void dock_pane::layout(const wxRect& rect)
{
    if (is_leaf()) {
        group_->layout(rect);
        rect_ = rect;
        return;
    }
    const int new_extent = dock_pane_detail::extent_of(rect, dir_);
    int c = 0;
    if (first_->visible_count() == 0) {
        c = 0;
    } else if (second_->visible_count() == 0) {
        c = new_extent;
    } else if (pending_pos_) {
        const int d = new_extent / 10;
        c = std::min(new_extent - d, std::max(*pending_pos_, d));
        set_pos_at(c, new_extent);
        if (panel_->has_real_size()) pending_pos_.reset();
    } else {
        const int old_extent = dock_pane_detail::extent_of(rect_, dir_);
        float ratio = share_ >= 0.0 ? static_cast<float>(share_)
                      : old_extent == 0 ? 0.5f
                                        : static_cast<float>(pos_) / static_cast<float>(old_extent);
        const bool squeezed = ratio <= dock_pane_detail::ratio_margin || ratio >= 1.0f - dock_pane_detail::ratio_margin;
        if (squeezed) ratio = 0.5f;
        // An unchanged extent keeps the sash exactly where it stands, also where the
        // sides' needs moved it: a ratio taken from the position again and again
        // would move it a pixel now and then, and a sash moved for a window shown
        // while the pane shrank holds while the pane keeps that size (see below).
        c = !squeezed && new_extent == old_extent ? pos_
                                                  : static_cast<int>(std::lround(ratio * static_cast<float>(new_extent)));
        if (squeezed)
            set_pos_at(c, new_extent);
        else
            pos_ = c;
    }
    if (first_->visible_count() != 0 && second_->visible_count() != 0) {
        const int needed = dock_pane_detail::room_for_both(c, new_extent, first_->need(dir_), second_->need(dir_));
        // A sash moved for the window brought to front keeps that place as its own,
        // as if dragged there: a column or a stack does not give the room back when
        // a window that needs less comes to front, so the windows beside hold still.
        // Moved because the pane shrank, it goes back as the pane grows.
        if (needed != c && new_extent == dock_pane_detail::extent_of(rect_, dir_)) set_pos_at(needed, new_extent);
        c = needed;
        pos_ = c;
    }
    if (dir_ == dir_horizontal) {
        first_->layout(wxRect(rect.x, rect.y, rect.width, c));
        second_->layout(wxRect(rect.x, rect.y + c + sash_size, rect.width, rect.height - c - sash_size));
    } else {
        first_->layout(wxRect(rect.x, rect.y, c, rect.height));
        second_->layout(wxRect(rect.x + c + sash_size, rect.y, rect.width - c - sash_size, rect.height));
    }
    rect_ = rect;
}

dock_pane::extent_need dock_pane::need(int dir) const
{
    if (is_leaf()) {
        // A window cut short loses what lies beyond its edge, which nothing brings
        // back: its least is all of it, except along the axes it scrolls.
        const dock_group::size_need n = group_->need();
        return dir == dir_horizontal ? extent_need{n.least.y, n.whole.y} : extent_need{n.least.x, n.whole.x};
    }
    const extent_need first = first_->need(dir);
    const extent_need second = second_->need(dir);
    if (dir != dir_) return {std::max(first.least, second.least), std::max(first.whole, second.whole)};
    // A side without a shown tab takes no room; the second side starts past the sash.
    if (first_->visible_count() == 0)
        return second_->visible_count() == 0 ? extent_need{0, 0}
                                             : extent_need{second.least + sash_size, second.whole + sash_size};
    if (second_->visible_count() == 0) return first;
    return {first.least + sash_size + second.least, first.whole + sash_size + second.whole};
}

void dock_pane::set_split_pos(int pos)
{
    if (is_leaf()) return;
    if (!panel_->has_real_size()) {
        pending_pos_ = pos;
    } else {
        pending_pos_.reset();
        const int extent = dock_pane_detail::extent_of(rect_, dir_);
        const int d = extent / 10;
        set_pos_at(std::min(extent - d, std::max(pos, d)), extent);
    }
    layout(rect_);
    panel_->Refresh(false);
}

dock_pane* dock_pane::split(wxWindow* window, bool new_first, bool horizontal)
{
    if (is_split()) PELARN_THROW(std::runtime_error, "already splitted");
    const std::vector<wxWindow*> old_windows = group_->windows();
    dir_ = horizontal ? dir_horizontal : dir_vertical;
    set_pos_at(dock_pane_detail::extent_of(rect_, dir_) / 2, dock_pane_detail::extent_of(rect_, dir_));
    pending_pos_.reset();
    first_ = std::make_unique<dock_pane>(panel_, this);
    second_ = std::make_unique<dock_pane>(panel_, this);
    dock_pane* target = new_first ? first_.get() : second_.get();
    dock_pane* other = new_first ? second_.get() : first_.get();
    // The old group goes first, so no window is listed in two groups at once.
    group_.reset();
    if (window) target->group_->append_window(window, false);
    for (wxWindow* old : old_windows) other->group_->append_window(old, false);
    if (!old_windows.empty()) other->group_->select(0);
    return target;
}

void dock_pane::unsplit()
{
    if (is_leaf()) PELARN_THROW(std::runtime_error, "not splitted");
    const std::vector<wxWindow*> all = windows();
    clear_children();
    group_ = std::make_unique<dock_group>(panel_, this);
    dir_ = dir_leaf;
    for (wxWindow* window : all) group_->append_window(window, false);
    if (!all.empty()) group_->select(0);
}

void dock_pane::set_pos_at(int pos, int extent)
{
    pos_ = pos;
    share_ = extent > 0 ? static_cast<double>(pos) / extent : -1.0;
}

void dock_pane::clear_children()
{
    first_.reset();
    second_.reset();
    pending_pos_.reset();
}

dock_pane* dock_pane::find_pane(const wxPoint& point)
{
    if (is_split()) {
        if (dock_pane* found = first_->find_pane(point)) return found;
        if (dock_pane* found = second_->find_pane(point)) return found;
        return sash_rect().Contains(point) ? this : nullptr;
    }
    return rect_.Contains(point) ? this : nullptr;
}

int dock_pane::sash_at(const wxPoint& point) const
{
    if (is_leaf()) return 0;
    if (sash_rect().Contains(point)) return dir_;
    if (const int found = first_->sash_at(point)) return found;
    return second_->sash_at(point);
}

void dock_pane::paint(wxDC& dc) const
{
    if (is_leaf()) {
        group_->paint(dc);
        return;
    }
    first_->paint(dc);
    second_->paint(dc);
}

void dock_pane::on_left_down(const wxMouseEvent& event)
{
    if (sash_rect().Contains(event.GetPosition())) {
        sash_dragging_ = true;
    } else if (is_leaf()) {
        group_->on_left_down(event);
    }
}

void dock_pane::on_motion(const wxMouseEvent& event)
{
    if (sash_dragging_) {
        const wxPoint point = event.GetPosition();
        set_split_pos(dir_ == dir_horizontal ? point.y - rect_.y : point.x - rect_.x);
    } else if (is_leaf()) {
        group_->on_motion(event);
    }
}

void dock_pane::on_left_up(const wxMouseEvent&)
{
    sash_dragging_ = false;
    if (is_leaf()) group_->end_press();
}

void dock_pane::save(layout_pane& pane) const
{
    pane.groups.clear();
    pane.split.reset();
    if (is_leaf()) {
        pane.groups.emplace_back();
        group_->save(pane.groups.back());
        return;
    }
    pane.split = std::make_shared<layout_split>();
    pane.split->dir = dir_ == dir_horizontal ? layout_horizontal : layout_vertical;
    pane.split->pos = pending_pos_ ? *pending_pos_ : pos_;
    pane.split->children.resize(2);
    first_->save(pane.split->children[0].pane);
    pane.split->children[1].second = true;
    second_->save(pane.split->children[1].pane);
}

void dock_pane::load(const layout_pane& pane)
{
    for (const layout_group& group : pane.groups) {
        if (is_split()) unsplit();
        group_->load(group);
    }
    if (!pane.split) return;
    const layout_split& split_element = *pane.split;
    const bool horizontal = split_element.dir == layout_horizontal;
    if (is_leaf()) {
        split(nullptr, true, horizontal);
    } else {
        dir_ = horizontal ? dir_horizontal : dir_vertical;
    }
    for (const layout_split_child& child : split_element.children) {
        (child.second ? second_ : first_)->load(child.pane);
    }
    if (split_element.pos) set_split_pos(*split_element.pos);
}

void dock_pane::apply_split_positions(const layout_pane& pane)
{
    if (!pane.split || is_leaf()) return;
    if (pane.split->pos) set_split_pos(*pane.split->pos);
    for (const layout_split_child& child : pane.split->children) {
        (child.second ? second_ : first_)->apply_split_positions(child.pane);
    }
}

int dock_pane::drop_zone(const wxPoint& point) const
{
    if (!rect_.Contains(point)) return zone_none;
    const int w = rect_.width;
    const int h = rect_.height;
    if (is_leaf() && group_->tab_row_rect().Contains(point)) return zone_center;
    if (dock_shrink(rect_, 3 * w / 8, 3 * h / 8).Contains(point)) return zone_center;
    if (dock_shrink(rect_, w / 8, h / 8).Contains(point)) return zone_none;
    const float m = static_cast<float>(h) / static_cast<float>(w);
    const float dx = static_cast<float>(point.x - rect_.x);
    const float y = static_cast<float>(point.y);
    const bool above_main = y < static_cast<float>(rect_.y) + m * dx;
    const bool above_other = y < static_cast<float>(rect_.y + h) - m * dx;
    if (above_main && above_other) return zone_top;
    if (above_main) return zone_right;
    if (above_other) return zone_left;
    return zone_bottom;
}

wxRect dock_pane::drop_zone_rect(const wxPoint& point) const
{
    const int x = rect_.x;
    const int y = rect_.y;
    const int w = rect_.width;
    const int h = rect_.height;
    switch (drop_zone(point)) {
    case zone_center: return rect_;
    case zone_left: return wxRect(x, y, w / 2, h);
    case zone_right: return wxRect(x + w / 2, y, w / 2, h);
    case zone_top: return wxRect(x, y, w, h / 2);
    case zone_bottom: return wxRect(x, y + h / 2, w, h / 2);
    default: return wxRect(0, 0, 0, 0);
    }
}

void dock_pane::show_drop_indicator(const wxPoint& point) const
{
    panel_->show_drop_indicator(drop_zone_rect(point));
}

void dock_pane::hide_drop_indicator() const
{
    panel_->hide_drop_indicator();
}

} // namespace pelarn
