/*
 * Shows the paint settings and two trees that pick the skeleton and joint to paint. The data runs
 * both ways: a pick in a tree sets the painter's target, and a property change of the painter
 * updates the trees. The shared flag quiet_ breaks the loop: while the panel itself changes the
 * trees, the tree handlers return at once. The joint tree shows the joints of the painter's target
 * skeleton, so it is refilled when that changes.
 */
#include "model_editors/ui/skin_weight_painter_panel.h"

#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "controls/property_sizer.h"
#include "controls/radio_property_buttons.h"
#include "controls/slider_number_property_box.h"
#include "models/model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/ui/joint_tree_ctrl.h"
#include "models/ui/wx_model_tree_ctrl.h"

namespace pelarn {

namespace skin_weight_panel_detail {

// Sets a flag for one scope and puts back what it was, also on an exception: the
// panel's own changes may run inside a rebuild that set it already.
class quiet_scope {
public:
    // The old value must be saved before the body sets the flag; the initialisers run first, so
    // before_ holds the state on entry.
    explicit quiet_scope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    // Restores instead of clearing, so scopes can nest: if an outer scope turned false into true,
    // an inner one saves true and puts back true, and only the end of the outer one returns the
    // flag to false.
    ~quiet_scope() { flag_ = before_; }
    quiet_scope(const quiet_scope&) = delete;
    quiet_scope& operator=(const quiet_scope&) = delete;

private:
    // A reference, so the flag has to outlive the scope.
    bool& flag_;
    bool before_;
};

} // namespace skin_weight_panel_detail

// Both trees send the same kind of event to this panel, and their ids decide which handler runs.
wxBEGIN_EVENT_TABLE(skin_weight_painter_panel, wxPanel)
    EVT_TREE_SEL_CHANGED(skin_weight_painter_panel::skeleton_tree_id, skin_weight_painter_panel::on_skeleton_selected)
    EVT_TREE_SEL_CHANGED(skin_weight_painter_panel::joint_tree_id, skin_weight_painter_panel::on_joint_selected)
wxEND_EVENT_TABLE()

skin_weight_painter_panel::skin_weight_painter_panel(wxWindow* parent) : property_panel<skin_weight_painter>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Skin weight painter"));
    wxArrayString types;
    types.Add(_("Replace"));
    types.Add(_("Add"));
    types.Add(_("Smooth"));
    auto* paint_types = new radio_property_buttons<skin_weight_painter, skin_weight_paint_type>(
        this, false, _("Paint type"), types, &skin_weight_painter::paint_type, &skin_weight_painter::set_paint_type,
        "paint_type");
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Density:"), new slider_number_property_box<skin_weight_painter, float>(
                                 this, &skin_weight_painter::density, &skin_weight_painter::set_density, "density",
                                 -1.0f, 1.0f));
    auto* skeleton_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Target skeleton"));
    auto* joint_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Target joint"));
    skeleton_tree_ = new wx_model_tree_ctrl(this, false, skeleton_tree_id);
    skeleton_tree_->SetMinSize(wxSize(100, 100));
    joint_tree_ = new joint_tree_ctrl(this, false, false, joint_tree_id);
    joint_tree_->SetMinSize(wxSize(100, 100));
    skeleton_box->Add(skeleton_tree_, 1, wxEXPAND, 0);
    joint_box->Add(joint_tree_, 1, wxEXPAND, 0);
    auto* pickers = new wxBoxSizer(wxHORIZONTAL);
    pickers->Add(skeleton_box, 1, wxEXPAND | wxALL, 2);
    pickers->Add(joint_box, 1, wxEXPAND | wxALL, 2);
    box->Add(paint_types, 0, wxALL, 2);
    box->Add(rows, 0, wxALL, 2);
    // The pickers have the share 1 and the parts above them 0, so extra height goes to the trees.
    box->Add(pickers, 1, wxEXPAND | wxALL, 2);
    SetSizerAndFit(box);
}

skin_weight_painter_panel::~skin_weight_painter_panel()
{
    // The slot captures this, so it is cut before the trees and the base class go away.
    target_connection_.disconnect();
}

void skin_weight_painter_panel::set_target(skin_weight_painter* t)
{
    // Dropping the old connection first keeps the panel from listening to two painters; with a
    // null target it stays disconnected.
    target_connection_.disconnect();
    if (t) {
        target_connection_ =
            t->property_changed.connect([this](const property_event_args& e) { on_target_property_changed(e); });
    }
    property_panel<skin_weight_painter>::set_target(t);
}

void skin_weight_painter_panel::on_target_property_changed(const property_event_args& e)
{
    skin_weight_painter* painter = target();
    if (!painter) return;
    // The selections made here come back as tree events; they carry nothing new.
    const skin_weight_panel_detail::quiet_scope guard(quiet_);
    // The two tests are separate, not an else chain: an event that matches both names fills the
    // joint tree first and then selects the joint in it. With no skeleton the selection is cleared
    // and the joint tree is given null.
    if (e.matches("target_skeleton")) {
        skeleton* s = painter->target_skeleton();
        if (s)
            skeleton_tree_->select_model(s, true);
        else
            skeleton_tree_->unselect_all();
        joint_tree_->set_skeleton(s);
    }
    if (e.matches("target_joint_id")) joint_tree_->select_joint(painter->target_joint_id(), true);
}

void skin_weight_painter_panel::on_skeleton_selected(wxTreeEvent&)
{
    skin_weight_painter* painter = target();
    // Without the check on quiet_, a selection made by on_target_property_changed would be written
    // back to the painter as if the user had picked it.
    if (!painter || quiet_) return;
    // Gives null when nothing is selected or the model is not a skeleton; the painter then gets a
    // null skeleton as its target.
    auto* s = dynamic_cast<skeleton*>(skeleton_tree_->get_selection());
    // Picking the target skeleton again keeps its joint.
    if (s && s == painter->target_skeleton()) return;
    // The former joint id belongs to the former skeleton, so -1 is passed in its place.
    painter->set_target(s, -1);
}

void skin_weight_painter_panel::on_joint_selected(wxTreeEvent&)
{
    skin_weight_painter* painter = target();
    if (!painter || quiet_) return;
    // A tree being cleared or refilled reports a change with no joint selected.
    const joint* j = joint_tree_->selection();
    if (!j) return;
    // Keeps the skeleton and changes just the joint.
    painter->set_target(painter->target_skeleton(), j->id());
}

} // namespace pelarn
