// Edits the flexibility of one joint (its share of an inverse-kinematics move). A
// joint is no document object: the panel holds the skeleton and the joint id, follows
// the skeleton's element events, and changes the joint inside a skeleton joint edit,
// which makes each change one undo step of the skeleton. With no joint to show the
// box is disabled, so no edit can go nowhere.
#pragma once
#include <boost/signals2/connection.hpp>
#include <wx/panel.h>

#include "core/event_args.h"

namespace pelarn {

class skeleton;
class slider_number_box;

class joint_panel : public wxPanel {
public:
    static constexpr int flexibility_id = 1;

    explicit joint_panel(wxWindow* parent);

    // A null skeleton shows no joint, whatever the id.
    void set_joint(pelarn::skeleton* s, int joint_id);
    int joint_id() const { return joint_id_; }
    slider_number_box* flexibility_box() const { return flexibility_box_; }
    void update_control();

private:
    void on_flexibility_changed(wxCommandEvent& e);
    void on_skeleton_property_changed(const property_event_args& e);

    pelarn::skeleton* skeleton_ = nullptr;
    int joint_id_ = -1;
    boost::signals2::scoped_connection skeleton_connection_;
    slider_number_box* flexibility_box_ = nullptr;
    bool updating_ = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
