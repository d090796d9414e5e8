/*
 * Keeps a picture read from a file and shows it as a textured rectangle that can be drawn, hit and
 * saved. Loading fills the picture, its size and the thumbnail at once, while the texture waits
 * for texture_id, which draw calls. The image width doubles as the "loaded" flag: unload sets it
 * to 0, and drawing and hit testing then do nothing. Construction from a file passes a read
 * failure on, whereas copying and opening a document turn it into a stored path with an error
 * text.
 */
#include "models/template_plane.h"

#include <stdexcept>

#include <wx/log.h>

#include "core/document.h"
#include "core/model_view_drawing.h"
#include "io/document_serializer.h"
#include "io/image_file_property.h"
#include "materials/empty_thumbnail.h"
#include "materials/image_handlers.h"
#include "materials/nearest_power_of_two.h"
#include "materials/texture_image.h"
#include "models/model_drawing_colors.h"
#include "models/model_icon.h"
#include "models/model_view_services.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn {

PELARN_REGISTER_TYPE(template_plane)

namespace template_plane_detail {

constexpr float outline_point_size = 3.0f;

wxImage read_template_picture(const std::string& path)
{
    // Held to the texture limit, checked on the picture's header before anything is
    // decoded: a reference picture is kept as a texture is (decoded, turned upside
    // down and rescaled to power-of-two sides), and a compressed file of a megabyte
    // can claim 20000 x 20000 pixels, which took 3 GB and most of a minute to decode.
    return read_picture_file(path, texture_image::picture_limit(),
                             "failed to open the template image '" + path_excerpt(path) + "'");
}

} // namespace template_plane_detail

template_plane::template_plane() : thumbnail_(large_empty_thumbnail()) {}

// Delegating first means the object counts as constructed when load runs, so the destructor still
// runs if load throws.
template_plane::template_plane(const std::string& filename) : template_plane()
{
    load(filename);
}

template_plane::template_plane(const template_plane& other)
    : model(other), thumbnail_(large_empty_thumbnail()), alpha_(other.alpha_)
{
    // With no file to read, the copy stays empty and keeps the placeholder thumbnail.
    if (other.filename_.empty()) return;
    // A copy of a template whose image has moved is as usable as the template itself.
    try {
        load(other.filename_);
    } catch (const std::exception& e) {
        mark_missing(other.filename_, e.what());
    }
}

template_plane::~template_plane()
{
    texture_.release();
}

model* template_plane::clone() const
{
    return new template_plane(*this);
}

void template_plane::load(const std::string& filename)
{
    // Read first: a file that cannot be read leaves the picture shown so far.
    const std::string path = absolute_path(filename);
    const wxImage picture = template_plane_detail::read_template_picture(path);
    // Path is already a separate string here, so passing this object's own filename() works
    // although unload clears that member.
    unload();

    filename_ = path;
    image_width_ = picture.GetWidth();
    image_height_ = picture.GetHeight();
    // Turned upside down so that the bottom row comes first, matching corners, which gives the
    // bottom edge v = 0.
    scaled_image_ = picture.Mirror(false);
    // Only the texture's picture is resized. The width and height stored above stay those of the
    // file, so the plane keeps the proportions of the image.
    scaled_image_.Rescale(nearest_power_of_two(image_width_), nearest_power_of_two(image_height_),
                          wxIMAGE_QUALITY_HIGH);
    // Scaled to a square whatever the proportions of the picture.
    thumbnail_ = picture.Scale(thumbnail_side, thumbnail_side, wxIMAGE_QUALITY_HIGH);
    // Raised after every member is set, so a listener that reads the model back sees the new
    // picture.
    raise_property_changed("filename", boost::any(filename_));
    raise_property_changed("thumbnail");
}

void template_plane::unload()
{
    // The texture goes with the picture it was made from; the next texture_id call makes one from
    // the new picture.
    texture_.release();
    scaled_image_.Destroy();
    thumbnail_ = large_empty_thumbnail();
    filename_.clear();
    load_error_.clear();
    // A width of 0 is what makes ok() false.
    image_width_ = 0;
    image_height_ = 0;
}

void template_plane::mark_missing(const std::string& path, const std::string& reason)
{
    unload();
    // Set after unload, which clears both the name and the error text.
    filename_ = path;
    load_error_ = reason;
    wxLogWarning("%s", to_wx_string(reason));
}

void template_plane::set_alpha(const float& alpha)
{
    if (alpha == alpha_) return;
    const float old = alpha_;
    alpha_ = alpha;
    raise_property_changed("alpha", boost::any(old), boost::any(alpha_));
}

unsigned int template_plane::texture_id() const
{
    // The check comes first because a destroyed wxImage has no size or data to read.
    return ok() ? texture_.id(scaled_image_.GetWidth(), scaled_image_.GetHeight(), scaled_image_.GetData()) : 0;
}

void template_plane::corners(std::vector<vector>& points, std::vector<uv>& coords, bool local) const
{
    // Half sizes, since the plane is centred on its origin: a 200 x 100 image spans -100 to 100
    // across and -50 to 50 upwards.
    const float w = static_cast<float>(image_width_) * 0.5f;
    const float h = static_cast<float>(image_height_) * 0.5f;
    const matrix m = local ? matrix() : globalization_matrix();
    points = {m * vector(-w, h, 0.0f), m * vector(-w, -h, 0.0f), m * vector(w, -h, 0.0f), m * vector(w, h, 0.0f)};
    coords = {uv(0.0f, 1.0f), uv(0.0f, 0.0f), uv(1.0f, 0.0f), uv(1.0f, 1.0f)};
}

void template_plane::draw(model_view_drawing& d)
{
    const unsigned int texture = texture_id();
    // Covers both a missing picture and a texture that cannot be made yet; the outline is left out
    // as well.
    if (texture == 0) return;
    std::vector<vector> points;
    std::vector<uv> coords;
    // Local corners, because the matrix set below places them; global ones would be transformed
    // twice.
    corners(points, coords, true);

    d.set_point_size(template_plane_detail::outline_point_size);
    d.set_matrix(globalization_matrix());
    d.set_color(ancestor_select() ? selected_model_color() : unselected_model_color());
    // The same element number 0 that hit_test reports for the plane.
    d.set_drawn_element(this, 0);
    d.set_layer(model_view_drawing::line_layer);
    d.begin(model_view_drawing::line_loop);
    for (const vector& p : points) d.vertex(p);
    d.end();

    d.set_layer(model_view_drawing::plane_layer);
    d.enable_lighting(false);
    d.enable_depth_test(true);
    // The picture can be seen from behind too.
    d.enable_face_culling(false);
    d.enable_texture(true);
    d.bind_texture(texture);
    // White replaces the selection colour set for the outline, which would otherwise still be
    // current for the picture.
    d.set_color(color_t<float>(1.0f, 1.0f, 1.0f));
    d.set_blend(model_view_drawing::blend_source_color, model_view_drawing::blend_destination_color);
    d.begin(model_view_drawing::quads);
    for (std::size_t k = 0; k < points.size(); ++k) {
        d.tex_coord(coords[k]);
        d.vertex(points[k]);
    }
    d.end();
}

bool template_plane::hit_test(const screen_point& point, int, int, model_view& view, int* element_id, int* layer,
                              float* depth)
{
    // Without an image the plane has no extent to hit.
    if (!ok()) return false;
    std::vector<vector> points;
    std::vector<uv> coords;
    corners(points, coords, false);
    float hit_depth = 0.0f;
    // The rectangle is split along the diagonal from corner 0 to corner 2. The second triangle is
    // tried only when the first is missed, so hit_depth belongs to the one that was hit.
    const bool hit =
        model_view_services::hit_test_triangle(view, point, points[0], points[1], points[2], &hit_depth) ||
        model_view_services::hit_test_triangle(view, point, points[0], points[2], points[3], &hit_depth);
    if (!hit) return false;
    // Each result pointer may be null, and none is written on a miss.
    if (element_id) *element_id = 0;
    if (layer) *layer = model_view_drawing::plane_layer;
    if (depth) *depth = hit_depth;
    return true;
}

vector template_plane::selection_center(bool, int* count) const
{
    // The plane counts as one item, whether or not only selected elements are asked for.
    if (count) *count = 1;
    return globalization_matrix() * vector();
}

wxImage template_plane::icon() const
{
    // Loaded at the first call and kept; later calls return copies that share the same pixel data.
    static const wxImage image = load_model_icon("template_plane.png");
    return image;
}

void template_plane::serialize(document_serializer& s)
{
    if (s.is_serializing()) {
        write_image_file_name(s, filename_);
        s.write_property("alpha", alpha_);
    } else {
        alpha_ = s.read_property("alpha", 1.0f);
        read_image_file_name(
            s, [this](const std::string& path) { load(path); },
            [this](const std::string& path, const std::string& reason) { mark_missing(path, reason); });
    }
    // The base part comes last in both directions, so reading follows the order of writing.
    model::serialize(s);
}

} // namespace pelarn
