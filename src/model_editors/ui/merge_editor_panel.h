// The option panel of the merge tool: the neighbour threshold, and the buttons "Merge"
// (the selected points of each mesh into one) and "Merge neighbor points" (selected
// points closer than the threshold), each one undo step.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/merge_editor.h"

namespace pelarn {

class merge_editor_panel : public property_panel<merge_editor> {
public:
    static constexpr int merge_id = 0;
    static constexpr int merge_near_points_id = 1;

    explicit merge_editor_panel(wxWindow* parent);
    ~merge_editor_panel() override;

    void on_merge(wxCommandEvent& e);
    void on_merge_near_points(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
