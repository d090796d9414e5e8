// The merge tool: a right click in a model view, Enter or Space merges the selected
// points of every selected mesh (and of the descendants of selected models) into one
// point per mesh, as one history group "merge"; the option panel also merges selected
// points closer than a threshold to a neighbour ("merge_near_points"). The models do
// the merging through their element_mergeable face. The tool ignores presses and drags,
// so clicks and rubber bands keep selecting, and it does not look at the edit mode.
#pragma once
#include "model_editors/model_editor.h"

namespace pelarn {

class merge_editor : public model_editor {
public:
    PELARN_DECLARE_TYPE();

    std::string name() const override { return "merge_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void on_right_click(model_view&) override { merge(); }
    void on_key_down(model_view& view, wxKeyEvent& event) override;

    // Model units; neither bounded nor saved.
    float neighbor_threshold() const { return neighbor_threshold_; }
    void set_neighbor_threshold(const float& t) { set_property(neighbor_threshold_, t, "neighbor_threshold"); }

    void merge();
    // Only selected points are merged with their neighbours.
    void merge_near_points();

private:
    float neighbor_threshold_ = 1.0f;
};

} // namespace pelarn
