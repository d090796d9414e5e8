#include "rendering/effects/dof_effect.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <wx/intl.h>

#include "io/document_serializer.h"
#include "rendering/effects/change_property.h"
#include "rendering/effects/dof_matrix.h"
#include "rendering/effects/dof_matrix_cache.h"
#include "rendering/effects/dof_matrix_creator.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/rendering_camera.h"
#include "rendering/rendering_image_accessor.h"
#include "rendering/rendering_scene.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_TYPE(dof_effect)

namespace {

// A disc of this radius reaches every pixel of a w x h image from any pixel of it;
// a larger one would reach nothing more and only thin its weight, at a cost that
// grows with the square of the radius.
int largest_useful_radius(int w, int h)
{
    const double diagonal = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
    return static_cast<int>(std::ceil(diagonal)) + 1;
}

} // namespace

dof_effect::dof_effect() = default;
dof_effect::~dof_effect() = default;

void dof_effect::set_use_dof(const bool& value)
{
    change_property(this, property_changed, use_dof_, value, "use_dof");
}

void dof_effect::set_intensity(const float& value)
{
    change_property(this, property_changed, intensity_, value, "intensity");
}

void dof_effect::set_angle(const float& value)
{
    change_property(this, property_changed, angle_, value, "angle");
}

void dof_effect::set_matrix_creator(dof_matrix_creator* const& creator)
{
    change_property(this, property_changed, matrix_creator_, creator, "matrix_creator");
}

void dof_effect::add_creator(dof_matrix_creator* creator)
{
    if (!creator) PELARN_THROW(std::invalid_argument, "null creator");
    for (const auto& c : creators_) {
        if (c.get() == creator) PELARN_THROW(std::invalid_argument, "already added creator");
    }
    // Room first, so that taking ownership cannot fail halfway.
    creators_.reserve(creators_.size() + 1);
    creators_.emplace_back(creator);
    if (creators_.size() == 1) set_matrix_creator(creator);
}

dof_matrix_creator* dof_effect::find_creator(const std::string& name) const
{
    for (const auto& c : creators_) {
        if (c->name() == name) return c.get();
    }
    return nullptr;
}

void dof_effect::select_matrix_creator(const std::string& name)
{
    set_matrix_creator(find_creator(name));
}

std::vector<dof_matrix_creator*> dof_effect::creators() const
{
    std::vector<dof_matrix_creator*> result;
    for (const auto& c : creators_) result.push_back(c.get());
    return result;
}

void dof_effect::reset()
{
    set_use_dof(false);
    set_intensity(0.0f);
    set_angle(0.0f);
}

void dof_effect::prepare(rendering_scene& scene)
{
    const rendering_camera* camera = scene.camera();
    if (!camera) return;
    camera_position_ = camera->position();
    camera_focus_ = camera->focus();
    camera_zoom_ = camera->zoom();
}

int dof_effect::blur_radius(float depth, float zoom, float lens_focal_length, float pixels_per_film_unit,
                            int limit)
{
    // The image distance of the depth under the thin lens, and the circle of
    // confusion on the film at the distance zoom, in pixels.
    const float image_distance = depth * lens_focal_length / (depth - lens_focal_length);
    const float radius = std::fabs(zoom - image_distance) * pixels_per_film_unit / image_distance;
    // Not finite, negative or below 2: the pixel stays sharp.
    if (!(radius >= 2.0f)) return 1;
    if (radius >= static_cast<float>(limit)) return limit;
    return static_cast<int>(radius);
}

void dof_effect::apply(rendering_image_accessor& accessor, const pelarn_renderer& renderer)
{
    const hdri& colors = accessor.colors();
    const pelarn::depth_buffer& depths = accessor.depths();
    const int w = colors.width();
    const int h = colors.height();
    image_width_ = w;
    image_height_ = h;
    if (!use_dof_ || intensity_ == 0.0f || !matrix_creator_ || w <= 0 || h <= 0) return;

    hdri accumulated(w, h);
    std::vector<float> weight_sums(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
    auto weight_sum = [&](int x, int y) -> float& {
        return weight_sums[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
    };

    const float focus_distance = (camera_focus_ - camera_position_).length();
    const float pixels_per_film_unit = intensity_ * static_cast<float>(h) / film_height;
    // The focal length of the thin lens that images the focus point sharply at the
    // film distance zoom.
    const float lens_focal_length = camera_zoom_ * focus_distance / (camera_zoom_ + focus_distance);
    const int limit = largest_useful_radius(w, h);
    dof_matrix_cache cache(*matrix_creator_, angle_, intensity_);
    progress_row_ = 0;
    progress_column_ = 0;

    for (int i = 0; i < h; ++i) {
        progress_row_ = i;
        // Abandoning leaves the colour buffer as it was: nothing is written before the end.
        if (renderer.is_stop_requested()) return;
        for (int x = 0; x < w; ++x) {
            progress_column_ = x;
            const int r = blur_radius(depths.at(x, i), camera_zoom_, lens_focal_length, pixels_per_film_unit, limit);
            const color_t<float> c = colors.at(x, i);
            if (r <= 1) {
                accumulated.at(x, i) += c;
                weight_sum(x, i) += 1.0f;
                continue;
            }
            const dof_matrix& kernel = cache.get(r);
            int row_first = 0;
            int row_end = 0;
            kernel.row_range(row_first, row_end);
            // Kernel elements outside the image are dropped.
            for (int j = std::max(row_first, -i); j < std::min(row_end, h - i); ++j) {
                int column_first = 0;
                int column_end = 0;
                kernel.row_extent(j, column_first, column_end);
                for (int q = std::max(column_first, -x); q < std::min(column_end, w - x); ++q) {
                    const float weight = kernel.weight(static_cast<float>(q), static_cast<float>(j));
                    accumulated.at(x + q, i + j) += c * weight;
                    weight_sum(x + q, i + j) += weight;
                }
            }
        }
    }

    // Every pixel gave itself a positive weight, so no sum is 0. Only the area is
    // written back, so only the area needs normalising.
    const wxRect area = processed_area(accessor);
    if (area.IsEmpty()) return;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) accumulated.at(x, y) /= weight_sum(x, y);
    }
    accessor.copy_from(accumulated, area, area);
}

std::string dof_effect::progress_text() const
{
    const long long width = image_width_;
    const long long total = width * image_height_;
    const long long done = static_cast<long long>(progress_row_) * width + progress_column_;
    return pixel_progress_text("DOF", done, total);
}

wxString dof_effect::label() const
{
    return wxGetTranslation("DOF");
}

void dof_effect::serialize(document_serializer& s)
{
    s.property("use_dof", use_dof_, bool(use_dof_));
    s.property("intensity", intensity_, float(intensity_));
    s.property("angle", angle_, float(angle_));
    std::string matrix_type = matrix_creator_ ? matrix_creator_->name() : std::string();
    s.property("matrix_type", matrix_type, std::string(matrix_type));
    if (!s.is_deserializing()) return;
    // A document from another set of creators falls back to the first one, silently.
    dof_matrix_creator* creator = find_creator(matrix_type);
    if (!creator && !creators_.empty()) creator = creators_.front().get();
    matrix_creator_ = creator;
    fire_all_changed(this, property_changed);
}

} // namespace pelarn
