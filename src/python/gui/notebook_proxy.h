// The tabbed page container scripts make (`notebook` in Python): its script window
// and its accessor.
//
// Rule: page indices are checked before the toolkit sees them (it asserts on most
// and crashes on a bad `DeletePage`): an index out of range raises nothing and
// changes nothing, and `page_text` gives "". `page_changed` handlers run before the
// notebook records the change: inside them `selected_index` reads the page selected
// before (-1 when there was none), also when the first page of an empty notebook
// becomes selected, which the toolkit does without a page-changed event of its own.
// While the notebook reports a page change its handlers may not change its pages or
// selection (RuntimeError): the toolkit is in the middle of the switch and goes on
// with the old indices afterwards. A page must be a child of the notebook and can be
// a page once. Deleting or removing a page takes it out at once and destroys its
// window the way a script's `delete` does (accessors cleared now, destroyed at
// idle), so a handler of a control on that page can delete its own page.
#pragma once
#include <wx/notebook.h>

#include "python/gui/py_window.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_proxy.h"

namespace pelarn::py::gui {

class py_notebook : public py_window<wxNotebook> {
public:
    py_notebook();
    ~py_notebook() override;

    window_signal page_changed;
    // True while `page_changed` runs.
    bool changing_page() const { return changing_page_; }
    // The selection as scripts read it: while `page_changed` runs, the page selected
    // before the change.
    int reported_selection() const { return changing_page_ ? previous_selection_ : GetSelection(); }
    // Runs `page_changed` for a change from `previous` to the current page.
    void report_page_change(int previous);
    // How many page changes have been reported so far.
    unsigned reported_changes() const { return reported_changes_; }

    // A new tab or a longer tab text widens what the notebook needs: it settles its
    // size at once, before the toolkit lays it out.
    bool InsertPage(size_t index, wxWindow* page, const wxString& text, bool select = false,
                    int image = NO_IMAGE) override;
    bool SetPageText(size_t index, const wxString& text) override;

private:
    // Fires `page_changed` and lets the toolkit go on.
    void on_page_changed(wxBookCtrlEvent& event);

    bool changing_page_ = false;
    int previous_selection_ = wxNOT_FOUND;
    unsigned reported_changes_ = 0;
};

class PELARN_SCRIPT_EXPORT notebook_proxy : public window_proxy {
public:
    using window_proxy::window_proxy;
    ~notebook_proxy() override;

    py_notebook& notebook() const { return *real_window_as<py_notebook>(); }
    void insert_page(int index, wxWindow* page, const script_text& text) const;
    void delete_page(int index) const;
    int selected_index() const { return notebook().reported_selection(); }
    void set_selected_index(int index) const;
    script_text page_text(int index) const;
    void set_page_text(int index, const script_text& text) const;

private:
    // True when `index` names a page.
    bool has_page(int index) const;
    // The notebook, when its pages may change now.
    py_notebook& changeable_notebook() const;
};

} // namespace pelarn::py::gui
