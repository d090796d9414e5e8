// The drop-down choice scripts make (`combo_box` in Python): its script window and
// its accessor. Items can be replaced at any time; see items_ctrl_proxy.h.
#pragma once
#include <wx/odcombo.h>

#include "python/gui/items_ctrl_proxy.h"
#include "python/gui/py_selection_control.h"

namespace pelarn::py::gui {

// A read-only owner-drawn combo box rather than the toolkit's native drop-down: the
// native one keeps a menu entry per item and sizes, shows and pops up in time growing
// with the square of the items (thousands of items froze the program for minutes),
// and its list form fails past the display's largest window. This one draws only the
// rows in view, so filling, showing and popping up take time linear in the items.
//
// It sizes, draws its closed field and reports as the native one did, where the
// owner-drawn control on its own would not:
// - its best size fits its widest item after every change of the items or their
//   texts (the owner-drawn control measures its items but keeps the size it was
//   given when it was made, empty);
// - the closed field shows the selected text in the field's own colours with a focus
//   frame while the box has the keyboard focus (the owner-drawn control fills the
//   focused field with the selection colour, a solid bar when nothing is selected);
// - renaming the selected item shows the new text in the closed field;
// - a pick reports as a combo box event where the native one sent a choice event,
//   and only when it changed the selection: the drop-down reports every pick, the
//   item already shown included.
class py_combo_box : public py_selection_control<wxOwnerDrawnComboBox> {
public:
    py_combo_box() : py_selection_control(wxEVT_COMBOBOX) {}

    // Pixels between the field's frame and its text, on either side.
    static constexpr int text_margin = 8;

    void SetString(unsigned int n, const wxString& text) override;
    void Select(int n) override;

protected:
    int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** client_data,
                      wxClientDataType type) override;
    void DoClear() override;
    wxSize DoGetBestSize() const override;
    void PrepareBackground(wxDC& dc, const wxRect& rect, int flags) const override;
    bool is_change() override;

private:
    // The selection as the user last saw it settle: set by a script, emptied with the
    // items, or reported to the handlers.
    int settled_ = wxNOT_FOUND;
};

class PELARN_SCRIPT_EXPORT combo_box_proxy : public items_ctrl_proxy {
public:
    using items_ctrl_proxy::items_ctrl_proxy;
    ~combo_box_proxy() override;
};

} // namespace pelarn::py::gui
