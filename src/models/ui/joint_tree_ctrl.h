// A panel with a tree of one skeleton's joints, for picking joints and renaming
// them. In linked mode the tree mirrors the skeleton's joint selection and a pick in
// the tree becomes the skeleton's selection; unlinked, a pick only travels on to the
// parent as the tree's selection-changed event.
//
// Items hold joint ids, never joint pointers: an undo swaps the skeleton's whole
// forest, so every lookup goes through the skeleton. The tree forgets its skeleton
// when the skeleton, or any model above it, leaves the model tree. The `updating`
// flag keeps the tree's and the skeleton's selection events from echoing.
#pragma once
#include <vector>

#include <boost/signals2/connection.hpp>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "core/event_args.h"

namespace pelarn {

class joint;
class model;
class skeleton;

class joint_tree_item_data : public wxTreeItemData {
public:
    explicit joint_tree_item_data(int id) : joint_id(id) {}
    int joint_id;
};

class joint_tree_ctrl : public wxPanel {
public:
    static constexpr int rename_id = 0;

    joint_tree_ctrl(wxWindow* parent, bool multiple_selection, bool link_selection, int tree_id);

    void set_skeleton(skeleton* s);
    pelarn::skeleton* shown_skeleton() const { return skeleton_; }
    // Single-selection trees only (std::logic_error otherwise).
    joint* selection() const;
    // Multiple-selection trees only (std::logic_error otherwise).
    std::vector<joint*> selection_list() const;
    void select_joint(int joint_id, bool select);
    void rebuild();
    // The rename of the pop-up menu: the right-clicked joint, else the selected one.
    void rename();
    wxTreeCtrl* tree() const { return tree_; }
    // Makes `item` the joint that the pop-up menu acts on, as a right-click does.
    void point_at(const wxTreeItemId& item);

private:
    void append_joint_item(const wxTreeItemId& parent, const joint* j);
    void sync_selection();
    void sync_item(const wxTreeItemId& item);
    joint* joint_of(const wxTreeItemId& item) const;
    bool is_multiple() const;
    void on_skeleton_property_changed(const property_event_args& e);
    void on_model_tree_changed(const collection_changed_args<model*>& e);
    void on_selection_changed(wxTreeEvent& e);
    void on_item_right_click(wxTreeEvent& e);
    void on_rename(wxCommandEvent& e);

    wxTreeCtrl* tree_ = nullptr;
    pelarn::skeleton* skeleton_ = nullptr;
    bool link_selection_ = false;
    bool updating_ = false;
    // The joint the last right-click pointed at, -1 for none.
    int pointed_joint_id_ = -1;
    boost::signals2::scoped_connection skeleton_connection_, tree_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
