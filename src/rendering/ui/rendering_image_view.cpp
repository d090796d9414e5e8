/*
 * Keeps an 8-bit copy of the renderer's float image current and turns mouse drags over it into the
 * renderer's partial area. Copy requests go through update_image, which picks the rows and passes
 * them to copy_rows for tone mapping. The copied row count and the block size of the pass decide
 * between a partial and a full copy, so begin_progress has to run at the start of each render.
 * Signals from the tone curve and the renderer's properties force full copies, resizes or
 * repaints.
 */
#include "rendering/ui/rendering_image_view.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_ui_renderer.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(rendering_image_view, editable_image_box)
    EVT_LEFT_DOWN(rendering_image_view::on_left_down)
    EVT_LEFT_UP(rendering_image_view::on_left_up)
    EVT_MOTION(rendering_image_view::on_motion)
    EVT_LEAVE_WINDOW(rendering_image_view::on_leave_window)
    EVT_MOUSE_CAPTURE_LOST(rendering_image_view::on_capture_lost)
wxEND_EVENT_TABLE()

namespace {

// Alpha of the shade laid over the image outside the partial area.
constexpr unsigned char image_view_shade_alpha = 100;

// A tone-mapped channel as a byte: clamped to 0..1, truncated; NaN (a pixel the
// shading made invalid) shows black instead of reaching the conversion undefined.
unsigned char image_view_channel_byte(float v)
{
    // Written as a negated test because every comparison with NaN is false, so NaN takes this
    // branch together with zero and negative values.
    if (!(v > 0.0f))
        return 0;
    if (v > 1.0f)
        v = 1.0f;
    // Truncation gives 127 for 0.5 and 255 only for a full 1.0.
    return static_cast<unsigned char>(v * 255.0f);
}

} // namespace

rendering_image_view::rendering_image_view(wxWindow* parent)
    : editable_image_box(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxVSCROLL | wxHSCROLL | wxBORDER_SIMPLE, wxT("editable_image_box")),
      renderer_(&registered_renderer())
{
    // Gives the copy the renderer's size before a signal can ask for rows.
    fit_to_renderer();
    curve_connection_ = renderer_->tone_curve().changed.connect([this](const event_args&) { update_image(true); });
    property_connection_ = renderer_->property_changed.connect(
        [this](const property_event_args& e) { on_renderer_property_changed(e); });
}

void rendering_image_view::begin_progress()
{
    copied_rows_ = 0;
    // Starting from the current block size lets the first partial update count as the same pass
    // and not as a finer one.
    pass_block_size_ = renderer_->dispenser().size();
}

void rendering_image_view::update_image(bool force)
{
    const int b = renderer_->dispenser().size();
    const int height = renderer_->image_height();
    // The dispenser's row counts in the render area; it never lies below the image,
    // but a stale value from a larger earlier image could.
    const int y = std::min(std::max(renderer_->dispenser().y(), 0), height);
    int first = 0;
    int end = height;
    // With 32 rows copied and the dispenser at 40, the 8 new rows are too few; at 48, rows 32 to
    // 47 are copied. When the block size drops from 8 to 4 this test fails, so the whole image is
    // copied and the count restarts at 0. A remainder under 16 rows at the bottom waits for such a
    // full copy.
    if (!force && pass_block_size_ <= b) {
        if (y - copied_rows_ < min_copied_rows)
            return;
        first = copied_rows_;
        end = y;
        // The count moves ahead before the copy is made. If the renderer withholds the rows,
        // copy_rows sets it back, here from 48 to 32, so the next call tries the same rows again.
        copied_rows_ = y;
    } else {
        copied_rows_ = 0;
    }
    pass_block_size_ = b;
    if (first >= end)
        return;
    copy_rows(first, end);
}

void rendering_image_view::copy_rows(int first, int end)
{
    // The size must match before the edit begins: the loop below takes its width from the copy but
    // reads that many pixels from the renderer's row.
    fit_to_renderer();
    wxImage& target = begin_edit();
    unsigned char* bytes = target.GetData();
    const int width = target.GetWidth();
    const pelarn::tone_curve& curve = renderer_->tone_curve();
    const bool copied = renderer_->read_image_rows(first, end, [&](int row, const color_t<float>* pixels) {
        // wxImage packs rows at three bytes a pixel without padding, so at width 640 row 2 starts
        // at byte 3840. The cast comes first to keep the product out of int range limits.
        unsigned char* out = bytes + static_cast<std::size_t>(width) * row * 3;
        for (int x = 0; x < width; ++x) {
            *out++ = image_view_channel_byte(curve.value(pixels[x].r));
            *out++ = image_view_channel_byte(curve.value(pixels[x].g));
            *out++ = image_view_channel_byte(curve.value(pixels[x].b));
        }
    });
    // Rows the effects pass kept from us are copied at the run's end.
    if (!copied)
        copied_rows_ = std::min(copied_rows_, first);
    // Closes the edit also when no rows were delivered, so each begin_edit has its end.
    end_edit();
}

void rendering_image_view::fit_to_renderer()
{
    if (image().IsOk() && image().GetWidth() == renderer_->image_width() &&
        image().GetHeight() == renderer_->image_height())
        return;
    resize_image(renderer_->image_width(), renderer_->image_height(), true);
}

void rendering_image_view::on_renderer_property_changed(const property_event_args& e)
{
    // The tests are separate, not alternatives: an event matching several names gets each
    // reaction, with the resize ahead of the copy.
    if (e.matches("image_size"))
        fit_to_renderer();
    if (e.matches("image"))
        update_image(true);
    if (e.matches("partial_area"))
        Refresh(false);
}

wxRect rendering_image_view::span(const wxPoint& a, const wxPoint& b)
{
    // The corners may come in either order. Columns 14 and 10 give x 10 and width 5, and two equal
    // points give a 1 by 1 rectangle.
    return wxRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x) + 1, std::abs(a.y - b.y) + 1);
}

void rendering_image_view::draw(wxDC& dc)
{
    editable_image_box::draw(dc);
    const wxRect area = renderer_->partial_area();
    if (area.width < 1 || area.height < 1)
        return;
    const wxColour h = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // The last pixel inside the area is at x + width - 1, since span counts both ends.
    const wxRect r = span(image_to_client(wxPoint(area.x, area.y), true),
                          image_to_client(wxPoint(area.x + area.width - 1, area.y + area.height - 1), true));
    dc.SetPen(wxPen(h, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(r);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(h.Red(), h.Green(), h.Blue(), image_view_shade_alpha), wxBRUSHSTYLE_SOLID));
    const wxPoint o = image_origin();
    const wxSize d = display_size();
    // The left and right bands take the full height, the upper and lower ones only the width of
    // the area. The bands therefore never overlap, which would show as a darker patch because the
    // shade is translucent.
    dc.DrawRectangle(o.x, o.y, r.x - o.x, d.y);
    dc.DrawRectangle(r.x + r.width, o.y, o.x + d.x - r.x - r.width, d.y);
    dc.DrawRectangle(r.x, o.y, r.width, r.y - o.y);
    dc.DrawRectangle(r.x, r.y + r.height, r.width, o.y + d.y - r.y - r.height);
}

void rendering_image_view::on_left_down(wxMouseEvent& event)
{
    SetFocus();
    const wxRect shown(image_origin(), display_size());
    // A press on the image drops the old area, and only later motion sets a new one, so a plain
    // click leaves none. While the renderer is busy the press is ignored and the area stays.
    if (shown.Contains(CalcUnscrolledPosition(event.GetPosition())) && !renderer_->is_busy()) {
        renderer_->set_partial_area(wxRect(0, 0, 0, 0));
        drag_.on_button_down(this, event);
    }
}

void rendering_image_view::on_left_up(wxMouseEvent& event) { drag_.on_button_up(this, event); }

void rendering_image_view::on_capture_lost(wxMouseCaptureLostEvent&)
{
    // The drag ends where it was; the area already set stays.
    drag_.reset(nullptr);
}

wxString rendering_image_view::pixel_text(const wxPoint& client_point) const
{
    const wxPoint p = client_to_image(client_point, false);
    // Points beside the image give an empty text; the check also keeps p.x a valid index into the
    // row read below.
    if (p.x < 0 || p.y < 0 || p.x >= renderer_->image_width() || p.y >= renderer_->image_height())
        return wxString();
    color_t<float> c;
    renderer_->read_image_rows(p.y, p.y + 1, [&](int, const color_t<float>* row) { c = row[p.x]; });
    const color_t<float> t = renderer_->tone_curve().apply_to_color(c);
    return wxString::Format("RGB (%.3f, %.3f, %.3f) -> (%.3f, %.3f, %.3f)", c.r, c.g, c.b, t.r, t.g, t.b);
}

void rendering_image_view::on_motion(wxMouseEvent& event)
{
    // The tracker has to take in the event first, because the test and the corners below read its
    // state.
    drag_.on_motion(event);
    SetToolTip(pixel_text(event.GetPosition()));
    // The busy state is checked again here because a run can start while the button is still held
    // down.
    if (drag_.buttons == mouse_drag_tracker::left_dragging && !renderer_->is_busy()) {
        const wxPoint a = client_to_image(wxPoint(drag_.start.x, drag_.start.y), false);
        const wxPoint b = client_to_image(wxPoint(drag_.current.x, drag_.current.y), false);
        renderer_->set_partial_area(span(a, b));
    }
}

void rendering_image_view::on_leave_window(wxMouseEvent&) { SetToolTip(wxString()); }

} // namespace pelarn
