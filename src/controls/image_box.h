// A scrolled window that shows a bitmap at its own size, centred when it is smaller
// than the window.
#pragma once
#include <wx/bitmap.h>
#include <wx/scrolwin.h>

namespace pelarn {

class image_box : public wxScrolledWindow {
public:
    image_box() = default;
    image_box(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxHSCROLL | wxVSCROLL,
              const wxString& name = wxPanelNameStr);
    // Adds full repaint on resize to the style.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxHSCROLL | wxVSCROLL,
                const wxString& name = wxPanelNameStr);

    wxBitmap bitmap() const { return bitmap_; }
    void set_bitmap(const wxBitmap& bitmap);

private:
    void on_paint(wxPaintEvent& event);

    wxBitmap bitmap_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
