// The editor that scales the selection about a centre: whole models in model mode,
// the selected elements in element mode. A drag from an axis tip of its handle
// scales along that axis, from the handle's centre or a model equally in every
// direction; the ratio grows by 1 per 100 pixels (right or up). Ctrl moves the
// centre, Ctrl+Alt turns the handle. The option panel applies a typed centre,
// direction, ratio and equal-scaling switch.
//
// Models never get a singular matrix: a model-mode step whose scaling is not regular
// (ratio 0) leaves them at the last regular step, while points are flattened as asked.
#pragma once
#include "model_editors/handle_move_editor.h"

namespace pelarn {

class scale_editor : public centered_move_editor {
public:
    PELARN_DECLARE_TYPE();

    // The drag pixels that add 1 to the ratio.
    static constexpr float pixels_per_ratio = 100.0f;

    scale_editor();

    std::string name() const override { return "scale_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void on_drag_end(model_view& view) override;

    // Stored as given; normalised where the scaling uses it.
    vector dir() const { return dir_; }
    void set_dir(const vector& v) { set_property(dir_, v, "dir"); }
    float ratio() const { return ratio_; }
    void set_ratio(const float& v) { set_property(ratio_, v, "ratio"); }
    bool equally_scaling() const { return equally_scaling_; }
    void set_equally_scaling(const bool& v) { set_property(equally_scaling_, v, "equally_scaling"); }

    // The scaling the settings describe, about "center".
    matrix scaling() const;
    // Scales the targets of the running transform.
    void scale();

private:
    vector dir_{0.0f, 1.0f, 0.0f};
    float ratio_ = 1.0f;
    bool equally_scaling_ = false;
};

} // namespace pelarn
