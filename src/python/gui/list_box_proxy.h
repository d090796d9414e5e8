// The list scripts make (`list_box` in Python): its script window and its accessor.
// Made for multiple selection it uses the toolkit's extended selection (Shift and
// Ctrl clicks) and is read and set through `selected_indices`; see
// items_ctrl_proxy.h for the members it shares.
#pragma once
#include <vector>

#include <wx/listbox.h>

#include "python/gui/items_ctrl_proxy.h"
#include "python/gui/py_selection_control.h"

namespace pelarn::py::gui {

// A single-selection list made by the toolkit selects its first row by itself when
// it first takes the keyboard focus (the native list puts its cursor there, and in
// single selection the cursor row is the selection), and reports that as a user's
// selection. A new or refilled list here has its cursor parked on its first row with
// nothing selected, so the focus finds a cursor and selects nothing.
class py_list_box : public py_selection_control<wxListBox> {
public:
    py_list_box() : py_selection_control(wxEVT_LISTBOX) {}

    // Makes exactly the flagged items selected (one flag per item), in time linear
    // in the items, and sends no selection event. The toolkit's own select and
    // deselect calls each take time growing with the items on a multiple-selection
    // box (it reads its whole selection back after every call), so a script's
    // selection of thousands of items took minutes.
    void select_exactly(const std::vector<bool>& flags);

protected:
    int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** client_data,
                      wxClientDataType type) override;

private:
    void park_cursor();
};

class PELARN_SCRIPT_EXPORT list_box_proxy : public items_ctrl_proxy {
public:
    using items_ctrl_proxy::items_ctrl_proxy;
    ~list_box_proxy() override;

    // Ascending.
    std::vector<int> selected_indices() const;
    // Exactly the listed items end up selected; indices outside the items are ignored.
    void set_selected_indices(const std::vector<int>& indices) const;
    std::vector<script_text> selected_items() const;
};

} // namespace pelarn::py::gui
