// The property panel of a skeleton: its display and moving options, and below them
// the skeleton's joints in a linked joint tree beside the joint panel of the first
// selected joint. Registered to take the pane's full height, so the tree can grow.
#pragma once
#include <boost/signals2/connection.hpp>

#include "models/skeleton/skeleton.h"
#include "models/ui/model_property_panel.h"

namespace pelarn {

class joint_panel;
class joint_tree_ctrl;

class skeleton_panel : public model_property_panel<skeleton> {
public:
    explicit skeleton_panel(wxWindow* parent);

    // Also on an unchanged target: the joint tree, the joint panel and the
    // connection are set again.
    void set_target(skeleton* s) override;

    joint_tree_ctrl* joint_tree() const { return joint_tree_; }
    pelarn::joint_panel* joint_panel() const { return joint_panel_; }

private:
    joint_tree_ctrl* joint_tree_ = nullptr;
    pelarn::joint_panel* joint_panel_ = nullptr;
    boost::signals2::scoped_connection skeleton_connection_;
};

} // namespace pelarn
