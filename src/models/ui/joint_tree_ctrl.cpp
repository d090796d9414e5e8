/*
 * Shows the joints of a skeleton as a tree and carries selection and renames between the two.
 * set_skeleton connects to the skeleton's events and rebuilds the items; later structure or
 * property events rebuild them again, while selection events only adjust which items are selected.
 * In the other direction, a pick in a linked tree is written to the skeleton joint by joint.
 * updating_ is set around both directions, and the walks over joints and items use explicit stacks
 * in place of recursion.
 */
#include "models/ui/joint_tree_ctrl.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "controls/rename_dialog.h"
#include "controls/tree_ctrl_levels.h"
#include "core/name_rule.h"
#include "models/model_icon.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/ui/model_ui_support.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

constexpr int joint_tree_icon_side = 16;

// Shared by every joint tree; "joint.png" is tried once per run.
wxImageList& joint_tree_images()
{
    static wxImageList images(joint_tree_icon_side, joint_tree_icon_side, false, 0);
    static bool loaded = false;
    if (!loaded) {
        // Set before the attempt, so a failed load is not repeated; the list then stays empty and
        // items are made without an image.
        loaded = true;
        wxImage icon = load_model_icon("joint.png");
        if (icon.IsOk()) {
            if (icon.GetWidth() != joint_tree_icon_side || icon.GetHeight() != joint_tree_icon_side)
                icon.Rescale(joint_tree_icon_side, joint_tree_icon_side, wxIMAGE_QUALITY_HIGH);
            images.Add(wxBitmap(icon));
        }
    }
    return images;
}

} // namespace

wxBEGIN_EVENT_TABLE(joint_tree_ctrl, wxPanel)
    EVT_TREE_SEL_CHANGED(wxID_ANY, joint_tree_ctrl::on_selection_changed)
    EVT_TREE_ITEM_RIGHT_CLICK(wxID_ANY, joint_tree_ctrl::on_item_right_click)
    EVT_MENU(joint_tree_ctrl::rename_id, joint_tree_ctrl::on_rename)
wxEND_EVENT_TABLE()

joint_tree_ctrl::joint_tree_ctrl(wxWindow* parent, bool multiple_selection, bool link_selection, int tree_id)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      link_selection_(link_selection)
{
    long style = wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT;
    // A skeleton can have several joints selected, so a linked tree takes multiple selection even
    // when the caller did not ask for it. Callers must then use selection_list, since selection
    // throws.
    if (multiple_selection || link_selection) style |= wxTR_MULTIPLE;
    tree_ = new wxTreeCtrl(this, tree_id, wxDefaultPosition, wxDefaultSize, style);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tree_, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    // The signal belongs to the model class, not to one object; the scoped connection ends with
    // this panel, so no later tree change reaches a destroyed control.
    tree_connection_ =
        model::tree_changed.connect([this](const collection_changed_args<model*>& e) { on_model_tree_changed(e); });
}

bool joint_tree_ctrl::is_multiple() const { return tree_->HasFlag(wxTR_MULTIPLE); }

void joint_tree_ctrl::set_skeleton(pelarn::skeleton* s)
{
    if (s == skeleton_) return;
    skeleton_connection_.disconnect();
    skeleton_ = s;
    if (s) {
        skeleton_connection_ =
            s->property_changed.connect([this](const property_event_args& e) { on_skeleton_property_changed(e); });
    }
    rebuild();
}

void joint_tree_ctrl::rebuild()
{
    wxImageList& images = joint_tree_images();
    tree_->Freeze();
    tree_->DeleteAllItems();
    // SetImageList leaves ownership with the caller, which lets all joint trees share the one
    // static list.
    tree_->SetImageList(&images);
    pointed_joint_id_ = -1;
    if (skeleton_) {
        // The hidden root carries no joint data, so joint_of gives null for it. Without a skeleton
        // there is not even a root, hence the IsOk checks before the tree is walked.
        const wxTreeItemId root = tree_->AddRoot(wxEmptyString);
        for (const joint* j : skeleton_->roots()) append_joint_item(root, j);
    }
    tree_->Thaw();
}

void joint_tree_ctrl::append_joint_item(const wxTreeItemId& parent, const joint* top)
{
    // Depth first with a stack of its own: a chain of joints can be far deeper than
    // the call stack. Items are expanded deepest first, as they were built.
    const int image = joint_tree_images().GetImageCount() > 0 ? 0 : -1;
    // The tree control itself recurses by level, so items nest only so deep; the
    // roots' parent is the tree's hidden root, on level 0.
    std::vector<std::pair<tree_ctrl_place<wxTreeItemId>, const joint*>> pending{{{parent, 1}, top}};
    std::vector<wxTreeItemId> made;
    while (!pending.empty()) {
        // Copied, not referenced: pop_back destroys the stack's own entry.
        const auto [place, j] = pending.back();
        pending.pop_back();
        const wxTreeItemId item =
            tree_->AppendItem(place.parent, window_text(j->name()), image, -1, new joint_tree_item_data(j->id()));
        if (link_selection_ && j->select()) {
            // Puts back the earlier value instead of false, so a caller that already holds the
            // flag keeps it. Without the flag, selecting the first item would write a half-built
            // selection back to the skeleton.
            const bool before = updating_;
            updating_ = true;
            tree_->SelectItem(item, true);
            updating_ = before;
        }
        made.push_back(item);
        const std::vector<joint*>& children = j->children();
        const tree_ctrl_place<wxTreeItemId> below = place.children_of(item);
        // Pushed in reverse so that they pop in order: for children A and B, B goes in first, then
        // A, and A with its whole subtree is appended before B.
        for (auto c = children.rbegin(); c != children.rend(); ++c) pending.emplace_back(below, *c);
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) tree_->Expand(*it);
}

joint* joint_tree_ctrl::joint_of(const wxTreeItemId& item) const
{
    // Gives null for an invalid item, for one without joint data, and for an id the skeleton no
    // longer has.
    if (!skeleton_ || !item.IsOk()) return nullptr;
    auto* data = dynamic_cast<joint_tree_item_data*>(tree_->GetItemData(item));
    return data ? skeleton_->find_joint(data->joint_id) : nullptr;
}

joint* joint_tree_ctrl::selection() const
{
    if (is_multiple()) PELARN_THROW(std::logic_error, "joint_tree_ctrl::selection() called for multiple selection treectrl");
    return joint_of(tree_->GetSelection());
}

std::vector<joint*> joint_tree_ctrl::selection_list() const
{
    if (!is_multiple())
        PELARN_THROW(std::logic_error, "joint_tree_ctrl::selection_list() called for single selection treectrl");
    wxArrayTreeItemIds items;
    tree_->GetSelections(items);
    std::vector<joint*> joints;
    for (const wxTreeItemId item : items)
        if (joint* j = joint_of(item)) joints.push_back(j);
    return joints;
}

// Searches in displayed order and stops at the first match; an unknown id changes nothing.
// updating_ is not set here, so in a linked tree the resulting selection event passes the choice
// on to the skeleton.
void joint_tree_ctrl::select_joint(int joint_id, bool select)
{
    std::vector<wxTreeItemId> pending;
    if (tree_->GetRootItem().IsOk()) pending.push_back(tree_->GetRootItem());
    while (!pending.empty()) {
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        auto* data = dynamic_cast<joint_tree_item_data*>(tree_->GetItemData(item));
        if (data && data->joint_id == joint_id) {
            tree_->SelectItem(item, select);
            return;
        }
        std::vector<wxTreeItemId> children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree_->GetFirstChild(item, cookie); c.IsOk(); c = tree_->GetNextChild(item, cookie))
            children.push_back(c);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

void joint_tree_ctrl::sync_selection()
{
    updating_ = true;
    tree_->Freeze();
    if (tree_->GetRootItem().IsOk()) sync_item(tree_->GetRootItem());
    tree_->Thaw();
    updating_ = false;
}

void joint_tree_ctrl::sync_item(const wxTreeItemId& top)
{
    // Visiting order does not matter here, so children are pushed as they come. An item whose
    // joint is gone ends up unselected.
    std::vector<wxTreeItemId> pending{top};
    while (!pending.empty()) {
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        if (dynamic_cast<joint_tree_item_data*>(tree_->GetItemData(item))) {
            const joint* j = joint_of(item);
            const bool want = j && j->select();
            // Only items whose state differs are touched, which spares needless selection events.
            if (tree_->IsSelected(item) != want) tree_->SelectItem(item, want);
        }
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree_->GetFirstChild(item, cookie); c.IsOk(); c = tree_->GetNextChild(item, cookie))
            pending.push_back(c);
    }
}

void joint_tree_ctrl::on_skeleton_property_changed(const property_event_args& e)
{
    // Changes that come from this tree's own pick are ignored; the tree already shows them.
    if (updating_) return;
    // Rebuilding discards the items and their selection. A linked tree takes it back from the
    // joints, an unlinked one starts with nothing selected.
    if (e.matches("element_structure") || e.matches("element_property")) rebuild();
    if (e.matches("element_selection") && link_selection_) sync_selection();
}

void joint_tree_ctrl::on_model_tree_changed(const collection_changed_args<model*>& e)
{
    if (!skeleton_) return;
    for (const auto& change : e.changes()) {
        if (!change.is_removal()) continue;
        // The skeleton itself or a model above it left the tree.
        if (change.item == skeleton_ || skeleton_->is_descendant_of(change.item)) {
            skeleton_connection_.disconnect();
            skeleton_ = nullptr;
            rebuild();
            // Further changes must not be looked at: the descendant test above would go through
            // the null skeleton_.
            return;
        }
    }
}

void joint_tree_ctrl::on_selection_changed(wxTreeEvent& e)
{
    if (!skeleton_ || !link_selection_ || updating_) {
        // Skipping lets the event travel on to the parent window; a linked pick is consumed here
        // instead.
        e.Skip();
        return;
    }
    std::vector<joint*> chosen;
    if (is_multiple()) {
        chosen = selection_list();
    } else if (joint* j = selection()) {
        chosen.push_back(j);
    }
    std::vector<int> ids;
    for (const joint* j : chosen) ids.push_back(j->id());
    // Each joint is set one way or the other: with joints 1, 2, 3 and only 2 picked, the calls are
    // 1 off, 2 on, 3 off. The flag keeps sync_selection from resetting the tree from a skeleton
    // that is only partly updated.
    updating_ = true;
    for (const joint* j : skeleton_->joints())
        skeleton_->select_element(j->id(), std::find(ids.begin(), ids.end(), j->id()) != ids.end());
    updating_ = false;
}

void joint_tree_ctrl::point_at(const wxTreeItemId& item)
{
    const joint* j = joint_of(item);
    pointed_joint_id_ = j ? j->id() : -1;
}

void joint_tree_ctrl::on_item_right_click(wxTreeEvent& e)
{
    if (!skeleton_) return;
    tree_->SelectItem(e.GetItem(), true);
    // Remembered separately from the selection, so that rename acts on the clicked joint even when
    // several are selected.
    point_at(e.GetItem());
    wxMenu menu;
    menu.Append(rename_id, _("Rename"), _("Rename the selected joint"));
    // The event's point is relative to the tree, while PopupMenu expects coordinates of this
    // panel.
    PopupMenu(&menu, tree_->GetPosition() + e.GetPoint());
}

void joint_tree_ctrl::on_rename(wxCommandEvent&) { rename(); }

void joint_tree_ctrl::rename()
{
    if (!skeleton_) return;
    // The right-clicked joint comes first; if there is none or it no longer exists, the selection
    // decides, and of several selected joints the first in the list is taken.
    joint* target = pointed_joint_id_ >= 0 ? skeleton_->find_joint(pointed_joint_id_) : nullptr;
    if (!target) {
        if (is_multiple()) {
            const std::vector<joint*> list = selection_list();
            if (!list.empty()) target = list.front();
        } else {
            target = selection();
        }
    }
    // Cleared before the dialog opens, so one right-click serves one rename even if the user
    // cancels.
    pointed_joint_id_ = -1;
    if (!target) return;
    const int id = target->id();
    rename_dialog dialog(wxGetTopLevelParent(tree_));
    dialog.set_name(target->name());
    if (dialog.ShowModal() != wxID_OK) return;
    // The dialog ran an event loop: look the joint up again.
    if (!skeleton_ || !skeleton_->find_joint(id)) return;
    // An unchanged name opens no edit, so it leaves no empty undo step behind.
    if (skeleton_->find_joint(id)->name() == dialog.name()) return;
    try {
        // A name the rule refuses is refused before the edit opens, which would leave
        // an undo step that changes nothing.
        check_name(dialog.name());
        skeleton_elements edit(*skeleton_);
        skeleton_->find_joint(id)->set_name(dialog.name());
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

} // namespace pelarn
