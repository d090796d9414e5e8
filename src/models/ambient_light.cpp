/*
 * Keeps one position in local coordinates and one colour scaled by an intensity, and offers them
 * to the editor, the model view and the renderer. Global positions come from pos(), which applies
 * the current matrix at every call, so no global copy can go stale. Setters write through shared
 * helpers, and on_property_changed then announces the values derived from the one that changed.
 * Picking, selection and moving act on the position, while setup_light and illuminate give out
 * colour times intensity and do not look at it.
 */
#include "models/ambient_light.h"

#include <stdexcept>

#include "core/history.h"
#include "core/model_view_drawing.h"
#include "io/document_serializer.h"
#include "models/element_points.h"
#include "models/light_drawing.h"
#include "models/model_drawing_colors.h"
#include "models/model_icon.h"
#include "models/model_view_services.h"
#include "models/mover.h"
#include "models/selection_region.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_TYPE(ambient_light)

namespace {

constexpr int element_count = 1;
constexpr const char* element_id_error = "not an element id of this light";

} // namespace

ambient_light::ambient_light()
{
    // The copying constructor does not pass through this one and has to make the same connection;
    // without it a moved light would not announce its new global position.
    connect_property_changed(this, &ambient_light::on_property_changed);
}

ambient_light::ambient_light(const ambient_light& other)
    : model(other), model_view_light(other), rendering_light(other), element_movable(other),
      pos_local_(other.pos_local_), pos_select_(other.pos_select_), intensity_(other.intensity_), color_(other.color_),
      used_in_model_view_(other.used_in_model_view_), used_in_rendering_(other.used_in_rendering_)
{
    connect_property_changed(this, &ambient_light::on_property_changed);
}

model* ambient_light::clone() const
{
    return new ambient_light(*this);
}

// --- properties ---

void ambient_light::set_pos_local(const vector& p)
{
    set_property(this, pos_local_, p, "pos_local", &ambient_light::pos_local, &ambient_light::set_pos_local);
}

vector ambient_light::pos() const
{
    return globalization_matrix() * pos_local_;
}

void ambient_light::set_pos(const vector& p)
{
    set_pos_local(localization_matrix() * p);
}

void ambient_light::set_pos_select(const bool& value)
{
    set_selection_flag(*this, pos_select_, value, "pos_select");
}

void ambient_light::set_intensity(const float& value)
{
    set_property(this, intensity_, value, "intensity", &ambient_light::intensity, &ambient_light::set_intensity,
                 &value_rules::emission);
}

void ambient_light::set_color(const color_t<float>& c)
{
    set_property(this, color_, c, "color", &ambient_light::color, &ambient_light::set_color,
                 &value_rules::emission);
}

void ambient_light::set_used_in_model_view(const bool& value)
{
    set_property(this, used_in_model_view_, value, "used_in_model_view", &ambient_light::used_in_model_view,
                 &ambient_light::set_used_in_model_view);
}

void ambient_light::set_used_in_rendering(const bool& value)
{
    set_property(this, used_in_rendering_, value, "used_in_rendering", &ambient_light::used_in_rendering,
                 &ambient_light::set_used_in_rendering);
}

void ambient_light::on_property_changed(property_event_args e)
{
    // The global position depends on the stored one and on the matrix, so a change of either
    // announces it. Neither name raised here is one that is tested, so the handler does not set
    // itself off again.
    if (e.matches("pos_local") || e.matches("transform_matrix")) raise_property_changed("pos", pos());
    if (e.matches("pos_select")) raise_property_changed("element_selection");
}

// --- model slots ---

void ambient_light::serialize(document_serializer& s)
{
    // The key says pos, but the value is the local position, which needs the matrix to become a
    // place in the scene.
    s.property("pos", pos_local_, pos_local_);
    s.property("intensity", intensity_, intensity_, &value_rules::emission);
    s.property("color", color_, color_, &value_rules::emission);
    s.property("used_in_model_view", used_in_model_view_, used_in_model_view_);
    s.property("used_in_rendering", used_in_rendering_, used_in_rendering_);
    model::serialize(s);
}

void ambient_light::reset_matrix()
{
    history_grouping_scope group("ambient_light::reset_matrix");
    // pos() has to be read before the base call, while the old matrix still applies. With a matrix
    // that shifts x by 5 and a local x of 1, 6 is stored as the new local x, and once the shift is
    // gone the symbol still stands at 6.
    set_pos_local(pos());
    model::reset_matrix();
}

void ambient_light::draw(model_view_drawing& d)
{
    const vector p = pos();
    d.set_matrix(matrix());
    const color_t<float> c = model_drawing_color(*this, pos_select_);
    // With no depth test the symbol shows even when geometry stands in front of it.
    d.enable_depth_test(false);
    d.set_layer(model_view_drawing::line_layer);
    d.set_drawn_element(this, position_element);
    d.set_color(c);
    draw_light_symbol(d, p);
    if (is_element_edit_target(*this)) draw_element_point(d, p);
}

// The kinds mask is ignored, so a caller asking for lines only still hits the position. The reach
// is cut to whole pixels: a range of 5 and a symbol radius of 12.7 pixels give 17.
bool ambient_light::hit_test(const screen_point& point, int range, int, model_view& view, int* element_id, int* layer,
                             float* depth)
{
    const vector p = pos();
    // Widened by the size of the symbol, so the whole symbol picks.
    const int widened = static_cast<int>(range + model_view_services::world_to_pixels(view, light_symbol_radius, p));
    float hit_depth = 0.0f;
    if (!model_view_services::hit_test_point(view, point, widened, p, &hit_depth)) return false;
    return report_element_hit(position_element, model_view_drawing::point_layer, hit_depth, element_id, layer, depth);
}

void ambient_light::select_element(int element_id, bool value)
{
    check_element_id(element_id, element_count, element_id_error);
    set_pos_select(value);
}

bool ambient_light::is_element_selected(int element_id) const
{
    check_element_id(element_id, element_count, element_id_error);
    return pos_select_;
}

void ambient_light::select_all_elements(bool value, int element_kinds)
{
    if (element_kinds & point_elements) set_pos_select(value);
}

void ambient_light::select_elements_in_region(const selection_region& region, model_view& view, bool value,
                                              int element_kinds)
{
    if (!(element_kinds & point_elements)) return;
    // A position outside the region keeps its flag, so selecting with a second region adds to what
    // the first one took.
    if (region.contains(model_view_services::window_position(view, pos()))) set_pos_select(value);
}

void ambient_light::invert_element_selection(int element_kinds)
{
    if (element_kinds & point_elements) set_pos_select(!pos_select_);
}

vector ambient_light::element_position(int element_id) const
{
    check_element_id(element_id, element_count, element_id_error);
    return pos();
}

vector ambient_light::selection_center(bool elements, int* count) const
{
    return element_selection_center({{pos_select_, pos()}}, elements, count);
}

pelarn::bounding_box ambient_light::bounding_box() const
{
    return element_bounding_box({pos()});
}

wxImage ambient_light::icon() const
{
    static const wxImage image = load_model_icon("ambient_light.png");
    return image;
}

void ambient_light::setup_light(model_view_light_setting& setting)
{
    if (!used_in_model_view_ || !ancestor_visible()) {
        setting.set_disabled(true);
        return;
    }
    setting.set_diffuse(color_t<float>::black());
    setting.set_specular(color_t<float>::black());
    setting.set_ambient(color_ * intensity_);
}

// --- rendering ---

int ambient_light::sampling_count() const
{
    PELARN_THROW(std::logic_error, "this is a ambient light");
}

color_t<float> ambient_light::illuminate(const ray_hit&, rendering_scene&, vector& direction, float& pdf) const
{
    // The zero direction must not be normalised or used in a cosine; the pdf of 1 lets a caller
    // divide by it without changing the result.
    direction = vector();
    pdf = 1.0f;
    return color_ * intensity_;
}

// --- moving ---

void ambient_light::begin_move()
{
    move_start_pos_ = pos_local_;
    if (is_in_document()) record_global_point(this, &ambient_light::pos, &ambient_light::set_pos, "pos");
}

void ambient_light::move_elements(mover& m, bool selected_only)
{
    // Each call starts from the point kept by begin_move and not from the present one, so repeated
    // calls during one drag do not add up.
    if (!selected_only || pos_select_) set_pos_local(m.moved_position(move_start_pos_));
}

} // namespace pelarn
