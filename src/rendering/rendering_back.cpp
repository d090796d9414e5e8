#include "rendering/rendering_back.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/angle.h"
#include "core/document.h"
#include "io/document_serializer.h"
#include "models/light_math.h"
#include "rendering/bounding_box_measures.h"
#include "rendering/effects/change_property.h"
#include "rendering/light_visibility.h"
#include "util/warnings.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"
#include "rendering/sampler.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(rendering_back)

namespace {

// 2 pi as the float the projections use.
constexpr float two_pi = 6.2831855f;
constexpr float half_pi = pi * 0.5f;

// A direction whose y strays a hair beyond [-1, 1] still has a polar angle.
float polar_angle(const vector& d)
{
    return std::acos(std::min(std::max(d.y, -1.0f), 1.0f));
}

} // namespace

rendering_back::rendering_back() = default;

rendering_back::~rendering_back() = default;

template <class T>
void rendering_back::store(T& member, const T& value, const char* name)
{
    change_property(this, property_changed, member, value, name);
}

void rendering_back::set_above_color(const color_t<float>& value) { store(above_color_, value, "above_color"); }
void rendering_back::set_below_color(const color_t<float>& value) { store(below_color_, value, "below_color"); }
void rendering_back::set_intensity(float value) { store(intensity_, value, "intensity"); }
void rendering_back::set_fit_image_center(bool value) { store(fit_image_center_, value, "fit_image_center"); }
void rendering_back::set_use_ibl(bool value) { store(use_ibl_, value, "use_ibl"); }
void rendering_back::set_map_type(rendering_back_map_type value) { store(map_type_, value, "map_type"); }

void rendering_back::set_sampling_count(int value)
{
    store(sampling_count_, std::clamp(value, 1, max_sampling_count), "sampling_count");
}

// --- Image ---

void rendering_back::fire_image_changes(const std::string& old_filename, bool was_loaded)
{
    if (image_filename_ != old_filename)
        property_changed(property_event_args(this, "image_filename", old_filename, image_filename_));
    if (is_image_loaded() != was_loaded)
        property_changed(property_event_args(this, "is_image_loaded", was_loaded, is_image_loaded()));
}

void rendering_back::load_image(const std::string& file_name)
{
    const std::string old_filename = image_filename_;
    const bool was_loaded = is_image_loaded();
    const std::string absolute = absolute_path(file_name);
    // Read into a picture of its own: a file that fails keeps the background it
    // replaces, which nothing else could bring back.
    hdri loaded;
    loaded.load(absolute);
    image_ = std::move(loaded);
    image_filename_ = absolute;
    update_thumbnail();
    fire_image_changes(old_filename, was_loaded);
}

void rendering_back::delete_image()
{
    const std::string old_filename = image_filename_;
    const bool was_loaded = is_image_loaded();
    image_.clear();
    update_thumbnail();
    image_filename_.clear();
    fire_image_changes(old_filename, was_loaded);
}

void rendering_back::update_thumbnail()
{
    if (is_image_loaded()) {
        wxImage picture;
        image_.to_image(picture);
        picture.Rescale(thumbnail_size, thumbnail_size, wxIMAGE_QUALITY_HIGH);
        thumbnail_ = picture;
    } else if (thumbnail_.IsOk()) {
        thumbnail_ = wxImage();
    }
    property_changed(property_event_args(this, "thumbnail", thumbnail_));
}

void rendering_back::reset()
{
    set_above_color(color_t<float>());
    set_below_color(color_t<float>());
    delete_image();
    set_intensity(1.0f);
    set_use_ibl(false);
    set_fit_image_center(false);
    set_sampling_count(default_sampling_count);
    set_map_type(rendering_back_map_type::spherical);
    update_thumbnail();
    property_changed(property_event_args(this, "all"));
}

void rendering_back::serialize(document_serializer& s)
{
    if (s.is_serializing()) {
        s.write_property("above_color", above_color_);
        s.write_property("below_color", below_color_);
        s.write_property("intensity", intensity_);
        s.write_property("fit_image_center", fit_image_center_);
        s.write_property("sampling_count", sampling_count_);
        s.write_property("map_type", static_cast<int>(map_type_));
        s.write_property("use_ibl", use_ibl_);
        s.write_property("image_filename",
                         is_image_loaded() ? document::instance().relative_path(image_filename_) : std::string());
        return;
    }
    above_color_ = s.read_property("above_color", above_color_);
    below_color_ = s.read_property("below_color", below_color_);
    intensity_ = s.read_property("intensity", intensity_);
    fit_image_center_ = s.read_property("fit_image_center", fit_image_center_);
    // The samplers divide by the count: a file cannot take it below 1 either, nor
    // above the bound of every light.
    sampling_count_ = std::clamp(s.read_property("sampling_count", sampling_count_), 1, max_sampling_count);
    // A number that names no projection keeps the current one.
    const int map_type = s.read_property("map_type", static_cast<int>(map_type_));
    if (map_type == static_cast<int>(rendering_back_map_type::spherical) ||
        map_type == static_cast<int>(rendering_back_map_type::probe))
        map_type_ = static_cast<rendering_back_map_type>(map_type);
    use_ibl_ = s.read_property("use_ibl", use_ibl_);
    const std::string stored = s.read_property("image_filename", std::string());
    if (!stored.empty()) {
        try {
            load_image(document::instance().absolute_path_from_loading_file(stored));
        } catch (const std::exception& e) {
            // A missing image leaves the background without one; the document loads.
            warn("the background image is left out: " + message_of_error_text(e.what()));
        }
    }
    property_changed(property_event_args(this, "all"));
}

// --- Projections ---

void rendering_back::direction_to_pixel(const vector& direction, float& u, float& v) const
{
    if (!is_image_loaded()) PELARN_THROW(std::logic_error, "image not loaded");
    const float w = static_cast<float>(image_.width());
    const float h = static_cast<float>(image_.height());
    float phi = std::atan2(direction.x, direction.z);
    const float theta = polar_angle(direction);
    if (phi < 0.0f) phi += two_pi;
    if (map_type_ == rendering_back_map_type::probe) {
        if (phi > pi) phi -= two_pi;
        u = (std::sin(phi / 2.0f) + 1.0f) * w * 0.5f;
        v = (1.0f - std::sin((half_pi - theta) / 2.0f)) * h * 0.5f;
    } else {
        u = phi * w / two_pi;
        v = h * theta / pi;
    }
    if (u < 0.0f) u = 0.0f;
    if (u >= w) u = w - 1.0f;
    if (v < 0.0f) v = 0.0f;
    if (v >= h) v = h - 1.0f;
}

vector rendering_back::pixel_to_direction(float u, float v) const
{
    if (!is_image_loaded()) PELARN_THROW(std::logic_error, "image not loaded");
    const float w = static_cast<float>(image_.width());
    const float h = static_cast<float>(image_.height());
    float phi = 0.0f;
    float theta = 0.0f;
    if (map_type_ == rendering_back_map_type::probe) {
        phi = 2.0f * std::asin(2.0f * u / w - 1.0f);
        theta = half_pi - 2.0f * std::asin(1.0f - 2.0f * v / h);
    } else {
        phi = two_pi * u / w;
        theta = pi * v / h;
    }
    const float sin_theta = std::sin(theta);
    return vector(std::sin(phi) * sin_theta, std::cos(theta), std::cos(phi) * sin_theta);
}

float rendering_back::pixel_solid_angle(float u, float v, float sin_theta) const
{
    if (!is_image_loaded()) return 0.0f;
    const float w = static_cast<float>(image_.width());
    const float h = static_cast<float>(image_.height());
    if (map_type_ == rendering_back_map_type::probe) {
        // The azimuth span of the column, taken whole: the slope of the mapping is
        // infinite at the image's left and right edges, and a slope taken at the
        // column's corner would give the edge columns half their span and leave a
        // twentieth of the circle unlit at 128 pixels.
        const float column_span = 2.0f * std::asin(std::min(2.0f * (u + 1.0f) / w - 1.0f, 1.0f)) -
                                  2.0f * std::asin(std::max(2.0f * u / w - 1.0f, -1.0f));
        const float vv = v <= 0.0f ? 1.0f : v;
        return column_span * sin_theta * (2.0f / std::sqrt(vv * (h - vv)));
    }
    return (two_pi / w) * sin_theta * (pi / h);
}

float rendering_back::row_sin_theta(int v) const
{
    const float h = static_cast<float>(image_.height());
    const float row = static_cast<float>(v);
    if (map_type_ != rendering_back_map_type::probe) return std::sin(pi * row / h);
    // The probe rows above and below the poles repeat directions that other rows
    // already cover and that no background lookup reaches: counting them would light
    // the scene twice and, with their negative sine, unsort the table.
    const float theta = half_pi - 2.0f * std::asin(1.0f - 2.0f * row / h);
    if (theta < 0.0f || theta > pi) return 0.0f;
    return std::sin(theta);
}

color_t<float> rendering_back::background(const vector& direction) const
{
    color_t<float> c;
    if (is_image_loaded()) {
        float u = 0.0f;
        float v = 0.0f;
        direction_to_pixel(direction, u, v);
        c = image_.bilinear(u, v);
    } else {
        c = direction.y > 0.0f ? above_color_ : below_color_;
    }
    return c * intensity_;
}

// --- Light ---

void rendering_back::prepare(rendering_scene&)
{
    const float above = light_luminance(above_color_);
    const float below = light_luminance(below_color_);
    upper_probability_ = above + below == 0.0f ? 0.0f : above / (above + below);

    sampling_table_.clear();
    has_distribution_ = false;
    if (!is_image_loaded()) return;
    const int w = image_.width();
    const int h = image_.height();
    sampling_table_.resize(static_cast<std::size_t>(image_.pixel_count()));
    // Summed in double precision: a large image would otherwise lose the small
    // weights of its last pixels against the running total.
    double sum = 0.0;
    for (int v = 0; v < h; ++v) {
        const float sin_theta = row_sin_theta(v);
        for (int u = 0; u < w; ++u) {
            const float weight = pixel_solid_angle(static_cast<float>(u), static_cast<float>(v), sin_theta);
            sum += static_cast<double>(weight) * static_cast<double>(light_luminance(image_.at(u, v)));
            sampling_table_[static_cast<std::size_t>(v) * static_cast<std::size_t>(w) + static_cast<std::size_t>(u)] =
                static_cast<float>(sum);
        }
    }
    if (!(sum > 0.0)) return;
    for (float& entry : sampling_table_) entry = static_cast<float>(static_cast<double>(entry) / sum);
    has_distribution_ = true;
}

color_t<float> rendering_back::sample_image(rendering_scene& scene, vector& direction, float& pdf) const
{
    // A wasted sample for an image that gives no light, or for the rare draw beyond
    // the table's last entry: black, with a density the integrator can divide by.
    pdf = 1.0f;
    direction = pixel_to_direction(0.0f, 0.0f);
    // A table made for another image (one loaded since the last prepare) must not
    // index this one.
    if (!has_distribution_ || sampling_table_.size() != static_cast<std::size_t>(image_.pixel_count()))
        return color_t<float>();
    float probability = 0.0f;
    const int k = scene.sampler().sample_discrete(sampling_table_, probability);
    if (k < 0 || k >= static_cast<int>(sampling_table_.size()) || !(probability > 0.0f)) return color_t<float>();
    const int w = image_.width();
    const int row = k / w;
    const int column = k % w;
    // The pixel's corner, as the table's weight of the pixel takes it.
    direction = pixel_to_direction(static_cast<float>(column), static_cast<float>(row));
    const float sin_theta = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float solid_angle = pixel_solid_angle(static_cast<float>(column), static_cast<float>(row), sin_theta);
    if (!(solid_angle > 0.0f)) return color_t<float>();
    pdf = probability / solid_angle;
    return image_.at(column, row) * intensity_;
}

color_t<float> rendering_back::sample_hemispheres(rendering_scene& scene, vector& direction, float& pdf) const
{
    float hemisphere_pdf = 0.0f;
    scene.sampler().sample_hemisphere(direction, hemisphere_pdf);
    // The density of the direction is that of the hemisphere times the chance of
    // having chosen that hemisphere.
    if (scene.uniform() < upper_probability_) {
        pdf = upper_probability_ * hemisphere_pdf;
        return above_color_ * intensity_;
    }
    direction.y = -direction.y;
    pdf = (1.0f - upper_probability_) * hemisphere_pdf;
    return below_color_ * intensity_;
}

color_t<float> rendering_back::illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction,
                                          float& pdf) const
{
    const color_t<float> c =
        is_image_loaded() ? sample_image(scene, direction, pdf) : sample_hemispheres(scene, direction, pdf);
    return c * trace_shadow_ray(scene, hit, direction, nullptr);
}

// --- Photons ---

void rendering_back::prepare_emission(rendering_scene& scene)
{
    const bounding_box& box = scene.bounding_box();
    emission_center_ = box_center(box);
    emission_radius_ = 0.5f * box_diagonal(box);
    if (is_image_loaded()) {
        double r = 0.0, g = 0.0, b = 0.0;
        const color_t<float>* p = image_.data();
        const int n = image_.pixel_count();
        for (int i = 0; i < n; ++i) {
            r += p[i].r;
            g += p[i].g;
            b += p[i].b;
        }
        average_color_ = color_t<float>(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n));
    } else {
        average_color_ = (above_color_ + below_color_) * 0.5f;
    }
}

float rendering_back::emitted_power() const
{
    return light_luminance(average_color_) * intensity_ * (pi * emission_radius_ * emission_radius_) * two_pi;
}

void rendering_back::emit_photon(rendering_scene& scene, vector& position, vector& direction,
                                 color_t<float>& power, float& pdf) const
{
    float direction_pdf = 0.0f;
    scene.sampler().sample_sphere(direction, direction_pdf);
    vector u_axis(1.0f, 0.0f, 0.0f);
    vector v_axis(0.0f, 1.0f, 0.0f);
    if (std::fabs(direction.z) <= 0.999f) {
        u_axis = cross_product(direction, vector(0.0f, 0.0f, 1.0f)).get_normalized();
        v_axis = cross_product(direction, u_axis);
    }
    float a = 0.0f;
    float b = 0.0f;
    do {
        a = 2.0f * scene.uniform() - 1.0f;
        b = 2.0f * scene.uniform() - 1.0f;
    } while (a * a + b * b > 1.0f);
    // A point on the disc that faces the scene from the side the photon comes from.
    const float r = emission_radius_;
    position = emission_center_ - direction * r + (u_axis * a + v_axis * b) * r;
    pdf = direction_pdf / (pi * r * r);
    power = background(-direction);
}

} // namespace pelarn
