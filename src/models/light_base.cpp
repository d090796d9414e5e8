/*
 * Keeps a light as two local points, a position and a focus, and works out its global points,
 * directions and distances from them on each call, caching none. Writes to a global or derived
 * value are turned back into a local point and end in set_pos_local or set_focus_local. The change
 * event of those two, or of the matrix, comes back to on_property_changed, which announces the
 * values that depend on it. Element selection and moving go through the shared light_points
 * helper, which is handed the light on each call, while picking, drawing and the colour set-up are
 * done here.
 */
#include "models/light_base.h"

#include "core/model_view_drawing.h"
#include "core/value_rules.h"
#include "io/document_serializer.h"
#include "models/element_points.h"
#include "models/light_drawing.h"
#include "models/model_drawing_colors.h"
#include "models/model_view_services.h"
#include "models/position_focus_elements.h"
#include "rendering/light_visibility.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(light_base)

namespace {

constexpr position_focus_elements<light_base> light_points("not an element id of this light");

} // namespace

light_base::light_base()
{
    connect_property_changed(this, &light_base::on_property_changed);
}

light_base::light_base(const light_base& other)
    : model(other), model_view_light(other), rendering_light(other), photon_emittor(other), element_movable(other),
      pos_local_(other.pos_local_), focus_local_(other.focus_local_), pos_select_(other.pos_select_),
      focus_select_(other.focus_select_), color_(other.color_), intensity_(other.intensity_), shadow_(other.shadow_),
      used_in_model_view_(other.used_in_model_view_), used_in_rendering_(other.used_in_rendering_)
{
    // The copy connects its own handler, as the first constructor does; without it, changes to the
    // copy would not announce pos, focus or dir. The two move start points are not copied, as
    // begin_move comes before any move that uses them.
    connect_property_changed(this, &light_base::on_property_changed);
}

// --- properties ---

void light_base::set_pos_local(const vector& p)
{
    set_property(this, pos_local_, p, "pos_local", &light_base::pos_local, &light_base::set_pos_local);
}

vector light_base::pos() const
{
    return globalization_matrix() * pos_local_;
}

void light_base::set_pos(const vector& p)
{
    // Only the local point is stored, so the "pos" event is not raised here but follows from
    // "pos_local" in on_property_changed.
    set_pos_local(localization_matrix() * p);
}

void light_base::set_focus_local(const vector& p)
{
    set_property(this, focus_local_, p, "focus_local", &light_base::focus_local, &light_base::set_focus_local);
}

vector light_base::focus() const
{
    return globalization_matrix() * focus_local_;
}

void light_base::set_focus(const vector& p)
{
    set_focus_local(localization_matrix() * p);
}

vector light_base::dir_local() const
{
    return (focus_local_ - pos_local_).get_normalized();
}

void light_base::set_dir_local(const vector& v)
{
    // Only the direction of v counts: the focus keeps its distance and the position stays. With
    // the position at (0,0,0), the focus at (0,0,5) and v = (2,0,0), the focus goes to (5,0,0).
    const float distance = (focus_local_ - pos_local_).length();
    set_focus_local(pos_local_ + v.get_normalized() * distance);
}

vector light_base::dir() const
{
    // A direction must not pick up the matrix's translation, hence linear_transform. Scaling can
    // change its length, so it is normalized again: doubled along x, (1,0,0) becomes (2,0,0) and
    // then (1,0,0).
    return globalization_matrix().linear_transform(dir_local()).get_normalized();
}

void light_base::set_dir(const vector& v)
{
    // The length that the matrix gives v does not matter, as set_dir_local normalizes it.
    set_dir_local(localization_matrix().linear_transform(v));
}

void light_base::set_pos_select(const bool& value)
{
    // Does not go through set_property, since selection is not recorded; the event still leads
    // on_property_changed to raise "element_selection".
    set_selection_flag(*this, pos_select_, value, "pos_select");
}

void light_base::set_focus_select(const bool& value)
{
    set_selection_flag(*this, focus_select_, value, "focus_select");
}

void light_base::set_color(const color_t<float>& c)
{
    // serialize passes the same emission rule for the colour and the intensity, so a change of
    // rule belongs in both places.
    set_property(this, color_, c, "color", &light_base::color, &light_base::set_color, &value_rules::emission);
}

void light_base::set_intensity(const float& value)
{
    set_property(this, intensity_, value, "intensity", &light_base::intensity, &light_base::set_intensity,
                 &value_rules::emission);
}

void light_base::set_shadow(const float& value)
{
    set_property(this, shadow_, value, "shadow", &light_base::shadow, &light_base::set_shadow);
}

void light_base::set_used_in_model_view(const bool& value)
{
    set_property(this, used_in_model_view_, value, "used_in_model_view", &light_base::used_in_model_view,
                 &light_base::set_used_in_model_view);
}

void light_base::set_used_in_rendering(const bool& value)
{
    set_property(this, used_in_rendering_, value, "used_in_rendering", &light_base::used_in_rendering,
                 &light_base::set_used_in_rendering);
}

void light_base::on_property_changed(property_event_args e)
{
    const bool position = e.matches("pos_local");
    const bool focus_point = e.matches("focus_local");
    const bool matrix_changed = e.matches("transform_matrix");
    // A new matrix moves both global points while the local ones stand still, so it raises pos,
    // focus and dir but not dir_local. The names raised here are not among those tested here, so
    // the handler does not set itself off again.
    if (position || matrix_changed) raise_property_changed("pos", pos());
    if (focus_point || matrix_changed) raise_property_changed("focus", focus());
    if (position || focus_point) raise_property_changed("dir_local", dir_local());
    if (position || focus_point || matrix_changed) raise_property_changed("dir", dir());
    if (e.matches("pos_select") || e.matches("focus_select")) raise_property_changed("element_selection");
}

// --- model slots ---

void light_base::serialize(document_serializer& s)
{
    // The keys say "pos" and "focus", but the values are the local points; the global ones are not
    // written.
    s.property("pos", pos_local_, pos_local_);
    s.property("focus", focus_local_, focus_local_);
    s.property("color", color_, color_, &value_rules::emission);
    s.property("intensity", intensity_, intensity_, &value_rules::emission);
    s.property("shadow", shadow_, shadow_);
    s.property("used_in_model_view", used_in_model_view_, used_in_model_view_);
    s.property("used_in_rendering", used_in_rendering_, used_in_rendering_);
    model::serialize(s);
}

void light_base::reset_matrix()
{
    light_points.reset_matrix(*this, "light_base::reset_matrix");
}

bool light_base::hit_test(const screen_point& point, int range, int, model_view& view, int* element_id, int* layer,
                          float* depth)
{
    const vector p = pos();
    const vector f = focus();
    // Widened by the size of the symbol at each point, so the whole symbol picks.
    const int pos_range = static_cast<int>(range + model_view_services::world_to_pixels(view, light_symbol_radius, p));
    // Measured separately at each point, as the symbol's size in pixels can differ between them.
    // The sum is cut to whole pixels: a range of 3 and a radius of 12.7 give 15.
    const int focus_range =
        static_cast<int>(range + model_view_services::world_to_pixels(view, light_symbol_radius, f));
    float hit_depth = 0.0f;
    int id = 0;
    // The position goes first because the segment starts there too and would otherwise claim its
    // clicks. Elsewhere along the line to the focus, a hit counts as the focus.
    if (model_view_services::hit_test_point(view, point, pos_range, p, &hit_depth))
        id = position_element;
    else if (model_view_services::hit_test_segment(view, point, focus_range, p, f, &hit_depth))
        id = focus_element;
    else
        return false;
    return report_element_hit(id, model_view_drawing::point_layer, hit_depth, element_id, layer, depth);
}

void light_base::select_element(int element_id, bool value)
{
    light_points.select_element(*this, element_id, value);
}

bool light_base::is_element_selected(int element_id) const
{
    return light_points.is_element_selected(*this, element_id);
}

void light_base::select_all_elements(bool value, int element_kinds)
{
    light_points.select_all_elements(*this, value, element_kinds);
}

void light_base::select_elements_in_region(const selection_region& region, model_view& view, bool value,
                                           int element_kinds)
{
    light_points.select_elements_in_region(*this, region, view, value, element_kinds);
}

void light_base::invert_element_selection(int element_kinds)
{
    light_points.invert_element_selection(*this, element_kinds);
}

vector light_base::element_position(int element_id) const
{
    return light_points.element_position(*this, element_id);
}

vector light_base::selection_center(bool elements, int* count) const
{
    return light_points.selection_center(*this, elements, count);
}

pelarn::bounding_box light_base::bounding_box() const
{
    return light_points.bounding_box(*this);
}

// --- moving ---

void light_base::begin_move()
{
    light_points.begin_move(*this, move_start_pos_, move_start_focus_);
}

void light_base::move_elements(mover& m, bool selected_only)
{
    // The start points go in with every call, so each move is worked out from where the points
    // stood at begin_move and the steps of a drag do not add up.
    light_points.move_elements(*this, m, selected_only, move_start_pos_, move_start_focus_);
}

// --- shared by the kinds ---

float light_base::focus_distance() const
{
    // In global units, so a scaling matrix sets it apart from focus_distance_local: a local
    // distance of 3 under a uniform scale of 2 gives 6.
    return (focus() - pos()).length();
}

void light_base::set_focus_distance(float r)
{
    // Position and direction are read before the focus changes, and the position stays put. From
    // (1,0,0) along (0,0,1), r = 4 puts the focus at (1,0,4); a negative r puts it on the opposite
    // side.
    set_focus(pos() + dir() * r);
}

float light_base::focus_distance_local() const
{
    return (focus_local_ - pos_local_).length();
}

void light_base::set_focus_distance_local(float r)
{
    set_focus_local(pos_local_ + dir_local() * r);
}

color_t<float> light_base::pos_color() const
{
    // Each point is coloured by its own flag, so one can show as selected while the other does
    // not.
    return model_drawing_color(*this, pos_select_);
}

color_t<float> light_base::focus_color() const
{
    return model_drawing_color(*this, focus_select_);
}

void light_base::draw_light(model_view_drawing& d, int symbol_layer)
{
    // The symbol and the arrow are drawn in any case; the element points are added only while this
    // light's elements are being edited.
    const bool show_points = is_element_edit_target(*this);
    const vector p = pos();
    const vector f = focus();
    const vector direction = dir();

    d.set_matrix(matrix());
    d.enable_depth_test(false);
    d.set_layer(symbol_layer);
    d.set_point_size(element_point_size);

    // The drawn element is set ahead of its shapes and switched before the arrow, so the symbol
    // belongs to the position and the arrow to the focus, the same split that hit_test makes.
    d.set_drawn_element(this, position_element);
    d.set_color(pos_color());
    draw_light_symbol(d, p);
    if (show_points) draw_element_point(d, p);

    d.set_drawn_element(this, focus_element);
    d.set_color(focus_color());
    draw_light_arrow(d, p, f, direction);
    if (show_points) draw_element_point(d, f);
}

bool light_base::setup_light_colors(model_view_light_setting& setting) const
{
    // A light under a hidden ancestor is off even when its own switch is on. The false result
    // tells the caller that no colours were set.
    if (!used_in_model_view_ || !ancestor_visible()) {
        setting.set_disabled(true);
        return false;
    }
    // The intensity scales the colour without a clamp here: (1, 0.5, 0) at intensity 2 gives (2,
    // 1, 0). Diffuse and specular share the result, and the ambient part stays black.
    const color_t<float> c = color_ * intensity_;
    setting.set_ambient(color_t<float>::black());
    setting.set_diffuse(c);
    setting.set_specular(c);
    return true;
}

color_t<float> light_base::shadowed(const color_t<float>& l, rendering_scene& scene, const ray_hit& hit,
                                    const vector& wi, const vector* target) const
{
    // The shadow ray yields the filter, and shadow_ goes in with it to weaken l; target is handed
    // on as it came.
    return attenuate_by_filter(l, trace_shadow_ray(scene, hit, wi, target), shadow_);
}

} // namespace pelarn
