// A row (or columns) of bitmap buttons, separators, line breaks and embedded
// controls, drawn by the bar itself. A click sends a menu event with the
// button's id to the window chain and then runs the button's named command.
// Disabled, itself or through a window it is in (as a render locks the windows),
// the bar draws its buttons greyed out, as the toolkit draws its own controls.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <wx/control.h>

#include "controls/tool_bar_item.h"

namespace pelarn {

class tool_bar : public wxControl {
public:
    tool_bar() = default;
    tool_bar(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0,
             const wxString& name = default_name());
    ~tool_bar() override;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = default_name());

    static wxString default_name() { return "tool_bar"; }

    void set_vertical(bool vertical);
    bool is_vertical() const { return vertical_; }

    int count() const { return static_cast<int>(items_.size()); }
    tool_bar_item* item(int index) const;
    int index_of(const tool_bar_item* item) const;
    std::vector<tool_bar_item*> items() const;

    // Every insert form takes an index from 0 to count(); the add forms append.
    // A bad index throws std::invalid_argument "invalid index".
    tool_bar_item* insert_item(int index, int id, const wxString& label, const wxBitmap& bitmap,
                               const wxString& help, int kind, const std::string& command = "");
    tool_bar_item* add_item(int id, const wxString& label, const wxBitmap& bitmap,
                            const wxString& help, int kind, const std::string& command = "");
    tool_bar_item* insert_check_item(int index, int id, const wxString& label,
                                     const wxBitmap& bitmap, const wxString& help,
                                     const std::string& command = "");
    tool_bar_item* add_check_item(int id, const wxString& label, const wxBitmap& bitmap,
                                  const wxString& help, const std::string& command = "");
    tool_bar_item* insert_radio_item(int index, int id, const wxString& label,
                                     const wxBitmap& bitmap, const wxString& help,
                                     const std::string& command = "");
    tool_bar_item* add_radio_item(int id, const wxString& label, const wxBitmap& bitmap,
                                  const wxString& help, const std::string& command = "");
    tool_bar_item* insert_separator(int index);
    tool_bar_item* add_separator();
    tool_bar_item* insert_break(int index);
    tool_bar_item* add_break();
    // The window becomes a child of the bar when it is not one already.
    tool_bar_item* insert_control(int index, wxWindow* window);
    tool_bar_item* add_control(wxWindow* window);
    void remove_item(int index, bool destroy_control);

    // The item's rectangle in client coordinates; throws "invalid index".
    wxRect item_rect(int index) const;
    // The first item whose rectangle holds the point, or null.
    tool_bar_item* item_at(const wxPoint& point) const;

    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;

protected:
    wxSize DoGetBestSize() const override;
    // The bar draws its own face: no theme border unless the style asks for one.
    wxBorder GetDefaultBorder() const override { return wxBORDER_NONE; }
    // Called on every change of the enabled state, a parent's included.
    void DoEnable(bool enable) override;

private:
    friend class tool_bar_item;

    tool_bar_item* insert(int index, std::unique_ptr<tool_bar_item> item);
    void switch_off_radio_group_of(const tool_bar_item* item);
    void layout_controls();

    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

    std::vector<std::unique_ptr<tool_bar_item>> items_;
    bool vertical_ = false;
    tool_bar_item* pressed_ = nullptr;
    wxPoint mouse_point_{-1, -1};

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
