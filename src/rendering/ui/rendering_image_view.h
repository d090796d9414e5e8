// The renderer's picture inside the rendering panel: an 8-bit copy of the renderer's
// float image made through its tone curve, shown in the zoomable image box, with
// the partial area (the rectangle the next render is limited to) dragged out and
// drawn over it, and the raw and tone-mapped colour under the mouse in a tooltip.
//
// Rule: the copy is always the renderer's image size. During a run the rows above
// the dispenser's current block row are copied in steps of at least
// `min_copied_rows`; a finer pass, a forced update (end of run, a tone curve or
// image change) copies the whole image again.
//
// The pixels are read only through `pelarn_renderer::read_image_rows`, which holds
// the lock the workers write each row under, so a copy taken mid-render never races
// a worker's store; while the effects pass rewrites the image the copy waits for
// the next tick (or the run's end) instead of blocking the GUI thread.
#pragma once
#include <boost/signals2/connection.hpp>

#include "controls/editable_image_box.h"
#include "core/event_args.h"
#include "core/mouse_drag_tracker.h"

namespace pelarn {

class pelarn_renderer;

class rendering_image_view : public editable_image_box {
public:
    // Fewer new rows than this are not worth a redraw.
    static constexpr int min_copied_rows = 16;

    explicit rendering_image_view(wxWindow* parent);

    // A run begins: the row counter restarts.
    void begin_progress();
    // Copies new rows (force false) or the whole image (force true).
    void update_image(bool force);
    void fit_to_renderer();

    int copied_rows() const { return copied_rows_; }
    // The tooltip text for a window point: the colour under it, or "".
    wxString pixel_text(const wxPoint& client_point) const;

protected:
    void draw(wxDC& dc) override;

private:
    void copy_rows(int first, int end);
    void on_renderer_property_changed(const property_event_args& e);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_leave_window(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    // The rectangle spanned by two image pixels, both included.
    static wxRect span(const wxPoint& a, const wxPoint& b);

    pelarn_renderer* renderer_;
    int copied_rows_ = 0;
    int pass_block_size_ = 0;
    mouse_drag_tracker drag_;
    boost::signals2::scoped_connection curve_connection_;
    boost::signals2::scoped_connection property_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
