// One entry of a tool_bar: a button (normal, check or radio), an embedded
// control, a separator or a line break.
#pragma once
#include <string>

#include <wx/bitmap.h>
#include <wx/string.h>

class wxWindow;

namespace pelarn {

class tool_bar;

class tool_bar_item {
public:
    enum kind_type : int { normal = 0, check = 1, radio = 2, control = 3, separator = 4, line_break = 5 };

    virtual ~tool_bar_item();
    tool_bar_item(const tool_bar_item&) = delete;
    tool_bar_item& operator=(const tool_bar_item&) = delete;

    int id() const { return id_; }
    wxString label() const { return label_; }
    wxBitmap bitmap() const { return bitmap_; }
    wxString help() const { return help_; }
    int kind() const { return kind_; }
    const std::string& command_name() const { return command_name_; }
    bool checked() const { return checked_; }
    wxWindow* control_window() const { return control_; }
    tool_bar* owner() const { return owner_; }

    bool is_button() const { return kind_ == normal || kind_ == check || kind_ == radio; }

    // Checking a radio button switches off the other radio buttons between the
    // nearest separators around it (breaks do not end a group). Sends no event.
    void set_checked(bool checked);
    // Sends the item's menu event up the tool bar's window chain, then runs its
    // command by name.
    void click();

private:
    friend class tool_bar;
    tool_bar_item(tool_bar* owner, int id, const wxString& label, const wxBitmap& bitmap,
                  const wxString& help, int kind, const std::string& command_name,
                  wxWindow* control);

    int id_;
    wxString label_;
    wxBitmap bitmap_;
    wxString help_;
    int kind_;
    std::string command_name_;
    bool checked_ = false;
    wxWindow* control_;
    tool_bar* owner_;
};

} // namespace pelarn
