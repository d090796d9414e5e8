// The module function `message_box`: the toolkit's modal message box, without a
// parent window, answering the button that closed it.
//
// The toolkit asserts on button sets it cannot show (`yes` without `no`, `ok` with
// `yes`) and on unknown bits: both are refused with ValueError before anything is
// shown. The toolkit leaves the box untitled when the caption is its own default
// text, "Message", which is also the default here: the title is set on the box's
// window as it is shown.
#include <stdexcept>

#include <wx/msgdlg.h>

#include "python/gui/gui_constants.h"
#include "python/gui/gui_module_order.h"
#include "python/gui/py_window.h"
#include "python/gui/toolkit_values.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "util/error.h"
#include "util/string_functions.h"
#include "util/toolkit_symbol.h"

namespace pelarn::py::gui {

namespace message_box_detail {

namespace pb = pybind11;

bool valid_buttons(int buttons)
{
    switch (buttons) {
    case msgbox_ok:
    case msgbox_ok_cancel:
    case msgbox_yes_no:
    case msgbox_yes_no_cancel:
        return true;
    default:
        return false;
    }
}

bool valid_icon(int icon)
{
    switch (icon) {
    case 0:  // the toolkit picks one
    case msgbox_icon_exclamation:
    case msgbox_icon_error:
    case msgbox_icon_question:
    case msgbox_icon_information:
        return true;
    default:
        return false;
    }
}

// For its lifetime, the first message box window shown gets `caption` as its title
// where the toolkit left it without one.
class message_box_title {
public:
    explicit message_box_title(const wxString& caption) : caption_(caption.utf8_str())
    {
#ifdef __WXGTK3__
        if (!lookup || !add_hook || !remove_hook || !widget_type || !box_type || !is_a || !object_of || !title_of ||
            !set_title)
            return;
        signal_ = lookup("show", widget_type());
        if (signal_) hook_ = add_hook(signal_, 0, &on_show, this, nullptr);
#endif
    }
    ~message_box_title()
    {
#ifdef __WXGTK3__
        if (hook_) remove_hook(signal_, hook_);
#endif
    }
    message_box_title(const message_box_title&) = delete;
    message_box_title& operator=(const message_box_title&) = delete;

private:
#ifdef __WXGTK3__
    using lookup_call = unsigned (*)(const char*, unsigned long);
    using hook_call = int (*)(void*, unsigned, const void*, void*);
    using add_hook_call = unsigned long (*)(unsigned, unsigned, hook_call, void*, void*);
    using remove_hook_call = void (*)(unsigned, unsigned long);
    using type_call = unsigned long (*)();
    using is_a_call = int (*)(void*, unsigned long);
    using object_call = void* (*)(const void*);
    using title_call = const char* (*)(void*);
    using set_title_call = void (*)(void*, const char*);
    static inline const auto lookup = toolkit_symbol<lookup_call>("g_signal_lookup");
    static inline const auto add_hook = toolkit_symbol<add_hook_call>("g_signal_add_emission_hook");
    static inline const auto remove_hook = toolkit_symbol<remove_hook_call>("g_signal_remove_emission_hook");
    static inline const auto widget_type = toolkit_symbol<type_call>("gtk_widget_get_type");
    static inline const auto box_type = toolkit_symbol<type_call>("gtk_message_dialog_get_type");
    static inline const auto is_a = toolkit_symbol<is_a_call>("g_type_check_instance_is_a");
    static inline const auto object_of = toolkit_symbol<object_call>("g_value_get_object");
    static inline const auto title_of = toolkit_symbol<title_call>("gtk_window_get_title");
    static inline const auto set_title = toolkit_symbol<set_title_call>("gtk_window_set_title");

    // The first value of a signal's emission is the widget that emits it. Stays
    // hooked (true) until the box has had its title.
    static int on_show(void*, unsigned, const void* values, void* data)
    {
        auto* self = static_cast<message_box_title*>(data);
        void* widget = object_of(values);
        if (!widget || !is_a(widget, box_type())) return true;
        const char* title = title_of(widget);
        if (!title || !*title) set_title(widget, self->caption_.data());
        // The toolkit drops a hook that answers false.
        self->hook_ = 0;
        return false;
    }

    unsigned signal_ = 0;
    unsigned long hook_ = 0;
#endif
    wxScopedCharBuffer caption_;
};

msgbox_buttons show_message_box(const script_text& message, const script_text& caption, int buttons, int icon)
{
    if (!valid_buttons(buttons))
        PELARN_THROW(std::invalid_argument, "buttons must be ok, ok_cancel, yes_no or yes_no_cancel");
    if (!valid_icon(icon)) PELARN_THROW(std::invalid_argument, "icon must be one msgbox_icon value or 0");
    // Only shown, never read back: a byte that is no text shows as the replacement
    // character, as in every other text the window shows, not as the private-use
    // character that keeps it in a control a script reads again.
    const wxString title = window_text(toolkit_text_bytes(caption.bytes));
    const message_box_title titled(title);
    // As the toolkit's wxMessageBox makes and answers it, run as the script's.
    const long style = buttons | (icon ? icon : (buttons & wxYES ? wxICON_QUESTION : wxICON_INFORMATION));
    wxMessageDialog box(nullptr, window_text(toolkit_text_bytes(message.bytes)), title, style);
    switch (run_script_modal(box)) {
    case wxID_OK:
        return msgbox_ok;
    case wxID_YES:
        return msgbox_yes;
    case wxID_NO:
        return msgbox_no;
    default:
        return msgbox_cancel;
    }
}

void export_message_box(pb::module_& m)
{
    script_def(m, "message_box", &show_message_box, pb::arg("message"), pb::arg("caption") = script_text{"Message"},
          pb::arg("buttons") = static_cast<int>(msgbox_ok), pb::arg("icon") = static_cast<int>(msgbox_icon_information),
          "Show message box and returns pressed button's ID. ");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::message_box, export_message_box)

} // namespace message_box_detail

} // namespace pelarn::py::gui
