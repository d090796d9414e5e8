// The Python classes of script-made sizers (`sizer`, `box_sizer`,
// `static_box_sizer`, `grid_sizer`, `flex_grid_sizer`, `flex_sizer_grow_mode`) and
// the `set_sizer` member of `window`, which hands a sizer to a window.
//
// Overloads are registered in reverse, the last form of each name first: that is
// the order in which the forms are tried, so a grid factory given two ints takes
// them as columns and vertical gap.
#include <stdexcept>

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/window.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/py_sizer_base.h"
#include "python/gui/sizer_proxy.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_proxy.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

namespace sizer_export_detail {

namespace pb = pybind11;

// The toolkit's box sizers take their direction as an int, while the enum type also has values
// such as wxBOTH. Only the two single directions get through. The factories below call this before
// the sizer's constructor runs, so a refused value leaves nothing to release.
int checked_box_orientation(wxOrientation orient)
{
    if (orient != wxHORIZONTAL && orient != wxVERTICAL)
        PELARN_THROW(std::invalid_argument, "a box sizer is horizontal or vertical");
    return orient;
}

// Shared by the grid factories and the property setters. A count of 0 means that the toolkit works
// it out from the items, so one of the two may be 0 but not both: (0, 3) passes, (0, 0) throws. A
// setter that changes one value passes harmless values for the ones it does not test.
void check_grid(int rows, int cols, int vgap, int hgap)
{
    if (rows < 0 || cols < 0) PELARN_THROW(std::invalid_argument, "rows and columns cannot be negative");
    if (rows == 0 && cols == 0) PELARN_THROW(std::invalid_argument, "a grid sizer needs rows or columns");
    if (vgap < 0 || hgap < 0) PELARN_THROW(std::invalid_argument, "gaps cannot be negative");
}

// The cast is unchecked: it relies on the proxy having been made over a grid sizer, as the
// factories below do. It also holds for flex grids, because wxFlexGridSizer derives from
// wxGridSizer. The lookup through `real_sizer` throws once the sizer is deleted, so call this for
// each access and do not keep the reference.
wxGridSizer& grid_of(const grid_sizer_proxy& p) { return *static_cast<wxGridSizer*>(p.real_sizer()); }
// Only for proxies made over a flex grid. A plain grid sizer behind this cast would be undefined
// behaviour, which the parameter type guards against.
wxFlexGridSizer& flex_of(const flex_grid_sizer_proxy& p) { return *static_cast<wxFlexGridSizer*>(p.real_sizer()); }

// With a count of 3 the indices 0 to 2 pass and 3 throws; with a count of 0 an index of 7 passes
// as well. A negative index throws whatever the count is. `what` goes into the message, as
// "column" or "row".
void check_growable(int index, int count, const char* what)
{
    // A grid whose count of that kind follows from its items accepts any index.
    if (index < 0 || (count > 0 && index >= count)) PELARN_THROW(std::out_of_range, std::string("invalid ") + what + " index");
}

// Every window laid out by the sizer (nested sizers included) must be a child of the
// window that will hold it, or of a static box of the sizers: the toolkit places
// children only.
void check_item_parents(wxSizer& sizer, wxWindow* holder)
{
    // A static box sizer may lay out windows made as children of its static box as well as
    // children of the holder. For other sizers `box` stays null and the holder is the only parent
    // accepted.
    auto* box_sizer = dynamic_cast<wxStaticBoxSizer*>(&sizer);
    const wxWindow* box = box_sizer ? box_sizer->GetStaticBox() : nullptr;
    for (wxSizerItem* item : sizer.GetChildren()) {
        // An item holds a window, a nested sizer or plain space. Space takes neither branch, as it
        // has no parent to check.
        if (wxWindow* w = item->GetWindow()) {
            if (w->GetParent() != holder && (!box || w->GetParent() != box))
                PELARN_THROW(std::invalid_argument, "a window laid out by the sizer is not a child of the window");
        } else if (wxSizer* nested = item->GetSizer()) {
            check_item_parents(*nested, holder);
        }
    }
}

// Both checks run before the window is touched, so a refused sizer leaves the window with the
// layout it had. The first refuses a sizer that is an item of another sizer or that belongs to
// another window; the second refuses windows with the wrong parent.
void set_sizer(const window_proxy& window, const sizer_proxy& sizer, bool fit, bool delete_old)
{
    wxWindow* w = window.real_window();
    wxSizer* s = sizer.sizer_for_window(w);
    check_item_parents(*s, w);
    // Read before the change: afterwards `GetSizer` returns the new sizer and the old one could no
    // longer be handed back to its accessors.
    wxSizer* old = w->GetSizer();
    // Setting the sizer the window already has is allowed, and then `delete_old` is masked out, so
    // that the sizer being set is never the one deleted. The fitting form also resizes the window
    // and sets its minimum size from the sizer.
    if (fit)
        w->SetSizerAndFit(s, delete_old && old != s);
    else
        w->SetSizer(s, delete_old && old != s);
    // The window let go of its old sizer without deleting it: back to its accessors.
    if (old && old != s && !delete_old) py_sizer_base::release_if_unowned(old);
}

// The lambdas are thin: they turn script arguments into toolkit pointers and forward to
// `sizer_proxy`, where indices and ownership are checked. `real_window` and `real_sizer` are asked
// anew on each call, since the toolkit object can go away while the Python object lives on.
void export_sizer_class(pb::module_& m)
{
    using s = sizer_proxy;
    script_class<sizer_proxy>(m, "sizer")
        // add: space, sizer, window (tried in this order).
        .def("add", [](const s& p, int width, int height, int proportion, int flag, int border) {
                 // Adding is inserting at the index one past the last item, which the insert
                 // methods accept: with three items the new one goes in at index 3.
                 p.insert_space(p.item_count(), width, height, proportion, flag, border);
             },
             pb::arg("width"), pb::arg("height"), pb::arg("proportion") = 0, pb::arg("flag") = 0,
             pb::arg("border") = 0, "Add an emptys space.")
        .def("add", [](const s& p, const sizer_proxy& item, int proportion, int flag, int border) {
                 // The nested sizer must be free: `insert_sizer` throws when a window or another
                 // sizer holds it, or when it contains this one.
                 p.insert_sizer(p.item_count(), item, proportion, flag, border);
             },
             pb::arg("sizer"), pb::arg("proportion") = 0, pb::arg("flag") = 0, pb::arg("border") = 0, "Add a sizer.")
        .def("add", [](const s& p, const window_proxy& win, int proportion, int flag, int border) {
                 // A window can be in one sizer at a time, so moving it to another takes a
                 // `detach` first; otherwise `insert_window` throws.
                 p.insert_window(p.item_count(), win.real_window(), proportion, flag, border);
             },
             pb::arg("win"), pb::arg("proportion") = 0, pb::arg("flag") = 0, pb::arg("border") = 0, "Add a window.")
        .def("insert", [](const s& p, int index, int width, int height, int proportion, int flag, int border) {
                 // The accepted indices run from 0 to the item count, the end included. With three
                 // items, 0 puts the space first, 3 puts it last, and -1 or 4 raises an
                 // out-of-range error.
                 p.insert_space(index, width, height, proportion, flag, border);
             },
             pb::arg("index"), pb::arg("width"), pb::arg("height"), pb::arg("proportion") = 0, pb::arg("flag") = 0,
             pb::arg("border") = 0, "Insert an emptys space.")
        .def("insert", [](const s& p, int index, const sizer_proxy& item, int proportion, int flag, int border) {
                 p.insert_sizer(index, item, proportion, flag, border);
             },
             pb::arg("index"), pb::arg("sizer"), pb::arg("proportion") = 0, pb::arg("flag") = 0, pb::arg("border") = 0,
             "Insert a sizer.")
        .def("insert", [](const s& p, int index, const window_proxy& win, int proportion, int flag, int border) {
                 p.insert_window(index, win.real_window(), proportion, flag, border);
             },
             pb::arg("index"), pb::arg("win"), pb::arg("proportion") = 0, pb::arg("flag") = 0, pb::arg("border") = 0,
             "Insert a window.")
        .def("clear", [](const s& p, bool delete_windows) { p.clear(delete_windows); },
             pb::arg("delete_windows") = false,
             "Clear all sizer items. If 'delete_windows' is True all windows are destroyed.")
        .def("detach", [](const s& p, int index) { return p.detach(index); }, pb::arg("index"),
             "Detach 'index'th item.")
        .def("detach", [](const s& p, const sizer_proxy& item) { return p.detach(item); }, pb::arg("sizer"),
             "Detach a sizer without destroying it.")
        .def("detach", [](const s& p, const window_proxy& win) { return p.detach(win.real_window()); },
             pb::arg("win"), "Detach a window without destroying it.")
        .def("remove", [](const s& p, int index) { return p.remove(index); }, pb::arg("index"),
             "Remove 'index'th item.")
        .def("remove", [](const s& p, const sizer_proxy& item) { return p.remove(item); }, pb::arg("sizer"),
             "Remove a sizer and destroy it.")
        .def("replace", [](const s& p, const sizer_proxy& old_sizer, const sizer_proxy& new_sizer,
                           bool recursive) { return p.replace(old_sizer, new_sizer, recursive); },
             pb::arg("old_sizer"), pb::arg("new_sizer"), pb::arg("recursive") = false,
             "Replace 'old_sizer' with 'new_sizer'. If 'recursive' is True recursive search is done to find "
             "'old_sizer'.")
        .def("replace", [](const s& p, const window_proxy& old_win, const window_proxy& new_win,
                           bool recursive) { return p.replace(old_win.real_window(), new_win.real_window(), recursive); },
             pb::arg("old_win"), pb::arg("new_win"), pb::arg("recursive") = false,
             "Replace 'old_win' with 'new_win'. If 'recursive' is True recursive search is done to find 'old_win'.")
        .def("show", [](const s& p, int index, bool show) { return p.show(index, show); }, pb::arg("index"),
             pb::arg("show") = true, "Show or hide 'i'th item. ")
        .def("show", [](const s& p, const sizer_proxy& item, bool show, bool recursive) {
                 // `recursive` makes the toolkit look for the item inside nested sizers too. The
                 // result tells whether the item was found, not whether its visibility changed.
                 return p.show(item, show, recursive);
             },
             pb::arg("sizer"), pb::arg("show") = true, pb::arg("recursive") = false,
             "Show or hide the given sizer. If 'recursive' is true subsizers are also shown.")
        .def("show", [](const s& p, const window_proxy& win, bool show, bool recursive) {
                 return p.show(win.real_window(), show, recursive);
             },
             pb::arg("win"), pb::arg("show") = true, pb::arg("recursive") = false,
             "Show or hide the given window. If 'recursive' is true subsizers are also shown.")
        .def("hide", [](const s& p, int index) { return p.show(index, false); }, pb::arg("index"),
             "Hide 'index'th item.layout() must be called after hide() call.")
        .def("hide", [](const s& p, const sizer_proxy& item, bool recursive) { return p.show(item, false, recursive); },
             pb::arg("sizer"), pb::arg("recursive") = false,
             "Hide the given sizer. If 'recursive' is True subitems also hidden.layout() must be called after hide() "
             "call.")
        .def("hide", [](const s& p, const window_proxy& win, bool recursive) {
                 // Hiding is `show` with false, so the search and the result are the same: false
                 // means that the window was not found.
                 return p.show(win.real_window(), false, recursive);
             },
             pb::arg("win"), pb::arg("recursive") = false,
             "Hide the given window. If 'recursive' is True subitems also hidden.layout() must be called after hide() "
             "call.")
        .def("is_shown", [](const s& p, int index) { return p.is_shown(index); }, pb::arg("index"),
             "Is the i'th item is shown?")
        .def("is_shown", [](const s& p, const sizer_proxy& item) { return p.is_shown(item); }, pb::arg("sizer"),
             "Is the given sizer is shown?")
        .def("is_shown", [](const s& p, const window_proxy& win) { return p.is_shown(win.real_window()); },
             pb::arg("win"), "Is the given window is shown?")
        .def("layout", [](const s& p) { p.real_sizer()->Layout(); }, "Force layout of child windows and sizers anew.")
        .def("fit", [](const s& p, const window_proxy& win) { return p.real_sizer()->Fit(win.real_window()); },
             pb::arg("win"), "Resize a window to match the sizer's minimal size.")
        .def("set_size_hints", [](const s& p, const window_proxy& win) { p.real_sizer()->SetSizeHints(win.real_window()); },
             pb::arg("win"), "Calls 'fit(win)' and set minimum size of 'win'.")
        .def("set_dimension", [](const s& p, int x, int y, int width, int height) {
                 // Only the size is checked. The position may be negative, and a width or height
                 // of 0 passes.
                 if (width < 0 || height < 0) PELARN_THROW(std::invalid_argument, "a dimension cannot be negative");
                 p.real_sizer()->SetDimension(x, y, width, height);
             },
             pb::arg("x"), pb::arg("y"), pb::arg("width"), pb::arg("height"), "Force the sizer to take the given dimension.")
        .def_property_readonly("size", [](const s& p) { return p.real_sizer()->GetSize(); }, "Curent size of the sizer.")
        .def_property_readonly("pos", [](const s& p) { return p.real_sizer()->GetPosition(); },
                               "Current position of the sizer.")
        .def_property("min_size", [](const s& p) { return p.real_sizer()->GetMinSize(); },
                      [](const s& p, const wxSize& size) { p.real_sizer()->SetMinSize(size); },
                      "Get or set minimmu size of the sizer.");
}

// `box_sizer` is registered before `static_box_sizer` because the second names the first as its
// base, and pybind11 refuses a base class it does not know yet.
void export_box_sizers(pb::module_& m)
{
    script_class<box_sizer_proxy, sizer_proxy>(m, "box_sizer")
        .def_static("new", [](wxOrientation orient) {
                        // The new sizer goes straight into a proxy, whose constructor takes the
                        // first reference. From then on the accessors keep it alive until a window
                        // or another sizer holds it.
                        return box_sizer_proxy(new py_box_sizer(checked_box_orientation(orient)));
                    },
                    pb::arg("orient"),
                    "Creates a new box sizer. 'orient' is 'orientation.horizontal' or 'orientation.vertical'.")
        .def_property_readonly("orientation", [](const box_sizer_proxy& p) {
                                   // The toolkit returns a plain int, and the cast gives scripts
                                   // the enum back. `static_box_sizer` inherits this property; the
                                   // cast to wxBoxSizer holds there too, because wxStaticBoxSizer
                                   // derives from it.
                                   return static_cast<wxOrientation>(static_cast<wxBoxSizer*>(p.real_sizer())->GetOrientation());
                               },
                               "Orientation of the sizer.");

    script_class<static_box_sizer_proxy, box_sizer_proxy>(m, "static_box_sizer")
        .def_static("new", [](wxOrientation orient, const window_proxy& parent, const script_text& label) {
                        // Everything that can refuse the arguments comes first: the orientation,
                        // then the parent window, which may already be gone. The sizer's
                        // constructor makes a real static box inside the parent, so a failure
                        // after it would leave a visible window behind.
                        const int o = checked_box_orientation(orient);
                        wxWindow* w = parent.real_window();
                        return static_box_sizer_proxy(new py_static_box_sizer(o, w, to_toolkit_text(label)));
                    },
                    pb::arg("orient"), pb::arg("parent"), pb::arg("label"),
                    "Create a new static box sizer. 'parent' is the parent window of the static box and 'label' is the "
                    "label of the static box.");
}

// The columns form first: it is the one tried first.
template <class Proxy, class Sizer, class Class>
void define_grid_factories(Class& cls, const char* cols_doc, const char* rows_doc)
{
    // `new(3, 5)` is three columns with a vertical gap of 5, and `new(2, 3, 4)` is two columns
    // with gaps of 3 and 4. A call reaches the other form with a fourth argument or with the
    // keyword `rows`, which this one does not have.
    cls.def_static("new", [](int cols, int vgap, int hgap) {
                       // A column count of 0 is accepted here: the toolkit's constructor then
                       // makes a grid of one row. The check is told the same, one row, so that it
                       // does not refuse the pair. With 3 columns it tests (0, 3).
                       check_grid(cols == 0 ? 1 : 0, cols, vgap, hgap);
                       return Proxy(new Sizer(cols, vgap, hgap));
                   },
                   pb::arg("cols"), pb::arg("vgap") = 0, pb::arg("hgap") = 0, cols_doc);
    cls.def_static("new", [](int rows, int cols, int vgap, int hgap) {
                       // When both counts are given, the grid has a fixed capacity: 2 rows and 3
                       // columns take six items, and the toolkit's complaint about a seventh is
                       // raised as an exception by the insert methods. With either count 0 the
                       // grid grows with its items.
                       check_grid(rows, cols, vgap, hgap);
                       return Proxy(new Sizer(rows, cols, vgap, hgap));
                   },
                   pb::arg("rows"), pb::arg("cols"), pb::arg("vgap") = 0, pb::arg("hgap") = 0, rows_doc);
}

// The plain grid class comes first, as the base of the flex one, which inherits its `cols`,
// `rows`, `hgap` and `vgap` properties.
void export_grid_sizers(pb::module_& m)
{
    using g = grid_sizer_proxy;
    script_class<grid_sizer_proxy, sizer_proxy> grid(m, "grid_sizer");
    define_grid_factories<grid_sizer_proxy, py_grid_sizer>(grid, "Create a new grid sizer with 'cols' columns.",
                                                           "Create a new grid sizer with 'rows' rows and 'cols' "
                                                           "columns.If either of 'rows' or 'cols' is 0 it is calculated "
                                                           "from total number of items.");
    // Reads back the count as it was set, so 0 when the columns follow from the number of items.
    grid.def_property("cols", [](const g& p) { return grid_of(p).GetCols(); },
                      [](const g& p, int cols) {
                          // The new count is tested together with the current row count, which
                          // makes the order of two assignments matter. To turn a grid of 3 columns
                          // and 0 rows into one of 2 rows, set `rows` to 2 first and then `cols`
                          // to 0; the other way round passes through (0, 0) and throws.
                          check_grid(grid_of(p).GetRows(), cols, 0, 0);
                          grid_of(p).SetCols(cols);
                      },
                      "Column count.")
        .def_property("rows", [](const g& p) { return grid_of(p).GetRows(); },
                      [](const g& p, int rows) {
                          // The mirror of the `cols` setter: `rows` can be set to 0 only while the
                          // column count is not 0.
                          check_grid(rows, grid_of(p).GetCols(), 0, 0);
                          grid_of(p).SetRows(rows);
                      },
                      "Row count.")
        .def_property("hgap", [](const g& p) { return grid_of(p).GetHGap(); },
                      [](const g& p, int gap) {
                          // The counts 1 and 0 are there only to satisfy the test on rows and
                          // columns, so that the gap alone decides.
                          check_grid(1, 0, 0, gap);
                          grid_of(p).SetHGap(gap);
                      },
                      "Horizontal gap between cells.")
        .def_property("vgap", [](const g& p) { return grid_of(p).GetVGap(); },
                      [](const g& p, int gap) {
                          // The vertical gap is the third argument of `check_grid` and the
                          // horizontal one the fourth, the order the toolkit's constructors use as
                          // well.
                          check_grid(1, 0, gap, 0);
                          grid_of(p).SetVGap(gap);
                      },
                      "Vertical gap between cells.");

    // Registered ahead of the flex grid class, whose `non_flexible_grow_mode` property takes and
    // returns this type.
    script_enum<wxFlexSizerGrowMode>(m, "flex_sizer_grow_mode")
        .value("none", wxFLEX_GROWMODE_NONE)
        .value("specified", wxFLEX_GROWMODE_SPECIFIED)
        .value("all", wxFLEX_GROWMODE_ALL);

    using f = flex_grid_sizer_proxy;
    script_class<flex_grid_sizer_proxy, grid_sizer_proxy> flex(m, "flex_grid_sizer");
    // The same two forms as for the plain grid, with the flex proxy and sizer types, so the rules
    // on counts and gaps are the same too.
    define_grid_factories<flex_grid_sizer_proxy, py_flex_grid_sizer>(
        flex, "Create a new flex grid sizer with 'cols' columns.",
        "Create a new flex grid sizer with 'rows' rows and 'cols' columns.If either of 'rows' or 'cols' is 0 it is "
        "calculated from total number of items.");
    flex.def("add_growable_col", [](const f& p, int index, int proportion) {
                 // `GetCols` gives the count as it was set. In a grid made with rows only it is 0,
                 // so a column can be marked growable before any item is added.
                 check_growable(index, flex_of(p).GetCols(), "column");
                 if (proportion < 0) PELARN_THROW(std::invalid_argument, "a proportion cannot be negative");
                 // The toolkit asserts when a column that is already growable is added again, and
                 // no scope catches asserts here. A second call therefore does nothing and the
                 // column keeps its first proportion; to change it, remove the column and add it
                 // again.
                 if (!flex_of(p).IsColGrowable(index)) flex_of(p).AddGrowableCol(index, proportion);
             },
             pb::arg("index"), pb::arg("proportion"), "Set 'index'th column growable with 'proportion'.")
        .def("remove_growable_col", [](const f& p, int index) {
                 check_growable(index, flex_of(p).GetCols(), "column");
                 // Removing a column that is not growable does nothing, since the toolkit would
                 // assert on it.
                 if (flex_of(p).IsColGrowable(index)) flex_of(p).RemoveGrowableCol(index);
             },
             pb::arg("index"), "Unset 'index'th column growable.")
        .def("add_growable_row", [](const f& p, int index, int proportion) {
                 // A grid made with `new(3)` has a row count of 0, so row 5 is accepted even while
                 // the grid is empty. With 2 rows set, only 0 and 1 are.
                 check_growable(index, flex_of(p).GetRows(), "row");
                 if (proportion < 0) PELARN_THROW(std::invalid_argument, "a proportion cannot be negative");
                 if (!flex_of(p).IsRowGrowable(index)) flex_of(p).AddGrowableRow(index, proportion);
             },
             pb::arg("index"), pb::arg("proportion"), "Set 'index'th row growable with 'proportion'.")
        .def("remove_growable_row", [](const f& p, int index) {
                 check_growable(index, flex_of(p).GetRows(), "row");
                 // The same guard as for columns: the toolkit is asked only about a row it knows
                 // as growable.
                 if (flex_of(p).IsRowGrowable(index)) flex_of(p).RemoveGrowableRow(index);
             },
             pb::arg("index"), "Unset 'index'th row growable.")
        .def_property("flexible_direction",
                      [](const f& p) { return static_cast<wxOrientation>(flex_of(p).GetFlexibleDirection()); },
                      [](const f& p, wxOrientation direction) {
                          // Unlike a box sizer, a flex grid may be flexible in both directions at
                          // once, so wxBOTH is a valid value here.
                          if (direction != wxHORIZONTAL && direction != wxVERTICAL && direction != wxBOTH)
                              PELARN_THROW(std::invalid_argument, "invalid direction");
                          flex_of(p).SetFlexibleDirection(direction);
                      },
                      "Flexibly growable direction.")
        .def_property("non_flexible_grow_mode", [](const f& p) { return flex_of(p).GetNonFlexibleGrowMode(); },
                      [](const f& p, wxFlexSizerGrowMode mode) {
                          // The three modes are consecutive enum values, so the first and the last
                          // of them bound the valid range.
                          require_enum_value(mode, wxFLEX_GROWMODE_NONE, wxFLEX_GROWMODE_ALL);
                          flex_of(p).SetNonFlexibleGrowMode(mode);
                      },
                      "Growing mode for not flexibly growable direction.");
}

// Adds a method to a class that is already registered. The module must have its `window` class by
// now, or the attribute lookup raises.
void export_set_sizer(pb::module_& m)
{
    pb::object window_class = m.attr("window");
    // `is_method` makes Python pass the window itself as the first argument, `self`. That is why
    // only the three arguments after it are named here; without it, a call on a window would
    // arrive without its window.
    window_class.attr("set_sizer") = script_function(
        &set_sizer, pb::name("set_sizer"), pb::is_method(window_class), pb::arg("sizer"), pb::arg("fit") = true,
        pb::arg("delete_old") = true,
        "Sets the window to have the given layout sizer. If 'fit' is True the window is resized and it's minimum size "
        "set. If 'delete_old' is True any preexisting sizer is deleted.");
}

// The order matters: `sizer` is the base class of the box and grid classes and has to be known to
// pybind11 before them.
void export_sizers(pb::module_& m)
{
    export_sizer_class(m);
    export_box_sizers(m);
    export_grid_sizers(m);
    export_set_sizer(m);
}

// The place in the order has to come after the registration of the `window` class, which
// `export_set_sizer` looks up in the module.
PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::sizers, export_sizers)

} // namespace sizer_export_detail

} // namespace pelarn::py::gui
