// A scrolled window that shows an image scaled to a display size, with zooming,
// conversion between window points and image pixels, and a bracket for code that
// changes the image's pixels directly.
#pragma once
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

class wxDC;

namespace pelarn {

class editable_image_box : public wxScrolledWindow {
public:
    editable_image_box() = default;
    editable_image_box(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxHSCROLL | wxVSCROLL,
                       const wxString& name = wxPanelNameStr);
    // Adds full repaint on resize to the style.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxHSCROLL | wxVSCROLL,
                const wxString& name = wxPanelNameStr);

    // Shows a new image at 100 %.
    void set_image(const wxImage& image);
    // Changes the image's pixel size; a size that is not positive empties it, an empty
    // image is created black. With fit the display follows the new size.
    void resize_image(int width, int height, bool fit);
    wxSize display_size() const { return wxSize(display_width_, display_height_); }
    // Between a tenth of the image and the full image; it never magnifies.
    void set_display_size(int width, int height);
    void zoom_in(float factor);
    void zoom_out(float factor);

    // Where the image's top-left corner lies in the scrolled area.
    wxPoint image_origin() const;
    // logical: the window-side point is in scrolled-area coordinates; otherwise in
    // client coordinates. (-1, -1) when there is nothing shown.
    wxPoint client_to_image(const wxPoint& point, bool logical) const;
    wxPoint image_to_client(const wxPoint& pixel, bool logical) const;

    // The image for direct changes; end_edit shows them. Brackets do not nest.
    wxImage& begin_edit();
    void end_edit();

protected:
    // Paints the picture into the prepared paint context; views draw more on top.
    virtual void draw(wxDC& dc);

    const wxImage& image() const { return image_; }
    const wxBitmap& scaled_bitmap() const { return scaled_bitmap_; }
    bool editing() const { return editing_; }

private:
    void rebuild_scaled_bitmap();
    wxPoint origin_for(bool logical) const;
    void on_paint(wxPaintEvent& event);
    void on_mouse_wheel(wxMouseEvent& event);

    wxImage image_;
    wxBitmap scaled_bitmap_;
    int display_width_ = 0;
    int display_height_ = 0;
    bool editing_ = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
