#include "controls/number_box.h"

#include <algorithm>
#include <cwctype>
#include <locale>
#include <sstream>

#include "util/string_functions.h"

namespace pelarn {

wxDEFINE_EVENT(number_box_value_changed_event, wxCommandEvent);

wxBEGIN_EVENT_TABLE(number_box, wxTextCtrl)
    EVT_CHAR(number_box::on_char)
    EVT_SET_FOCUS(number_box::on_set_focus)
    EVT_KILL_FOCUS(number_box::on_kill_focus)
wxEND_EVENT_TABLE()

namespace {

constexpr int enter_key = 13;
constexpr int first_printable_key = 32;
constexpr int delete_key = 127;
// Five digits before the point, two after, and a sign: measured before the entry has
// its own font, the text comes out a little narrower than it shows.
const wxChar* const widest_typical_text = wxT("-00000.00");

std::string text_of(const wxTextCtrl& box)
{
    return to_std_string(box.GetValue());
}

// Characters that may appear in a number; the exponent letter and the comma may not.
bool is_number_character(wxChar c)
{
    return std::iswdigit(static_cast<wint_t>(c)) || c == wxT('+') || c == wxT('-') || c == wxT('.');
}

} // namespace

number_box::number_box(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxString& name)
{
    Create(parent, id, pos, size, style, name);
}

bool number_box::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                        long style, const wxString& name)
{
    if (!wxTextCtrl::Create(parent, id, wxT("0"), pos, size, style, wxDefaultValidator, name)) return false;
    // A field narrower than its number cuts it ("1000.0" of "1000.00"), and GTK entries
    // need their natural height: at least the room of a typical value, whatever size
    // the caller asked for.
    const wxSize fitting = GetSizeFromTextSize(GetTextExtent(widest_typical_text).x);
    SetMinSize(wxSize(std::max(size.x, fitting.x), std::max(size.y, GetBestSize().y)));
    return true;
}

float number_box::value() const
{
    std::istringstream in(text_of(*this));
    in.imbue(std::locale::classic());
    float v = 0.0f;
    if (!(in >> v)) return 0.0f;
    return v;
}

void number_box::set_value(float v)
{
    // ChangeValue: the toolkit's own text event is not part of this box's contract.
    ChangeValue(to_wx_string(fixed_point_text(v, precision_)));
    send_value_changed();
}

void number_box::set_precision(int n)
{
    if (n == precision_) return;
    precision_ = n;
    set_value(value());
}

void number_box::send_value_changed()
{
    wxCommandEvent event(number_box_value_changed_event, GetId());
    event.SetEventObject(this);
    event.SetString(GetValue());
    // A command event: handled here first, then by the parents until one takes it.
    HandleWindowEvent(event);
}

void number_box::on_char(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    const wxChar character = event.GetUnicodeKey();
    if (code == enter_key) {
        send_value_changed();
        event.Skip();
        return;
    }
    // Special keys (arrows, Home, function keys) carry no character; control keys
    // (Backspace, Tab, Ctrl shortcuts) and Delete edit rather than insert.
    const bool control_code = code != WXK_NONE && (code < first_printable_key || code == delete_key);
    const bool inserts_nothing = character == WXK_NONE || character < first_printable_key ||
                                 character == delete_key || control_code;
    // Every character that would be inserted is tested, also those beyond the key-code
    // range, so that no letter of any script slips in.
    if (inserts_nothing || is_number_character(character)) event.Skip();
}

void number_box::on_set_focus(wxFocusEvent& event)
{
    focus_text_ = text_of(*this);
    event.Skip();
}

void number_box::on_kill_focus(wxFocusEvent& event)
{
    if (text_of(*this) != focus_text_) send_value_changed();
    event.Skip();
}

} // namespace pelarn
