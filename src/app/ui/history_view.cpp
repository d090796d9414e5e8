/*
 * Rebuilds the tree from the history on each change signal, and on undo or redo only moves the
 * selection. Both directions rest on one rule: child i of the hidden root stands for the history's
 * record i. Following an undo goes from index to row, and activating a row goes from row to index.
 */
#include "app/ui/history_view.h"

#include <wx/sizer.h>
#include <wx/treectrl.h>
#include <wx/wupdlock.h>

#include "core/event_args.h"
#include "core/group_memento.h"
#include "core/history.h"
#include "core/memento.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

constexpr int history_tree_id = 0;

// Adds the record and, for a group, recurses with the new item as parent: a group of two plain
// records gives one item with two children.
void append_history_records(wxTreeCtrl& tree, const wxTreeItemId& parent, const memento& record)
{
    const wxTreeItemId item = tree.AppendItem(parent, window_text(record.description()));
    if (const auto* group = dynamic_cast<const group_memento*>(&record)) {
        for (std::size_t i = 0; i < group->size(); ++i)
            append_history_records(tree, item, *group->child(i));
    }
}

} // namespace

wxBEGIN_EVENT_TABLE(history_view, wxPanel)
    EVT_TREE_ITEM_ACTIVATED(history_tree_id, history_view::on_item_activated)
wxEND_EVENT_TABLE()

history_view::history_view(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              wxT("panel"))
{
    tree_ = new wxTreeCtrl(this, history_tree_id, wxDefaultPosition, wxDefaultSize,
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT,
                           wxDefaultValidator, wxT("treeCtrl"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tree_, 1, wxEXPAND | wxALL, 2);
    SetSizerAndFit(sizer);

    history& h = history::instance();
    connections_.add(h.changed.connect([this](event_args e) { on_history_changed(e); }));
    connections_.add(h.undoen.connect([this](event_args e) { on_undo_or_redo(e); }));
    connections_.add(h.redoen.connect([this](event_args e) { on_undo_or_redo(e); }));
}

void history_view::on_history_changed(event_args)
{
    wxWindowUpdateLocker freeze(this);
    tree_->DeleteAllItems();
    // DeleteAllItems removed the root as well, and the rows need one to hang from even though it
    // is not displayed.
    const wxTreeItemId root = tree_->AddRoot(wxT("root"));
    const history& h = history::instance();
    for (int i = 0; i < h.count(); ++i) append_history_records(*tree_, root, *h.memento_at(i));
}

void history_view::on_undo_or_redo(event_args)
{
    const int index = history::instance().index();
    if (index < 0) return;
    const wxTreeItemId root = tree_->GetRootItem();
    if (!root.IsOk()) return;
    wxTreeItemIdValue cookie;
    wxTreeItemId item = tree_->GetFirstChild(root, cookie);
    // Index 2 takes two steps from the first child and so ends on the third row; running out of
    // rows selects nothing.
    for (int i = 0; i < index && item.IsOk(); ++i) item = tree_->GetNextChild(root, cookie);
    if (item.IsOk()) tree_->SelectItem(item);
}

void history_view::on_item_activated(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    const wxTreeItemId root = tree_->GetRootItem();
    // A record inside a group has the group's item as parent, not the root, and is ignored.
    if (!item.IsOk() || tree_->GetItemParent(item) != root) return;
    int position = 0;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree_->GetFirstChild(root, cookie); child.IsOk() && child != item;
         child = tree_->GetNextChild(root, cookie))
        ++position;
    // Holds repainting until set_index returns, so selection changes on the way appear as one.
    wxWindowUpdateLocker freeze(this);
    history::instance().set_index(position);
}

} // namespace pelarn
