// The dialog that asks how the selected meshes are bound to a skeleton: which
// skeleton (picked in a model tree) and which weighting (smooth with its falloff and
// influence count, or rigid). It binds nothing itself: "bind_skin" keeps one for the
// whole run, so its choices stay between uses, and takes a new binder from it.
#pragma once
#include <memory>

#include <wx/dialog.h>

#include "commands/mesh_commands.h"

class wxRadioBox;

namespace pelarn {

class slider_number_box;
class wx_model_tree_ctrl;

class bind_skin_dialog : public wxDialog, public skin_binding_choice {
public:
    static constexpr int binding_type_id = 0;

    explicit bind_skin_dialog(wxWindow* parent);

    skeleton* selected_skeleton() const override;
    // Rigid, or smooth with the falloff rate and at least one influence (a typed
    // count is truncated and clamped to the int range first).
    std::unique_ptr<skin_binder> create_binder() const override;

    wxRadioBox* binding_type_box() const { return binding_type_box_; }
    wx_model_tree_ctrl* skeleton_tree() const { return skeleton_tree_; }
    slider_number_box* falloff_rate_box() const { return falloff_rate_box_; }
    slider_number_box* max_influences_box() const { return max_influences_box_; }
    // What the buttons and the radio box do.
    void press_ok();
    void update_option_boxes();

private:
    void on_ok(wxCommandEvent& e);
    void on_binding_type_changed(wxCommandEvent& e);

    wxRadioBox* binding_type_box_ = nullptr;
    wx_model_tree_ctrl* skeleton_tree_ = nullptr;
    slider_number_box* falloff_rate_box_ = nullptr;
    slider_number_box* max_influences_box_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
