// A small panel with a standard tree control listing the document's models, for
// dialogs and panels that let the user pick one model (or several). It rebuilds all
// its items after models are inserted or removed anywhere, which drops the
// selection; it changes nothing in the document. The rebuild waits until the change
// has run its course (an import inserts thousands of models one by one) and the
// tree is on screen, or until the tree is asked for its items, whichever comes
// first; the selection is dropped at once, so no pick can name a model that has
// gone. Renames wait for the screen in the same way.
//
// The generic tree of GTK selects an item of its own choosing (the root) at idle
// time whenever nothing is selected in a single-selection tree; the control refuses
// that one change, so "nothing picked" stays null, and takes every other: a click or
// a tap (whose press and release may arrive together), a key, or `select_model`.
//
// The class icons go into one image list shared by every instance, indexed by class,
// so each picture is added once for the program's life.
#pragma once
#include <functional>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <wx/panel.h>
#include <wx/treectrl.h>

namespace pelarn {

class model;

class wx_model_tree_item_data : public wxTreeItemData {
public:
    explicit wx_model_tree_item_data(model* m) : target(m) {}
    model* target; // not owned
};

class wx_model_tree_ctrl : public wxPanel {
public:
    wx_model_tree_ctrl(wxWindow* parent, bool multiple, wxWindowID id);

    // Single selection only (std::logic_error otherwise): the picked model or null.
    model* get_selection() const;
    // Multiple selection only (std::logic_error otherwise).
    std::vector<model*> get_selections() const;
    void select_model(const model* m, bool select);
    void unselect_all();
    void rebuild();
    // Rebuilds now when a change is waiting.
    void flush() const;
    // Rebuilds, or writes the names anew, when a change is waiting.
    void catch_up();
    // How many times the items were built: the work, for tests to bound.
    int rebuild_count() const { return rebuild_count_; }

    // Up to date with the model tree.
    wxTreeCtrl* tree() const;
    // The shared image list's index of the model's class icon, -1 without one.
    static int image_index_of(const model* m);

private:
    void on_model_tree_changed();
    // Names change without a change of the tree (the root is named when the document
    // is made): the items' texts follow, the pick stays.
    void on_model_renamed();
    void show_names(const wxTreeItemId& from);
    void add_models();
    // Items from `from` down, in tree order, with a stack of its own (see add_models):
    // the first item `stop_at` answers true for, or an empty id.
    wxTreeItemId walk_items(const wxTreeItemId& from, const std::function<bool(const wxTreeItemId&)>& stop_at) const;
    wxTreeItemId find_item(const wxTreeItemId& from, const model* m) const;
    void on_selection_changing(wxTreeEvent& e);

    class idle_aware_tree;
    idle_aware_tree* tree_ = nullptr;
    bool multiple_ = false;
    bool rebuild_pending_ = false;
    bool rename_pending_ = false;
    int rebuild_count_ = 0;
    boost::signals2::scoped_connection tree_connection_;
    boost::signals2::scoped_connection name_connection_;
};

} // namespace pelarn
