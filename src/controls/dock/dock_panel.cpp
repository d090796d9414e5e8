/*
 * Hosts a tree of dock panes in one window, placing and painting it and turning mouse and menu
 * events into calls on its panes, groups and floating frame. Changes to the tree check their
 * arguments first, then reparent the window if needed, edit the tree and lay it out again. A press
 * captures the mouse and remembers the pane under it, which receives the later motion until the
 * button goes up or a tab is torn off, after which motion moves the new frame instead. Split
 * positions read early wait in layout_frame_size_ until has_real_size_ is set by the first paint
 * or by a size event while on screen.
 */
#include "controls/dock/dock_panel.h"

#include <algorithm>

#include "controls/dock/dock_group.h"
#include "controls/dock/dock_manager.h"
#include "controls/dock/floating_frame.h"
#include "core/window_layout.h"
#include "util/error.h"

#include <stdexcept>

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/region.h>
#include <wx/utils.h>

namespace pelarn {

namespace dock_panel_detail {

constexpr unsigned char indicator_alpha = 64;
// Thickness of the hatched bars drawn where windows cannot be translucent.
constexpr int hatch_bar = 5;

// Whether the window and every parent up to its top-level window are shown.
bool shown_up_to_top(const wxWindow* window)
{
    // IsShown() tells only of the window itself, so a shown panel in a hidden frame is found out
    // by climbing. The climb stops at the top-level window: a hidden main window does not hide a
    // frame floating over it.
    for (; window; window = window->GetParent()) {
        if (!window->IsShown()) return false;
        if (window->IsTopLevel()) return true;
    }
    return true;
}

} // namespace dock_panel_detail

dock_panel::dock_panel(wxWindow* parent, dock_manager* manager) : root_(this, nullptr), manager_(manager)
{
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxFULL_REPAINT_ON_RESIZE, "panel");
    // With this style the system does not erase the background first, which buffered painting
    // needs. on_paint must therefore fill the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The indicator is a child of this panel, so the panel must be created first and wxWidgets
    // destroys the indicator with it. wxFRAME_SHAPED is needed for the SetShape call that cuts out
    // the hatched bars.
    indicator_ = new wxFrame(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_SHAPED | wxBORDER_NONE, "frame");
    indicator_->Bind(wxEVT_PAINT, &dock_panel::on_paint_indicator, this);
    indicator_->SetBackgroundColour(wxColour(0, 0, 255, 255));
    if (indicator_->CanSetTransparent()) indicator_->SetTransparent(dock_panel_detail::indicator_alpha);

    Bind(wxEVT_PAINT, &dock_panel::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &dock_panel::on_left_down, this);
    // The second press of a quick pair arrives as a double click instead of a left-down. Without
    // this binding it would neither capture the mouse nor reach a pane.
    Bind(wxEVT_LEFT_DCLICK, &dock_panel::on_left_down, this);
    Bind(wxEVT_MOTION, &dock_panel::on_motion, this);
    Bind(wxEVT_LEFT_UP, &dock_panel::on_left_up, this);
    Bind(wxEVT_LEAVE_WINDOW, &dock_panel::on_leave, this);
    Bind(wxEVT_SIZE, &dock_panel::on_size, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &dock_panel::on_capture_lost, this);
    Bind(wxEVT_CONTEXT_MENU, &dock_panel::on_context_menu, this);
    Bind(wxEVT_MENU, &dock_panel::on_menu, this);
    Bind(wxEVT_UPDATE_UI, &dock_panel::on_update_dockable, this, dockable_menu_id);

    if (manager_) manager_->add_panel(this);
}

dock_panel::~dock_panel()
{
    // A window must not be destroyed while it holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
    detach();
}

void dock_panel::detach()
{
    // The member is cleared before the manager is told, so a second call finds null and does
    // nothing. That happens when close_for_good has detached the panel and its destructor runs
    // later.
    dock_manager* manager = manager_;
    manager_ = nullptr;
    if (manager) manager->remove_panel(this);
}

dock_pane* dock_panel::pane_at(const wxPoint& client_point)
{
    // A hidden panel yields no pane, so neither a press nor a drop can land in it.
    if (!dock_panel_detail::shown_up_to_top(this)) return nullptr;
    return root_.find_pane(client_point);
}

floating_frame* dock_panel::floating_frame_of() const
{
    return dynamic_cast<floating_frame*>(GetParent());
}

void dock_panel::check_own_pane(const dock_pane* pane) const
{
    if (pane && pane->panel() != this) {
        PELARN_THROW(std::invalid_argument, "the owner of the given pane isn't this panel");
    }
}

void dock_panel::add_window(wxWindow* window, dock_pane* pane, bool select)
{
    check_own_pane(pane);
    if (contains(window)) PELARN_THROW(std::invalid_argument, "already added child");
    // Reparent calls RemoveChild on the old parent. A dock panel still holding the window would
    // take that for its destruction, so callers move a window by removing it from its old panel
    // first.
    if (window->GetParent() != this) window->Reparent(this);
    (pane ? pane : &root_)->add_to_first_group(window, select);
    relayout();
}

dock_pane* dock_panel::split_add_window(wxWindow* window, dock_pane* pane, bool new_first, bool horizontal)
{
    check_own_pane(pane);
    dock_pane* target = pane ? pane : &root_;
    // The target must be a leaf with at least one window. These checks come before Reparent, so a
    // refused call leaves both the window's parent and the tree as they were.
    if (target->is_split()) PELARN_THROW(std::invalid_argument, "already splitted pane");
    if (target->is_empty()) PELARN_THROW(std::invalid_argument, "empty pane cannnot be splitted");
    if (contains(window)) PELARN_THROW(std::invalid_argument, "already added child");
    if (window->GetParent() != this) window->Reparent(this);
    dock_pane* result = target->split(window, new_first, horizontal);
    relayout();
    return result;
}

void dock_panel::remove_window(wxWindow* window, bool collapse)
{
    if (!contains(window)) PELARN_THROW(std::invalid_argument, "not added child");
    root_.remove_window(window, collapse);
    relayout();
    // The window is still a child of this panel here; only the tree has let go of it. An emptied
    // floating panel closes its frame, while an emptied panel elsewhere just stays empty.
    if (window_count() == 0) {
        if (floating_frame* frame = floating_frame_of()) {
            if (HasCapture()) ReleaseMouse();
            frame->close_for_good();
        }
    }
}

void dock_panel::start_drag(wxWindow* window)
{
    if (!contains(window)) PELARN_THROW(std::invalid_argument, "not added child");
    // Taking the window out may remove the pane that was pressed, so the pointer is dropped before
    // the tree changes.
    pressed_pane_ = nullptr;
    // A panel whose manager is gone has no main window to float a frame over.
    if (!manager_) return;
    floating_frame* frame = floating_frame_of();
    // A frame holding just this window is moved as it is. With two or more windows, or outside a
    // floating frame, the window gets a new frame; a floating panel thus keeps at least one window
    // here, and its frame is not closed in the middle of the drag.
    if (!frame || window_count() != 1) {
        frame = new floating_frame(manager_->main_window(), manager_);
        // The size is taken while the window still has its place in the old pane, so the torn-off
        // frame opens as large as the window was.
        frame->SetClientSize(window->GetSize());
        remove_window(window, true);
        frame->panel()->add_window(window, nullptr, true);
    }
    frame->Move(wxGetMousePosition() + wxPoint(tear_off_offset, tear_off_offset));
    frame->Show();
    frame->Raise();
    dragged_frame_ = frame;
}

void dock_panel::RemoveChild(wxWindowBase* child)
{
    // Reparenting takes a window out of the tree first, so a child still in the
    // tree here is being destroyed.
    auto* window = static_cast<wxWindow*>(child);
    // The indicator and other children outside the tree skip this block. The base call below must
    // run for them too.
    if (contains(window)) {
        if (manager_ && manager_->has_title(window)) {
            manager_->remove_window(window, true);
        } else {
            remove_window(window, true);
        }
    }
    wxPanel::RemoveChild(child);
}

void dock_panel::relayout()
{
    const wxRect real = dock_shrink(wxRect(GetClientSize()), margin, margin);
    if (has_real_size_ && layout_frame_size_) {
        // First at the size the layout was read for (the panel's area grows and
        // shrinks with its frame), where its positions apply as they were written;
        // then at the real size, which scales them.
        const wxSize delta = *layout_frame_size_ - wxGetTopLevelParent(this)->GetSize();
        // Reset first, so this extra pass happens once. Example: a layout read at a frame size of
        // 1000x700, with the frame now 1200x800 and the real area 1190x760, gives a delta of
        // -200x-100; the tree is laid out at 990x660, then at 1190x760.
        layout_frame_size_.reset();
        if (delta != wxSize(0, 0)) {
            root_.layout(wxRect(real.x, real.y, std::max(1, real.width + delta.x),
                                std::max(1, real.height + delta.y)));
        }
    }
    root_.layout(real);
}

void dock_panel::load(const layout_pane& pane)
{
    // Until the real size is known, the relayout below skips the extra pass and this size stays
    // stored. A second early load replaces it.
    if (!has_real_size_) layout_frame_size_ = wxGetTopLevelParent(this)->GetSize();
    root_.load(pane);
    root_.apply_split_positions(pane);
    relayout();
}

void dock_panel::show_drop_indicator(const wxRect& client_rect)
{
    const wxRect screen_rect(ClientToScreen(client_rect.GetPosition()), client_rect.GetSize());
    if (indicator_->CanSetTransparent()) {
        indicator_->SetSize(screen_rect);
        indicator_->Show();
        return;
    }
    // Without translucent windows the zone is outlined with hatched bars. A
    // screen device context cannot draw over other windows here, so the bars
    // are the indicator frame itself, cut to their shape, kept inside this
    // panel's top-level window and off the other floating frames.
    const wxRect visible = screen_rect.Intersect(wxGetTopLevelParent(this)->GetScreenRect());
    if (visible.IsEmpty()) {
        indicator_->Hide();
        return;
    }
    const int bar = dock_panel_detail::hatch_bar;
    // Region coordinates count from the indicator's corner, which is the corner of the visible
    // part. A zone starting at 90 with its visible part starting at 100 gives x = -10, so its left
    // bar falls outside and is cut off.
    const int x = screen_rect.x - visible.x;
    const int y = screen_rect.y - visible.y;
    const int w = screen_rect.width;
    const int h = screen_rect.height;
    wxRegion bars(x, y, bar, h);
    // The top and bottom bars fit between the side bars: for a zone 200 wide they start 5 in and
    // are 190 long.
    bars.Union(x + bar, y, w - 2 * bar, bar);
    bars.Union(x + w - bar, y, bar, h);
    bars.Union(x + bar, y + h - bar, w - 2 * bar, bar);
    if (manager_) {
        for (dock_panel* other : manager_->panels()) {
            floating_frame* frame = other->floating_frame_of();
            if (other == this || !frame || !frame->IsShown()) continue;
            const wxRect covered = frame->GetScreenRect();
            bars.Subtract(wxRect(covered.GetPosition() - visible.GetPosition(), covered.GetSize()));
        }
    }
    // Other frames may cover all the bars. SetShape with an empty region would restore the full
    // rectangle, so the indicator is hidden instead.
    if (bars.IsEmpty()) {
        indicator_->Hide();
        return;
    }
    indicator_->SetSize(visible);
    indicator_->SetShape(bars);
    indicator_->Show();
    indicator_->Refresh();
}

void dock_panel::hide_drop_indicator()
{
    indicator_->Hide();
}

void dock_panel::on_paint_indicator(wxPaintEvent&)
{
    wxPaintDC dc(indicator_);
    if (indicator_->CanSetTransparent()) {
        dc.SetBackground(wxBrush(indicator_->GetBackgroundColour()));
        dc.Clear();
        return;
    }
    wxBitmap pattern(2, 2);
    {
        // The inner scope ends the memory DC, which releases the bitmap before it is used as a
        // brush. The two points on the diagonal make a checkerboard of black and grey.
        wxMemoryDC pattern_dc(pattern);
        pattern_dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
        pattern_dc.Clear();
        pattern_dc.SetPen(*wxBLACK_PEN);
        pattern_dc.DrawPoint(0, 0);
        pattern_dc.DrawPoint(1, 1);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(pattern));
    dc.DrawRectangle(wxRect(indicator_->GetClientSize()));
}

void dock_panel::popup_tab_menu(wxMenu* menu, dock_group* group)
{
    // Set before the menu opens, because PopupMenu runs the menu to its end and on_menu reads the
    // group meanwhile.
    menu_group_ = group;
    PopupMenu(menu);
}

void dock_panel::forget_press()
{
    pressed_pane_ = nullptr;
    dragged_frame_ = nullptr;
}

void dock_panel::update_cursor(const wxPoint& point)
{
    // During a press the cursor stays as it was, even when the pointer runs off the sash being
    // dragged.
    if (pressed_pane_) return;
    const int sash = root_.sash_at(point);
    SetCursor(wxCursor(sash == 1 ? wxCURSOR_SIZENS : sash == 2 ? wxCURSOR_SIZEWE : wxCURSOR_ARROW));
}

void dock_panel::on_paint(wxPaintEvent&)
{
    if (!has_real_size_) {
        // Painted means shown at the size the window system gave it; a frame
        // shown at its final size sends no further size event.
        has_real_size_ = true;
        // Laid out before painting, so the first picture already shows the sashes in their final
        // places.
        relayout();
    }
    wxBufferedPaintDC dc(this);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(wxRect(GetClientSize()));
    root_.paint(dc);
}

void dock_panel::on_left_down(wxMouseEvent& event)
{
    // The capture keeps motion and release coming here when the pointer leaves the panel.
    if (!HasCapture()) CaptureMouse();
    pressed_pane_ = pane_at(event.GetPosition());
    if (pressed_pane_) pressed_pane_->on_left_down(event);
}

void dock_panel::on_motion(wxMouseEvent& event)
{
    if (dragged_frame_) {
        dragged_frame_->Move(ClientToScreen(event.GetPosition()) + wxPoint(tear_off_offset, tear_off_offset));
        return;
    }
    update_cursor(event.GetPosition());
    if (pressed_pane_) pressed_pane_->on_motion(event);
}

void dock_panel::on_left_up(wxMouseEvent& event)
{
    if (HasCapture()) ReleaseMouse();
    // After a tear-off no pane is pressed, so the release reaches none; the floating frame docks
    // itself from its idle handler.
    if (pressed_pane_) pressed_pane_->on_left_up(event);
    forget_press();
}

void dock_panel::on_leave(wxMouseEvent& event)
{
    if (!dragged_frame_) update_cursor(event.GetPosition());
    event.Skip();
}

void dock_panel::on_size(wxSizeEvent& event)
{
    // Sizes that come before the panel is on screen are still laid out, but do not count as the
    // real one.
    if (!has_real_size_ && IsShownOnScreen()) has_real_size_ = true;
    relayout();
    Refresh(false);
    event.Skip();
}

// wxWidgets requires a window that captures the mouse to handle this event. The capture is already
// gone, so it is not released here.
void dock_panel::on_capture_lost(wxMouseCaptureLostEvent&)
{
    // The drag ends here and drops nothing.
    forget_press();
}

void dock_panel::on_context_menu(wxContextMenuEvent& event)
{
    if (!floating_frame_of()) return;
    wxMenu menu;
    menu.AppendCheckItem(dockable_menu_id, _("Dockable"), _("Set whether the floating window is dockable or not"));
    wxPoint position = event.GetPosition();
    // A menu opened from the keyboard has no position. That marker must pass through unconverted,
    // or it would be taken for a real point.
    position = position == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(position);
    PopupMenu(&menu, position);
}

void dock_panel::on_menu(wxCommandEvent& event)
{
    // Menu commands end here, whether they were meant for this panel or not.
    if (event.GetId() == dockable_menu_id) {
        if (floating_frame* frame = floating_frame_of()) frame->set_dockable(event.IsChecked());
        return;
    }
    dock_group* group = menu_group_;
    menu_group_ = nullptr;
    // Tab menu ids are tab indexes: with three tabs, 0 to 2 select one and other ids are ignored.
    if (group && event.GetId() >= 0 && event.GetId() < group->window_count()) group->select(event.GetId());
}

void dock_panel::on_update_dockable(wxUpdateUIEvent& event)
{
    // Sets the tick from the frame's current state, since the menu is built anew for each opening.
    if (floating_frame* frame = floating_frame_of()) event.Check(frame->is_dockable());
}

} // namespace pelarn
