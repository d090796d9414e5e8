// A small panel with a standard tree control listing the document's models, for
// dialogs and panels that let the user pick one model (or several). It rebuilds all
// its items after models are inserted or removed anywhere, which drops the
// selection; it changes nothing in the document. The rebuild waits until the change
// has run its course (an import inserts thousands of models one by one) or until
// the tree is asked for its items, whichever comes first; the selection is dropped
// at once, so no pick can name a model that has gone.
//
// The generic tree of GTK selects its root at idle time whenever nothing is
// selected in a single-selection tree; the control lets a selection change only
// when the user's mouse or keys or `select_model` cause it, so "nothing picked"
// stays null.
//
// The class icons go into one image list shared by every instance, indexed by class,
// so each picture is added once for the program's life.
#pragma once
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
    // How many times the items were built: the work, for tests to bound.
    int rebuild_count() const { return rebuild_count_; }

    // Up to date with the model tree.
    wxTreeCtrl* tree() const
    {
        flush();
        return tree_;
    }
    // The shared image list's index of the model's class icon, -1 without one.
    static int image_index_of(const model* m);

private:
    void on_model_tree_changed();
    void add_models();
    wxTreeItemId find_item(const wxTreeItemId& from, const model* m) const;
    void on_selection_changing(wxTreeEvent& e);
    void on_char(wxKeyEvent& e);

    wxTreeCtrl* tree_ = nullptr;
    bool multiple_ = false;
    bool selecting_ = false;
    bool rebuild_pending_ = false;
    int rebuild_count_ = 0;
    boost::signals2::scoped_connection tree_connection_;
};

} // namespace pelarn
