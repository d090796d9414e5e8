// A multi-line plain-text editing control that draws its text itself: the
// window around a text_buffer. It turns keys and the mouse into buffer calls,
// draws lines, tab stops and the selection, keeps the caret in view and trades
// text with the clipboard. Hosts reach the text, edits and undo through buffer().
#pragma once
#include <memory>

#include <boost/signals2/connection.hpp>
#include <wx/scrolwin.h>

#include "controls/text_buffer.h"
#include "controls/text_layout.h"

class wxDC;

namespace pelarn {

class text_editor : public wxScrolledWindow {
public:
    text_editor() = default;
    text_editor(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxHSCROLL | wxVSCROLL,
                const wxString& name = wxPanelNameStr);
    ~text_editor() override;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxHSCROLL | wxVSCROLL,
                const wxString& name = wxPanelNameStr);

    text_buffer& buffer() { return buffer_; }
    const text_buffer& buffer() const { return buffer_; }
    const text_layout& layout() const { return *layout_; }

    void set_font(const wxFont& font);

    // Caret moves that need the window's geometry.
    void move_down();
    void move_up();
    void page_up();
    void page_down();
    int first_visible_line() const;
    int last_visible_line() const;

    // Clipboard: nothing without a selection (cut, copy) or without text (paste).
    void cut();
    void copy();
    void paste();

    // Between window coordinates and positions of the buffer.
    wxPoint position_to_point(const text_position& position) const;
    text_position point_to_position(const wxPoint& point) const;

    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    void make_layout();
    void make_caret();
    void update_virtual_size();
    void place_caret();
    void on_buffer_changed(text_change change);
    void draw_line_part(wxDC& dc, int line, int from, int to) const;

    void on_paint(wxPaintEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_char(wxKeyEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_set_focus(wxFocusEvent& event);
    void on_kill_focus(wxFocusEvent& event);
    void on_context_menu(wxContextMenuEvent& event);

    text_buffer buffer_;
    std::unique_ptr<text_layout> layout_;
    text_position drag_anchor_{0, 0};
    boost::signals2::scoped_connection buffer_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
