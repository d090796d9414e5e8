// The item tree scripts make (`tree_ctrl` in Python): its script window, its
// accessor, and the item ids scripts hold (`tree_item_id`).
//
// Rule: an item id a script holds may name an item that is gone. The tree keeps the
// set of its live items (added when a script adds one, taken out on the toolkit's
// delete event, which comes for every item of a removed branch), and every member
// that takes an item refuses an id outside that set with ValueError "invalid tree
// item id" before the toolkit sees it (it would read freed memory). The invalid id
// made by `tree_item_id()` is refused the same way, except by `child_count`, which
// answers 0.
//
// Top-level items: the toolkit's tree holds one root and asserts on a second, while
// scripts may add as many top-level items as they like. The tree is therefore made
// with a hidden root, created on the first `add_root` (and again after `remove_all`),
// and the scripts' top-level items are its children. The hidden root never reaches a
// script: it is not live, a top-level item has no parent, and the selection the
// toolkit puts on the root of a single-selection tree reads as none.
//
// The three tree events reach handlers as (tree, item) and end there. A handler may
// remove items while a branch is expanded or collapsed: the walks over a branch are
// our own and look at the live set before every step, where the toolkit's own walks
// would go on with the removed items.
#pragma once
#include <string>
#include <unordered_set>

#include <wx/treectrl.h>

#include "python/gui/py_window.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_proxy.h"

namespace pelarn::py::gui {

using tree_signal = boost::signals2::signal<void(PyObject* tree, PyObject* item)>;

class py_tree_ctrl : public py_window<wxTreeCtrl> {
public:
    py_tree_ctrl();
    ~py_tree_ctrl() override;

    tree_signal item_collapsed;
    tree_signal item_expanded;
    tree_signal selection_changed;

    bool is_live(const wxTreeItemId& item) const { return live_.count(item.GetID()) > 0; }
    // Items made by scripts join the live set here.
    wxTreeItemId added(const wxTreeItemId& item);
    // The hidden root, made when missing.
    wxTreeItemId hidden_root();
    bool is_hidden_root(const wxTreeItemId& item) const { return item.IsOk() && item == GetRootItem(); }
    // The first top-level item; invalid when there is none.
    wxTreeItemId first_top_level_item() const;

private:
    void on_item_collapsed(wxTreeEvent& event);
    void on_item_expanded(wxTreeEvent& event);
    void on_selection_changed(wxTreeEvent& event);
    void on_item_deleted(wxTreeEvent& event);
    void fire_tree(tree_signal& signal, const wxTreeItemId& item);

    std::unordered_set<void*> live_;
};

class PELARN_SCRIPT_EXPORT tree_ctrl_proxy : public window_proxy {
public:
    using window_proxy::window_proxy;
    ~tree_ctrl_proxy() override;

    py_tree_ctrl& tree() const { return *real_window_as<py_tree_ctrl>(); }
    // The tree with `item` checked: ValueError "invalid tree item id" unless it is live.
    py_tree_ctrl& tree_of(const wxTreeItemId& item) const;

    wxTreeItemId add_root(const script_text& text) const;
    wxTreeItemId insert_item(const wxTreeItemId& parent, const wxTreeItemId& previous, const script_text& text) const;
    int child_count(const wxTreeItemId& item, bool recursively) const;
    // The item, then depth first every item below it.
    void expand_branch(const wxTreeItemId& item) const;
    // Depth first every item below the item, then the item.
    void collapse_branch(const wxTreeItemId& item) const;
    // Expands the item's parents, then scrolls it into view.
    void ensure_visible(const wxTreeItemId& item) const;
};

} // namespace pelarn::py::gui
