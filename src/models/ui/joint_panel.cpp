/*
 * Ties one slider box to the flexibility of a joint that is looked up by id at each use.
 * update_control carries the value from joint to box, and on_flexibility_changed carries it back
 * through a skeleton edit. Both hold updating_ while they work, so neither answers the events the
 * other causes.
 */
#include "models/ui/joint_panel.h"

#include <wx/intl.h>

#include "controls/property_sizer.h"
#include "controls/slider_number_box.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "util/scoped_flag.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(joint_panel, wxPanel)
    EVT_COMMAND(joint_panel::flexibility_id, slider_number_box_value_changed_event, joint_panel::on_flexibility_changed)
wxEND_EVENT_TABLE()

joint_panel::joint_panel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER)
{
    flexibility_box_ = new slider_number_box(this, flexibility_id, wxDefaultPosition, wxDefaultSize, 0);
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Flexibility:"), flexibility_box_);
    SetSizerAndFit(rows);
    update_control();
}

void joint_panel::set_joint(pelarn::skeleton* s, int joint_id)
{
    // Another joint of the same skeleton keeps the connection; reconnecting is needed only when
    // the skeleton changes.
    if (s != skeleton_) {
        skeleton_connection_.disconnect();
        if (s) {
            skeleton_connection_ =
                s->property_changed.connect([this](const property_event_args& e) { on_skeleton_property_changed(e); });
        }
    }
    skeleton_ = s;
    joint_id_ = s ? joint_id : -1;
    update_control();
}

void joint_panel::update_control()
{
    if (updating_) return;
    const scoped_flag guard(updating_);
    // Null without a skeleton or when the id is gone; the box is then disabled and keeps its last
    // number.
    const joint* j = skeleton_ ? skeleton_->find_joint(joint_id_) : nullptr;
    flexibility_box_->Enable(j != nullptr);
    if (j) flexibility_box_->set_value(j->flexibility());
}

void joint_panel::on_flexibility_changed(wxCommandEvent&)
{
    if (updating_) return;
    const scoped_flag guard(updating_);
    if (!skeleton_ || !skeleton_->find_joint(joint_id_)) return;
    // Declared after the guard, the edit is destroyed before it, so events raised as it closes
    // still find updating_ set.
    skeleton_elements edit(*skeleton_);
    joint* j = edit.find_joint(joint_id_);
    const float value = flexibility_box_->value();
    if (j->flexibility() != value) j->set_flexibility(value);
}

void joint_panel::on_skeleton_property_changed(const property_event_args& e)
{
    // The shown joint may vanish with a structure change; id -1 then stands for no joint.
    if (e.matches("element_structure") && skeleton_ && !skeleton_->find_joint(joint_id_)) set_joint(skeleton_, -1);
    if (e.matches("element_property")) update_control();
}

} // namespace pelarn
