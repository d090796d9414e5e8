// The complete tone curve editor: the curve view with a choice of interpolation
// and the buttons "Init curve" and "Init range ". It edits the curve it is bound
// to (the renderer's tone curve, or its toon gradation) and owns none.
//
// Rule: the choice follows the curve's interpolation whoever changes it (the view,
// the buttons, a script, a gradation preset): the panel listens to the curve.
#pragma once
#include <boost/signals2/connection.hpp>
#include <wx/panel.h>

#include "core/event_args.h"

class wxChoice;

namespace pelarn {

class tone_curve;
class tone_curve_view;

class tone_curve_panel : public wxPanel {
public:
    enum : int { init_curve_id = 0, init_range_id = 1, interpolation_id = 2 };

    explicit tone_curve_panel(wxWindow* parent);

    void set_curve(tone_curve* curve);
    tone_curve* curve() const;
    tone_curve_view* view() const { return view_; }
    wxChoice* interpolation_choice() const { return choice_; }

private:
    void on_init_curve(wxCommandEvent& event);
    void on_init_range(wxCommandEvent& event);
    void on_interpolation(wxCommandEvent& event);
    void on_curve_changed(const event_args& e);
    void show_interpolation(const tone_curve& curve);

    tone_curve_view* view_ = nullptr;
    wxChoice* choice_ = nullptr;
    boost::signals2::scoped_connection curve_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
