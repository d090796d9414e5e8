#include "rendering/ui/rendering_image_panel.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>

#include "controls/least_size.h"
#include "core/document.h"
#include "rendering/effects/rendering_effect.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_command.h"
#include "rendering/ui/rendering_image_view.h"
#include "rendering/ui/rendering_ui_renderer.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(rendering_image_panel, wxPanel)
    EVT_BUTTON(rendering_image_panel::render_id, rendering_image_panel::on_render)
    EVT_BUTTON(rendering_image_panel::render_all_id, rendering_image_panel::on_render_all)
    EVT_BUTTON(rendering_image_panel::stop_id, rendering_image_panel::on_stop)
    EVT_BUTTON(rendering_image_panel::save_id, rendering_image_panel::on_save)
    EVT_BUTTON(rendering_image_panel::zoom_in_id, rendering_image_panel::on_zoom_in)
    EVT_BUTTON(rendering_image_panel::zoom_out_id, rendering_image_panel::on_zoom_out)
    EVT_TIMER(rendering_image_panel::timer_id, rendering_image_panel::on_timer)
wxEND_EVENT_TABLE()

namespace {

constexpr float image_panel_zoom_factor = 1.2f;
// The zoom buttons' width where the toolkit needs no more.
constexpr int zoom_button_width = 40;

// Truncates a ratio in 0..1 times `scale`; a ratio that is not finite counts as 0.
int image_panel_percent(float ratio, float scale)
{
    const float v = ratio * scale;
    return std::isfinite(v) ? static_cast<int>(v) : 0;
}

// A state word of the progress line in the user's language, as UTF-8 like the line.
std::string image_panel_text(const char* text) { return std::string(wxGetTranslation(text).utf8_str()); }

} // namespace

rendering_image_panel::rendering_image_panel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, wxT("panel")),
      renderer_(&registered_renderer()), timer_(this, timer_id)
{
    start_time_ = wxDateTime::Now();
    view_ = new rendering_image_view(this);
    view_->SetMinSize(least_size(*view_));
    auto button = [this](int id, const wxString& label, long style = 0) {
        return new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator,
                            wxT("button"));
    };
    render_button_ = button(render_id, _("Render"));
    render_all_button_ = button(render_all_id, _("Render all"));
    stop_button_ = button(stop_id, _("Stop"));
    save_button_ = button(save_id, _("Save"));
    zoom_in_button_ = button(zoom_in_id, _("+"), wxBU_EXACTFIT);
    zoom_out_button_ = button(zoom_out_id, _("-"), wxBU_EXACTFIT);
    // Narrow, but not below the width the toolkit needs for the button: squeezed
    // below it, the sign is cut and the toolkit complains of a negative width.
    for (wxButton* b : {zoom_in_button_, zoom_out_button_})
        b->SetMinSize(wxSize(std::max(zoom_button_width, b->GetBestSize().x), -1));
    progress_text_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, -1), 0,
                                      wxT("staticText"));
    gauge_ = new wxGauge(this, wxID_ANY, gauge_range, wxDefaultPosition, wxSize(-1, 16), wxGA_HORIZONTAL,
                         wxDefaultValidator, wxT("gauge"));

    // The row breaks where the panel is narrower than its buttons (longer labels in
    // other languages, a small window): a button squeezed below its label's width
    // would be cut, and the toolkit complains of a negative width.
    // The two zoom buttons are one item of the row: they break onto the next row
    // together, never "-" alone.
    auto* buttons = new wxWrapSizer(wxHORIZONTAL, 0);
    for (wxButton* b : {render_button_, render_all_button_, stop_button_, save_button_})
        buttons->Add(b, 0, wxALL, 2);
    auto* zoom = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : {zoom_in_button_, zoom_out_button_})
        zoom->Add(b, 0, wxALL, 2);
    buttons->Add(zoom, 0);
    auto* progress = new wxBoxSizer(wxHORIZONTAL);
    progress->Add(progress_text_, 0, wxALL, 2);
    progress->Add(gauge_, 1, wxALL, 2);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(view_, 1, wxEXPAND | wxALL, 2);
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 2);
    top->Add(progress, 0, wxEXPAND | wxALL, 2);
    SetSizer(top);

    runs_pending_ = renderer_->is_busy() ? 1 : 0;
    start_connection_ = renderer_->rendering_start.connect([this](const event_args& e) { on_rendering_start(e); });
    end_connection_ = renderer_->rendering_end.connect([this](const event_args& e) { on_rendering_end(e); });
    effect_start_connection_ =
        renderer_->effect_start.connect([this](const event_args& e) { on_rendering_start(e); });
    document_connection_ =
        document::instance().initialized.connect([this](const event_args& e) { on_document_initialized(e); });
    update_buttons();
}

rendering_image_panel::~rendering_image_panel() { timer_.Stop(); }

void rendering_image_panel::update_buttons()
{
    // The busy flag is cleared only after the end is queued, so at the end event it
    // may still read true; the run count is what the panel has seen.
    const bool busy = runs_pending_ > 0;
    render_button_->Enable(!busy);
    render_all_button_->Enable(!busy);
    save_button_->Enable(!busy);
    stop_button_->Enable(busy);
    zoom_in_button_->Enable(true);
    zoom_out_button_->Enable(true);
}

void rendering_image_panel::on_rendering_start(const event_args&)
{
    ++runs_pending_;
    timer_.Start(timer_period_ms, wxTIMER_CONTINUOUS);
    start_time_ = wxDateTime::Now();
    start_time_.SetMillisecond(0);
    view_->begin_progress();
    update_buttons();
}

void rendering_image_panel::on_rendering_end(const event_args&)
{
    if (runs_pending_ > 0)
        --runs_pending_;
    // The end of a run whose successor already started: the workers of the new run
    // are writing; the new run's own end finishes the job.
    if (runs_pending_ > 0)
        return;
    timer_.Stop();
    view_->update_image(true);
    update_buttons();
    update_progress();
}

void rendering_image_panel::on_document_initialized(const event_args&)
{
    // A run still going (a script started one from a listener) keeps its line.
    if (runs_pending_ > 0)
        return;
    progress_text_->SetLabel(wxEmptyString);
    gauge_->SetValue(0);
    view_->update_image(true);
}

void rendering_image_panel::on_timer(wxTimerEvent&)
{
    view_->update_image(false);
    update_progress();
}

std::string rendering_image_panel::progress_line(const pelarn_renderer& renderer, float seconds, int& gauge)
{
    std::ostringstream line;
    line << seconds << " sec    ";
    switch (renderer.state()) {
    case rendering_state_idle:
        line << image_panel_text(wxTRANSLATE("End!"));
        gauge = gauge_range;
        break;
    case rendering_state_initializing:
        line << image_panel_text(wxTRANSLATE("Initializaing renderer..."));
        break;
    case rendering_state_photon_map: {
        const int n = renderer.photon_map().stored_count();
        const int total = renderer.photon_map().max_photon_count();
        // A script or an old file can leave the target at 0 or below.
        const float ratio = total > 0 ? static_cast<float>(n) / static_cast<float>(total) : 0.0f;
        line << image_panel_text(wxTRANSLATE("Photon map: ")) << n << " / " << total << " photons  "
             << image_panel_percent(ratio, 100.0f) << " %";
        break;
    }
    case rendering_state_rendering: {
        const tile_dispenser& d = renderer.dispenser();
        const int done = d.dispensed();
        const int area = d.area().width * d.area().height;
        const float ratio = area > 0 ? static_cast<float>(done) / static_cast<float>(area) : 0.0f;
        line << done << " / " << area << " pixels  " << image_panel_percent(ratio, 100.0f) << " %";
        gauge = image_panel_percent(ratio, static_cast<float>(gauge_range));
        break;
    }
    case rendering_state_effects:
        if (const rendering_effect* effect = renderer.current_effect())
            line << effect->progress_text();
        break;
    case rendering_state_finishing:
        line << image_panel_text(wxTRANSLATE("Finishing..."));
        break;
    default:
        break;
    }
    return line.str();
}

void rendering_image_panel::update_progress()
{
    const wxDateTime now = wxDateTime::Now();
    const auto ms = static_cast<int>((now - start_time_).GetMilliseconds().ToLong());
    const float seconds = static_cast<float>(static_cast<int>(ms / 1000.0));
    int gauge = gauge_->GetValue();
    const std::string line = progress_line(*renderer_, seconds, gauge);
    progress_text_->SetLabel(wxString::FromUTF8(line));
    if (gauge != gauge_->GetValue())
        gauge_->SetValue(std::max(0, std::min(gauge, gauge_range)));
}

void rendering_image_panel::on_render(wxCommandEvent&) { run_rendering_command(this, "render_selections"); }
void rendering_image_panel::on_render_all(wxCommandEvent&) { run_rendering_command(this, "render_all"); }
void rendering_image_panel::on_stop(wxCommandEvent&) { run_rendering_command(this, "stop_rendering"); }
void rendering_image_panel::on_save(wxCommandEvent&) { run_rendering_command(this, "save_rendering_image"); }
void rendering_image_panel::on_zoom_in(wxCommandEvent&) { view_->zoom_in(image_panel_zoom_factor); }
void rendering_image_panel::on_zoom_out(wxCommandEvent&) { view_->zoom_out(image_panel_zoom_factor); }

} // namespace pelarn
