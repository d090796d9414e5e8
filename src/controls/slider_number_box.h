// A number field beside a slider; the field holds the value, the slider shows it
// within [slider_min, slider_max].
#pragma once
#include <wx/panel.h>

class wxSlider;
class wxScrollEvent;

namespace pelarn {

class number_box;

// Sent when the value was committed in the field, set, or when a slider movement
// ended; never while the slider is being dragged. The string is the field's text.
wxDECLARE_EVENT(slider_number_box_value_changed_event, wxCommandEvent);

class slider_number_box : public wxPanel {
public:
    slider_number_box() = default;
    // Adds tab traversal to the style.
    slider_number_box(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0,
                      const wxString& name = wxPanelNameStr);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxPanelNameStr);

    float value() const;
    void set_value(float v);
    int precision() const;
    void set_precision(int n);
    float slider_min() const { return slider_min_; }
    float slider_max() const { return slider_max_; }
    // Moves the slider to the value's new place; the value and no event follow.
    void set_slider_min(float v);
    void set_slider_max(float v);
    void send_value_changed();
    // The number field takes the focus with its text selected: typing replaces the number.
    void focus_number();

private:
    void update_slider();
    void update_text();
    void on_text_changed(wxCommandEvent& event);
    void on_slider_updated(wxCommandEvent& event);
    void on_slider_changed(wxScrollEvent& event);

    number_box* text_ = nullptr;
    wxSlider* slider_ = nullptr;
    // Set while one child is moved to follow the other, so the follower's own
    // change event is not taken for a user edit.
    bool updating_ = false;
    float slider_min_ = 0.0f;
    float slider_max_ = 1.0f;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
