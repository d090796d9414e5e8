// The common part of the lights that shine from a position towards a focus: the
// directional, point and plane lights. The two points are the light's elements
// (1 the position, 2 the focus), kept in the model's local coordinates; the light
// runs from the position towards the focus. The kinds add their drawing, their
// OpenGL set-up and their rendering and photon faces.
#pragma once
#include "core/color.h"
#include "core/vector.h"
#include "models/element_movable.h"
#include "models/model.h"
#include "models/model_view_light.h"
#include "rendering/photon_emittor.h"
#include "rendering/rendering_light.h"

namespace pelarn {

class light_base : public model,
                   public model_view_light,
                   public rendering_light,
                   public photon_emittor,
                   public element_movable {
public:
    PELARN_DECLARE_TYPE();

    model_view_light* view_light() override { return this; }

    static constexpr int position_element = 1;
    static constexpr int focus_element = 2;

    light_base();
    // Copies the model part and the properties; the move start points begin at zero.
    light_base(const light_base& other);
    light_base& operator=(const light_base&) = delete;

    // --- model slots ---
    void serialize(document_serializer& s) override;
    // Keeps the light where it is in global space, as one undo step.
    void reset_matrix() override;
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
    vector selection_center(bool elements, int* count) const override;
    pelarn::bounding_box bounding_box() const override;

    // --- rendering face ---
    bool is_used_in_rendering() const override { return used_in_rendering_; }

    // --- element_movable ---
    // Records the global points, so one undo of the move editor's group puts both back.
    void begin_move() override;
    void move_elements(mover& m, bool selected_only) override;
    void end_move() override {}

    // --- properties ---
    vector pos_local() const { return pos_local_; }
    void set_pos_local(const vector& p);
    vector pos() const;
    void set_pos(const vector& p);
    vector focus_local() const { return focus_local_; }
    void set_focus_local(const vector& p);
    vector focus() const;
    void set_focus(const vector& p);
    // Unit vectors, or zero when the position and the focus coincide.
    vector dir_local() const;
    // Moves the focus along the new direction, keeping its distance from the position.
    void set_dir_local(const vector& v);
    vector dir() const;
    void set_dir(const vector& v);

    bool pos_select() const { return pos_select_; }
    void set_pos_select(const bool& value);
    bool focus_select() const { return focus_select_; }
    void set_focus_select(const bool& value);

    color_t<float> color() const { return color_; }
    void set_color(const color_t<float>& c);
    float intensity() const { return intensity_; }
    void set_intensity(const float& value);
    // 0 ignores occluders, 1 lets them shadow fully.
    float shadow() const { return shadow_; }
    void set_shadow(const float& value);
    bool used_in_model_view() const { return used_in_model_view_; }
    void set_used_in_model_view(const bool& value);
    bool used_in_rendering() const { return used_in_rendering_; }
    void set_used_in_rendering(const bool& value);

protected:
    // The drawing steps every kind shares: the light symbol at the position and the
    // arrow to the focus, in global coordinates. `symbol_layer` is the layer of the
    // symbol; the plane light draws its outline on the line layer first.
    void draw_light(model_view_drawing& d, int symbol_layer);
    // The colours of the two elements as the selection and edit mode choose them.
    color_t<float> pos_color() const;
    color_t<float> focus_color() const;
    // The distance between the position and the focus, global or local: the radius of
    // the point and plane lights. Setting it moves the focus along the direction.
    float focus_distance() const;
    void set_focus_distance(float r);
    float focus_distance_local() const;
    void set_focus_distance_local(float r);
    // Fills the colours of an OpenGL light and returns true, or marks the setting
    // disabled and returns false when the light is off in the view or hidden.
    bool setup_light_colors(model_view_light_setting& setting) const;
    // The unshadowed colour l as it reaches the point of `hit` from the unit direction
    // wi, with the shadow ray ending at `target` (null: no limit).
    color_t<float> shadowed(const color_t<float>& l, rendering_scene& scene, const ray_hit& hit, const vector& wi,
                            const vector* target) const;

private:
    void on_property_changed(property_event_args e);

    vector pos_local_;
    vector focus_local_{0.0f, 0.0f, 1000.0f};
    bool pos_select_ = false;
    bool focus_select_ = false;
    color_t<float> color_ = color_t<float>::white();
    float intensity_ = 1.0f;
    float shadow_ = 1.0f;
    bool used_in_model_view_ = true;
    bool used_in_rendering_ = true;
    vector move_start_pos_;
    vector move_start_focus_;
};

} // namespace pelarn
