/*
 * Implements a light on a segment, whose state is three local points: two ends and a focus.
 * Midpoint, length, radius and the global points are computed from these on demand, and setting
 * one of them ends in the local setters, whose change events make on_property_changed announce the
 * values that depend on them. For rendering, prepare freezes the global geometry into the render
 * fields, which sampling, emission and the power estimate then read, so it has to run before them.
 * Moving works in a similar way: begin_move stores the start points from which move_elements
 * computes each new position.
 */
#include "models/line_light.h"

#include <cmath>

#include "core/history.h"
#include "core/model_view_drawing.h"
#include "core/value_rules.h"
#include "io/document_serializer.h"
#include "models/element_points.h"
#include "models/light_drawing.h"
#include "models/light_math.h"
#include "models/model_drawing_colors.h"
#include "models/model_icon.h"
#include "models/model_view_services.h"
#include "models/mover.h"
#include "models/selection_region.h"
#include "rendering/light_visibility.h"
#include "rendering/ray_hit.h"

namespace pelarn {

PELARN_REGISTER_TYPE(line_light)

namespace {

// In OpenGL a spot cutoff of 180 degrees means no cone, so the light shines in all directions.
constexpr float no_spot_cutoff = 180.0f;
constexpr float four_pi = 4.0f * light_pi;
// The element ids run from 1 without gaps, so the last id is also the count. An element added
// after the focus has to change this as well as the switches below.
constexpr int line_element_count = line_light::focus_element;
constexpr const char* line_element_id_error = "not an element id of this light";

// The distance of p from the line through a and b (from the point a when a = b).
vector offset_from_line(const vector& a, const vector& b, const vector& p)
{
    // The part of v along the unit direction d is taken away, which leaves the perpendicular part.
    // For ends (-500, 0, 0) and (500, 0, 0) and p = (300, 0, 1000), v is p itself and the result
    // is (0, 0, 1000). With equal ends d is zero, nothing is taken away and the result is the
    // offset from the shared point.
    const vector d = (a - b).get_normalized();
    const vector v = p - (a + b) * 0.5f;
    return v - d * dot_product(d, v);
}

} // namespace

line_light::line_light()
{
    connect_property_changed(this, &line_light::on_property_changed);
}

// A field missing from this list starts at its default in the copy, as the move starts and render
// data do on purpose. A new property therefore has to be added here and in serialize.
line_light::line_light(const line_light& other)
    : model(other), model_view_light(other), rendering_light(other), photon_emittor(other), element_movable(other),
      first_pos_local_(other.first_pos_local_), second_pos_local_(other.second_pos_local_),
      focus_local_(other.focus_local_), first_select_(other.first_select_), second_select_(other.second_select_),
      line_select_(other.line_select_), focus_select_(other.focus_select_), color_(other.color_),
      intensity_(other.intensity_), shadow_(other.shadow_), sampling_count_(other.sampling_count_),
      used_in_model_view_(other.used_in_model_view_), used_in_rendering_(other.used_in_rendering_)
{
    // The copy needs the handler bound to its own this, otherwise changes to its points would not
    // announce its global points, length and radius.
    connect_property_changed(this, &line_light::on_property_changed);
}

model* line_light::clone() const
{
    return new line_light(*this);
}

// --- points ---

void line_light::set_first_pos_local(const vector& p)
{
    set_property(this, first_pos_local_, p, "first_pos_local", &line_light::first_pos_local,
                 &line_light::set_first_pos_local);
}

void line_light::set_second_pos_local(const vector& p)
{
    set_property(this, second_pos_local_, p, "second_pos_local", &line_light::second_pos_local,
                 &line_light::set_second_pos_local);
}

void line_light::set_focus_local(const vector& p)
{
    set_property(this, focus_local_, p, "focus_local", &line_light::focus_local, &line_light::set_focus_local);
}

vector line_light::first_pos() const
{
    return globalization_matrix() * first_pos_local_;
}

void line_light::set_first_pos(const vector& p)
{
    // Global setters only convert and hand over to the local setter, so the stored value, the undo
    // entry and the change events have a single path.
    set_first_pos_local(localization_matrix() * p);
}

vector line_light::second_pos() const
{
    return globalization_matrix() * second_pos_local_;
}

void line_light::set_second_pos(const vector& p)
{
    set_second_pos_local(localization_matrix() * p);
}

vector line_light::focus() const
{
    return globalization_matrix() * focus_local_;
}

void line_light::set_focus(const vector& p)
{
    set_focus_local(localization_matrix() * p);
}

vector line_light::line_pos_local() const
{
    return (first_pos_local_ + second_pos_local_) * 0.5f;
}

vector line_light::line_pos() const
{
    // The local midpoint is transformed instead of averaging the global ends. An affine matrix
    // keeps midpoints, so both give the same point, and set_length can scale the global ends about
    // it.
    return globalization_matrix() * line_pos_local();
}

float line_light::length() const
{
    // Measured between the global ends, so a scaling in the model's or an ancestor's matrix counts
    // here but not in length_local.
    return (first_pos() - second_pos()).length();
}

void line_light::set_length(const float& l)
{
    const float current = length();
    if (current == 0.0f) return;
    // Two properties change, and the group makes them one undo step. A length of 0 puts both ends
    // on the midpoint, after which the test above leaves every later call without effect.
    history_grouping_scope group("line_light::length()");
    const vector c = line_pos();
    // Both new ends are computed before either is stored, so the second does not see a midpoint
    // already shifted by the first. With ends at x = -500 and 500 and l = 2000, k is 2 and the
    // ends go to -1000 and 1000.
    const float k = l / current;
    const vector first = c + (first_pos() - c) * k;
    const vector second = c + (second_pos() - c) * k;
    set_first_pos(first);
    set_second_pos(second);
}

float line_light::length_local() const
{
    return (first_pos_local_ - second_pos_local_).length();
}

void line_light::set_length_local(const float& l)
{
    const float current = length_local();
    if (current == 0.0f) return;
    history_grouping_scope group("line_light::length_local()");
    const vector c = line_pos_local();
    const float k = l / current;
    const vector first = c + (first_pos_local_ - c) * k;
    const vector second = c + (second_pos_local_ - c) * k;
    set_first_pos_local(first);
    set_second_pos_local(second);
}

float line_light::radius() const
{
    return offset_from_line(first_pos(), second_pos(), focus()).length();
}

void line_light::set_radius(const float& r)
{
    const vector c = line_pos();
    const float distance = offset_from_line(first_pos(), second_pos(), focus()).length();
    // Scaling the whole offset from the midpoint scales its perpendicular part by the same factor,
    // so the radius becomes r while the focus keeps its direction. With the default ends, a focus
    // at (300, 0, 1000) has radius 1000, and r = 500 moves it to (150, 0, 500). Setting 0 loses
    // the direction: the focus is then on the line, and a later non-zero radius changes nothing.
    if (r == 0.0f)
        set_focus(c);
    else if (distance != 0.0f)
        set_focus(c + (focus() - c) * (r / distance));
}

float line_light::radius_local() const
{
    return offset_from_line(first_pos_local_, second_pos_local_, focus_local_).length();
}

void line_light::set_radius_local(const float& r)
{
    const vector c = line_pos_local();
    const float distance = radius_local();
    if (r == 0.0f)
        set_focus_local(c);
    else if (distance != 0.0f)
        set_focus_local(c + (focus_local_ - c) * (r / distance));
}

// --- selection and properties ---

void line_light::set_first_select(const bool& value)
{
    set_selection_flag(*this, first_select_, value, "first_select");
}

void line_light::set_second_select(const bool& value)
{
    set_selection_flag(*this, second_select_, value, "second_select");
}

void line_light::set_line_select(const bool& value)
{
    set_selection_flag(*this, line_select_, value, "line_select");
}

void line_light::set_focus_select(const bool& value)
{
    set_selection_flag(*this, focus_select_, value, "focus_select");
}

void line_light::set_color(const color_t<float>& c)
{
    set_property(this, color_, c, "color", &line_light::color, &line_light::set_color, &value_rules::emission);
}

void line_light::set_intensity(const float& value)
{
    set_property(this, intensity_, value, "intensity", &line_light::intensity, &line_light::set_intensity,
                 &value_rules::emission);
}

void line_light::set_shadow(const float& value)
{
    set_property(this, shadow_, value, "shadow", &line_light::shadow, &line_light::set_shadow);
}

void line_light::set_sampling_count(const int& count)
{
    // The clamp keeps at least one sample per light. The same rule is given in serialize, so
    // change both together.
    set_property(this, sampling_count_, count, "sampling_count", &line_light::sampling_count,
                 &line_light::set_sampling_count, &value_rules::clamped<1, max_sampling_count>);
}

void line_light::set_used_in_model_view(const bool& value)
{
    set_property(this, used_in_model_view_, value, "used_in_model_view", &line_light::used_in_model_view,
                 &line_light::set_used_in_model_view);
}

void line_light::set_used_in_rendering(const bool& value)
{
    set_property(this, used_in_rendering_, value, "used_in_rendering", &line_light::used_in_rendering,
                 &line_light::set_used_in_rendering);
}

// Announces the values computed from a changed property. A new focus_local, for example, raises
// focus, radius_local and radius, but neither length nor line_pos. A new transform_matrix raises
// the global values only, since the local ones do not depend on it. None of the names raised here
// is also tested for, so these events do not set off further ones through this handler.
void line_light::on_property_changed(property_event_args e)
{
    const bool a = e.matches("first_pos_local");
    const bool b = e.matches("second_pos_local");
    const bool c = e.matches("focus_local");
    const bool m = e.matches("transform_matrix");
    if (a || m) raise_property_changed("first_pos", first_pos());
    if (b || m) raise_property_changed("second_pos", second_pos());
    if (a || b) raise_property_changed("line_pos_local", line_pos_local());
    if (a || b || m) raise_property_changed("line_pos", line_pos());
    if (c || m) raise_property_changed("focus", focus());
    if (a || b || c) raise_property_changed("radius_local", radius_local());
    if (a || b || c || m) raise_property_changed("radius", radius());
    if (a || b) raise_property_changed("length_local", length_local());
    if (a || b || m) raise_property_changed("length", length());
    // The four flags share one event, so a listener interested in the selection as a whole need
    // not know the element names.
    if (e.matches("first_select") || e.matches("second_select") || e.matches("line_select") ||
        e.matches("focus_select"))
        raise_property_changed("element_selection");
}

// --- model slots ---

void line_light::serialize(document_serializer& s)
{
    // The names in the document lack the _local suffix, but the values are the local points. Each
    // field is passed both as the value and as the default, so a property absent on reading leaves
    // the field as it was.
    s.property("first_pos", first_pos_local_, first_pos_local_);
    s.property("second_pos", second_pos_local_, second_pos_local_);
    s.property("focus", focus_local_, focus_local_);
    s.property("color", color_, color_, &value_rules::emission);
    s.property("intensity", intensity_, intensity_, &value_rules::emission);
    s.property("shadow", shadow_, shadow_);
    s.property("sampling_count", sampling_count_, sampling_count_, &value_rules::clamped<1, max_sampling_count>);
    s.property("used_in_model_view", used_in_model_view_, used_in_model_view_);
    s.property("used_in_rendering", used_in_rendering_, used_in_rendering_);
    model::serialize(s);
}

void line_light::reset_matrix()
{
    history_grouping_scope group("line_light::reset_matrix");
    // The points take their global values while the old matrix still applies, and only then is the
    // matrix reset. In the other order first_pos() and the rest would already be computed with the
    // new matrix and the light would jump.
    set_first_pos_local(first_pos());
    set_second_pos_local(second_pos());
    set_focus_local(focus());
    model::reset_matrix();
}

void line_light::draw(model_view_drawing& d)
{
    const bool element_mode = is_element_edit_target(*this);
    const vector first = first_pos();
    const vector second = second_pos();
    const vector middle = line_pos();
    const vector f = focus();

    // All points below are already global, so the drawing gets the identity matrix. The model's
    // own matrix here would apply the transformation twice.
    d.set_matrix(matrix());
    d.enable_depth_test(false);
    d.set_point_size(element_point_size);

    if (element_mode) {
        d.set_layer(model_view_drawing::point_layer);
        d.set_drawn_element(this, first_element);
        d.set_color(model_drawing_color(*this, first_select_));
        draw_element_point(d, first);
        d.set_drawn_element(this, second_element);
        d.set_color(model_drawing_color(*this, second_select_));
        draw_element_point(d, second);
    }

    d.set_layer(model_view_drawing::line_layer);
    d.set_drawn_element(this, line_element);
    d.set_color(model_drawing_color(*this, line_select_));
    d.begin(model_view_drawing::lines);
    d.vertex(first);
    d.vertex(second);
    d.end();
    if (element_mode) draw_element_point(d, middle);
    // The symbol still has the element and colour set for the line, so it belongs to the line
    // element and shows its selection.
    draw_light_symbol(d, middle);

    d.set_drawn_element(this, focus_element);
    d.set_color(model_drawing_color(*this, focus_select_));
    // When the focus lies on the midpoint the normalized direction is zero, and draw_light_arrow
    // then leaves out the head.
    draw_light_arrow(d, middle, f, (f - middle).get_normalized());
    if (element_mode) draw_element_point(d, f);
    // A segment without length gives the cylinder no axis: it is left out rather than
    // drawn from undefined points.
    const vector half = first - middle;
    if (half != vector()) {
        // The cylinder shows the radius around the segment and keeps the focus's element and
        // colour. Only x and z are scaled by r: the extent along the axis comes from `half`, which
        // is passed with its full length and not as a unit vector.
        const float r = radius();
        const matrix cylinder = matrix()
                                    .scale(vector::x_dir(), r)
                                    .scale(vector::z_dir(), r)
                                    .transform_of(vector::y_dir(), half)
                                    .translate(middle);
        draw_wire_cylinder(d, cylinder, light_figure_divisions);
    }
}

bool line_light::hit_test(const screen_point& point, int range, int, model_view& view, int* element_id, int* layer,
                          float* depth)
{
    const vector first = first_pos();
    const vector second = second_pos();
    float hit_depth = 0.0f;
    int id = 0;
    int hit_layer = model_view_drawing::point_layer;
    // The ends are tested before the segment because they lie on it: in the other order a click on
    // an end would pick the line. The arrow from the midpoint to the focus comes last, so near the
    // midpoint, where both cross, the line wins.
    if (model_view_services::hit_test_point(view, point, range, first, &hit_depth)) {
        id = first_element;
    } else if (model_view_services::hit_test_point(view, point, range, second, &hit_depth)) {
        id = second_element;
    } else if (model_view_services::hit_test_segment(view, point, range, first, second, &hit_depth)) {
        id = line_element;
        hit_layer = model_view_drawing::line_layer;
    } else if (model_view_services::hit_test_segment(view, point, range, focus(), line_pos(), &hit_depth)) {
        id = focus_element;
    } else {
        return false;
    }
    return report_element_hit(id, hit_layer, hit_depth, element_id, layer, depth);
}

void line_light::select_element(int element_id, bool value)
{
    check_element_id(element_id, line_element_count, line_element_id_error);
    // The id has been checked against the range 1 to 4, so default stands for the focus element.
    // The other switches over element ids rely on the same check.
    switch (element_id) {
    case first_element: set_first_select(value); break;
    case second_element: set_second_select(value); break;
    case line_element: set_line_select(value); break;
    default: set_focus_select(value); break;
    }
}

bool line_light::is_element_selected(int element_id) const
{
    check_element_id(element_id, line_element_count, line_element_id_error);
    switch (element_id) {
    case first_element: return first_select_;
    case second_element: return second_select_;
    case line_element: return line_select_;
    default: return focus_select_;
    }
}

void line_light::select_all_elements(bool value, int)
{
    set_first_select(value);
    set_second_select(value);
    set_line_select(value);
    set_focus_select(value);
}

void line_light::select_elements_in_region(const selection_region& region, model_view& view, bool value, int)
{
    // All positions are tested before any flag changes. The line follows its two ends: a region
    // that crosses only the middle of the segment does not select it. Elements outside the region
    // keep their selection whatever `value` is.
    const bool first_inside = region.contains(model_view_services::window_position(view, first_pos()));
    const bool second_inside = region.contains(model_view_services::window_position(view, second_pos()));
    const bool focus_inside = region.contains(model_view_services::window_position(view, focus()));
    if (first_inside) set_first_select(value);
    if (second_inside) set_second_select(value);
    if (first_inside && second_inside) set_line_select(value);
    if (focus_inside) set_focus_select(value);
}

void line_light::invert_element_selection(int)
{
    set_first_select(!first_select_);
    set_second_select(!second_select_);
    set_line_select(!line_select_);
    set_focus_select(!focus_select_);
}

vector line_light::element_position(int element_id) const
{
    check_element_id(element_id, line_element_count, line_element_id_error);
    switch (element_id) {
    case first_element: return first_pos();
    case second_element: return second_pos();
    case line_element: return line_pos();
    default: return focus();
    }
}

vector line_light::selection_center(bool elements, int* count) const
{
    return element_selection_center({{first_select_, first_pos()},
                                     {second_select_, second_pos()},
                                     {line_select_, line_pos()},
                                     {focus_select_, focus()}},
                                    elements, count);
}

pelarn::bounding_box line_light::bounding_box() const
{
    // The midpoint can be left out because it lies between the ends. The symbol and the radius
    // cylinder do not enlarge the box.
    return element_bounding_box({first_pos(), second_pos(), focus()});
}

wxImage line_light::icon() const
{
    // Loaded at the first call and shared by all line lights from then on.
    static const wxImage image = load_model_icon("line_light.png");
    return image;
}

void line_light::setup_light(model_view_light_setting& setting)
{
    // Returning here leaves the other settings untouched, so the disabled mark alone has to keep
    // the light out of the view.
    if (!used_in_model_view_ || !ancestor_visible()) {
        setting.set_disabled(true);
        return;
    }
    const color_t<float> c = color_ * intensity_;
    // The view has no segment lights, so the whole light is approximated by one point light at the
    // midpoint, with the radius as its range.
    setting.set_directional(false);
    setting.set_pos(line_pos());
    setting.set_ambient(color_t<float>::black());
    setting.set_diffuse(c);
    setting.set_specular(c);
    setting.set_range(radius());
    setting.set_spot_cutoff(no_spot_cutoff);
}

// --- rendering ---

void line_light::prepare(rendering_scene&)
{
    // The global points are computed once here, and the const methods below read only these
    // copies, so a change to the model shows in rendering only after another prepare.
    // prepare_emission and emitted_power also need this call first: sampling_length_ starts at 0
    // and both divide by it.
    render_first_ = first_pos();
    render_second_ = second_pos();
    const float l = (render_first_ - render_second_).length();
    // A segment without length would divide the samples by zero. The samples' weights
    // cancel against their pdf, so the light's strength does not depend on the
    // length: weighing by 1 instead lets a collapsed segment shine as the limit of a
    // shrinking one, from its point.
    sampling_length_ = l > 0.0f ? l : 1.0f;
    const float r = radius();
    render_radius2_ = r * r;
    inverse_sampling_length_ = 1.0f / sampling_length_;
}

vector line_light::sample_point(rendering_scene& scene) const
{
    const float t = scene.next_sample_1d();
    // Linear between the ends: t = 1 gives the first, t = 0 the second. With ends at x = -500 and
    // 500, t = 0.25 gives x = 250.
    return render_first_ * t + render_second_ * (1.0f - t);
}

color_t<float> line_light::illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction, float& pdf) const
{
    const vector& p = hit.point;
    const vector q = sample_point(scene);
    const vector w = q - p;
    const float dsq = dot_product(w, w);
    direction = w / std::sqrt(dsq);
    // The strength falls with the square of the distance and equals colour times intensity times
    // pi at the distance of the radius. With radius 1000, distance 2000 and a white light of
    // intensity 1, k is 0.25 pi, about 0.785. On a segment 1000 long the colour returned is about
    // 0.000785 before shadowing and the pdf is 0.001, so their quotient is 0.785 again, whatever
    // the length.
    const float k = (render_radius2_ / dsq) * (intensity_ * light_pi);
    const color_t<float> l = color_ * k / sampling_length_;
    pdf = inverse_sampling_length_;
    // The shadow ray ends at the sample point q, so objects beyond the light do not darken the hit
    // point.
    return attenuate_by_filter(l, trace_shadow_ray(scene, hit, direction, &q), shadow_);
}

void line_light::prepare_emission(rendering_scene&)
{
    // The power and pdf are the same for every photon, so they are computed once. The pdf is that
    // of a uniform point on the segment, 1 / length, times that of a uniform direction on the
    // sphere, 1 / (4 pi).
    const float g = intensity_ * light_pi;
    photon_power_ = (color_ * g) * render_radius2_ / sampling_length_;
    photon_pdf_ = 1.0f / (sampling_length_ * four_pi);
}

float line_light::emitted_power() const
{
    const float lum = light_luminance(color_);
    // This is the luminance of photon_power_ / photon_pdf_, up to rounding, so a change to the
    // emission has to be made in both places. The length is divided out and multiplied in again. A
    // white light of intensity 1 and radius 1000 gives 4 pi squared times 1000000, about 39.5
    // million.
    return ((intensity_ * light_pi * lum) / sampling_length_ * render_radius2_ * sampling_length_) * 4.0f * light_pi;
}

void line_light::emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                             float& pdf) const
{
    position = sample_point(scene);
    vector v;
    float l2 = 0.0f;
    // Points of the cube are drawn until one lies in the unit ball, which makes the directions
    // uniform: normalizing every cube point would favour the corners. About 52 percent are
    // accepted, so the loop takes about two rounds on average. The point at the centre is rejected
    // because it has no direction to normalize. The order is x, y, z, whereas
    // uniform_sphere_direction draws z first, so replacing the loop by it would change the photons
    // of a given random sequence.
    do {
        v.x = signed_uniform(scene);
        v.y = signed_uniform(scene);
        v.z = signed_uniform(scene);
        l2 = v.length2();
    } while (l2 > 1.0f || l2 == 0.0f);
    direction = v / std::sqrt(l2);
    power = photon_power_;
    pdf = photon_pdf_;
}

// --- moving ---

void line_light::begin_move()
{
    // The start points are stored even outside a document, because move_elements needs them. Only
    // the undo records depend on the document.
    move_start_first_ = first_pos_local_;
    move_start_second_ = second_pos_local_;
    move_start_focus_ = focus_local_;
    if (!is_in_document()) return;
    record_global_point(this, &line_light::first_pos, &line_light::set_first_pos, "first_pos");
    record_global_point(this, &line_light::second_pos, &line_light::set_second_pos, "second_pos");
    record_global_point(this, &line_light::focus, &line_light::set_focus, "focus");
}

void line_light::move_elements(mover& m, bool selected_only)
{
    // Each position is computed from the start point and not from the current one, so repeated
    // calls during a drag do not add up. The conditions are joined by "or", so an end selected
    // both by itself and through the line moves just once.
    if (!selected_only || first_select_ || line_select_) set_first_pos_local(m.moved_position(move_start_first_));
    if (!selected_only || second_select_ || line_select_) set_second_pos_local(m.moved_position(move_start_second_));
    if (!selected_only || focus_select_) set_focus_local(m.moved_position(move_start_focus_));
}

} // namespace pelarn
