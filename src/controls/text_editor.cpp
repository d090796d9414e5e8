/*
 * Shows a text_buffer in a scrolled window and turns keys, mouse and clipboard into calls on it.
 * The buffer holds text, caret and selection; a change comes back through its `changed` signal,
 * where on_buffer_changed adjusts the scroll range, the view and the caret and asks for a repaint.
 * The layout works in unscrolled pixels, so points are converted on the way to and from the
 * window. Create builds the layout and the caret and must run before the editor is used.
 */
#include "controls/text_editor.h"

#include <algorithm>

#include <wx/caret.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace pelarn {

namespace {

// Sideways scrolling goes in steps of this many pixels; downwards by lines.
constexpr int horizontal_scroll_step = 20;
constexpr int caret_width = 1;

// The keys acted on at key-down. Their character events must not act again
// (nor scroll the window a second time).
bool acts_on_key(int code)
{
    // Keep this in step with the switch in on_key_down; a key handled there but left out here
    // would have its character event passed on to the scrolled window.
    switch (code) {
    case WXK_BACK:
    case WXK_TAB: case WXK_NUMPAD_TAB:
    case WXK_RETURN: case WXK_NUMPAD_ENTER:
    case WXK_DELETE: case WXK_NUMPAD_DELETE:
    case WXK_END: case WXK_NUMPAD_END:
    case WXK_HOME: case WXK_NUMPAD_HOME:
    case WXK_LEFT: case WXK_NUMPAD_LEFT:
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT:
    case WXK_UP: case WXK_NUMPAD_UP:
    case WXK_DOWN: case WXK_NUMPAD_DOWN:
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP:
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

wxBEGIN_EVENT_TABLE(text_editor, wxScrolledWindow)
    EVT_PAINT(text_editor::on_paint)
    EVT_KEY_DOWN(text_editor::on_key_down)
    EVT_CHAR(text_editor::on_char)
    EVT_LEFT_DOWN(text_editor::on_left_down)
    EVT_MOTION(text_editor::on_motion)
    EVT_LEFT_UP(text_editor::on_left_up)
    EVT_MOUSE_CAPTURE_LOST(text_editor::on_capture_lost)
    EVT_SET_FOCUS(text_editor::on_set_focus)
    EVT_KILL_FOCUS(text_editor::on_kill_focus)
    EVT_CONTEXT_MENU(text_editor::on_context_menu)
wxEND_EVENT_TABLE()

text_editor::text_editor(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style, const wxString& name)
{
    Create(parent, id, pos, size, style, name);
}

text_editor::~text_editor() = default;

bool text_editor::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style, const wxString& name)
{
    // Tab and Enter are text here, not dialog navigation.
    if (!wxScrolledWindow::Create(parent, id, pos, size, style | wxWANTS_CHARS, name))
        return false;
    // on_paint fills the whole background itself, so the system need not erase it first, which
    // would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    make_layout();
    make_caret();
    // Connected once layout and caret exist, because the handler uses both; clear then sends the
    // first signals through it.
    buffer_connection_ = buffer_.changed.connect([this](text_change c) { on_buffer_changed(c); });
    buffer_.clear();
    update_virtual_size();
    return true;
}

void text_editor::make_layout()
{
    int width = 0, height = 0, descent = 0;
    GetTextExtent("abcde", &width, &height, &descent);
    // The text is measured with the window's font, but the line height is fixed here, so a new
    // font needs a new layout.
    layout_ = std::make_unique<text_layout>(
        [this](const wxString& text) { return text.empty() ? 0 : GetTextExtent(text).x; },
        height + descent);
}

void text_editor::make_caret()
{
    auto* caret = new wxCaret(this, caret_width, layout_->line_height());
    SetCaret(caret);  // deletes the previous caret
    // A new caret starts hidden. Without the focus it stays so until on_set_focus shows it.
    if (HasFocus())
        caret->Show();
    place_caret();
}

void text_editor::set_font(const wxFont& font)
{
    // Order matters: the layout measures with the window's font, and the caret takes its height
    // from the layout.
    SetFont(font);
    make_layout();
    make_caret();
    update_virtual_size();
    Refresh();
}

void text_editor::update_virtual_size()
{
    SetVirtualSize(layout_->virtual_size(buffer_));
    // One vertical scroll unit is one line, which lets page_up and page_down pass line numbers to
    // Scroll.
    SetScrollRate(horizontal_scroll_step, layout_->line_height());
}

void text_editor::place_caret()
{
    if (wxCaret* caret = GetCaret())
        caret->Move(position_to_point(buffer_.caret()));
}

void text_editor::on_buffer_changed(text_change change)
{
    switch (change) {
    case text_change::text:
        update_virtual_size();
        place_caret();
        break;
    case text_change::caret: {
        // The caret stays in view whatever moved it.
        int ux = 0, uy = 0, sx = 0, sy = 0;
        GetScrollPixelsPerUnit(&ux, &uy);
        GetViewStart(&sx, &sy);
        const wxPoint target = layout_->scroll_units_showing(
            layout_->position_to_point(buffer_, buffer_.caret()), wxPoint(sx, sy),
            GetClientSize(), wxSize(ux, uy));
        if (target != wxPoint(sx, sy))
            Scroll(target);
        place_caret();
        break;
    }
    case text_change::selection:
        break;
    }
    Refresh();
}

void text_editor::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    wxScrolledWindow::ScrollWindow(dx, dy, rect);
    // Scrolling by the scroll bar sends no buffer signal, and the caret is placed in window
    // coordinates, so it is moved along here.
    place_caret();
}

wxPoint text_editor::position_to_point(const text_position& position) const
{
    return CalcScrolledPosition(layout_->position_to_point(buffer_, position));
}

text_position text_editor::point_to_position(const wxPoint& point) const
{
    return layout_->point_to_position(buffer_, CalcUnscrolledPosition(point));
}

int text_editor::first_visible_line() const
{
    return layout_->first_visible_line(buffer_, CalcUnscrolledPosition(wxPoint(0, 0)).y);
}

int text_editor::last_visible_line() const
{
    return layout_->last_visible_line(buffer_, CalcUnscrolledPosition(wxPoint(0, 0)).y,
                                      GetClientSize().y);
}

void text_editor::move_down()
{
    text_position p = buffer_.caret();
    p.line_down(buffer_, *layout_);
    buffer_.set_caret(p);
}

void text_editor::move_up()
{
    text_position p = buffer_.caret();
    p.line_up(buffer_, *layout_);
    buffer_.set_caret(p);
}

void text_editor::page_up()
{
    buffer_.go_to_line(first_visible_line() - 1);
    // Turn the page: the caret's line becomes the last one in view.
    const int lines_in_view = std::max(GetClientSize().y / layout_->line_height(), 1);
    Scroll(-1, std::max(buffer_.caret().line - lines_in_view + 1, 0));
    place_caret();
}

void text_editor::page_down()
{
    buffer_.go_to_line(last_visible_line() + 1);
    // Turn the page: the caret's line becomes the first one in view.
    Scroll(-1, buffer_.caret().line);
    place_caret();
}

void text_editor::cut()
{
    // Without this check delete_forward would delete the character after the caret.
    if (!buffer_.has_selection())
        return;
    copy();
    buffer_.delete_forward();
}

void text_editor::copy()
{
    if (!buffer_.has_selection())
        return;
    if (!wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(
        buffer_.text_range(buffer_.selection_begin(), buffer_.selection_end())));
    wxTheClipboard->Close();
}

void text_editor::paste()
{
    if (!wxTheClipboard->Open())
        return;
    if (wxTheClipboard->IsSupported(wxDF_TEXT)) {
        wxTextDataObject data;
        // type_text replaces a selection and makes the paste one undo step.
        if (wxTheClipboard->GetData(data))
            buffer_.type_text(data.GetText());
    }
    wxTheClipboard->Close();
}

void text_editor::draw_line_part(wxDC& dc, int line, int from, int to) const
{
    const int y = line * layout_->line_height();
    for (const text_segment& s : layout_->layout_line(buffer_.line(line), buffer_.tab_size())) {
        // The wanted columns are [from, to). For a segment of columns 4 to 9 and a range from 6 to
        // 20, f is 6 and g is 9: three characters are drawn, shifted by the width of the two
        // before them.
        const int f = std::max(s.first_column, from);
        const int g = std::min(s.end_column, to);
        if (f >= g)
            continue;
        if (f == s.first_column && g == s.end_column) {
            dc.DrawText(s.text, s.x_start, y);
        } else {
            const int x = s.x_start + layout_->text_width(s.text.Left(f - s.first_column));
            dc.DrawText(s.text.Mid(f - s.first_column, g - f), x, y);
        }
    }
}

void text_editor::on_paint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    // The background is filled in window coordinates, before DoPrepareDC moves the origin to the
    // scrolled text.
    dc.DrawRectangle(GetClientRect());
    DoPrepareDC(dc);

    const int first = first_visible_line();
    const int last = std::min(last_visible_line() + 1, buffer_.line_count() - 1);
    for (int l = first; l <= last; ++l)
        draw_line_part(dc, l, 0, buffer_.line_length(l));

    if (!buffer_.has_selection())
        return;
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    const text_position begin = buffer_.selection_begin();
    const text_position end = buffer_.selection_end();
    const int line_height = layout_->line_height();
    for (int l = std::max(begin.line, first); l <= std::min(end.line, last); ++l) {
        const int from = l == begin.line ? begin.column : 0;
        const int to = l == end.line ? end.column : buffer_.line_length(l);
        const int x0 = layout_->position_to_point(buffer_, text_position(from, l)).x;
        const int x1 = layout_->position_to_point(buffer_, text_position(to, l)).x;
        dc.DrawRectangle(x0, l * line_height, x1 - x0, line_height);
        // The rectangle has covered the text drawn before, so the selected part is drawn again on
        // top.
        draw_line_part(dc, l, from, to);
    }
}

void text_editor::on_key_down(wxKeyEvent& event)
{
    // Kept for the Shift selection, since the move changes the caret. Edits clear `moved`, so
    // Shift with Enter selects nothing.
    const text_position before = buffer_.caret();
    bool moved = true;
    switch (event.GetKeyCode()) {
    case WXK_BACK: buffer_.delete_backward(); moved = false; break;
    case WXK_TAB: case WXK_NUMPAD_TAB: buffer_.type_text(buffer_.tab_string()); moved = false; break;
    case WXK_RETURN: case WXK_NUMPAD_ENTER: buffer_.type_text("\n"); moved = false; break;
    case WXK_DELETE: case WXK_NUMPAD_DELETE: buffer_.delete_forward(); moved = false; break;
    case WXK_END: case WXK_NUMPAD_END: buffer_.move_to_text_end(); break;
    case WXK_HOME: case WXK_NUMPAD_HOME: buffer_.move_to_text_begin(); break;
    case WXK_LEFT: case WXK_NUMPAD_LEFT:
        if (event.ControlDown()) buffer_.move_word_left(); else buffer_.move_left();
        break;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT:
        if (event.ControlDown()) buffer_.move_word_right(); else buffer_.move_right();
        break;
    case WXK_UP: case WXK_NUMPAD_UP: move_up(); break;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: move_down(); break;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: page_up(); break;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: page_down(); break;
    default: moved = false; break;
    }
    // Each Shift-move selects the span of that one move.
    if (moved && event.ShiftDown())
        buffer_.set_selection(before, buffer_.caret());
    // Skipping lets the character event follow; without it on_char would get no typed text.
    event.Skip();
}

void text_editor::on_char(wxKeyEvent& event)
{
    const wxChar c = event.GetUnicodeKey();
    // Control characters (Ctrl+letter, Escape, ...) are not text.
    if (c != WXK_NONE && c >= ' ' && c != WXK_DELETE) {
        buffer_.type_char(c);
        return;
    }
    if (acts_on_key(event.GetKeyCode()))
        return;
    event.Skip();
}

void text_editor::on_left_down(wxMouseEvent& event)
{
    SetFocus();
    const text_position p = point_to_position(event.GetPosition());
    buffer_.set_caret(p);
    drag_anchor_ = p;
    // Capturing keeps the motion and release events coming when the mouse leaves the window during
    // a drag.
    if (!HasCapture())
        CaptureMouse();
}

void text_editor::on_motion(wxMouseEvent& event)
{
    if (!event.LeftIsDown() || !HasCapture())
        return;
    const text_position p = point_to_position(event.GetPosition());
    // set_caret clears the selection, so the selection is set after it. It also scrolls the caret
    // into view, so a drag past the edge can move the view.
    buffer_.set_caret(p);
    buffer_.set_selection(drag_anchor_, p);
}

void text_editor::on_left_up(wxMouseEvent&)
{
    if (HasCapture())
        ReleaseMouse();
    drag_anchor_ = text_position(0, 0);
}

// The capture is already gone here, so there is nothing to release. wxWidgets expects a window
// that captures the mouse to handle this event.
void text_editor::on_capture_lost(wxMouseCaptureLostEvent&) { drag_anchor_ = text_position(0, 0); }

void text_editor::on_set_focus(wxFocusEvent& event)
{
    // wxCaret counts Show and Hide calls, so a second Show would need a second Hide; the
    // visibility check keeps them paired.
    if (wxCaret* caret = GetCaret(); caret != nullptr && !caret->IsVisible())
        caret->Show();
    event.Skip();
}

void text_editor::on_kill_focus(wxFocusEvent& event)
{
    if (wxCaret* caret = GetCaret(); caret != nullptr && caret->IsVisible())
        caret->Hide();
    event.Skip();
}

// Handling the event without Skip keeps it from going up to the parent window.
void text_editor::on_context_menu(wxContextMenuEvent&) {}

} // namespace pelarn
