/*
 * Puts a wxTreeCtrl behind a Python class. A script call enters through a bound lambda or a proxy
 * member, which fetches the native tree, checks the item ids it was given, converts texts and then
 * calls the toolkit. In the other direction, toolkit events reach the tree's own handlers, which
 * emit signals carrying bare Python pointers to the slots that call the script handlers. Code that
 * creates an item for a script must pass the new id through `added`, because `tree_of` refuses ids
 * it does not find in the live set.
 */
#include "python/gui/tree_ctrl_proxy.h"

#include <functional>
#include <stdexcept>
#include <vector>

#include <pybind11/stl.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_guards.h"
#include "python/script_handler.h"
#include "python/script_integer_caster.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

// The handlers are bound before the native window exists; `make_tree` calls Create afterwards, so
// they are in place for the first event.
py_tree_ctrl::py_tree_ctrl()
{
    Bind(wxEVT_TREE_ITEM_COLLAPSED, &py_tree_ctrl::on_item_collapsed, this);
    Bind(wxEVT_TREE_ITEM_EXPANDED, &py_tree_ctrl::on_item_expanded, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &py_tree_ctrl::on_selection_changed, this);
    Bind(wxEVT_TREE_DELETE_ITEM, &py_tree_ctrl::on_item_deleted, this);
}

// Each Bind of the constructor needs its Unbind here with the same arguments, since wx finds the
// binding by them. The live set and the signals are destroyed before the wxTreeCtrl base is, so a
// late delete event would otherwise use dead members.
py_tree_ctrl::~py_tree_ctrl()
{
    // The toolkit deletes the items after this part is gone: nothing may reach it then.
    Unbind(wxEVT_TREE_ITEM_COLLAPSED, &py_tree_ctrl::on_item_collapsed, this);
    Unbind(wxEVT_TREE_ITEM_EXPANDED, &py_tree_ctrl::on_item_expanded, this);
    Unbind(wxEVT_TREE_SEL_CHANGED, &py_tree_ctrl::on_selection_changed, this);
    Unbind(wxEVT_TREE_DELETE_ITEM, &py_tree_ctrl::on_item_deleted, this);
}

wxTreeItemId py_tree_ctrl::added(const wxTreeItemId& item)
{
    live_.insert(item.GetID());
    return item;
}

// A new root does not pass through `added`, so its handle stays out of the live set and `tree_of`
// refuses it.
wxTreeItemId py_tree_ctrl::hidden_root()
{
    const wxTreeItemId root = GetRootItem();
    return root.IsOk() ? root : AddRoot(wxEmptyString);
}

// Unlike `hidden_root`, this creates nothing, so reading an empty tree leaves it as it was. The id
// is also invalid when the hidden root exists but has lost its last child.
wxTreeItemId py_tree_ctrl::first_top_level_item() const
{
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk()) return wxTreeItemId();
    wxTreeItemIdValue cookie;
    return GetFirstChild(root, cookie);
}

void py_tree_ctrl::on_item_collapsed(wxTreeEvent& event) { fire_tree(item_collapsed, event.GetItem()); }
void py_tree_ctrl::on_item_expanded(wxTreeEvent& event) { fire_tree(item_expanded, event.GetItem()); }
void py_tree_ctrl::on_selection_changed(wxTreeEvent& event) { fire_tree(selection_changed, event.GetItem()); }

void py_tree_ctrl::on_item_deleted(wxTreeEvent& event)
{
    // Erasing a handle that was never inserted does nothing, so an event for the hidden root needs
    // no special case.
    live_.erase(event.GetItem().GetID());
    event.Skip();
}

void py_tree_ctrl::fire_tree(tree_signal& signal, const wxTreeItemId& item)
{
    // The interpreter has to be running before the GIL can be acquired, so these tests come first;
    // an event that fails one of them is dropped.
    if (detached() || !Py_IsInitialized() || !on_script_thread()) return;
    // Declared before the two Python objects, so it is destroyed after them and their references
    // are released while the GIL is still held. Those objects also keep the bare pointers given to
    // the signal valid until the last slot returns.
    pybind11::gil_scoped_acquire gil;
    pybind11::object tree = window_to_python(this);
    pybind11::object id = pybind11::cast(item);
    window_emission_scope emitting;
    signal(tree.ptr(), id.ptr());
}

tree_ctrl_proxy::~tree_ctrl_proxy() = default;

// The check looks the handle up without following it, so even the id of a deleted item can be
// tested. The live set belongs to this one tree, so an id obtained from another tree is not in it
// and is refused as well.
py_tree_ctrl& tree_ctrl_proxy::tree_of(const wxTreeItemId& item) const
{
    py_tree_ctrl& t = tree();
    if (!item.IsOk() || !t.is_live(item)) PELARN_THROW(std::invalid_argument, "invalid tree item id");
    return t;
}

wxTreeItemId tree_ctrl_proxy::add_root(const script_text& text) const
{
    py_tree_ctrl& t = tree();
    // The order in which the two arguments are evaluated is not fixed, so a refused text may leave
    // a hidden root without children. That state reads as an empty tree in `first_top_level_item`.
    return t.added(t.AppendItem(t.hidden_root(), to_toolkit_text(text)));
}

wxTreeItemId tree_ctrl_proxy::insert_item(const wxTreeItemId& parent, const wxTreeItemId& previous,
                                          const script_text& text) const
{
    // Both ids are checked before GetItemParent reads `previous`. Only a direct child will do:
    // with A > B > C, inserting under A after C fails, because C's parent is B. An invalid
    // `previous` is refused too, so this cannot insert in front of the first child.
    py_tree_ctrl& t = tree_of(parent);
    tree_of(previous);
    if (t.GetItemParent(previous) != parent)
        PELARN_THROW(std::invalid_argument, "the previous item is not a child of the parent item");
    return t.added(t.InsertItem(parent, previous, to_toolkit_text(text)));
}

int tree_ctrl_proxy::child_count(const wxTreeItemId& item, bool recursively) const
{
    if (!item.IsOk()) {
        // The result is dropped; the call is made so that a failure to reach the tree shows here
        // just as it would for a valid item.
        tree();
        return 0;
    }
    // With A > B > C, the count for A is 1, or 2 when `recursively` is true.
    return static_cast<int>(tree_of(item).GetChildrenCount(item, recursively));
}

namespace tree_ctrl_proxy_detail {

// Copies the ids out before the caller acts on them, because a handler that adds or removes
// children would upset a walk still holding its cookie. The copy can go stale: an item added later
// is missing from it and a removed one is still in it, so callers test `is_live` before using each
// id.
std::vector<wxTreeItemId> children_of(const wxTreeCtrl& tree, const wxTreeItemId& item)
{
    std::vector<wxTreeItemId> children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        children.push_back(child);
    return children;
}

} // namespace tree_ctrl_proxy_detail

void tree_ctrl_proxy::expand_branch(const wxTreeItemId& item) const
{
    py_tree_ctrl& t = tree_of(item);
    t.Expand(item);
    // Expand sends its event before it returns, so a script handler may already have removed this
    // very item. Its children may only be read if it is still there.
    if (!t.is_live(item)) return;
    for (const wxTreeItemId& child : tree_ctrl_proxy_detail::children_of(t, item)) {
        // If expanding B makes a handler remove its sibling C, C is still in the copied list. It
        // is skipped here, where the recursive call would throw from `tree_of` and break off the
        // walk.
        if (t.is_live(child)) expand_branch(child);
    }
}

void tree_ctrl_proxy::collapse_branch(const wxTreeItemId& item) const
{
    py_tree_ctrl& t = tree_of(item);
    // With A > B > C the order is C, B, A. Any of these steps may run a handler that removes
    // items, so a child is tested before its turn and the item itself again before the last
    // Collapse.
    for (const wxTreeItemId& child : tree_ctrl_proxy_detail::children_of(t, item)) {
        if (t.is_live(child)) collapse_branch(child);
    }
    if (t.is_live(item)) t.Collapse(item);
}

void tree_ctrl_proxy::ensure_visible(const wxTreeItemId& item) const
{
    py_tree_ctrl& t = tree_of(item);
    std::vector<wxTreeItemId> parents;
    // Collects from the nearest parent upward and stops below the hidden root, which the toolkit
    // does not allow to be expanded. With A > B > C and C as the item, the list becomes B, A.
    for (wxTreeItemId p = t.GetItemParent(item); p.IsOk() && !t.is_hidden_root(p); p = t.GetItemParent(p))
        parents.push_back(p);
    // Runs backwards to open the outermost parent first, here A and then B. If a handler removes
    // the item or a parent still to be opened, the walk ends without an error.
    for (auto p = parents.rbegin(); p != parents.rend(); ++p) {
        if (!t.is_live(*p) || !t.is_live(item)) return;
        t.Expand(*p);
    }
    // Every parent is open now: the toolkit only scrolls.
    if (t.is_live(item)) t.EnsureVisible(item);
}

namespace tree_ctrl_proxy_detail {

namespace pb = pybind11;

// None for the invalid id the toolkit answers when it finds no item.
pb::object item_or_none(const wxTreeItemId& item) { return item.IsOk() ? pb::cast(item) : pb::none(); }

// The connect pattern with the tree's two arguments.
window_event_connection connect_tree_handler(tree_signal& signal, const pb::object& handler, wxWindow* tree)
{
    // The lambda below captures its own copy of `slot`, so the handler stays usable after this
    // function returns, for as long as the signal holds the connection.
    const script_handler slot(handler);
    const boost::signals2::connection link = signal.connect([slot](PyObject* tree_object, PyObject* item) {
        // The signal hands over borrowed pointers; reinterpret_borrow takes a reference of its own
        // to each, so the argument tuple owns what it holds.
        slot.call_as_command([tree_object, item] {
            return pb::make_tuple(pb::reinterpret_borrow<pb::object>(tree_object),
                                  pb::reinterpret_borrow<pb::object>(item));
        });
    });
    return window_event_connection(link, tree);
}

// The tree's selection in tree order, walking every item.
void collect_selected(const wxTreeCtrl& tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& found)
{
    // An item is added before its descendants: with A holding B and C, and A and C selected, the
    // result is A, C. No copied child list is needed, as reading the selection runs no handler.
    if (tree.IsSelected(item)) found.push_back(item);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        collect_selected(tree, child, found);
}

tree_ctrl_proxy make_tree(const window_proxy& parent, bool multiple)
{
    // Fetched before the tree is allocated, so a failure here leaves nothing to free.
    wxWindow* w = parent.real_window();
    // Creation takes two steps: the constructor binds the handlers, then Create makes the native
    // window under `w`. From then on the parent window owns the tree and deletes it with its other
    // children, so there is no delete here. The `wxTR_MULTIPLE` flag chosen now is read back later
    // by `select` and `selection`.
    auto* tree = new py_tree_ctrl();
    tree->Create(w, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | (multiple ? wxTR_MULTIPLE : 0),
                 wxDefaultValidator,
                 wxT("treeCtrl"));
    return tree_ctrl_proxy(tree);
}

using p = tree_ctrl_proxy;
using id = wxTreeItemId;

// A member that takes one checked item and gives what `body` makes of it.
template <class Body>
auto on_item(Body body)
{
    // The check runs before `body`, so a body never receives an unchecked id. The parameter types
    // are spelled out because pybind11 derives the Python signature from the lambda's call
    // operator, which must not be a template.
    return [body](const p& proxy, const id& item) { return body(proxy.tree_of(item), item); };
}

void export_tree_item_id(pb::module_& m)
{
    // Equality and hash both rest on the handle, so equal ids hash alike, as a Python dict
    // requires. A default-constructed id is the invalid one.
    script_class<wxTreeItemId>(m, "tree_item_id")
        .def(pb::init<>())
        .def_property_readonly("ok", &wxTreeItemId::IsOk)
        .def("__eq__", [](const id& a, const id& b) { return a == b; }, pb::is_operator())
        .def("__ne__", [](const id& a, const id& b) { return a != b; }, pb::is_operator())
        // Scripts key their own data by item: an id is hashable by its handle.
        .def("__hash__", [](const id& a) { return std::hash<void*>()(a.GetID()); });
}

// The removing members do not touch the live set themselves; they rely on the delete events,
// through which `on_item_deleted` takes out each handle, including those of items further down a
// removed branch.
void export_tree_building(script_class<tree_ctrl_proxy, window_proxy>& c)
{
    c.def_static("new", &make_tree, pb::arg("parent"), pb::arg("multiple") = false,
                 "Create a tree ctrl. If multiple is True multiple items can be selected.")
        .def("add_root", &tree_ctrl_proxy::add_root, pb::arg("text"), "Creates a root item and returns ID of it.")
        .def("add_item", [](const p& t, const id& parent, const script_text& text) {
                 py_tree_ctrl& tree = t.tree_of(parent);
                 // Without `added` the script would get an id that every later checked call
                 // refuses.
                 return tree.added(tree.AppendItem(parent, to_toolkit_text(text)));
             },
             pb::arg("parent"), pb::arg("text"),
             "Adds a child item of the 'parent' id's item and returns ID of the new item.")
        .def("insert_item", &tree_ctrl_proxy::insert_item, pb::arg("parent"), pb::arg("previous"), pb::arg("text"),
             "Inserts a child item of the 'parent' ID's item after 'previous' ID's item and returns ID of the new item.")
        .def("remove", on_item([](py_tree_ctrl& t, const id& item) { t.Delete(item); }), pb::arg("item"),
             "Remove the item of given ID 'item'.")
        .def("remove_all", [](const p& t) { t.tree().DeleteAllItems(); }, "Remove all items.")
        .def("remove_children", on_item([](py_tree_ctrl& t, const id& item) { t.DeleteChildren(item); }),
             pb::arg("item"), "Remove all child items of given 'item' ID's item.");
}

void export_tree_walking(script_class<tree_ctrl_proxy, window_proxy>& c)
{
    // `child_count` is bound without argument names or a default, so a script passes both the item
    // and the flag by position.
    c.def_property_readonly("count", [](const p& t) { return static_cast<int>(t.tree().GetCount()); },
                            "All item count.")
        .def("child_count", &tree_ctrl_proxy::child_count, "Returns the child count of the given item.")
        .def_property_readonly("root", [](const p& t) { return item_or_none(t.tree().first_top_level_item()); },
                               "Root item.")
        .def("first_child", on_item([](py_tree_ctrl& t, const id& item) {
                 // GetFirstChild requires a cookie for continuing the walk; only the first child
                 // is wanted, so it is discarded.
                 wxTreeItemIdValue cookie;
                 return item_or_none(t.GetFirstChild(item, cookie));
             }),
             pb::arg("item"), "Get first child of the given item.")
        .def("last_child", on_item([](py_tree_ctrl& t, const id& item) { return item_or_none(t.GetLastChild(item)); }),
             pb::arg("item"), "Get last child of the given item.")
        .def("next_sibling",
             on_item([](py_tree_ctrl& t, const id& item) { return item_or_none(t.GetNextSibling(item)); }),
             pb::arg("item"), "Get next sibling of the given item.")
        .def("prev_sibling",
             on_item([](py_tree_ctrl& t, const id& item) { return item_or_none(t.GetPrevSibling(item)); }),
             pb::arg("item"), "Get next previous of the given item.")
        .def("parent_item",
             on_item([](py_tree_ctrl& t, const id& item) {
                 // The parent of a top-level item is the hidden root, which is swapped for an
                 // invalid id and so becomes None. For B added under the top-level item A, B's
                 // parent is A and A's parent is None.
                 const wxTreeItemId parent = t.GetItemParent(item);
                 return item_or_none(t.is_hidden_root(parent) ? wxTreeItemId() : parent);
             }),
             pb::arg("item"), "Get next parent of the given item.");
}

void export_tree_state(script_class<tree_ctrl_proxy, window_proxy>& c)
{
    c.def("item_text", on_item([](py_tree_ctrl& t, const id& item) { return from_toolkit_text(t.GetItemText(item)); }),
          pb::arg("item"), "Returns the text of the given item.")
        .def("set_item_text", [](const p& t, const id& item, const script_text& text) {
                 t.tree_of(item).SetItemText(item, to_toolkit_text(text));
             },
             pb::arg("item"), pb::arg("text"), "Set the label of the given item.")
        .def("select", [](const p& t, const id& item, bool select) {
                 py_tree_ctrl& tree = t.tree_of(item);
                 if (tree.HasFlag(wxTR_MULTIPLE)) {
                     // One item's state in a multiple selection is set quietly; the
                     // toolkit would report it as a user's selection.
                     wxEventBlocker quiet(&tree, wxEVT_TREE_SEL_CHANGING);
                     // The blocker takes one event type when constructed, so the second is added
                     // here. Both get through again when `quiet` goes out of scope.
                     quiet.Block(wxEVT_TREE_SEL_CHANGED);
                     tree.SelectItem(item, select);
                 } else {
                     // Nothing is blocked in this branch, so a change made by a script reaches
                     // `on_selection_changed` and the connected handlers like one made by the
                     // user.
                     tree.SelectItem(item);
                 }
             },
             pb::arg("item"), pb::arg("select"), "Select or deselect the given item.")
        .def("is_selected", on_item([](py_tree_ctrl& t, const id& item) { return t.IsSelected(item); }),
             pb::arg("item"), "Is the given item selected?")
        .def_property_readonly("selection", [](const p& t) {
                                   // Both returns below must be pb::object, since the lambda's
                                   // return type is deduced and has to be the same for each.
                                   py_tree_ctrl& tree = t.tree();
                                   // The toolkit asserts on the single selection of a multiple tree.
                                   if (tree.HasFlag(wxTR_MULTIPLE)) return pb::object(pb::none());
                                   // With nothing selected this id is invalid; `is_hidden_root`
                                   // answers false for it, and `item_or_none` then gives None.
                                   const wxTreeItemId selected = tree.GetSelection();
                                   return item_or_none(tree.is_hidden_root(selected) ? wxTreeItemId() : selected);
                               },
                               "Selected item.")
        .def_property_readonly("selections", [](const p& t) {
                                   py_tree_ctrl& tree = t.tree();
                                   std::vector<id> found;
                                   // The walk starts at the root's children, so the hidden root
                                   // cannot appear in the list even if the toolkit counts it as
                                   // selected. A tree without a root gives an empty list.
                                   const wxTreeItemId root = tree.GetRootItem();
                                   if (root.IsOk())
                                       for (const wxTreeItemId& top : children_of(tree, root))
                                           collect_selected(tree, top, found);
                                   return found;
                               },
                               "Get a new list of selected items.")
        .def("is_expanded", on_item([](py_tree_ctrl& t, const id& item) { return t.IsExpanded(item); }),
             pb::arg("item"), "Is the given item expanded?")
        .def("is_visible", on_item([](py_tree_ctrl& t, const id& item) { return t.IsVisible(item); }),
             pb::arg("item"), "Is the given item visible?");
}

void export_tree_expansion(script_class<tree_ctrl_proxy, window_proxy>& c)
{
    // `expand` and `collpase` change one item, while `expand_children` and `collapse_children` act
    // on the given item as well as on those below it.
    c.def("expand", on_item([](py_tree_ctrl& t, const id& item) { t.Expand(item); }), pb::arg("item"),
          "Expand the given item.")
        .def("collpase", on_item([](py_tree_ctrl& t, const id& item) { t.Collapse(item); }), pb::arg("item"),
             "Collapse the given item.")
        .def("expand_children", &tree_ctrl_proxy::expand_branch, pb::arg("item"), "Expand all children of the given item.")
        .def("collapse_children", &tree_ctrl_proxy::collapse_branch, pb::arg("item"),
             "Collapse all children of the given item.")
        .def("expand_all", [](const p& t) {
                 const wxTreeItemId root = t.tree().first_top_level_item();
                 // On an empty tree the id is invalid and nothing happens; without this test
                 // `expand_branch` would throw.
                 if (root.IsOk()) t.expand_branch(root);
             },
             "Expand all items.")
        .def("collapse_all", [](const p& t) {
                 const wxTreeItemId root = t.tree().first_top_level_item();
                 // As in `expand_all`, the test keeps an empty tree from raising an error.
                 if (root.IsOk()) t.collapse_branch(root);
             },
             "Collapse all items.")
        .def("ensure_visible", &tree_ctrl_proxy::ensure_visible, pb::arg("item"),
             "Expand some items to show the given item.");
}

// The three connect members differ only in the signal they use. Several handlers may be connected
// to one signal, and they are called in the order in which they were connected.
void export_tree_events(script_class<tree_ctrl_proxy, window_proxy>& c)
{
    c.def("connect_item_collapsed", [](const p& t, const pb::object& handler) {
             py_tree_ctrl& tree = t.tree();
             return connect_tree_handler(tree.item_collapsed, handler, &tree);
         },
         "Connect an event handler called after some item collapsed.")
        .def("connect_item_expanded", [](const p& t, const pb::object& handler) {
                 py_tree_ctrl& tree = t.tree();
                 return connect_tree_handler(tree.item_expanded, handler, &tree);
             },
             "Connect an event handler called after some item expanded.")
        .def("connect_selection_changed", [](const p& t, const pb::object& handler) {
                 py_tree_ctrl& tree = t.tree();
                 return connect_tree_handler(tree.selection_changed, handler, &tree);
             },
             "Connect an event handler called after selection change.");
}

void export_tree_ctrl(pb::module_& m)
{
    add_window_row(&script_window_row<py_tree_ctrl, tree_ctrl_proxy>);
    // pybind11 needs a base class registered before a class derived from it, so `window_proxy`
    // must have been exported by the time this runs.
    script_class<tree_ctrl_proxy, window_proxy> c(m, "tree_ctrl");
    export_tree_building(c);
    export_tree_walking(c);
    export_tree_state(c);
    export_tree_expansion(c);
    export_tree_events(c);
    // This may come last because pybind11 looks up argument and return types when a call is made.
    // A default argument of type `tree_item_id` in the members above would need the class
    // registered before them.
    export_tree_item_id(m);
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::tree_ctrl, export_tree_ctrl)

} // namespace tree_ctrl_proxy_detail

} // namespace pelarn::py::gui
