// The pages of the configuration dialog. Each page loads its controls from the
// settings, checks them, stores them and resets them to the defaults; the dialog
// stores nothing until every page is valid.
//
// Settings go partly to the configuration store and partly straight to their
// owners (the model views' shared settings, the UV view, the document's recent
// files, the history), which write their own keys at exit.
#pragma once
#include <map>
#include <vector>

#include <boost/function.hpp>
#include <wx/panel.h>
#include <wx/string.h>

class wxChoice;

namespace pelarn {

class color_box;
class number_box;
class slider_number_box;
class uv_view;

class config_panel : public wxPanel {
public:
    explicit config_panel(wxWindow* parent);

    // Sets the controls from the current settings.
    virtual void load() = 0;
    // Applies the controls to the settings.
    virtual void store() = 0;
    // Sets the controls to the defaults; applies nothing.
    virtual void set_defaults() = 0;
    // False, with a message for the user, when a control holds a value that must
    // not be stored.
    virtual bool validate(wxString& message) = 0;
    // The notebook tab's label.
    virtual wxString title() const = 0;
};

class color_config_panel : public config_panel {
public:
    explicit color_config_panel(wxWindow* parent);

    void load() override;
    void store() override;
    void set_defaults() override;
    bool validate(wxString& message) override;
    wxString title() const override;

    // In row order: background, grid, selected model, unselected model, selected
    // element, unselected element, editor drawing.
    const std::vector<color_box*>& boxes() const { return boxes_; }

private:
    std::vector<color_box*> boxes_;
};

class mouse_config_panel : public config_panel {
public:
    explicit mouse_config_panel(wxWindow* parent);

    void load() override;
    void store() override;
    void set_defaults() override;
    bool validate(wxString& message) override;
    wxString title() const override;

    // The UV view that picks like the model views; the window that owns it
    // registers it. Without one only the model views change.
    static void set_uv_view_finder(boost::function<uv_view*()> finder);

    wxChoice* camera_direction() const { return camera_direction_; }
    wxChoice* focus_direction() const { return focus_direction_; }
    slider_number_box* camera_speed() const { return camera_speed_; }
    slider_number_box* focus_speed() const { return focus_speed_; }
    wxChoice* click_range() const { return click_range_; }
    wxChoice* selection_mode() const { return selection_mode_; }

private:
    wxChoice* camera_direction_ = nullptr;
    wxChoice* focus_direction_ = nullptr;
    slider_number_box* camera_speed_ = nullptr;
    slider_number_box* focus_speed_ = nullptr;
    wxChoice* click_range_ = nullptr;
    wxChoice* selection_mode_ = nullptr;
};

class etc_config_panel : public config_panel {
public:
    explicit etc_config_panel(wxWindow* parent);

    void load() override;
    void store() override;
    void set_defaults() override;
    bool validate(wxString& message) override;
    wxString title() const override;

    wxChoice* language() const { return language_; }
    number_box* recent_files_count() const { return recent_files_count_; }
    number_box* history_count() const { return history_count_; }

    // The stored code of the language the program runs in; a change of the choice
    // away from it takes effect at the next start.
    static int running_language_code();

private:
    wxChoice* language_ = nullptr;
    number_box* recent_files_count_ = nullptr;
    number_box* history_count_ = nullptr;
    std::map<wxString, int> languages_;
};

} // namespace pelarn
