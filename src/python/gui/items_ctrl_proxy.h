// The accessor shared by the controls that show a list of text items (combo box,
// list box, radio box), behind the Python class `items_ctrl`.
//
// Rule: every member checks before the toolkit does. An item index outside
// 0..item_count-1 raises IndexError "invalid index fot the items_ctrl" (the toolkit
// would assert, or select nothing); a selected index may also be -1, which clears
// the selection, except on a radio box, which always has one. A radio box's items
// are fixed when it is made: its `items` setter raises "this items_ctrl is
// immutable!"; the other two replace their items at any time.
//
// Item texts cross as names do (script_text, toolkit_values.h): bytes that are not
// UTF-8 are kept and read back as the str with surrogate escapes they stand for.
//
// A list box made for multiple selection has no single selection: `selected_index`
// reads -1 and `selected_item` reads "" there (the toolkit asserts on those queries).
#pragma once
#include <string>
#include <vector>

#include "python/gui/toolkit_values.h"
#include "python/gui/window_proxy.h"

class wxItemContainer;
class wxItemContainerImmutable;

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT items_ctrl_proxy : public window_proxy {
public:
    using window_proxy::window_proxy;
    ~items_ctrl_proxy() override;

    // The window as the read-only item container every items control is.
    wxItemContainerImmutable& container() const;
    // The window as a full item container; std::logic_error "this items_ctrl is
    // immutable!" on a radio box.
    wxItemContainer& mutable_container() const;

    std::vector<script_text> items() const;
    // Replaces all items in one toolkit call; a text the toolkit cannot take raises
    // before anything changes.
    void set_items(const std::vector<script_text>& texts) const;
    script_text selected_item() const;
    // std::invalid_argument "unknown item" when no item has the text (case ignored).
    void set_selected_item(const script_text& text) const;
    int selected_index() const;
    void set_selected_index(int index) const;
    script_text item(int index) const;
    void set_item(int index, const script_text& text) const;
    int item_count() const;

protected:
    // True for a list box made for multiple selection.
    bool multiple_selection() const;
    void check_index(int index) const;
};

} // namespace pelarn::py::gui
