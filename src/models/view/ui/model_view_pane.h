// One cell of the model view container's 2 x 2 grid: a model view under a header row
// with the choice of the view's type and a small tool bar (faces, wireframe,
// perspective or orthogonal camera, the split menu, centring on the selection).
//
// The pane answers every tool command and update-UI request of its own bar and menu,
// so none of them reaches the container, whose option bar uses the same ids for
// other settings. The split menu is one pop-up shared by every pane, made at its first
// use and freed with the last pane.
#pragma once
#include <boost/signals2/connection.hpp>
#include <wx/panel.h>

#include "core/event_args.h"

class wxChoice;
class wxMenu;

namespace pelarn {

class model_view_window;
class splitter_window;
class tool_bar;

class model_view_pane : public wxPanel {
public:
    // Ids of the type choice, the bar's buttons and the split menu's items.
    enum id : int {
        type_choice_id = 0,
        face_rendered_id = 1,
        wire_shown_id = 2,
        split_setting_id = 3,
        split_both_id = 4,
        split_vertically_id = 5,
        split_horizontally_id = 6,
        one_view_id = 7,
        center_on_selection_id = 8,
        perspective_id = 9,
    };

    explicit model_view_pane(splitter_window* parent);
    ~model_view_pane() override;

    model_view_window* view() const { return view_; }
    wxChoice* type_choice() const { return type_choice_; }
    tool_bar* pane_tool_bar() const { return tool_bar_; }

    // The shared split menu, made on first use.
    static wxMenu* split_menu();

    // Handlers, public so tests send them synthetic events.
    void on_tool(wxCommandEvent& event);
    void on_update_ui(wxUpdateUIEvent& event);

private:
    void on_type_choice(wxCommandEvent& event);
    void on_view_property_changed(const property_event_args& e);

    model_view_window* view_ = nullptr;
    wxChoice* type_choice_ = nullptr;
    tool_bar* tool_bar_ = nullptr;
    boost::signals2::scoped_connection view_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
