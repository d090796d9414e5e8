/*
 * Shows one command's key binding and lets the user edit it, and turns key names back into key
 * codes. The binding lives in one of two places: in key_text_ and modifiers_ while the row is
 * empty, in the boxes once make_widgets has run. show_key fills whichever is in use and clears the
 * edited mark; a key press or a tick sets the mark and fires `changed`. current_key reads the
 * result back as a code and modifier bits.
 */
#include "core/ui/shortcut_dialog_row.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "commands/shortcut_manager.h"

namespace pelarn {

// Check box events travel up to the parent panel, so this one entry serves the three boxes.
wxBEGIN_EVENT_TABLE(shortcut_dialog_row, wxPanel)
    EVT_CHECKBOX(wxID_ANY, shortcut_dialog_row::on_check)
wxEND_EVENT_TABLE()

namespace {

// Key codes above the character range that have names of their own (the function
// keys and the navigation keys).
constexpr int shortcut_row_first_named_code = 256;
constexpr int shortcut_row_last_named_code = 512;

} // namespace

int key_text_to_code(const wxString& text)
{
    if (text.empty()) return 0;
    if (text.length() == 1) {
        const int code = static_cast<int>(text[0].GetValue());
        // A character counts only if its code is written back as the same text; otherwise the text
        // names no key.
        return key_code_to_text(code) == text ? code : 0;
    }
    // These two codes lie below 256, where the scan that follows would not meet them.
    if (text == wxT("DEL")) return WXK_DELETE;
    if (text == wxT("BS")) return WXK_BACK;
    for (int code = shortcut_row_first_named_code; code <= shortcut_row_last_named_code; ++code)
        if (key_code_to_text(code) == text) return code;
    // The generic name of any other key: "Key" and its decimal code.
    long code = 0;
    // "Key600" parses to 600 and is accepted if 600 is written back as "Key600". The same
    // comparison turns away other spellings of a number, such as "Key0600".
    if (text.StartsWith(wxT("Key")) && text.Mid(3).ToLong(&code) && code >= 256 && code <= 0xFFFF &&
        key_code_to_text(static_cast<int>(code)) == text)
        return static_cast<int>(code);
    return 0;
}

shortcut_dialog_row::shortcut_dialog_row(wxWindow* parent, shortcut_manager* manager, const pelarn::command& command)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel")),
      manager_(manager), command_(command)
{
    make_widgets();
}

shortcut_dialog_row::shortcut_dialog_row(wxWindow* parent, shortcut_manager* manager, const pelarn::command& command,
                                         const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel")),
      manager_(manager), command_(command)
{
    // The minimum size also tells make_widgets that this row has a fixed size and must not be
    // fitted to its widgets.
    SetMinSize(size);
    // Reached by Tab before it scrolled into view: the widgets take the focus.
    Bind(wxEVT_SET_FOCUS, &shortcut_dialog_row::on_focus, this);
}

void shortcut_dialog_row::make_widgets()
{
    // key_ stands for all five widgets, which are made together, so a second call does nothing.
    if (key_) return;
    text_ = new wxTextCtrl(this, wxID_ANY, command_.name_for_user, wxDefaultPosition, wxSize(256, -1), wxTE_READONLY,
                           wxDefaultValidator, wxT("text"));
    ctrl_ = new wxCheckBox(this, wxID_ANY, wxT("Ctrl"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           wxT("check"));
    shift_ = new wxCheckBox(this, wxID_ANY, wxT("Shift"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            wxT("check"));
    alt_ = new wxCheckBox(this, wxID_ANY, wxT("Alt"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("check"));
    // Wide enough for the longest key names ("PageDown").
    key_ = new wxTextCtrl(this, wxID_ANY, key_text_, wxDefaultPosition, wxSize(80, -1), 0, wxDefaultValidator,
                          wxT("text"));
    // Bound on the box itself, because key events do not travel up to the parent as check box
    // events do.
    key_->Bind(wxEVT_CHAR, &shortcut_dialog_row::on_char, this);
    // Setting a check box from code sends no event, so making the widgets does not mark the row as
    // edited.
    ctrl_->SetValue((modifiers_ & shortcut_ctrl) != 0);
    shift_->SetValue((modifiers_ & shortcut_shift) != 0);
    alt_->SetValue((modifiers_ & shortcut_alt) != 0);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* w : {static_cast<wxWindow*>(text_), static_cast<wxWindow*>(ctrl_), static_cast<wxWindow*>(shift_),
                        static_cast<wxWindow*>(alt_), static_cast<wxWindow*>(key_)})
        sizer->Add(w, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 2);
    SetSizer(sizer);
    // A row made empty keeps the size it was given; a row made whole takes its widgets'.
    if (GetMinSize() == wxDefaultSize) sizer->Fit(this);
    Layout();
}

wxTextCtrl* shortcut_dialog_row::key_box()
{
    make_widgets();
    return key_;
}

wxCheckBox* shortcut_dialog_row::ctrl_box()
{
    make_widgets();
    return ctrl_;
}

wxCheckBox* shortcut_dialog_row::shift_box()
{
    make_widgets();
    return shift_;
}

wxCheckBox* shortcut_dialog_row::alt_box()
{
    make_widgets();
    return alt_;
}

std::pair<int, int> shortcut_dialog_row::current_key() const
{
    // With Ctrl and Alt ticked, the modifiers are shortcut_ctrl | shortcut_alt, whether they come
    // from the stored bits or from the boxes.
    if (!key_) return {key_text_to_code(key_text_), modifiers_};
    const int keycode = key_text_to_code(key_->GetValue());
    const int modifiers = (ctrl_->GetValue() ? shortcut_ctrl : 0) | (shift_->GetValue() ? shortcut_shift : 0) |
                          (alt_->GetValue() ? shortcut_alt : 0);
    return {keycode, modifiers};
}

void shortcut_dialog_row::show_key(const shortcut_key_set& keys)
{
    const shortcut_key* key = keys.find_command(command_.name);
    // Kept as a full copy, since the text and the three modifier bits below may not hold all of
    // the binding.
    if (key)
        shown_ = *key;
    else
        shown_.reset();
    key_text_ = key ? key_code_to_text(key->keycode) : wxString();
    modifiers_ = key ? key->modifiers & (shortcut_ctrl | shortcut_shift | shortcut_alt) : 0;
    if (key_) {
        // ChangeValue, unlike SetValue, sends no text event.
        key_->ChangeValue(key_text_);
        ctrl_->SetValue((modifiers_ & shortcut_ctrl) != 0);
        shift_->SetValue((modifiers_ & shortcut_shift) != 0);
        alt_->SetValue((modifiers_ & shortcut_alt) != 0);
    }
    edited_ = false;
}

void shortcut_dialog_row::on_focus(wxFocusEvent& event)
{
    event.Skip();
    if (key_) return;
    make_widgets();
    // The panel had the focus only because it was empty; handing it to the first widget lets Tab
    // go on from there.
    text_->SetFocus();
}

void shortcut_dialog_row::on_char(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    // Tab and Return keep their usual work in a dialog, so they cannot be entered as keys. Other
    // key presses are not skipped, which stops the box from inserting the character itself.
    if (code == WXK_TAB || code == WXK_RETURN) {
        event.Skip();
        return;
    }
    const wxString text = key_code_to_text(code);
    if (!key_)
        key_text_ = text;
    else if (text != key_->GetValue())
        key_->ChangeValue(text);
    // Fired even when the key is the same as before, so retyping a key also marks the row as
    // edited.
    fire_changed();
}

void shortcut_dialog_row::on_check(wxCommandEvent&) { fire_changed(); }

void shortcut_dialog_row::fire_changed()
{
    // Set before the signal, so that listeners already see the row as edited. They must take the
    // argument out as a shortcut_dialog_row pointer.
    edited_ = true;
    changed(boost::any(this));
}

} // namespace pelarn
