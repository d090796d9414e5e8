/*
 * Common accessor for controls that hold a list of texts, whether the list can be replaced or not.
 * Reading, renaming and selecting go through container(), which a radio box also offers; replacing
 * the list goes through mutable_container(), which throws for controls with fixed items. Indexes
 * from scripts are tested by check_index before the toolkit sees them, and texts are converted at
 * this boundary in both directions.
 */
#include "python/gui/items_ctrl_proxy.h"

#include <stdexcept>

#include <pybind11/stl.h>
#include <wx/ctrlsub.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/list_argument.h"
#include "python/gui/toolkit_values.h"
#include "python/script_integer_caster.h"
#include "util/error.h"

namespace pelarn::py::gui {

items_ctrl_proxy::~items_ctrl_proxy() = default;

wxItemContainerImmutable& items_ctrl_proxy::container() const
{
    return *real_window_as<wxItemContainerImmutable>();
}

wxItemContainer& items_ctrl_proxy::mutable_container() const
{
    wxWindow* window = real_window();
    // A cast across the class hierarchy, from the window to the item interface it may also
    // implement. A radio box lacks that interface, so the result is null and the call throws.
    auto* items = dynamic_cast<wxItemContainer*>(window);
    if (!items) PELARN_THROW(std::logic_error, "this items_ctrl is immutable!");
    return *items;
}

bool items_ctrl_proxy::multiple_selection() const
{
    const auto* list = dynamic_cast<const wxListBox*>(real_window());
    // A control that is not a list box gives a null pointer and so counts as single-selection.
    return list && list->HasMultipleSelection();
}

void items_ctrl_proxy::check_index(int index) const
{
    // The sign is tested before the cast, because -1 as unsigned would be a huge number. With 3
    // items, 0 to 2 pass while -1 and 3 throw; with no items every index throws.
    if (index < 0 || static_cast<unsigned>(index) >= container().GetCount())
        PELARN_THROW(std::out_of_range, "invalid index fot the items_ctrl");
}

std::vector<script_text> items_ctrl_proxy::items() const
{
    const wxItemContainerImmutable& c = container();
    std::vector<script_text> texts;
    for (unsigned i = 0; i < c.GetCount(); ++i) texts.push_back(from_toolkit_text(c.GetString(i)));
    return texts;
}

void items_ctrl_proxy::set_items(const std::vector<script_text>& texts) const
{
    // Fetched first, and the texts are converted before Clear below, so a control with fixed items
    // or a failing conversion leaves the old list in place.
    wxItemContainer& c = mutable_container();
    wxArrayString converted;
    converted.reserve(texts.size());
    for (const script_text& text : texts) converted.push_back(to_toolkit_text(text));
    c.Clear();
    // All at once: a multiple-selection list box reads its whole selection back after
    // every insertion call, so appending one by one takes time growing with the
    // square of the items.
    c.Append(converted);
}

script_text items_ctrl_proxy::selected_item() const
{
    // The toolkit's single-selection queries assert on a multiple-selection list box, so this
    // answers with an empty text before asking. selected_index does the same with wxNOT_FOUND.
    if (multiple_selection()) return {};
    return from_toolkit_text(container().GetStringSelection());
}

void items_ctrl_proxy::set_selected_item(const script_text& text) const
{
    wxItemContainerImmutable& c = container();
    // FindString ignores case unless told otherwise, so `ok` finds an item `OK`. When several
    // items match, the first one is selected.
    const int found = c.FindString(to_toolkit_text(text));
    if (found == wxNOT_FOUND) PELARN_THROW(std::invalid_argument, "unknown item");
    c.SetSelection(found);
}

int items_ctrl_proxy::selected_index() const
{
    if (multiple_selection()) return wxNOT_FOUND;
    return container().GetSelection();
}

void items_ctrl_proxy::set_selected_index(int index) const
{
    // A radio box always has a selected button.
    if (index != wxNOT_FOUND || dynamic_cast<wxRadioBox*>(real_window())) check_index(index);
    // For other controls than a radio box, wxNOT_FOUND (-1) gets here unchecked and clears the
    // selection; -2 does not. The toolkit sends no event for a selection made by code.
    container().SetSelection(index);
}

script_text items_ctrl_proxy::item(int index) const
{
    check_index(index);
    return from_toolkit_text(container().GetString(static_cast<unsigned>(index)));
}

void items_ctrl_proxy::set_item(int index, const script_text& text) const
{
    check_index(index);
    // Goes through the virtual SetString, so a combo box also refreshes its closed field and its
    // best size. Renaming works on a radio box too, since it does not need the mutable interface.
    container().SetString(static_cast<unsigned>(index), to_toolkit_text(text));
}

int items_ctrl_proxy::item_count() const { return static_cast<int>(container().GetCount()); }

namespace items_ctrl_proxy_detail {

namespace pb = pybind11;

// Registers no `new`: scripts get these members through derived classes such as combo_box, which
// must therefore be registered at a later place.
void export_items_ctrl(pb::module_& m)
{
    using p = items_ctrl_proxy;
    script_class<items_ctrl_proxy, window_proxy>(m, "items_ctrl")
        .def_property("items", [](const p& c) { return c.items(); },
                      [](const p& c, const list_argument<script_text>& items) { c.set_items(items.values); },
                      "Get a new list of all items.")
        .def_property("selected_item", [](const p& c) { return c.selected_item(); },
                      [](const p& c, const script_text& text) { c.set_selected_item(text); }, "Selected item string.")
        .def_property("selected_index", [](const p& c) { return c.selected_index(); },
                      [](const p& c, int index) { c.set_selected_index(index); }, "Selected item's index.")
        // The two-argument form is tried first.
        .def("item", [](const p& c, int index, const script_text& value) { c.set_item(index, value); },
             pb::arg("index"), pb::arg("value"), "Set index'th item to 'value'.")
        .def("item", [](const p& c, int index) { return c.item(index); }, pb::arg("index"), "Get index'th item.")
        .def_property_readonly("item_count", [](const p& c) { return c.item_count(); }, "Item count.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::items_controls, export_items_ctrl)

} // namespace items_ctrl_proxy_detail

} // namespace pelarn::py::gui
