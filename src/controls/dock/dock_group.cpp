#include "controls/dock/dock_group.h"

#include "controls/dock/dock_manager.h"
#include "controls/dock/dock_pane.h"
#include "controls/dock/dock_panel.h"
#include "controls/dock/floating_frame.h"
#include "core/window_layout.h"
#include "util/error.h"
#include "util/string_functions.h"
#include "util/toolkit_symbol.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/window.h>

namespace pelarn {

namespace dock_group_detail {

// What a window needs to show its labels and fields whole. The toolkit's own least
// size does not serve here: a scrolled window says it needs next to nothing, and a
// window without a sizer takes its children's present places, which follow its own
// size. Views, and splitters that share what they get between views, lists and
// pages, need nothing unless they set a minimum: they give way.
wxSize whole_size(const wxWindow* window)
{
    wxSize least(0, 0);
    if (dynamic_cast<const wxScrollHelper*>(window)) {
        // What it scrolls: its content, whole.
        for (const wxWindow* child : window->GetChildren())
            if (child->IsShown()) least.IncTo(whole_size(child));
        return least;
    }
    least = window->GetSizer() ? window->GetEffectiveMinSize() : window->GetMinSize();
    least.IncTo(wxSize(0, 0));
    return least;
}

// Space kept free at the right end of the row: the close button's square, and
// the menu button's square left of it while the row overflows.
constexpr int button_square = 26;
constexpr int close_inset = 9;
constexpr int tab_text_padding = 8;
// Windows of other tabs are parked here, outside any panel.
constexpr int parking_position = 10000;

// Whether the toolkit has made the window's own drawing surface. A window shown
// for the first time gets it only when the toolkit next lays the panel out; a key
// event reaching a focused window before that makes GTK print a critical
// ("gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT' failed"). GTK is
// reached through the symbols the toolkit already loaded.
bool toolkit_realized(wxWindow* window)
{
    using realized_call = int (*)(void*);
    static const auto realized = toolkit_symbol<realized_call>("gtk_widget_get_realized");
    return !realized || !window->GetHandle() || realized(window->GetHandle()) != 0;
}

// The focus of a tab shown before the toolkit realized its window, given once it
// is realized, if its tab is still the one shown. Given after this event's
// dispatch: the focus events it raises would reach the window's handlers while
// the handler list is being changed.
void focus_when_realized(wxWindowCreateEvent& event)
{
    event.Skip();
    wxWindow* window = event.GetWindow();
    if (!window || window != event.GetEventObject()) return;
    window->Unbind(wxEVT_CREATE, &focus_when_realized);
    window->CallAfter([window] {
        if (window->IsShownOnScreen()) window->SetFocus();
    });
}

// Focuses the shown tab's window now or, while the toolkit has not realized it,
// once it has; until then the focus stays where it was. Before its top-level
// window is shown no key can reach it, and the toolkit gives the focus on the show.
void focus_shown_tab(wxWindow* window)
{
    const wxWindow* top = wxGetTopLevelParent(window);
    if (!top || !top->IsShown() || toolkit_realized(window)) {
        window->SetFocus();
        return;
    }
    window->Unbind(wxEVT_CREATE, &focus_when_realized);
    window->Bind(wxEVT_CREATE, &focus_when_realized);
}

} // namespace dock_group_detail

wxRect dock_shrink(const wxRect& rect, int dx, int dy)
{
    wxRect result(rect.x + dx, rect.y + dy, rect.width - 2 * dx, rect.height - 2 * dy);
    if (result.width < 0) {
        result.x = rect.x + rect.width / 2;
        result.width = 0;
    }
    if (result.height < 0) {
        result.y = rect.y + rect.height / 2;
        result.height = 0;
    }
    return result;
}

dock_group::dock_group(dock_panel* panel, dock_pane* pane) : panel_(panel), pane_(pane) {}

dock_group::~dock_group() = default;

wxWindow* dock_group::current_window() const
{
    return selected_ >= 0 && selected_ < window_count() ? windows_[selected_] : nullptr;
}

int dock_group::index_of(wxWindow* window) const
{
    const auto found = std::find(windows_.begin(), windows_.end(), window);
    return found == windows_.end() ? -1 : static_cast<int>(found - windows_.begin());
}

std::vector<wxWindow*> dock_group::visible_windows() const
{
    std::vector<wxWindow*> result;
    for (wxWindow* window : windows_) {
        if (is_visible(window)) result.push_back(window);
    }
    return result;
}

int dock_group::visible_count() const
{
    return static_cast<int>(visible_windows().size());
}

int dock_group::visible_index(wxWindow* window) const
{
    int count = 0;
    for (wxWindow* w : windows_) {
        if (w == window) return count;
        if (is_visible(w)) ++count;
    }
    return -1;
}

wxWindow* dock_group::nth_visible(int n) const
{
    if (n < 0) return nullptr;
    for (wxWindow* window : windows_) {
        if (is_visible(window) && n-- == 0) return window;
    }
    return nullptr;
}

bool dock_group::is_visible(wxWindow* window) const
{
    const auto found = visible_.find(window);
    if (found == visible_.end()) PELARN_THROW(std::invalid_argument, "unknown window");
    return found->second;
}

wxString dock_group::title_of(wxWindow* window) const
{
    // A window put into a panel directly, not through the manager, has no
    // title there; its tab shows its name rather than failing every paint.
    dock_manager* manager = panel_->manager();
    if (!manager || !manager->has_title(window)) return window->GetName();
    return manager->title(window);
}

wxRect dock_group::tab_row_rect() const
{
    return wxRect(rect_.x, rect_.y, rect_.width, tab_row_height);
}

wxRect dock_group::content_rect() const
{
    return dock_shrink(wxRect(rect_.x, rect_.y + tab_row_height, rect_.width, rect_.height - tab_row_height),
                       content_margin, content_margin);
}

wxRect dock_group::close_button_rect() const
{
    using namespace dock_group_detail;
    return dock_shrink(wxRect(rect_.GetRight() - button_square, rect_.y, button_square, button_square), close_inset,
                       close_inset);
}

wxRect dock_group::menu_button_rect() const
{
    using namespace dock_group_detail;
    return wxRect(rect_.x + rect_.width - 2 * button_square - 1, rect_.y, button_square, button_square);
}

dock_group::tab_geometry dock_group::tab_rect(int index, bool ignore_scroll) const
{
    if (index < 0 || index >= window_count()) PELARN_THROW(std::out_of_range, "invalid index");
    const int first = ignore_scroll ? 0 : first_tab_;
    tab_geometry result{wxRect(0, 0, 0, 0), wxPoint(0, 0)};
    if (index < first) return result;
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    int left = rect_.x;
    for (int i = first; i <= index; ++i) {
        int width = 0;
        int height = 0;
        int descent = 0;
        int leading = 0;
        panel_->GetTextExtent(title_of(windows_[i]), &width, &height, &descent, &leading, &font);
        const int top = rect_.y + (i == selected_ ? 2 : 4);
        const int tab_height = rect_.y + tab_row_height - top;
        const int tab_width = visible_.at(windows_[i]) ? width + 2 * dock_group_detail::tab_text_padding : 1;
        if (i == index) {
            result.rect = wxRect(left, top, tab_width, tab_height);
            result.text = wxPoint(left + dock_group_detail::tab_text_padding,
                                  top + std::max(0, (tab_height - height - descent - leading) / 2));
        }
        left += tab_width - 1;
    }
    return result;
}

bool dock_group::tabs_overflow() const
{
    if (windows_.empty()) return false;
    const wxRect last = tab_rect(window_count() - 1, true).rect;
    return last.x + last.width - 1 >= rect_.x + rect_.width - 27;
}

int dock_group::tab_at(const wxPoint& point) const
{
    for (int i = 0; i < window_count(); ++i) {
        if (tab_rect(i, false).rect.Contains(point)) return i;
    }
    return -1;
}

bool dock_group::close_button_hit(const wxPoint& point) const
{
    return close_button_rect().Contains(point);
}

bool dock_group::menu_button_hit(const wxPoint& point) const
{
    return tabs_overflow() && menu_button_rect().Contains(point);
}

void dock_group::add_window(int index, wxWindow* window, bool select_it)
{
    if (index < 0 || index > window_count()) PELARN_THROW(std::out_of_range, "invalid index");
    if (contains(window)) PELARN_THROW(std::invalid_argument, "alredy added");
    windows_.insert(windows_.begin() + index, window);
    visible_[window] = true;
    panel_->relayout();
    if (select_it || window_count() == 1) select(index);
    repaint();
}

bool dock_group::remove_window(wxWindow* window)
{
    const int index = index_of(window);
    if (index < 0) return false;
    windows_.erase(windows_.begin() + index);
    if (selected_ >= window_count()) select(window_count() - 1);
    repaint();
    return true;
}

void dock_group::select(int index)
{
    if (index < -1 || index >= window_count()) PELARN_THROW(std::out_of_range, "invalid index");
    if (index >= 0 && !visible_.at(windows_[index])) set_visible(windows_[index], true);
    selected_ = index;
    // The whole tree, not only this group: the new tab's window may need another
    // width or height than the one before, which moves the sashes.
    panel_->relayout();
    if (wxWindow* window = current_window()) {
        // After the layout, which shows it: a hidden window cannot take the focus.
        dock_group_detail::focus_shown_tab(window);
        if (floating_frame* frame = panel_->floating_frame_of()) frame->SetTitle(title_of(window));
    }
    repaint();
    ensure_selected_visible();
}

void dock_group::set_visible(wxWindow* window, bool shown)
{
    const auto found = visible_.find(window);
    if (found == visible_.end()) PELARN_THROW(std::invalid_argument, "unknown window");
    if (found->second == shown) return;
    if (!shown && window == current_window()) {
        const int position = visible_index(window);
        wxWindow* next = nth_visible(position + 1);
        if (!next) next = nth_visible(position - 1);
        found->second = false;
        select(next ? index_of(next) : -1);
    }
    found->second = shown;
    if (shown && visible_count() == 1) select(index_of(window));
    panel_->relayout();
}

void dock_group::move_tab(int from, int to)
{
    if (from < 0 || from >= window_count() || to < 0 || to >= window_count()) {
        PELARN_THROW(std::out_of_range, "invalid index");
    }
    if (from == to) return;
    std::swap(windows_[from], windows_[to]);
    if (from == selected_) select(to);
    repaint();
}

int dock_group::tab_row_least_width() const
{
    if (!current_window()) return 0;
    // Room right of the front tab: the close button's square, and the menu button's
    // left of it where other tabs may go behind it. A lone tab that touches the close
    // button's square would count as overflowing, hence its pixel more.
    using dock_group_detail::button_square;
    const int buttons = visible_count() > 1 ? 2 * button_square : button_square + 1;
    return tab_rect(selected_, true).rect.width + buttons;
}

dock_group::size_need dock_group::need() const
{
    const wxWindow* window = current_window();
    if (!window) return {wxSize(0, 0), wxSize(0, 0)};
    wxSize whole = dock_group_detail::whole_size(window);
    wxSize least = whole;
    if (dynamic_cast<const wxScrollHelper*>(window)) {
        // A scrolled window scrolls what does not fit: along the axes it scrolls it
        // needs only the minimum it sets itself. Beside its content it needs the
        // width of its vertical scroll bar, which then takes its place at the right
        // (given always, so the content never needs a sideways scroll because the
        // bar came).
        const int bar = window->HasFlag(wxVSCROLL) ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window) : 0;
        whole.x += bar;
        least.x += bar;
        if (window->HasFlag(wxHSCROLL)) least.x = std::max(window->GetMinSize().x, 0) + bar;
        if (window->HasFlag(wxVSCROLL)) least.y = std::max(window->GetMinSize().y, 0);
        // A minimum it sets itself above what it scrolls is needed whole too.
        whole.IncTo(least);
    }
    const wxSize frame(2 * content_margin, tab_row_height + 2 * content_margin);
    whole += frame;
    least += frame;
    whole.x = std::max(whole.x, tab_row_least_width());
    least.x = std::max(least.x, tab_row_least_width());
    return {whole, least};
}

void dock_group::layout(const wxRect& rect)
{
    rect_ = rect;
    const wxRect content = content_rect();
    wxWindow* current = current_window();
    for (wxWindow* window : windows_) {
        if (window == current) {
            if (window->GetPosition() != content.GetPosition() || window->GetSize() != content.GetSize()) {
                window->SetSize(content, wxSIZE_AUTO);
            }
            window->Show();
        } else {
            window->Move(dock_group_detail::parking_position, dock_group_detail::parking_position);
            window->Hide();
        }
    }
    ensure_selected_visible();
}

void dock_group::ensure_selected_visible()
{
    if (!tabs_overflow()) {
        first_tab_ = 0;
        return;
    }
    if (selected_ < 0) return;
    while (first_tab_ > 0 && tab_rect(selected_, false).rect.x < rect_.x) --first_tab_;
    while (first_tab_ < selected_) {
        const wxRect tab = tab_rect(selected_, false).rect;
        if (tab.x + tab.width - 1 <= rect_.x + rect_.width - 53) break;
        ++first_tab_;
    }
}

void dock_group::repaint() const
{
    panel_->Refresh(false);
}

void dock_group::paint(wxDC& dc) const
{
    if (visible_count() == 0) return;
    const wxColour back = panel_->GetBackgroundColour();
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const wxColour mixed((7 * back.Red() + text.Red()) / 8, (7 * back.Green() + text.Green()) / 8,
                         (7 * back.Blue() + text.Blue()) / 8, 255);
    const wxPen text_pen(text, 1, wxPENSTYLE_SOLID);
    const wxPen back_pen(back, 1, wxPENSTYLE_SOLID);
    const wxBrush back_brush(back, wxBRUSHSTYLE_SOLID);
    const wxBrush mixed_brush(mixed, wxBRUSHSTYLE_SOLID);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(text);
    dc.SetPen(text_pen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect_.x, rect_.y + tab_row_height - 1, rect_.width, rect_.height - tab_row_height + 1);

    const bool overflow = tabs_overflow();
    const int right_end = rect_.x + rect_.width;
    for (int i = first_tab_; i < window_count(); ++i) {
        if (!visible_.at(windows_[i])) continue;
        dc.SetBrush(i == selected_ ? back_brush : mixed_brush);
        const tab_geometry tab = tab_rect(i, false);
        const int tab_right = tab.rect.x + tab.rect.width - 1;
        if ((overflow && tab_right > right_end - 53) || tab_right > right_end - 1) break;
        dc.DrawRectangle(tab.rect);
        dc.DrawText(title_of(windows_[i]), tab.text);
        if (i == selected_) {
            dc.SetPen(back_pen);
            const int bottom = tab.rect.y + tab.rect.height - 1;
            dc.DrawLine(tab.rect.x + 1, bottom, tab.rect.x + tab.rect.width - 1, bottom);
            dc.SetPen(text_pen);
        }
    }
    if (overflow) {
        const wxPoint triangle[] = {wxPoint(right_end - 46, rect_.y + 10), wxPoint(right_end - 34, rect_.y + 10),
                                    wxPoint(right_end - 40, rect_.y + 16)};
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawPolygon(3, triangle, 0, 0, wxODDEVEN_RULE);
    }
    dc.SetPen(wxPen(*wxBLACK, 2, wxPENSTYLE_SOLID));
    dc.DrawLine(right_end - 18, rect_.y + 9, right_end - 11, rect_.y + 16);
    dc.DrawLine(right_end - 18, rect_.y + 16, right_end - 11, rect_.y + 9);
}

void dock_group::on_left_down(const wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    if (close_button_hit(point)) {
        if (wxWindow* window = current_window()) {
            if (dock_manager* manager = panel_->manager()) manager->show(to_std_string(window->GetName()), false);
        }
        return;
    }
    if (menu_button_hit(point)) {
        show_tab_menu();
        return;
    }
    const int tab = tab_at(point);
    if (tab >= 0) {
        select(tab);
        pressed_ = true;
        press_point_ = point;
    }
}

void dock_group::on_motion(const wxMouseEvent& event)
{
    if (!pressed_) return;
    const wxPoint point = event.GetPosition();
    if (std::abs(point.x - press_point_.x) < wxSystemSettings::GetMetric(wxSYS_DRAG_X)
        && std::abs(point.y - press_point_.y) < wxSystemSettings::GetMetric(wxSYS_DRAG_Y)) {
        return;
    }
    if (!current_window()) return;
    if (tab_row_rect().Contains(point)) {
        const int tab = tab_at(point);
        if (tab >= 0) move_tab(selected_, tab);
        return;
    }
    pressed_ = false;
    panel_->start_drag(current_window());
}

void dock_group::show_tab_menu()
{
    wxMenu menu;
    for (int i = 0; i < window_count(); ++i) {
        menu.AppendCheckItem(i, title_of(windows_[i]), wxEmptyString);
        if (i == selected_) menu.Check(i, true);
    }
    panel_->popup_tab_menu(&menu, this);
}

void dock_group::save(layout_group& group) const
{
    group.select = selected_;
    group.windows.clear();
    for (wxWindow* window : windows_) {
        group.windows.push_back({to_std_string(window->GetName()), visible_.at(window)});
    }
}

void dock_group::load(const layout_group& group)
{
    dock_manager* manager = panel_->manager();
    for (const layout_window& entry : group.windows) {
        wxWindow* window = manager ? manager->find_window(entry.name) : nullptr;
        if (!window) continue;
        if (dock_panel* holder = manager->panel_of(window)) holder->remove_window(window, false);
        panel_->add_window(window, pane_, true);
        set_visible(window, entry.visible);
    }
    select(group.select);
}

} // namespace pelarn
