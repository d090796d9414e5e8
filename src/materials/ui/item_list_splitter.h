// The frame shared by the "Materials" and "Textures" dock windows: a splitter whose
// upper pane holds a tool bar over a thumbnail list and whose lower pane is the
// property container that shows the panel of the list's first selected element.
//
// The list is a static object that outlives the window: the connections to it are
// scoped members, cut when the window goes. The sash position is kept in the
// configuration under the derived panel's key; a restored position waits for the
// splitter's first real size, since the sash gravity would move it before.
#pragma once
#include <string>

#include <boost/signals2/connection.hpp>
#include <wx/splitter.h>

#include "controls/property_panel_container.h"
#include "core/event_args.h"

class wxPanel;

namespace pelarn {

class tool_bar;

class item_list_splitter : public wxSplitterWindow {
public:
    static constexpr int default_split_pos = 150;
    static constexpr int min_pane_size = 80;
    static constexpr int tool_size = 24;

    ~item_list_splitter() override;

    property_panel_container* property_container() const { return container_; }
    tool_bar* tools() const { return tools_; }

    void restore_split_pos();
    void save_split_pos();

protected:
    item_list_splitter(wxWindow* parent, std::string split_key);

    wxPanel* upper_pane() const { return upper_; }
    // Adds a tool bar item with its picture from the resource folder.
    void add_tool(int id, const wxString& label, const wxString& help, const char* bitmap_file);
    // Lays the upper pane out around the list box and splits the window.
    void finish_layout(wxWindow* list_box);

    // Shows the panel of the list's first selected element whenever the list or a
    // selection in it changes.
    template <class L>
    void follow_selection(L& list)
    {
        auto show = [this, &list]() { container_->show_panel(list.first_selected()); };
        list_connection_ = list.collection_changed.connect([show](const typename L::args_type&) { show(); });
        item_connection_ = list.element_property_changed.connect([show](const property_event_args& e) {
            if (e.matches("select")) show();
        });
        show();
    }

private:
    void on_size(wxSizeEvent& e);

    std::string split_key_;
    wxPanel* upper_ = nullptr;
    tool_bar* tools_ = nullptr;
    property_panel_container* container_ = nullptr;
    int pending_split_pos_ = -1;
    boost::signals2::scoped_connection list_connection_, item_connection_;
};

} // namespace pelarn
