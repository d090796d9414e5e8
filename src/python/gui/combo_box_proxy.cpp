#include "python/gui/combo_box_proxy.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "util/toolkit_symbol.h"

namespace pelarn::py::gui {

namespace {

// The toolkit's calls, looked up in the running process (wx has loaded the toolkit).
// Where one is missing the box is filled the toolkit's own way.
struct combo_store_calls {
    using get_model_call = void* (*)(void*);
    using set_model_call = void (*)(void*, void*);
    using get_active_call = int (*)(void*);
    using new_store_call = void* (*)(int, ...);
    using insert_call = void (*)(void*, void*, int, ...);
    using clear_call = void (*)(void*);
    using unref_call = void (*)(void*);

    get_model_call get_model = toolkit_symbol<get_model_call>("gtk_combo_box_get_model");
    set_model_call set_model = toolkit_symbol<set_model_call>("gtk_combo_box_set_model");
    get_active_call get_active = toolkit_symbol<get_active_call>("gtk_combo_box_get_active");
    new_store_call new_store = toolkit_symbol<new_store_call>("gtk_list_store_new");
    insert_call insert = toolkit_symbol<insert_call>("gtk_list_store_insert_with_values");
    clear_call clear = toolkit_symbol<clear_call>("gtk_list_store_clear");
    get_model_call ref = toolkit_symbol<get_model_call>("g_object_ref");
    unref_call unref = toolkit_symbol<unref_call>("g_object_unref");

    bool complete() const { return get_model && set_model && get_active && new_store && insert && clear && ref && unref; }
};

const combo_store_calls& store_calls()
{
    static const combo_store_calls calls;
    return calls;
}

// The toolkit's fundamental string type (G_TYPE_STRING), the one column of the stand-in.
constexpr unsigned long toolkit_string_type = 16 << 2;

} // namespace

bool py_combo_box::set_store_aside(bool clearing)
{
#ifdef __WXGTK3__
    const combo_store_calls& gtk = store_calls();
    if (!gtk.complete() || !m_widget || set_aside_store_) return false;
    // The stand-in drops the selection, as clearing does anyway.
    if (!clearing && gtk.get_active(m_widget) != wxNOT_FOUND) return false;
    void* store = gtk.get_model(m_widget);
    if (!store) return false;
    void* stand_in = gtk.new_store(1, toolkit_string_type);
    if (!stand_in) return false;
    GTKDisableEvents();
    set_aside_store_ = gtk.ref(store);
    gtk.set_model(m_widget, stand_in);
    gtk.unref(stand_in);
    return true;
#else
    return false;
#endif
}

void py_combo_box::take_store_back()
{
    const combo_store_calls& gtk = store_calls();
    gtk.set_model(m_widget, set_aside_store_);
    gtk.unref(set_aside_store_);
    set_aside_store_ = nullptr;
    GTKEnableEvents();
}

int py_combo_box::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                                wxClientDataType type)
{
    if (items.GetCount() < 2 || !set_store_aside(false)) return wxChoice::DoInsertItems(items, pos, clientData, type);
    const int last = wxChoice::DoInsertItems(items, pos, clientData, type);
    take_store_back();
    return last;
}

py_combo_box::~py_combo_box()
{
    // wx empties the box once more as it goes, the toolkit's way.
    empty_store();
}

void py_combo_box::empty_store()
{
    if (GetCount() > 1 && set_store_aside(true)) {
        store_calls().clear(set_aside_store_);
        take_store_back();
    }
}

void py_combo_box::DoClear()
{
    empty_store();
    // Clears what wx keeps beside the store (the store is empty already, or is
    // cleared here the toolkit's way).
    wxChoice::DoClear();
}

#ifdef __WXGTK3__
void py_combo_box::GTKInsertComboBoxTextItem(unsigned int n, const wxString& text)
{
    if (!set_aside_store_) {
        wxChoice::GTKInsertComboBoxTextItem(n, text);
        return;
    }
    store_calls().insert(set_aside_store_, nullptr, static_cast<int>(n), m_stringCellIndex,
                         static_cast<const char*>(text.utf8_str()), -1);
}
#endif

combo_box_proxy::~combo_box_proxy() = default;

namespace combo_box_proxy_detail {

namespace pb = pybind11;

void export_combo_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_combo_box, combo_box_proxy>);
    pb::class_<combo_box_proxy, items_ctrl_proxy>(m, "combo_box")
        .def_static("new", [](const window_proxy& parent, const std::vector<std::string>& items) {
                        wxWindow* w = parent.real_window();
                        auto* box = new py_combo_box();
                        box->Create(w, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                                    wxT("choice"));
                        const combo_box_proxy proxy(box);
                        proxy.set_items(items);
                        return proxy;
                    },
                    "Create a new combo_box")
        .def("connect_selection_changed", [](const combo_box_proxy& p, const pb::object& handler) {
                 auto* box = p.real_window_as<py_combo_box>();
                 return connect_window_handler(box->selection_changed, handler, box);
             },
             "Connect an event handler called after selection changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::items_controls + 1, export_combo_box)

} // namespace combo_box_proxy_detail

} // namespace pelarn::py::gui
