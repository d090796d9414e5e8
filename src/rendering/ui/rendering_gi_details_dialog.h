// The modal dialog behind "Details": the global-illumination algorithm, the photon
// map's counts and distance, automatic gathering and caustic photons. Plain
// controls, filled from the renderer each time it is shown and written back only
// on OK.
//
// Rule: OK writes the photon settings by direct store (they fire no event) and the
// two renderer settings through their setters. The three numbers are stored as
// whole numbers of at least 1: a count of 0 would divide the photon progress by 0
// and gather nothing. With no algorithm selected (a script set a value outside the
// list) OK keeps the renderer's algorithm.
#pragma once
#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;

namespace pelarn {

class slider_number_box;

class rendering_gi_details_dialog : public wxDialog {
public:
    explicit rendering_gi_details_dialog(wxWindow* parent);

    int ShowModal() override;

    wxChoice* algorithm_choice() const { return algorithm_choice_; }
    slider_number_box* photon_count_box() const { return photon_count_box_; }
    slider_number_box* gather_count_box() const { return gather_count_box_; }
    slider_number_box* gather_dist_box() const { return gather_dist_box_; }
    wxCheckBox* auto_gathering_check() const { return auto_gathering_check_; }
    wxCheckBox* caustic_photons_check() const { return caustic_photons_check_; }

    // Loads the renderer's values into the controls (ShowModal does it first).
    void load();
    // Writes the controls to the renderer (what OK does).
    void store();

private:
    void on_ok(wxCommandEvent& event);
    void on_default(wxCommandEvent& event);

    wxChoice* algorithm_choice_ = nullptr;
    slider_number_box* photon_count_box_ = nullptr;
    slider_number_box* gather_count_box_ = nullptr;
    slider_number_box* gather_dist_box_ = nullptr;
    wxCheckBox* auto_gathering_check_ = nullptr;
    wxCheckBox* caustic_photons_check_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
