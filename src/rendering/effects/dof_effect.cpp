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
// grows with the radius.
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

    // The scatter adds each pixel's share to a row as one span: its colour times the
    // weight where the span starts and less that where it ends, summed along the row
    // at the end. A disc then costs its row count, not its element count, and a
    // blur of radius 500 takes as long per pixel as one row of 1000 would. Doubles
    // keep the sums of float shares exact enough that a pixel given only its own
    // share comes out as it went in.
    struct spread {
        double r = 0.0, g = 0.0, b = 0.0, weight = 0.0;
    };
    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    std::vector<spread> spans(stride * static_cast<std::size_t>(h));
    const auto add_span = [&](int y, int first, int end, const color_t<float>& c, float weight) {
        const color_t<float> share = c * weight;
        spread& start = spans[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(first)];
        spread& stop = spans[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(end)];
        start.r += share.r;
        start.g += share.g;
        start.b += share.b;
        start.weight += weight;
        stop.r -= share.r;
        stop.g -= share.g;
        stop.b -= share.b;
        stop.weight -= weight;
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
                add_span(i, x, x + 1, c, 1.0f);
                continue;
            }
            const dof_matrix& kernel = cache.get(r);
            const bool uniform = kernel.uniform_rows();
            int row_first = 0;
            int row_end = 0;
            kernel.row_range(row_first, row_end);
            // Kernel elements outside the image are dropped.
            for (int j = std::max(row_first, -i); j < std::min(row_end, h - i); ++j) {
                int column_first = 0;
                int column_end = 0;
                kernel.row_extent(j, column_first, column_end);
                column_first = std::max(column_first, -x);
                column_end = std::min(column_end, w - x);
                if (column_first >= column_end) continue;
                if (uniform) {
                    add_span(i + j, x + column_first, x + column_end, c,
                             kernel.weight(static_cast<float>(column_first), static_cast<float>(j)));
                    continue;
                }
                for (int q = column_first; q < column_end; ++q)
                    add_span(i + j, x + q, x + q + 1, c, kernel.weight(static_cast<float>(q), static_cast<float>(j)));
            }
        }
    }

    // Every pixel gave itself a positive weight, so no sum is 0. Only the area is
    // written back, so only the area is summed out and normalised; its rows are
    // summed from their first column, where spans may start.
    const wxRect area = processed_area(accessor);
    if (area.IsEmpty()) return;
    for (int y = area.y; y < area.y + area.height; ++y) {
        spread sum;
        const spread* row = &spans[static_cast<std::size_t>(y) * stride];
        for (int x = 0; x < area.x + area.width; ++x) {
            sum.r += row[x].r;
            sum.g += row[x].g;
            sum.b += row[x].b;
            sum.weight += row[x].weight;
            if (x < area.x) continue;
            const color_t<float> total(static_cast<float>(sum.r), static_cast<float>(sum.g), static_cast<float>(sum.b));
            accessor.set_pixel(x, y, total / static_cast<float>(sum.weight));
        }
    }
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
