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
#include <boost/signals2/connection.hpp>

#include "core/vector.h"
#include "model_editors/move_editor.h"
#include "model_editors/xyz_handle.h"

namespace pelarn {

class scale_editor : public move_editor {
public:
    PELARN_DECLARE_TYPE();

    // The drag pixels that add 1 to the ratio.
    static constexpr float pixels_per_ratio = 100.0f;

    scale_editor();

    std::string name() const override { return "scale_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void activate() override;
    void deactivate() override;
    void on_right_click(model_view& view) override;
    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void on_drag_end(model_view& view) override;
    void draw(model_view_drawing& d) override;
    bool hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                         float& depth) override;
    void on_handle_menu(model_view& view, int id) override;

    vector center() const { return center_; }
    void set_center(const vector& v) { set_property(center_, v, "center"); }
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

    xyz_handle& handle() { return handle_; }

private:
    void on_property_changed(const property_event_args& e);
    void on_model_property_changed(const property_event_args& e);

    vector center_;
    vector dir_{0.0f, 1.0f, 0.0f};
    float ratio_ = 1.0f;
    bool equally_scaling_ = false;
    vector center_at_drag_start_;
    xyz_handle handle_{xyz_handle::cube_tips};
    boost::signals2::scoped_connection own_connection_;
    boost::signals2::scoped_connection model_connection_;
};

} // namespace pelarn
