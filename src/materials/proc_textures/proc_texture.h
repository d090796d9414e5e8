// The common base of the procedural texture sources: the colour is computed from a
// 3D point by the subclass's pattern; the base places the pattern in space (center
// and size), holds the two colours the pattern blends and the projection, and gives
// lookups by uv, numerical gradients for bump mapping, thumbnails and the file form.
#pragma once
#include <cstdint>

#include <wx/image.h>

#include "core/color.h"
#include "core/event_args.h"
#include "core/uv.h"
#include "core/vector.h"
#include "materials/texture_source.h"

namespace pelarn {

// Which coordinates of a point count; stored in files as the int value.
enum class proc_texture_project_type : std::int32_t {
    xy = 0,   // x and y; z is taken from the center
    yz = 1,   // y and z; x is taken from the center
    zx = 2,   // z and x; y is taken from the center
    xyz = 3,  // all three
    uv = 4,   // the texture coordinate: (u, v) is looked up as the point (u, v, 0)
};

class proc_texture : public texture_source {
public:
    PELARN_DECLARE_TYPE();

    // Thumbnail edge lengths in pixels.
    static constexpr int thumbnail_size = 32;
    static constexpr int large_thumbnail_size = 96;

    ~proc_texture() override;

    vector center() const { return center_; }
    void set_center(const vector& center);
    vector size() const { return size_; }
    void set_size(const vector& size);
    color_t<float> color1() const { return color1_; }
    void set_color1(const color_t<float>& color);
    color_t<float> color2() const { return color2_; }
    void set_color2(const color_t<float>& color);
    proc_texture_project_type project_type() const { return project_type_; }
    void set_project_type(const proc_texture_project_type& type);

    bool uses_uv() const override;
    color_t<float> color_at_position(const vector& position) const override;
    color_t<float> color_at_uv(const uv& coord) const override;
    void differential_at_position(const vector& position, color_t<float>& dx, color_t<float>& dy,
                                  color_t<float>& dz) const override;
    void differential_at_uv(const uv& coord, color_t<float>& du, color_t<float>& dv) const override;
    wxImage thumbnail() const override { return thumbnail_; }
    wxImage large_thumbnail() const override { return large_thumbnail_; }

    // Subclasses write their own properties first, then call this.
    void serialize(document_serializer& s) override;

    // Renders both thumbnails and fires "thumbnail" and "large_thumbnail" with the
    // old and the new image.
    void update_thumbnails();
    // An n x n picture of the pattern under the xy projection, covering four times
    // `size` in x and y around `center`, in the plane z = 0.
    wxImage render_thumbnail(int n) const;

protected:
    proc_texture();
    // Copies placement, colours and projection; the subclass's constructor renders
    // the thumbnails once its own values are in place.
    proc_texture(const proc_texture& other);

    // The subclass's colour function at a point under the given projection. Taking
    // the projection as an argument lets the thumbnails show the xy projection
    // without touching the texture that the rendering threads may be reading.
    virtual color_t<float> pattern_color(const vector& position, proc_texture_project_type projection) const = 0;

    // The axis that a projection ignores (0 x, 1 y, 2 z), or -1 when all three count
    // (xyz and uv, and any value out of range).
    static int ignored_axis(proc_texture_project_type projection);
    // The point with the ignored axis's coordinate taken from `replacement`.
    static vector replace_ignored_axis(vector point, proc_texture_project_type projection,
                                       const vector& replacement);

    // color1 * (1 - t) + color2 * t per channel, t not clamped.
    color_t<float> blend(float t) const { return color1_ * (1.0f - t) + color2_ * t; }

    // Stores freshly rendered thumbnails without firing events; for constructors.
    void render_thumbnails();

private:
    void connect_property_handler();
    void on_property_changed(property_event_args e);
    // The step of the numerical gradients: a fortieth of the mean size.
    float differential_step() const;

    vector center_ = vector(0.0f, 0.0f, 0.0f);
    vector size_ = vector(100.0f, 100.0f, 100.0f);
    color_t<float> color1_ = color_t<float>::white();
    color_t<float> color2_ = color_t<float>::black();
    proc_texture_project_type project_type_ = proc_texture_project_type::xyz;
    wxImage thumbnail_;
    wxImage large_thumbnail_;
};

} // namespace pelarn
