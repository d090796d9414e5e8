// The drop-down choice scripts make (`combo_box` in Python): its script window and
// its accessor. Items can be replaced at any time; see items_ctrl_proxy.h.
#pragma once
#include <wx/choice.h>

#include "python/gui/items_ctrl_proxy.h"
#include "python/gui/py_selection_control.h"

namespace pelarn::py::gui {

// Fills and empties its item store while the drop-down watches an empty stand-in
// store. The toolkit's drop-down keeps one menu entry per item, each following the
// store it watches: every item added to or taken from that store made the existing
// entries react, so thousands of items took minutes. Swapped back, the store's
// entries are built once. Items are added this way only while nothing is selected,
// so what scripts see (items, selection, events) is unchanged.
class py_combo_box : public py_selection_control<wxChoice> {
public:
    py_combo_box() : py_selection_control(wxEVT_CHOICE) {}
    ~py_combo_box() override;

protected:
    int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                      wxClientDataType type) override;
    void DoClear() override;
#ifdef __WXGTK3__
    void GTKInsertComboBoxTextItem(unsigned int n, const wxString& text) override;
#endif

private:
    // The item store while the drop-down watches the stand-in; null otherwise.
    void* set_aside_store_ = nullptr;

    // False (nothing done) where the toolkit's calls are missing, or when items are
    // to be added to a box with a selection.
    bool set_store_aside(bool clearing);
    void take_store_back();
    // Empties the store while it is set aside.
    void empty_store();
};

class PELARN_SCRIPT_EXPORT combo_box_proxy : public items_ctrl_proxy {
public:
    using items_ctrl_proxy::items_ctrl_proxy;
    ~combo_box_proxy() override;
};

} // namespace pelarn::py::gui
