// A viewpoint placed in the scene: a position and a focus point in the model's local
// coordinates, a zoom (focal length on a film 24 units high), a roll and a projection
// kind. Its two points are its elements (1 the position, 2 the focus). The model view
// can look through it, the renderer takes its eye rays from it, and the move editors
// move its points.
#pragma once
#include "core/camera_state.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "models/element_movable.h"
#include "models/model.h"
#include "models/model_view_camera.h"
#include "rendering/rendering_camera.h"

namespace pelarn {

struct camera_frustum;

class camera : public model, public model_view_camera, public rendering_camera, public element_movable {
public:
    PELARN_DECLARE_TYPE();

    static constexpr int position_element = 1;
    static constexpr int focus_element = 2;

    camera();
    // The model part as a model copy; the properties and the working state copied;
    // the render cache and the move start points fresh.
    camera(const camera& other);
    camera& operator=(const camera&) = delete;

    // --- stored properties (local coordinates) ---
    vector pos_local() const { return pos_local_; }
    void set_pos_local(const vector& p);
    vector focus_local() const { return focus_local_; }
    void set_focus_local(const vector& p);
    // Kept within the camera zoom range.
    void set_zoom(const float& zoom) override;
    float zoom() const override { return zoom_; }
    // Degrees about the eye direction.
    float roll() const { return roll_; }
    void set_roll(const float& roll);
    // Not recorded.
    void set_orthogonal(const bool& orthogonal) override;
    bool orthogonal() const override { return orthogonal_; }
    bool pos_select() const { return pos_select_; }
    void set_pos_select(const bool& value);
    bool focus_select() const { return focus_select_; }
    void set_focus_select(const bool& value);

    // --- global values ---
    vector pos() const override;
    void set_pos(const vector& p) override;
    vector focus() const override;
    void set_focus(const vector& p) override;
    vector eye_dir_local() const;
    vector up_dir_local() const;
    vector eye_dir() const override;
    vector up_dir() const override;
    vector right_dir() const;
    // Degrees: yaw 0 puts the camera on the +z side of the focus, 90 on the +x side; a
    // positive pitch puts it above the focus. The setters move the position about the
    // focus, recorded as a change of "pos_local".
    float yaw() const;
    void set_yaw(const float& degrees);
    float pitch() const;
    void set_pitch(const float& degrees);

    // --- model_view_camera ---
    matrix view_projection_matrix() const override;
    matrix inverse_view_matrix() const override;
    matrix inverse_view_projection_at(const vector& point) const override;
    matrix view_matrix() const override;
    float depth_of(const vector& point) const override;
    bool turn_camera(float vertical, float horizontal) override;
    bool turn_focus(float vertical, float horizontal) override;
    void move_forward(float distance) override;

    // --- rendering_camera ---
    void update() override;
    vector ray_origin(float x, float y) const override;
    vector ray_direction(float x, float y) const override;
    vector position() const override { return pos(); }

    // --- model slots ---
    model* clone() const override;
    void serialize(document_serializer& s) override;
    // Keeps the global points where they are, as one undo step.
    void reset_matrix() override;
    void draw(model_view_drawing& d) override;
    bool hit_test(const screen_point& point, int range, int element_kinds, model_view& view, int* element_id,
                  int* layer, float* depth) override;
    bool has_elements() const override { return true; }
    void select_element(int element_id, bool value) override;
    bool is_element_selected(int element_id) const override;
    void select_all_elements(bool value, int element_kinds) override;
    void select_elements_in_region(const selection_region& region, model_view& view, bool value,
                                   int element_kinds) override;
    void invert_element_selection(int element_kinds) override;
    vector element_position(int element_id) const override;
    void delete_selected_elements() override {}
    vector selection_center(bool elements, int* count) const override;
    pelarn::bounding_box bounding_box() const override;
    vector selection_normal(int* count) const override;
    wxImage icon() const override;

    // --- element_movable ---
    // Records the global points, so that undoing the move editor's group puts both back.
    void begin_move() override;
    void move_elements(mover& m, bool selected_only) override;
    void end_move() override {}

    // The figure that shows what a render of this camera covers, with the aspect of
    // the renderer's image.
    camera_frustum frustum() const;

    // The working state (local coordinates) that the matrices and directions use.
    const camera_state& state() const { return state_; }

private:
    void connect_own_handler();
    // Brings the working state into line with the properties and fires the derived
    // global values.
    void on_property_changed(property_event_args e);
    // A copy of the working state at the global position and focus.
    camera_state global_state() const;

    vector pos_local_;
    vector focus_local_;
    float zoom_;
    float roll_;
    bool orthogonal_ = false;
    bool pos_select_ = false;
    bool focus_select_ = false;

    camera_state state_;
    // The render cache: valid from `update` until the camera or its matrices change.
    matrix render_matrix_;
    float render_distance_ = 0.0f;
    vector render_pos_;
    vector render_up_;
    vector render_right_;

    vector move_start_pos_;
    vector move_start_focus_;
};

} // namespace pelarn
