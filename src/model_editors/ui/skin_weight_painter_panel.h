// The option panel of the skin weight painter: the paint type and density, bound to
// the painter's properties, and two pickers for the painter's target, a tree of all
// models for the skeleton and a tree of that skeleton's joints. The trees write the
// target through the painter; the painter's target events bring the trees in line.
//
// The selections the panel makes in the trees come back as tree events: they are
// not passed on (the model tree itself lets through only selections a user or its
// owner made). A report of the joint tree that names no joint (a tree being cleared
// or refilled sends one) is ignored.
#pragma once
#include <boost/signals2/connection.hpp>

#include "controls/property_panel.h"
#include "model_editors/skin_weight_painter.h"

class wxTreeEvent;

namespace pelarn {

class joint_tree_ctrl;
class wx_model_tree_ctrl;

class skin_weight_painter_panel : public property_panel<skin_weight_painter> {
public:
    static constexpr int skeleton_tree_id = 0;
    static constexpr int joint_tree_id = 1;

    explicit skin_weight_painter_panel(wxWindow* parent);
    ~skin_weight_painter_panel() override;

    void set_target(skin_weight_painter* t) override;

    wx_model_tree_ctrl* skeleton_tree() const { return skeleton_tree_; }
    joint_tree_ctrl* joint_tree() const { return joint_tree_; }

    void on_skeleton_selected(wxTreeEvent& e);
    void on_joint_selected(wxTreeEvent& e);

private:
    void on_target_property_changed(const property_event_args& e);

    wx_model_tree_ctrl* skeleton_tree_ = nullptr;
    joint_tree_ctrl* joint_tree_ = nullptr;
    boost::signals2::scoped_connection target_connection_;
    // Set while the panel itself changes the trees' selections.
    bool quiet_ = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
