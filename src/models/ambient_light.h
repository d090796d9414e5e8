// Light without a direction: in a render it adds its colour times its intensity to
// every shaded point, weighted by the surface's reflectance, without shadow or
// sampling; in the model view it is one OpenGL light with an ambient term only. Its
// one element, the position, only places its symbol.
#pragma once
#include "core/color.h"
#include "core/vector.h"
#include "models/element_movable.h"
#include "models/model.h"
#include "models/model_view_light.h"
#include "rendering/rendering_light.h"

namespace pelarn {

class ambient_light : public model, public model_view_light, public rendering_light, public element_movable {
public:
    PELARN_DECLARE_TYPE();

    model_view_light* view_light() override { return this; }

    static constexpr int position_element = 1;

    ambient_light();
    // Copies the model part and the properties; the move start begins at zero.
    ambient_light(const ambient_light& other);
    ambient_light& operator=(const ambient_light&) = delete;

    // --- model slots ---
    model* clone() const override;
    void serialize(document_serializer& s) override;
    // Keeps the symbol where it is in global space, as one undo step.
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
    vector selection_center(bool elements, int* count) const override;
    pelarn::bounding_box bounding_box() const override;
    wxImage icon() const override;

    void setup_light(model_view_light_setting& setting) override;

    // --- rendering face ---
    int light_type() const override { return ambient_light_type; }
    // Never returns: an ambient light is never sampled.
    int sampling_count() const override;
    // intensity × colour at any point; the direction is zero and the pdf 1.
    color_t<float> illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction, float& pdf) const override;
    void prepare(rendering_scene&) override {}
    bool is_used_in_rendering() const override { return used_in_rendering_; }

    // --- element_movable ---
    // Records the global position, so one undo of the move editor's group puts it back.
    void begin_move() override;
    void move_elements(mover& m, bool selected_only) override;
    void end_move() override {}

    // --- properties ---
    vector pos_local() const { return pos_local_; }
    void set_pos_local(const vector& p);
    vector pos() const;
    void set_pos(const vector& p);
    bool pos_select() const { return pos_select_; }
    void set_pos_select(const bool& value);
    float intensity() const { return intensity_; }
    void set_intensity(const float& value);
    color_t<float> color() const { return color_; }
    void set_color(const color_t<float>& c);
    bool used_in_model_view() const { return used_in_model_view_; }
    void set_used_in_model_view(const bool& value);
    bool used_in_rendering() const { return used_in_rendering_; }
    void set_used_in_rendering(const bool& value);

private:
    void on_property_changed(property_event_args e);

    vector pos_local_;
    bool pos_select_ = false;
    float intensity_ = 0.2f;
    color_t<float> color_ = color_t<float>::white();
    bool used_in_model_view_ = true;
    bool used_in_rendering_ = true;
    vector move_start_pos_;
};

} // namespace pelarn
