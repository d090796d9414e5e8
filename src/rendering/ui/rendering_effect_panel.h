// The "Effects" page: the renderer's post effects listed in run order, moved up and
// down, applied again to the last image ("Rerun effects"), and the property panel of
// the selected effect, shown by a panel container that holds one panel per effect
// class.
//
// Rule: the renderer's effect list is the only truth; the list box mirrors it after
// every "effect_list" or "all" event and keeps no copy. The renderer refuses list
// changes while a run is under way; the page is disabled then anyway.
#pragma once
#include <boost/signals2/connection.hpp>
#include <wx/panel.h>

#include "core/event_args.h"

class wxListBox;

namespace pelarn {

class property_panel_container;

class rendering_effect_panel : public wxPanel {
public:
    enum : int { up_id = 0, down_id = 1, rerun_id = 2, list_id = 3 };

    explicit rendering_effect_panel(wxWindow* parent);

    property_panel_container* container() const { return container_; }
    wxListBox* effect_list_box() const { return list_; }
    void refill();

private:
    void on_renderer_property_changed(const property_event_args& e);
    void on_select(wxCommandEvent& event);
    void on_up(wxCommandEvent& event);
    void on_down(wxCommandEvent& event);
    void on_rerun(wxCommandEvent& event);
    void move_selected(int step);

    wxListBox* list_ = nullptr;
    property_panel_container* container_ = nullptr;
    boost::signals2::scoped_connection renderer_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
