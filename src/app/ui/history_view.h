// A panel that lists the undo history as a tree: one top-level entry per undo step,
// the records of a group nested under it. Activating a top-level entry undoes or
// redoes until that step is the last one applied.
//
// The view holds no copy of the history: it rebuilds from the history on every
// change and follows undo and redo by selecting the current entry. Records inside
// a group cannot be chosen on their own, since a group is undone as a whole.
#pragma once
#include <wx/panel.h>

#include "util/disconnector.h"

class wxTreeCtrl;
class wxTreeEvent;

namespace pelarn {

class event_args;

class history_view : public wxPanel {
public:
    explicit history_view(wxWindow* parent);

    wxTreeCtrl* tree() const { return tree_; }

private:
    void on_history_changed(event_args);
    void on_undo_or_redo(event_args);
    void on_item_activated(wxTreeEvent& event);

    wxTreeCtrl* tree_ = nullptr;
    // Declared last: cut before the tree goes, so no late signal reaches it.
    disconnector connections_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
