/*
 * Links the tabbed notebook a script makes with the toolkit's own. Script calls enter through
 * `notebook_proxy`, which checks the index and then works on the `py_notebook` behind it. Page
 * changes come back either as a toolkit event or, for a first page, from `insert_page`, and both
 * end in `report_page_change`, which fires `page_changed`. The changing flag set there ties the
 * two directions together: while it is on, inserting, deleting and selecting pages throw, and the
 * selection reads as the old one.
 */
#include "python/gui/notebook_proxy.h"

#include <stdexcept>

#include "python/gui/gui_module_order.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_deletion.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

py_notebook::py_notebook() { Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &py_notebook::on_page_changed, this); }

// Unbound before the members go: the toolkit's base destructor runs after `page_changed` is
// destroyed, so an event during that teardown must not reach the handler.
py_notebook::~py_notebook() { Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &py_notebook::on_page_changed, this); }

void py_notebook::on_page_changed(wxBookCtrlEvent& event)
{
    // Only this notebook's own changes: a notebook nested in a page sends its events
    // up through this one.
    if (event.GetEventObject() == this) report_page_change(event.GetOldSelection());
    // Skipped for a nested notebook's event too, so that it goes on to the windows further up.
    event.Skip();
}

void py_notebook::report_page_change(int previous)
{
    // Counted before the handlers run, so `insert_page` can tell by comparing counts whether an
    // event has already reported its change. The count is only tested for equality, so a wrap to 0
    // does no harm.
    ++reported_changes_;
    // Puts the old state back on every way out, also when a handler's exception passes through
    // `fire`. It restores the saved values instead of clearing them, so a report made inside
    // another one leaves the outer one still marked as running.
    struct reporting {
        py_notebook& book;
        const bool was_changing = book.changing_page_;
        const int was_previous = book.previous_selection_;
        ~reporting()
        {
            book.changing_page_ = was_changing;
            book.previous_selection_ = was_previous;
        }
    } scope{*this};
    // Both fields are set before the handlers run, because they read the selection through them:
    // on a change from page 2 to page 0, `selected_index` gives 2 inside a handler and 0 after it.
    changing_page_ = true;
    previous_selection_ = previous;
    fire(page_changed, this);
}

bool py_notebook::InsertPage(size_t index, wxWindow* page, const wxString& text, bool select, int image)
{
    const bool inserted = py_window<wxNotebook>::InsertPage(index, page, text, select, image);
    settle_size();
    return inserted;
}

bool py_notebook::SetPageText(size_t index, const wxString& text)
{
    const bool set = py_window<wxNotebook>::SetPageText(index, text);
    settle_size();
    return set;
}

notebook_proxy::~notebook_proxy() = default;

bool notebook_proxy::has_page(int index) const
{
    // With three pages 0 to 2 pass, while -1 and 3 fail; an empty notebook has no valid index.
    return index >= 0 && static_cast<std::size_t>(index) < notebook().GetPageCount();
}

// The gate for inserting, deleting and selecting. `set_page_text` does not pass it, since a new
// label moves no index.
py_notebook& notebook_proxy::changeable_notebook() const
{
    py_notebook& book = notebook();
    if (book.changing_page())
        PELARN_THROW(std::logic_error, "the pages cannot change while the notebook changes its page");
    return book;
}

void notebook_proxy::insert_page(int index, wxWindow* page, const script_text& text) const
{
    py_notebook& book = changeable_notebook();
    // An index equal to the page count appends: with three pages, 3 is accepted and 4 does
    // nothing. The gate above comes first, so during a page change even a bad index throws here,
    // unlike in `delete_page` and `set_selected_index`.
    if (index < 0 || static_cast<std::size_t>(index) > book.GetPageCount()) return;
    if (page->GetParent() != &book) PELARN_THROW(std::invalid_argument, "a page must be a child of the notebook");
    if (book.FindPage(page) != wxNOT_FOUND) PELARN_THROW(std::invalid_argument, "the window is a page already");
    const int before = book.GetSelection();
    // Selection and count are both taken before the insertion. If an empty notebook goes from -1
    // to 0 and the count has not moved, no event told the handlers, and the change is reported
    // below; if the count has moved, a second report would run them twice.
    const unsigned reported = book.reported_changes();
    // The toolkit's insertion reads '&' as a mnemonic mark and cuts the text at a tab;
    // its text setter keeps the text as given. A tab reads back as a script set it,
    // whether it came with the page or later. The page comes without a text, so that
    // a long one is laid out once.
    const wxString tab_text = to_toolkit_text(text);
    book.InsertPage(static_cast<std::size_t>(index), page, wxString(), false);
    book.SetPageText(static_cast<std::size_t>(index), tab_text);
    // The first page of a notebook without selection becomes selected without a
    // page-changed event from the toolkit; the handlers hear of it all the same.
    if (before == wxNOT_FOUND && book.GetSelection() != wxNOT_FOUND && book.reported_changes() == reported)
        book.report_page_change(wxNOT_FOUND);
}

void notebook_proxy::delete_page(int index) const
{
    if (!has_page(index)) return;
    py_notebook& book = changeable_notebook();
    // Fetched before the removal, after which the index names the following page or none.
    // `RemovePage` only detaches the window, so its destruction is left to `delete_script_window`.
    wxWindow* page = book.GetPage(static_cast<std::size_t>(index));
    book.RemovePage(static_cast<std::size_t>(index));
    delete_script_window(page);
}

void notebook_proxy::set_selected_index(int index) const
{
    if (!has_page(index)) return;
    py_notebook& book = changeable_notebook();
    // Assigning the page that is already selected does not reach the toolkit.
    if (index != book.GetSelection()) book.SetSelection(static_cast<std::size_t>(index));
}

script_text notebook_proxy::page_text(int index) const
{
    if (!has_page(index)) return {};
    return from_toolkit_text(notebook().GetPageText(static_cast<std::size_t>(index)));
}

void notebook_proxy::set_page_text(int index, const script_text& text) const
{
    if (!has_page(index)) return;
    notebook().SetPageText(static_cast<std::size_t>(index), to_toolkit_text(text));
}

namespace notebook_proxy_detail {

namespace pb = pybind11;

notebook_proxy make_notebook(const window_proxy& parent)
{
    wxWindow* w = parent.real_window();
    // Made in two steps: the constructor binds the event handler first, then `Create` makes the
    // real window under the parent, which owns it from then on.
    auto* book = new py_notebook();
    book->Create(w, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("notebook"));
    return notebook_proxy(book);
}

void export_notebook(pb::module_& m)
{
    using p = notebook_proxy;
    add_window_row(&script_window_row<py_notebook, notebook_proxy>);
    script_class<notebook_proxy, window_proxy>(m, "notebook")
        .def_static("new", &make_notebook, "Create a new notebook\n\n")
        .def("add_page", [](const p& b, const window_proxy& win, const script_text& text) {
                 // The page count as index is the highest one `insert_page` accepts, so the page
                 // goes last.
                 b.insert_page(static_cast<int>(b.notebook().GetPageCount()), win.real_window(), text);
             },
             pb::arg("win"), pb::arg("text"), "Add a notebook page window 'win' with label 'text'.")
        .def("insert_page", [](const p& b, int index, const window_proxy& win, const script_text& text) {
                 b.insert_page(index, win.real_window(), text);
             },
             pb::arg("index"), pb::arg("win"), pb::arg("text"),
             "Insert a notebook page window 'win' with label 'text' at 'index'.")
        .def("delete_page", &notebook_proxy::delete_page, pb::arg("index"),
             "Delete the 'index'th page and the window linked with it.")
        .def("remove_page", &notebook_proxy::delete_page, pb::arg("index"),
             "remove_page(index) -> None\n\nRemove the 'index'th page but doesn't delete the window linked with it.")
        .def_property("selected_index", &notebook_proxy::selected_index, &notebook_proxy::set_selected_index,
                      "Selected page index.")
        .def("page_text", &notebook_proxy::page_text, pb::arg("index"), "Returns the label text of the 'index'th page.")
        .def("set_page_text", &notebook_proxy::set_page_text, pb::arg("index"), pb::arg("text"),
             "Set 'index'th page text to 'text'")
        .def_property_readonly("page_count", [](const p& b) { return static_cast<int>(b.notebook().GetPageCount()); },
                               "Page count.")
        .def("connect_page_changed", [](const p& b, const pb::object& handler) {
                 py_notebook& book = b.notebook();
                 return connect_window_handler(book.page_changed, handler, &book);
             },
             "Connect an event handler called after selected page changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::notebook, export_notebook)

} // namespace notebook_proxy_detail

} // namespace pelarn::py::gui
