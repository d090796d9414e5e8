/*
 * Creates the list box that scripts use, reads its selection in ascending order and replaces that
 * selection as a whole. A script's index list becomes one flag per item in the accessor, and the
 * control then applies the flags: on GTK 3 through native calls on whole runs of items, otherwise
 * item by item through wx. Inserted items pass through an override that gives the native list a
 * cursor without changing what is selected. Both native paths use one table of function pointers,
 * filled on first use, and hold back the toolkit's events while they work.
 */
#include "python/gui/list_box_proxy.h"

#include <algorithm>
#include <cstddef>

#include <pybind11/stl.h>
#include <wx/wupdlock.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/list_argument.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"
#include "util/toolkit_symbol.h"

namespace pelarn::py::gui {

namespace list_box_proxy_detail {

// The toolkit's list calls the box makes itself, looked up in the running process
// (wx has loaded the toolkit); null where the toolkit has none, and then the box
// leaves the toolkit's own behaviour alone.
struct list_view_calls {
    using get_selection_call = void* (*)(void*);
    using unselect_all_call = void (*)(void*);
    using select_range_call = void (*)(void*, void*, void*);
    using new_path_call = void* (*)(int*, std::size_t);
    using free_path_call = void (*)(void*);
    using get_cursor_call = void (*)(void*, void**, void**);
    using set_cursor_call = void (*)(void*, void*, void*, int);
    // The signatures above are written by hand over void pointers, so the compiler cannot catch
    // one that differs from GTK's; callers test each pointer they need before the first call.
    get_selection_call get_selection = toolkit_symbol<get_selection_call>("gtk_tree_view_get_selection");
    unselect_all_call unselect_all = toolkit_symbol<unselect_all_call>("gtk_tree_selection_unselect_all");
    // GTK accepts a range only in multiple selection mode, and both end rows belong to it.
    select_range_call select_range = toolkit_symbol<select_range_call>("gtk_tree_selection_select_range");
    // The caller owns the path this returns and must release it with free_path.
    new_path_call new_path = toolkit_symbol<new_path_call>("gtk_tree_path_new_from_indicesv");
    free_path_call free_path = toolkit_symbol<free_path_call>("gtk_tree_path_free");
    get_cursor_call get_cursor = toolkit_symbol<get_cursor_call>("gtk_tree_view_get_cursor");
    set_cursor_call set_cursor = toolkit_symbol<set_cursor_call>("gtk_tree_view_set_cursor");
};

const list_view_calls& list_view()
{
    // The lookups run once, at the first call, so that call must come after wx has loaded the
    // toolkit.
    static const list_view_calls calls;
    return calls;
}

} // namespace list_box_proxy_detail

// Replaces the selection rather than adding to it. In a multiple-selection box the flags 0,1,1,0,1
// become two native calls, for rows 1 to 2 and 4 to 4; a single-selection box given the same flags
// selects row 4.
void py_list_box::select_exactly(const std::vector<bool>& flags)
{
    // Surplus flags are ignored, so no index below runs past the items.
    const int n = static_cast<int>(std::min<std::size_t>(flags.size(), GetCount()));
    // A single-selection box keeps the last item selected, as selecting the flagged
    // items one by one would leave it.
    if (!HasMultipleSelection()) {
        // Stays wxNOT_FOUND when nothing is flagged, and SetSelection then clears the selection.
        int last = wxNOT_FOUND;
        for (int i = 0; i < n; ++i)
            if (flags[static_cast<std::size_t>(i)]) last = i;
        if (last != GetSelection()) SetSelection(last);
        return;
    }
#ifdef __WXGTK3__
    const list_box_proxy_detail::list_view_calls& gtk = list_box_proxy_detail::list_view();
    // If one call is missing, or there is no native list, control falls through to the wx loop at
    // the end.
    if (gtk.get_selection && gtk.unselect_all && gtk.new_path && gtk.free_path && gtk.select_range && m_treeview) {
        void* selection = gtk.get_selection(m_treeview);
        // From here to GTKEnableEvents nothing may return early, or the box would stay deaf to the
        // user's own selections.
        GTKDisableEvents();
        // Starting from nothing selected means that only flagged runs need a call.
        gtk.unselect_all(selection);
        // One call per run of flagged items.
        for (int first = 0; first < n;) {
            if (!flags[static_cast<std::size_t>(first)]) {
                ++first;
                continue;
            }
            // The index of the last flagged item in the run, inclusive as select_range expects.
            int last = first;
            while (last + 1 < n && flags[static_cast<std::size_t>(last + 1)]) ++last;
            // A path of one index names a row of a flat list. Both paths belong to this loop and
            // are freed once the range is selected.
            void* from = gtk.new_path(&first, 1);
            void* to = gtk.new_path(&last, 1);
            gtk.select_range(selection, from, to);
            gtk.free_path(from);
            gtk.free_path(to);
            first = last + 1;
        }
        GTKEnableEvents();
        // What the box compares a user's next selection with.
        UpdateOldSelections();
        return;
    }
#endif
    // In a multiple-selection box SetSelection adds to what is already selected, so unflagged
    // items have to be deselected one by one.
    for (int i = 0; i < n; ++i) {
        if (flags[static_cast<std::size_t>(i)])
            SetSelection(i);
        else if (IsSelected(i))
            Deselect(i);
    }
}

// The wx insertion comes first because the cursor needs an existing row; its result is passed on
// unchanged.
int py_list_box::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** client_data,
                               wxClientDataType type)
{
    const int last = wxListBox::DoInsertItems(items, pos, client_data, type);
    park_cursor();
    return last;
}

// Does nothing if the list already has a cursor, so later insertions do not move it.
void py_list_box::park_cursor()
{
#ifdef __WXGTK3__
    if (HasMultipleSelection() || IsEmpty() || !m_treeview) return;
    const list_box_proxy_detail::list_view_calls& gtk = list_box_proxy_detail::list_view();
    if (!gtk.get_cursor || !gtk.set_cursor || !gtk.new_path || !gtk.free_path || !gtk.get_selection ||
        !gtk.unselect_all)
        return;
    void* cursor = nullptr;
    // GTK hands back a copy of the path, which must be freed although only its presence matters
    // here; the column is not asked for.
    gtk.get_cursor(m_treeview, &cursor, nullptr);
    if (cursor) {
        gtk.free_path(cursor);
        return;
    }
    // Placing the cursor selects its row: on the selected row that changes nothing,
    // elsewhere the selection is emptied again, all without events.
    const int selected = GetSelection();
    // With row 3 selected the cursor goes to row 3; with no selection it goes to row 0, which is
    // unselected again below.
    int row = selected == wxNOT_FOUND ? 0 : selected;
    cursor = gtk.new_path(&row, 1);
    GTKDisableEvents();
    gtk.set_cursor(m_treeview, cursor, nullptr, 0);
    // Emptying the selection leaves the cursor in place, which is the state wanted.
    if (selected == wxNOT_FOUND) gtk.unselect_all(gtk.get_selection(m_treeview));
    GTKEnableEvents();
    gtk.free_path(cursor);
#endif
}

list_box_proxy::~list_box_proxy() = default;

// Works for both kinds of box: a single-selection one yields at most one index. The sort provides
// the ascending order, whatever order wx reports.
std::vector<int> list_box_proxy::selected_indices() const
{
    wxArrayInt selections;
    real_window_as<wxListBox>()->GetSelections(selections);
    std::vector<int> indices(selections.begin(), selections.end());
    std::sort(indices.begin(), indices.end());
    return indices;
}

// Duplicates and order do not matter, since the list is reduced to flags: with 5 items, 3, 1, 3, 9
// and -1 give the flags 0,1,0,1,0. A single-selection box then keeps item 3, the highest, not the
// last one listed.
void list_box_proxy::set_selected_indices(const std::vector<int>& indices) const
{
    auto* list = real_window_as<py_list_box>();
    const int n = static_cast<int>(list->GetCount());
    std::vector<bool> selected(static_cast<std::size_t>(n), false);
    for (int i : indices) {
        // The lower bound matters as much as the upper: a negative index cast to size_t would land
        // far outside the vector.
        if (i >= 0 && i < n) selected[static_cast<std::size_t>(i)] = true;
    }
    // Holds back repainting until the function returns, so the intermediate states are not drawn.
    const wxWindowUpdateLocker frozen(list);
    list->select_exactly(selected);
}

// The texts follow the order of selected_indices, so the two lists match position by position.
std::vector<script_text> list_box_proxy::selected_items() const
{
    auto* list = real_window_as<wxListBox>();
    std::vector<script_text> texts;
    for (int i : selected_indices()) texts.push_back(from_toolkit_text(list->GetString(static_cast<unsigned>(i))));
    return texts;
}

namespace list_box_proxy_detail {

namespace pb = pybind11;

// The control is created empty and filled through set_items, so the first items take the same path
// as later replacements, including the text conversion.
list_box_proxy make_list_box(const window_proxy& parent, const list_argument<script_text>& items, bool multiple)
{
    wxWindow* w = parent.real_window();
    // Not deleted here: as with other wx child windows, the parent destroys it.
    auto* list = new py_list_box();
    list->Create(w, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                 (multiple ? wxLB_EXTENDED : wxLB_SINGLE) | wxLB_NEEDED_SB | wxHSCROLL, wxDefaultValidator,
                 wxT("listBox"));
    const list_box_proxy proxy(list);
    proxy.set_items(items.values);
    return proxy;
}

void export_list_box(pb::module_& m)
{
    using p = list_box_proxy;
    add_window_row(&script_window_row<py_list_box, list_box_proxy>);
    // Both the `items` argument and the `selected_indices` setter take list_argument, so a tuple
    // fails the argument match.
    script_class<list_box_proxy, items_ctrl_proxy>(m, "list_box")
        .def_static("new", &make_list_box, pb::arg("parent"), pb::arg("items") = list_argument<script_text>(),
                    pb::arg("multiple") = false,
                    "staticmethod new(parent, items = [], multiple = False)\n\nCreates a new listbox with 'items'. If "
                    "'multiple' is True multiple items can be selected.")
        .def_property("selected_indices", [](const p& l) { return l.selected_indices(); },
                      [](const p& l, const list_argument<int>& indices) { l.set_selected_indices(indices.values); },
                      "Get a new list of selected item indices.")
        .def_property_readonly("selected_items", [](const p& l) { return l.selected_items(); },
                               "Get a new list of selected items.")
        .def("connect_selection_changed", [](const p& l, const pb::object& handler) {
                 // The signal is a member of the control, not of the accessor, so the connection
                 // is made on the window itself.
                 auto* list = l.real_window_as<py_list_box>();
                 return connect_window_handler(list->selection_changed, handler, list);
             },
             "Connect an event handler called after selection changed.");
}

// pybind11 needs the base class registered before a class derived from it, so this must run after
// the registration of items_ctrl_proxy.
PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::items_controls + 3, export_list_box)

} // namespace list_box_proxy_detail

} // namespace pelarn::py::gui
