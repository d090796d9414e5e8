/*
 * Keeps an ordered list of owned items and derives everything visible from it. No rectangle is
 * stored: item_rect recomputes one by walking the list, and painting, hit tests, the best size and
 * the placing of child controls all ask it, so they agree as long as layout_controls runs after
 * each change of the list or orientation. A click is split over two events: the press only records
 * the item in pressed_, and the release acts if it happens over that same item. Check states also
 * arrive from update-UI handlers.
 */
#include "controls/tool_bar.h"

#include <algorithm>
#include <stdexcept>

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "util/error.h"

namespace pelarn {

namespace {

// A button is its bitmap plus 3 pixels on every side; never smaller than 2 x 2 inside.
constexpr int button_padding = 6;
// An item without a valid bitmap counts as 0 pixels, so its button still measures 2 + 6 = 8 on
// each side.
constexpr int min_bitmap_extent = 2;
// Items sit one pixel apart, one pixel in from the edge.
constexpr int item_gap = 1;
// Where a bitmap is drawn inside its button, and how far it sinks when pressed.
constexpr int bitmap_inset = 3;
constexpr int pressed_shift = 1;

// Weighted average of each channel in integer arithmetic, always opaque; the weights must not add
// up to 0. Red values 240 and 0 with weights 2 and 1 give 480 / 3 = 160.
wxColour mix(const wxColour& a, int a_weight, const wxColour& b, int b_weight)
{
    const int total = a_weight + b_weight;
    return wxColour((a.Red() * a_weight + b.Red() * b_weight) / total,
                    (a.Green() * a_weight + b.Green() * b_weight) / total,
                    (a.Blue() * a_weight + b.Blue() * b_weight) / total, 255);
}

} // namespace

// The second press of a quick pair arrives as a double click instead of a button down, so both go
// to on_left_down; otherwise fast repeated clicks would lose every other press.
wxBEGIN_EVENT_TABLE(tool_bar, wxControl)
    EVT_PAINT(tool_bar::on_paint)
    EVT_LEFT_DOWN(tool_bar::on_left_down)
    EVT_LEFT_DCLICK(tool_bar::on_left_down)
    EVT_MOTION(tool_bar::on_motion)
    EVT_LEFT_UP(tool_bar::on_left_up)
    EVT_LEAVE_WINDOW(tool_bar::on_leave)
    EVT_MOUSE_CAPTURE_LOST(tool_bar::on_capture_lost)
wxEND_EVENT_TABLE()

tool_bar::tool_bar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style, const wxString& name)
{
    Create(parent, id, pos, size, style, name);
}

tool_bar::~tool_bar() = default;

bool tool_bar::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                      long style, const wxString& name)
{
    // The bar paints every pixel itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return wxControl::Create(parent, id, pos, size, style, wxDefaultValidator, name);
}

void tool_bar::set_vertical(bool vertical)
{
    if (vertical == vertical_)
        return;
    // The new value must be in place before layout_controls, since item_rect reads it.
    vertical_ = vertical;
    layout_controls();
    InvalidateBestSize();
    Refresh(true);
}

tool_bar_item* tool_bar::item(int index) const
{
    if (index < 0 || index >= count())
        PELARN_THROW(std::invalid_argument, "invalid index");
    return items_[index].get();
}

int tool_bar::index_of(const tool_bar_item* item) const
{
    for (int i = 0; i < count(); ++i)
        if (items_[i].get() == item)
            return i;
    return -1;
}

std::vector<tool_bar_item*> tool_bar::items() const
{
    std::vector<tool_bar_item*> result;
    for (const auto& item : items_)
        result.push_back(item.get());
    return result;
}

// Takes ownership and returns a plain pointer that is good for as long as the item stays in the
// bar. An index equal to count() appends.
tool_bar_item* tool_bar::insert(int index, std::unique_ptr<tool_bar_item> item)
{
    if (index < 0 || index > count())
        PELARN_THROW(std::invalid_argument, "invalid index");
    // Fetched before the move, which leaves item empty.
    tool_bar_item* added = item.get();
    items_.insert(items_.begin() + index, std::move(item));
    // Every later item moves, controls included.
    layout_controls();
    InvalidateBestSize();
    return added;
}

tool_bar_item* tool_bar::insert_item(int index, int id, const wxString& label,
                                     const wxBitmap& bitmap, const wxString& help, int kind,
                                     const std::string& command)
{
    tool_bar_item* added = insert(index, std::unique_ptr<tool_bar_item>(new tool_bar_item(
                                             this, id, label, bitmap, help, kind, command, nullptr)));
    Refresh(true);
    return added;
}

tool_bar_item* tool_bar::add_item(int id, const wxString& label, const wxBitmap& bitmap,
                                  const wxString& help, int kind, const std::string& command)
{
    return insert_item(count(), id, label, bitmap, help, kind, command);
}

tool_bar_item* tool_bar::insert_check_item(int index, int id, const wxString& label,
                                           const wxBitmap& bitmap, const wxString& help,
                                           const std::string& command)
{
    return insert_item(index, id, label, bitmap, help, tool_bar_item::check, command);
}

tool_bar_item* tool_bar::add_check_item(int id, const wxString& label, const wxBitmap& bitmap,
                                        const wxString& help, const std::string& command)
{
    return insert_check_item(count(), id, label, bitmap, help, command);
}

tool_bar_item* tool_bar::insert_radio_item(int index, int id, const wxString& label,
                                           const wxBitmap& bitmap, const wxString& help,
                                           const std::string& command)
{
    return insert_item(index, id, label, bitmap, help, tool_bar_item::radio, command);
}

tool_bar_item* tool_bar::add_radio_item(int id, const wxString& label, const wxBitmap& bitmap,
                                        const wxString& help, const std::string& command)
{
    return insert_radio_item(count(), id, label, bitmap, help, command);
}

tool_bar_item* tool_bar::insert_separator(int index)
{
    return insert_item(index, wxID_ANY, wxString(), wxNullBitmap, wxString(),
                       tool_bar_item::separator);
}

tool_bar_item* tool_bar::add_separator() { return insert_separator(count()); }

tool_bar_item* tool_bar::insert_break(int index)
{
    return insert_item(index, wxID_ANY, wxString(), wxNullBitmap, wxString(),
                       tool_bar_item::line_break);
}

tool_bar_item* tool_bar::add_break() { return insert_break(count()); }

tool_bar_item* tool_bar::insert_control(int index, wxWindow* window)
{
    if (index < 0 || index > count())
        PELARN_THROW(std::invalid_argument, "invalid index");
    // The window becomes a child of the bar so that layout_controls can move it in the bar's own
    // coordinates. The index is checked before this, so a bad one leaves the window with its old
    // parent. A null window is accepted and takes a 0 x 0 place.
    if (window != nullptr && window->GetParent() != this)
        window->Reparent(this);
    return insert(index, std::unique_ptr<tool_bar_item>(new tool_bar_item(
                             this, wxID_ANY, wxString(), wxNullBitmap, wxString(),
                             tool_bar_item::control, std::string(), window)));
}

tool_bar_item* tool_bar::add_control(wxWindow* window) { return insert_control(count(), window); }

void tool_bar::remove_item(int index, bool destroy_control)
{
    if (index < 0 || index >= count())
        PELARN_THROW(std::invalid_argument, "invalid index");
    // Moved out of the list first, so the item outlives the erase and can still be compared and
    // asked for its window below.
    std::unique_ptr<tool_bar_item> removed = std::move(items_[index]);
    items_.erase(items_.begin() + index);
    // Left pointing at a removed item, pressed_ would make index_of return -1 on the next release
    // and item_rect throw.
    if (pressed_ == removed.get())
        pressed_ = nullptr;
    if (destroy_control && removed->control_window() != nullptr)
        removed->control_window()->Destroy();
    layout_controls();
    InvalidateBestSize();
}

// Walks from the first item to the wanted one, carrying the place of the next item and the
// thickness of the current line. Horizontally, two buttons with 16 x 16 bitmaps are 22 pixels
// square and start at x = 1 and x = 1 + 22 + 1 = 24; after a line break the next item starts at x
// = 1, y = 1 + 22 + 1 = 24. Vertically the axes swap roles and a break starts a new column.
wxRect tool_bar::item_rect(int index) const
{
    if (index < 0 || index >= count())
        PELARN_THROW(std::invalid_argument, "invalid index");
    int x = item_gap, y = item_gap, line_width = 0, line_height = 0, w = 0, h = 0;
    // Needs no end condition: the index was checked above, so the walk stops at j == index.
    for (int j = 0;; ++j) {
        const tool_bar_item& it = *items_[j];
        switch (it.kind()) {
        case tool_bar_item::control:
            if (it.control_window() != nullptr) {
                const wxSize size = it.control_window()->GetSize();
                w = size.x;
                h = size.y;
            } else {
                w = h = 0;
            }
            break;
        case tool_bar_item::separator:
        case tool_bar_item::line_break:
            // Spans the thickness the line has reached so far, as set by the items before it, and
            // takes one pixel along the line.
            w = vertical_ ? line_width : 1;
            h = vertical_ ? 1 : line_height;
            break;
        default: {
            const wxBitmap& bmp = it.bitmap_;
            w = std::max(bmp.IsOk() ? bmp.GetWidth() : 0, min_bitmap_extent) + button_padding;
            h = std::max(bmp.IsOk() ? bmp.GetHeight() : 0, min_bitmap_extent) + button_padding;
            break;
        }
        }
        if (vertical_)
            line_width = std::max(line_width, w);
        else
            line_height = std::max(line_height, h);
        // Leaves after the item has been counted into the line's thickness but before x and y move
        // on, so they still hold its own corner.
        if (j == index)
            break;
        if (vertical_)
            y += h + item_gap;
        else
            x += w + item_gap;
        if (it.kind() == tool_bar_item::line_break) {
            if (vertical_) {
                x += line_width + item_gap;
                y = item_gap;
                line_width = 0;
            } else {
                y += line_height + item_gap;
                x = item_gap;
                line_height = 0;
            }
        }
    }
    // A control gets the line's full thickness up to this point rather than its own, which gives
    // layout_controls the room to centre it in.
    if (items_[index]->kind() == tool_bar_item::control) {
        if (vertical_)
            w = line_width;
        else
            h = line_height;
    }
    return wxRect(x, y, w, h);
}

// Gaps between items belong to none and give null. Each item_rect call walks the list from the
// start, so the cost grows with the square of the item count.
tool_bar_item* tool_bar::item_at(const wxPoint& point) const
{
    for (int i = 0; i < count(); ++i)
        if (item_rect(i).Contains(point))
            return items_[i].get();
    return nullptr;
}

wxSize tool_bar::DoGetBestSize() const
{
    if (items_.empty())
        return wxSize(1, 1);
    int right = 0, bottom = 0;
    for (int i = 0; i < count(); ++i) {
        const wxRect r = item_rect(i);
        // right and bottom hold the last pixel covered, hence the + 1 at the end. One 22-pixel
        // button at x = 1 reaches pixel 22 and needs a client width of 23, with no gap after it.
        right = std::max(right, r.x + r.width - 1);
        bottom = std::max(bottom, r.y + r.height - 1);
    }
    const wxSize border = GetSize() - GetClientSize();
    return wxSize(border.x + right + 1, border.y + bottom + 1);
}

void tool_bar::layout_controls()
{
    for (int i = 0; i < count(); ++i) {
        wxWindow* control = items_[i]->control_window();
        if (items_[i]->kind() != tool_bar_item::control || control == nullptr)
            continue;
        const wxRect r = item_rect(i);
        const wxSize size = control->GetSize();
        control->Move(r.x + (r.width - size.x) / 2, r.y + (r.height - size.y) / 2);
    }
}

// A group is the run of items between two separators or the ends of the bar. Line breaks, controls
// and other buttons inside the run do not divide it.
void tool_bar::switch_off_radio_group_of(const tool_bar_item* item)
{
    const int index = index_of(item);
    if (index < 0)
        PELARN_THROW(std::invalid_argument, "unknown item");
    int first = index;
    while (first > 0 && items_[first - 1]->kind() != tool_bar_item::separator)
        --first;
    for (int i = first; i < count() && items_[i]->kind() != tool_bar_item::separator; ++i)
        if (i != index && items_[i]->kind() == tool_bar_item::radio)
            items_[i]->set_checked(false);
    Refresh(true);
}

void tool_bar::UpdateWindowUI(long flags)
{
    wxControl::UpdateWindowUI(flags);
    // While the top-level window is being deleted, no update events are sent to its handlers.
    wxWindow* top = wxGetTopLevelParent(this);
    if (top != nullptr && top->IsBeingDeleted())
        return;
    for (int i = 0; i < count(); ++i) {
        tool_bar_item* it = items_[i].get();
        if (!it->is_button())
            continue;
        // The handler may insert or remove items, so the pointer is used again only if the same
        // item still stands at index i.
        wxUpdateUIEvent event(it->id());
        event.SetEventObject(this);
        // Only the check state is taken: enable, show and text requests are ignored.
        if (HandleWindowEvent(event) && event.GetSetChecked() && i < count()
            && items_[i].get() == it)
            it->set_checked(event.GetChecked());
    }
}

void tool_bar::DoEnable(bool enable)
{
    wxControl::DoEnable(enable);
    Refresh();
}

void tool_bar::on_paint(wxPaintEvent&)
{
    // Draws into a bitmap that is copied to the window when the dc is destroyed, so the cleared
    // background does not flicker through.
    wxBufferedPaintDC dc(this);
    const wxColour background = GetBackgroundColour();
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(GetClientRect());

    const bool enabled = IsEnabled();
    // Disabled, the frames of checked buttons fade with their pictures.
    const wxColour frame_colour = enabled ? highlight : mix(background, 2, highlight, 1);
    const wxBrush pressed_fill(mix(background, 1, highlight, 1));
    const wxBrush checked_fill(mix(background, enabled ? 3 : 6, highlight, 1));
    const wxPen frame_pen(frame_colour, 1, wxPENSTYLE_SOLID);
    const wxPen separator_pen(shadow, 1, wxPENSTYLE_SOLID);
    // Asks for the pointer's place at paint time instead of using mouse_point_, so the hover frame
    // is right also when a repaint comes without a mouse move.
    const wxPoint mouse = ScreenToClient(wxGetMousePosition());

    for (int i = 0; i < count(); ++i) {
        const tool_bar_item& it = *items_[i];
        const wxRect r = item_rect(i);
        if (it.kind() == tool_bar_item::separator) {
            dc.SetPen(separator_pen);
            if (vertical_)
                dc.DrawLine(r.x, r.y, r.x + r.width - 1, r.y);
            else
                dc.DrawLine(r.x, r.y, r.x, r.y + r.height - 1);
            continue;
        }
        if (!it.is_button())
            continue;
        const bool pressed = pressed_ == &it;
        const bool shows_checked =
            (it.kind() == tool_bar_item::check || it.kind() == tool_bar_item::radio) && it.checked();
        // Hovering frames a button only while the bar is enabled, but a checked one keeps its
        // frame and fill when disabled. If several states apply, the pressed fill wins over the
        // checked one.
        if (pressed || shows_checked || (enabled && r.Contains(mouse))) {
            dc.SetPen(frame_pen);
            if (pressed)
                dc.SetBrush(pressed_fill);
            else if (shows_checked)
                dc.SetBrush(checked_fill);
            else
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(r);
        }
        if (it.bitmap_.IsOk()) {
            const int shift = (pressed || shows_checked) ? pressed_shift : 0;
            dc.DrawBitmap(enabled ? it.bitmap_ : it.bitmap_.ConvertToDisabled(), r.x + bitmap_inset + shift,
                          r.y + bitmap_inset, true);
        }
    }
}

void tool_bar::on_left_down(wxMouseEvent& event)
{
    // Capturing brings the release to this window even when it happens outside the bar. The test
    // avoids a second capture, which would need a second release.
    if (!HasCapture())
        CaptureMouse();
    if (tool_bar_item* hit = item_at(event.GetPosition())) {
        pressed_ = hit;
        Refresh(true);
    }
}

void tool_bar::on_left_up(wxMouseEvent& event)
{
    // Given up before any command runs, so that a dialog or other window the command opens can get
    // the mouse.
    if (HasCapture())
        ReleaseMouse();
    // A local copy for the switch below; pressed_ itself stays set until the guard clears it on
    // leaving, whichever way that happens.
    tool_bar_item* hit = pressed_;
    // The button must not stay drawn pressed when its command throws, and a
    // handler may delete the bar itself: release through a weak reference.
    struct release_pressed {
        wxWeakRef<tool_bar> bar;
        ~release_pressed()
        {
            if (bar) {
                bar->pressed_ = nullptr;
                bar->Refresh(true);
            }
        }
    } guard{this};
    // Dragging off the button before releasing cancels the click. index_of finds the item because
    // remove_item clears pressed_ for one it takes out.
    if (hit == nullptr || !item_rect(index_of(hit)).Contains(event.GetPosition()))
        return;
    switch (hit->kind()) {
    case tool_bar_item::normal:
        hit->click();
        break;
    case tool_bar_item::check:
        // The state changes before click, so the command already sees the new one.
        hit->set_checked(!hit->checked());
        hit->click();
        break;
    case tool_bar_item::radio:
        // Clicking the radio button that is already on neither switches it off nor runs its
        // command again.
        if (!hit->checked()) {
            hit->set_checked(true);
            hit->click();
        }
        break;
    default:
        break;
    }
}

void tool_bar::on_motion(wxMouseEvent& event)
{
    const wxPoint position = event.GetPosition();
    // Motion events can repeat without movement; skipping them saves a repaint of the whole bar.
    if (position == mouse_point_)
        return;
    mouse_point_ = position;
    const tool_bar_item* hit = item_at(position);
    const wxString tip = hit != nullptr ? hit->label() : wxString();
    // The tip is touched only when its text changes, so moving within one button does not set it
    // anew.
    if (tip != GetToolTipText()) {
        if (tip.empty())
            UnsetToolTip();
        else
            SetToolTip(tip);
    }
    // The button under the pointer may have changed, and its frame is drawn only by on_paint.
    Refresh(true);
}

void tool_bar::on_leave(wxMouseEvent&)
{
    // Forgets the last place, so that coming back in at the same point is not skipped by on_motion
    // and the tip is set again.
    mouse_point_ = wxPoint(-1, -1);
    UnsetToolTip();
    Refresh(true);
}

// wxWidgets expects a window that captures the mouse to handle this event. The capture is already
// gone, so nothing is released here, and the press is dropped without running a command.
void tool_bar::on_capture_lost(wxMouseCaptureLostEvent&)
{
    pressed_ = nullptr;
    Refresh(true);
}

} // namespace pelarn
