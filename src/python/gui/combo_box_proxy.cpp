/*
 * Implements the drop-down's sizing, drawing and change detection on top of the owner-drawn
 * control, then registers it for scripts. Overrides that change items or texts drop the cached
 * best size, so the next layout measures again. The field settled_ holds the last known selection:
 * Select and DoClear refresh it for changes made by code, and is_change compares a user's pick
 * with it to decide whether there is something to report.
 */
#include "python/gui/combo_box_proxy.h"

#include <pybind11/stl.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/list_argument.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"

namespace pelarn::py::gui {

void py_combo_box::SetString(unsigned int n, const wxString& text)
{
    // The item's stored text has to change first, because the Select below copies it into the
    // closed field.
    wxOwnerDrawnComboBox::SetString(n, text);
    // The closed field keeps its own copy of the selected text.
    if (static_cast<int>(n) == GetSelection()) Select(static_cast<int>(n));
    InvalidateBestSize();
}

wxSize py_combo_box::DoGetBestSize() const
{
    // The owner-drawn size leaves the margin before the text only.
    wxSize best = wxOwnerDrawnComboBox::DoGetBestSize();
    // The same margin is handed to SetMargins when the box is made; both must use text_margin, or
    // the widest item no longer fits.
    best.x += text_margin;
    return best;
}

void py_combo_box::Select(int n)
{
    wxOwnerDrawnComboBox::Select(n);
    // Recording a script's selection here keeps it from counting as a user change. If a script
    // selects 1 and the user then picks 1, is_change returns false; picking 4 returns true.
    settled_ = GetSelection();
}

int py_combo_box::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** client_data,
                                wxClientDataType type)
{
    const int last = wxOwnerDrawnComboBox::DoInsertItems(items, pos, client_data, type);
    InvalidateBestSize();
    return last;
}

void py_combo_box::DoClear()
{
    wxOwnerDrawnComboBox::DoClear();
    // Without this an old index would outlive its items: with settled_ left at 2, a pick of row 2
    // in the new list would look like no change.
    settled_ = GetSelection();
    InvalidateBestSize();
}

void py_combo_box::PrepareBackground(wxDC& dc, const wxRect& rect, int flags) const
{
    // The rows of the drop-down keep their selection colours.
    if (flags & wxCONTROL_ISSUBMENU) {
        wxOwnerDrawnComboBox::PrepareBackground(dc, rect, flags);
        return;
    }
    // The closed field: its background is painted already.
    dc.SetTextForeground(!IsEnabled()           ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)
                         : m_hasFgCol           ? GetForegroundColour()
                                                : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.SetClippingRegion(rect);
    if (ShouldDrawFocus())
        wxRendererNative::Get().DrawFocusRect(const_cast<py_combo_box*>(this), dc, wxRect(rect).Deflate(1));
}

bool py_combo_box::is_change()
{
    const int now = GetSelection();
    if (now == settled_) return false;
    // Updated before returning, so asking twice about one pick gives true and then false.
    settled_ = now;
    return true;
}

combo_box_proxy::~combo_box_proxy() = default;

namespace combo_box_proxy_detail {

namespace pb = pybind11;

void export_combo_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_combo_box, combo_box_proxy>);
    script_class<combo_box_proxy, items_ctrl_proxy>(m, "combo_box")
        .def_static("new", [](const window_proxy& parent, const list_argument<script_text>& items) {
                        wxWindow* w = parent.real_window();
                        auto* box = new py_combo_box();
                        box->Create(w, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                    wxCB_READONLY, wxDefaultValidator, wxT("choice"));
                        box->SetMargins(py_combo_box::text_margin);
                        const combo_box_proxy proxy(box);
                        // The box is created empty and filled through the same path as a later
                        // assignment to `items`, so the overrides above see the first items too.
                        proxy.set_items(items.values);
                        return proxy;
                    },
                    "Create a new combo_box")
        .def("connect_selection_changed", [](const combo_box_proxy& p, const pb::object& handler) {
                 auto* box = p.real_window_as<py_combo_box>();
                 return connect_window_handler(box->selection_changed, handler, box);
             },
             "Connect an event handler called after selection changed.");
}

// Place 901, just after items_ctrl at 900, which is the base class of this one.
PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::items_controls + 1, export_combo_box)

} // namespace combo_box_proxy_detail

} // namespace pelarn::py::gui
