// The "Rendering" dock window: the rendered image with its buttons and progress
// line above a notebook with the pages "Rendering setting", "Effects" and "Tone".
// It keeps its split position in the configuration, takes the effects' property
// panels into its "Effects" page, and locks the rest of the user interface while
// the renderer works.
//
// Rule: from a run's start (render or effects-only run) until that run's end,
// every other dock window, every menu and the three pages are disabled; only the
// image panel (Stop, zoom) works. The end arrives later through the idle queue,
// so an end that belongs to a run already followed by the next one does not unlock:
// the image panel, whose handlers run first, counts the runs it has seen start.
#pragma once
#include <string>

#include <boost/signals2/connection.hpp>
#include <wx/splitter.h>

#include "core/event_args.h"

class wxScrolledWindow;

namespace pelarn {

class main_window;
class pelarn_renderer;
class rendering_effect_panel;
class rendering_image_panel;
class rendering_setting_panel;
class tone_curve_panel;

class rendering_panel : public wxSplitterWindow {
public:
    static constexpr const char* split_pos_key = "rendering_panel.split_pos";
    static constexpr int default_split_pos = 250;

    explicit rendering_panel(wxWindow* parent);
    ~rendering_panel() override;

    void restore_split_pos();
    void save_split_pos();
    // Moves an effect's property panel into the "Effects" page under the class name.
    void add_effect_panel(wxWindow* panel, const std::string& class_name);

    rendering_image_panel* image_panel() const { return image_panel_; }
    rendering_setting_panel* setting_panel() const { return setting_panel_; }
    rendering_effect_panel* effect_page() const { return effect_page_; }
    tone_curve_panel* tone_panel() const { return tone_panel_; }

private:
    void lock_ui(const event_args& e);
    void unlock_ui(const event_args& e);
    void enable_ui(bool enable);
    void on_size(wxSizeEvent& event);
    void fit_setting_page(wxScrolledWindow* page);

    // The window whose docks and menus are locked; the dock manager reparents this
    // panel into its panes, so it is kept from construction. It outlives the panel.
    main_window* main_window_ = nullptr;
    rendering_image_panel* image_panel_ = nullptr;
    rendering_setting_panel* setting_panel_ = nullptr;
    rendering_effect_panel* effect_page_ = nullptr;
    tone_curve_panel* tone_panel_ = nullptr;
    // Set until the window has its real size: a sash placed before moves with the
    // gravity as the window grows, so the restored position is applied again then.
    int pending_split_pos_ = -1;
    boost::signals2::scoped_connection start_connection_;
    boost::signals2::scoped_connection effect_start_connection_;
    boost::signals2::scoped_connection end_connection_;
};

} // namespace pelarn
