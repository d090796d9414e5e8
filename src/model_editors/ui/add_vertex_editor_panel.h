// The option panel of the add-vertex tool: the position of the next added vertex, the
// edge and face switches, and "Add a vertex", which adds one vertex at that position to
// the open chain's model (or to the first selected model) as one undo step, without a
// click in a view.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/add_vertex_editor.h"

namespace pelarn {

class add_vertex_editor_panel : public property_panel<add_vertex_editor> {
public:
    static constexpr int add_vertex_id = 0;

    explicit add_vertex_editor_panel(wxWindow* parent);

    void on_add_vertex(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
