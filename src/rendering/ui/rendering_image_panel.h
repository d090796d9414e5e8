// The upper pane of the rendering panel: the image view, the buttons that start,
// stop and save a render (each runs its named command) and zoom the view, and a
// progress line with a bar, rewritten every 500 ms while the renderer works.
//
// Rule: the panel follows runs only through the renderer's start, effect-start and
// end signals. The start arrives synchronously, the end later through the idle
// queue, so an end can arrive after the next run has already started: the panel
// counts the runs it saw start and treats only the end of the last one as the end
// (the timer keeps running and the buttons stay in the running state until then).
#pragma once
#include <string>

#include <boost/signals2/connection.hpp>
#include <wx/datetime.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "core/event_args.h"

class wxButton;
class wxGauge;
class wxStaticText;

namespace pelarn {

class pelarn_renderer;
class rendering_image_view;

class rendering_image_panel : public wxPanel {
public:
    enum : int { render_id = 0, render_all_id = 1, stop_id = 2, save_id = 3, zoom_in_id = 4, zoom_out_id = 5,
                 timer_id = 6 };
    static constexpr int timer_period_ms = 500;
    static constexpr int gauge_range = 10000;

    explicit rendering_image_panel(wxWindow* parent);
    ~rendering_image_panel() override;

    void update_buttons();
    void update_progress();

    rendering_image_view* view() const { return view_; }
    bool is_timer_running() const { return timer_.IsRunning(); }
    // Whether the panel is between a run's start and that run's end.
    bool run_in_progress() const { return runs_pending_ > 0; }
    wxStaticText* progress_text() const { return progress_text_; }
    wxGauge* gauge() const { return gauge_; }

    // The progress line for a state and counters, as the timer writes it; gauge is
    // set to the bar's new value, or left alone where the state keeps the old one.
    static std::string progress_line(const pelarn_renderer& renderer, float seconds, int& gauge);

private:
    void on_rendering_start(const event_args& e);
    void on_rendering_end(const event_args& e);
    // A new or opened document starts with the status of a new one: no run to report.
    void on_document_initialized(const event_args& e);
    void on_timer(wxTimerEvent& event);
    void on_render(wxCommandEvent& event);
    void on_render_all(wxCommandEvent& event);
    void on_stop(wxCommandEvent& event);
    void on_save(wxCommandEvent& event);
    void on_zoom_in(wxCommandEvent& event);
    void on_zoom_out(wxCommandEvent& event);

    pelarn_renderer* renderer_;
    rendering_image_view* view_ = nullptr;
    wxButton* render_button_ = nullptr;
    wxButton* render_all_button_ = nullptr;
    wxButton* stop_button_ = nullptr;
    wxButton* save_button_ = nullptr;
    wxButton* zoom_in_button_ = nullptr;
    wxButton* zoom_out_button_ = nullptr;
    wxStaticText* progress_text_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxTimer timer_;
    wxDateTime start_time_;
    int runs_pending_ = 0;
    boost::signals2::scoped_connection start_connection_;
    boost::signals2::scoped_connection end_connection_;
    boost::signals2::scoped_connection effect_start_connection_;
    boost::signals2::scoped_connection document_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
