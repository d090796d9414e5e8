/*
 * Lets scripts extend menus and read, change and listen to their items. Each accessor holds a
 * plain pointer and a connection to the destroyed signal of its target; the signal nulls the
 * pointer, and the bound members reach the target through real_menu or real_item, which throw on
 * null. New items of every kind go through one append helper, which returns an accessor for the
 * item it made. A click travels the other way, from the item's signal to the Python handler, with
 * a new accessor as its argument.
 */
#include "python/gui/menu_proxy.h"

#include <stdexcept>
#include <string>

#include "python/gui/gui_module_order.h"
#include "python/gui/toolkit_values.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "python/script_handler.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

// A null menu is accepted: nothing is watched, and real_menu throws at the first use.
menu_proxy::menu_proxy(py_menu* menu) : menu_(menu) { watch(); }

// Copying the pointer alone would not do: the callback captures the address of one accessor, so
// each needs a connection of its own. Self-assignment merely reconnects.
menu_proxy& menu_proxy::operator=(const menu_proxy& other)
{
    menu_ = other.menu_;
    watch();
    return *this;
}

void menu_proxy::watch()
{
    // Must come before the test: when menu_ is null no new connection replaces the old one, and
    // the previous menu's signal would stay linked to this accessor.
    link_.disconnect();
    // Capturing this is sound because link_ is a scoped connection, which disconnects when the
    // accessor is destroyed.
    if (menu_) link_ = menu_->destroyed.connect([this] { menu_ = nullptr; });
}

// Call this for each operation instead of keeping the reference, which is not cleared when the
// menu dies as the pointer is.
py_menu& menu_proxy::real_menu() const
{
    if (!menu_) PELARN_THROW(std::logic_error, "the menu has been deleted!");
    return *menu_;
}

menu_item_proxy::menu_item_proxy(py_menu_item* item) : item_(item) { watch(); }

// Same pattern as for menus: take the pointer, then make a separate connection for this accessor.
menu_item_proxy& menu_item_proxy::operator=(const menu_item_proxy& other)
{
    item_ = other.item_;
    watch();
    return *this;
}

void menu_item_proxy::watch()
{
    // Drops the link to the previous item first; otherwise its destruction would null the pointer
    // to the new one.
    link_.disconnect();
    if (item_) link_ = item_->destroyed.connect([this] { item_ = nullptr; });
}

// The only way from an accessor to its item, so the check for a destroyed item lives in one place.
py_menu_item& menu_item_proxy::real_item() const
{
    if (!item_) PELARN_THROW(std::logic_error, "the menu item has been deleted!");
    return *item_;
}

namespace menu_proxy_detail {

namespace pb = pybind11;

// The toolkit asserts on an item without a text (only its stock items may have none):
// refused before it is asked.
const script_text& require_label(const script_text& label)
{
    // Tests the raw bytes for emptiness only, so a label made of a single space passes. The
    // argument is returned to let callers check and convert in one expression.
    if (label.bytes.empty()) PELARN_THROW(std::invalid_argument, "a menu item needs a label");
    return label;
}

// Kind and sub_menu come from the bindings below, not from the script. A sub menu is an ordinary
// item of the normal kind that carries a new, empty menu.
menu_item_proxy append(const menu_proxy& menu, const script_text& label, wxItemKind kind, bool sub_menu)
{
    // The menu and the label are both checked before a sub menu is allocated, so a deleted menu or
    // an empty label leaves nothing behind.
    py_menu& m = menu.real_menu();
    // A separator arrives with an empty text and has to be exempt.
    if (kind != wxITEM_SEPARATOR) require_label(label);
    py_menu* sub = sub_menu ? new py_menu() : nullptr;
    return menu_item_proxy(m.append_script_item(to_toolkit_text(label), kind, sub));
}

void export_menu(pb::module_& m)
{
    // Scripts meet these values when reading `kind`; the append functions fix the kind themselves,
    // so a script cannot ask for a separator with a sub menu.
    script_enum<wxItemKind>(m, "menu_item_kind")
        .value("separator", wxITEM_SEPARATOR)
        .value("normal", wxITEM_NORMAL)
        .value("check", wxITEM_CHECK)
        .value("radio", wxITEM_RADIO);

    // Each function differs only in the constants it passes to append, and each returns the new
    // item; for a sub menu, the script gets the menu itself from the item's `sub_menu`.
    script_class<menu_proxy>(m, "menu")
        .def("append", [](const menu_proxy& p, const script_text& label) { return append(p, label, wxITEM_NORMAL, false); },
             pb::arg("label"), "Append a menu item.")
        .def("append_check",
             [](const menu_proxy& p, const script_text& label) { return append(p, label, wxITEM_CHECK, false); },
             pb::arg("label"), "Append a checkable menu item.")
        .def("append_radio",
             [](const menu_proxy& p, const script_text& label) { return append(p, label, wxITEM_RADIO, false); },
             pb::arg("label"), "Append a radio menu item.")
        .def("append_separator", [](const menu_proxy& p) { return append(p, script_text{}, wxITEM_SEPARATOR, false); },
             "Append a separator.")
        .def("append_sub_menu",
             [](const menu_proxy& p, const script_text& label) { return append(p, label, wxITEM_NORMAL, true); },
             pb::arg("label"), "Append a sub menu item.");

    using i = menu_item_proxy;
    script_class<menu_item_proxy>(m, "menu_item")
        .def_property("checked",
                      [](const i& p) {
                          // The toolkit asserts when asked about an item that cannot be checked.
                          const py_menu_item& item = p.real_item();
                          // The order of the operands matters: IsChecked is reached only for a
                          // checkable item, and a normal item or separator reads as False.
                          return item.IsCheckable() && item.IsChecked();
                      },
                      [](const i& p, bool checked) {
                          // Assignments that do not apply are ignored without an error: either
                          // value on a normal item or separator, and False on a radio item.
                          py_menu_item& item = p.real_item();
                          // A radio item is unchecked by checking another of its group.
                          if (item.GetKind() == wxITEM_CHECK || (item.GetKind() == wxITEM_RADIO && checked))
                              item.Check(checked);
                      },
                      "Is checked?")
        .def_property("enabled", [](const i& p) { return p.real_item().IsEnabled(); },
                      [](const i& p, bool enabled) { p.real_item().Enable(enabled); }, "Is enabled?")
        .def_property("label", [](const i& p) { return from_toolkit_text(p.real_item().GetItemLabel()); },
                      [](const i& p, const script_text& label) {
                          // On a separator even an empty label is ignored; on other items it
                          // raises before the old label is touched.
                          py_menu_item& item = p.real_item();
                          // A separator shows no text.
                          if (!item.IsSeparator()) item.SetItemLabel(to_toolkit_text(require_label(label)));
                      },
                      "Item label.")
        .def_property_readonly("kind", [](const i& p) { return p.real_item().GetKind(); }, "Item kind.")
        .def_property_readonly("is_checkable", [](const i& p) { return p.real_item().IsCheckable(); },
                               "Is checkable item?")
        .def_property_readonly("is_separator", [](const i& p) { return p.real_item().IsSeparator(); }, "Is separator?")
        .def_property_readonly("is_sub_menu", [](const i& p) { return p.real_item().IsSubMenu(); },
                               "Is sub menu item?")
        .def_property_readonly("sub_menu", [](const i& p) -> pb::object {
                                   // The cast yields null both for an item without a sub menu and
                                   // for one whose menu is not a py_menu; scripts see None in
                                   // either case.
                                   if (auto* sub = dynamic_cast<py_menu*>(p.real_item().GetSubMenu()))
                                       return pb::cast(menu_proxy(sub));
                                   return pb::none();
                               },
                               "Get sub menu.")
        .def("connect", [](const i& p, const pb::object& handler) {
                 // Built once when connecting and copied into the callback, so the callback does
                 // not depend on this call's arguments. The script gets the resulting connection
                 // back.
                 const script_handler slot(handler);
                 // A pick is a user action, as a command is.
                 return p.real_item().clicked.connect([slot](py_menu_item& item) {
                     // The accessor is made from the item the signal passes, not from the one used
                     // to connect, so the handler gets its own, which empties itself if the item
                     // is destroyed later.
                     slot.call_as_command([&item] { return pb::make_tuple(menu_item_proxy(&item)); });
                 });
             },
             pb::arg("handler"), "Connect an event handler called after the menu item clicked.");

    // An unknown name gives None instead of an exception, so scripts can test whether a menu
    // exists. The lookup uses the bytes of the name as they are.
    script_def(m, "get_menu", [](const script_name& name) -> pb::object {
              if (py_menu* menu = py_menu::named(name.bytes)) return pb::cast(menu_proxy(menu));
              return pb::none();
          },
          pb::arg("name"), "Returns menu object of the given name.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::menus, export_menu)

} // namespace menu_proxy_detail

} // namespace pelarn::py::gui
