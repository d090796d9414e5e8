// A light that shines from a straight segment. Each sample point of the segment
// shines like a point light whose nominal distance is the light's radius: the
// distance of the focus from the segment's line. The samples are weighed by the
// segment's length, so the light's strength does not depend on it.
#pragma once
#include "core/color.h"
#include "core/vector.h"
#include "models/element_movable.h"
#include "models/model.h"
#include "models/model_view_light.h"
#include "rendering/photon_emittor.h"
#include "rendering/rendering_light.h"

namespace pelarn {

class line_light : public model,
                   public model_view_light,
                   public rendering_light,
                   public photon_emittor,
                   public element_movable {
public:
    PELARN_DECLARE_TYPE();

    model_view_light* view_light() override { return this; }

    static constexpr int first_element = 1;
    static constexpr int second_element = 2;
    static constexpr int line_element = 3;
    static constexpr int focus_element = 4;

    line_light();
    // Copies the model part, the points, the selection and the properties; the move
    // starts and the rendering and photon data begin at zero.
    line_light(const line_light& other);
    line_light& operator=(const line_light&) = delete;

    // --- model slots ---
    model* clone() const override;
    void serialize(document_serializer& s) override;
    // Keeps the light where it is in global space, as one undo step.
    void reset_matrix() override;
    void draw(model_view_drawing& d) override;
    bool hit_test(const screen_point& point, int range, int element_kinds, model_view& view, int* element_id,
                  int* layer, float* depth) override;
    bool has_elements() const override { return true; }
    void select_element(int element_id, bool value) override;
    bool is_element_selected(int element_id) const override;
    // The mask is not looked at: every element is a point or the segment between two.
    void select_all_elements(bool value, int element_kinds) override;
    void select_elements_in_region(const selection_region& region, model_view& view, bool value,
                                   int element_kinds) override;
    void invert_element_selection(int element_kinds) override;
    vector element_position(int element_id) const override;
    vector selection_center(bool elements, int* count) const override;
    pelarn::bounding_box bounding_box() const override;
    wxImage icon() const override;

    void setup_light(model_view_light_setting& setting) override;

    // --- rendering faces ---
    int light_type() const override { return area_light_type; }
    int sampling_count() const override { return sampling_count_; }
    // One sample point on the segment; the pdf is per unit of the segment's length.
    color_t<float> illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction, float& pdf) const override;
    void prepare(rendering_scene& scene) override;
    bool is_used_in_rendering() const override { return used_in_rendering_; }

    void prepare_emission(rendering_scene& scene) override;
    float emitted_power() const override;
    void emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                     float& pdf) const override;

    // --- element_movable ---
    // Records the three global points, so one undo of the move editor's group puts
    // them back whichever moved.
    void begin_move() override;
    // A selected segment moves both ends; the focus moves only when it is selected.
    void move_elements(mover& m, bool selected_only) override;
    void end_move() override {}

    // --- points ---
    vector first_pos_local() const { return first_pos_local_; }
    void set_first_pos_local(const vector& p);
    vector second_pos_local() const { return second_pos_local_; }
    void set_second_pos_local(const vector& p);
    vector focus_local() const { return focus_local_; }
    void set_focus_local(const vector& p);
    vector first_pos() const;
    void set_first_pos(const vector& p);
    vector second_pos() const;
    void set_second_pos(const vector& p);
    vector focus() const;
    void set_focus(const vector& p);
    vector line_pos_local() const;
    vector line_pos() const;

    // Moves both ends along the segment about its midpoint, as one undo step. A
    // segment without length has no direction to grow in and is left unchanged.
    float length() const;
    void set_length(const float& l);
    float length_local() const;
    void set_length_local(const float& l);
    // The distance of the focus from the segment's line. Setting it scales the focus's
    // offset from the midpoint, or puts the focus on the midpoint for 0; a focus on
    // the line has no direction to move away in and is left unchanged.
    float radius() const;
    void set_radius(const float& r);
    float radius_local() const;
    void set_radius_local(const float& r);

    // --- selection ---
    bool first_select() const { return first_select_; }
    void set_first_select(const bool& value);
    bool second_select() const { return second_select_; }
    void set_second_select(const bool& value);
    bool line_select() const { return line_select_; }
    void set_line_select(const bool& value);
    bool focus_select() const { return focus_select_; }
    void set_focus_select(const bool& value);

    // --- light properties ---
    color_t<float> color() const { return color_; }
    void set_color(const color_t<float>& c);
    float intensity() const { return intensity_; }
    void set_intensity(const float& value);
    // 0 ignores occluders, 1 lets them shadow fully.
    float shadow() const { return shadow_; }
    void set_shadow(const float& value);
    void set_sampling_count(const int& count);
    bool used_in_model_view() const { return used_in_model_view_; }
    void set_used_in_model_view(const bool& value);
    bool used_in_rendering() const { return used_in_rendering_; }
    void set_used_in_rendering(const bool& value);

    // The length by which prepare weighs the samples (see prepare).
    float sampling_length() const { return sampling_length_; }

private:
    void on_property_changed(property_event_args e);
    // A point of the segment from the scene's one-dimensional sample sequence.
    vector sample_point(rendering_scene& scene) const;

    vector first_pos_local_{-500.0f, 0.0f, 0.0f};
    vector second_pos_local_{500.0f, 0.0f, 0.0f};
    vector focus_local_{0.0f, 0.0f, 1000.0f};
    bool first_select_ = false;
    bool second_select_ = false;
    bool line_select_ = false;
    bool focus_select_ = false;
    color_t<float> color_ = color_t<float>::white();
    float intensity_ = 1.0f;
    float shadow_ = 1.0f;
    int sampling_count_ = 32;
    bool used_in_model_view_ = true;
    bool used_in_rendering_ = true;

    vector move_start_first_;
    vector move_start_second_;
    vector move_start_focus_;
    vector render_first_;
    vector render_second_;
    float sampling_length_ = 0.0f;
    float render_radius2_ = 0.0f;
    float inverse_sampling_length_ = 0.0f;
    color_t<float> photon_power_;
    float photon_pdf_ = 0.0f;
};

} // namespace pelarn
