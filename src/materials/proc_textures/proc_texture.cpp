/*
 * Holds what the procedural textures share: placement, two colors, projection, gradients and
 * thumbnails. Color requests by position or by uv both end in the virtual pattern_color, and the
 * gradients are taken from differences of such colors. A reported property change reaches
 * on_property_changed, which renders both thumbnails again and announces them, except for names
 * that cannot affect the pattern. Concrete classes must call render_thumbnails in their own
 * constructors, because pattern_color is not yet theirs while this base is being built.
 */
#include "materials/proc_textures/proc_texture.h"

#include <stdexcept>

#include "io/document_serializer.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(proc_texture)

namespace {

// The gradient step as a fraction of the mean size: small against the pattern's
// features, large enough to stay clear of float noise.
constexpr float differential_step_fraction = 0.025f;

// A thumbnail covers this many times `size` along x and along y.
constexpr float thumbnail_coverage = 4.0f;

// A channel as a byte: times 255, clamped to 0..255 and truncated. A channel that
// is not a number becomes 0.
unsigned char channel_byte(float c)
{
    const float v = c * 255.0f;
    // Written as a negated comparison so that a NaN ends here too. Both clamps come before the
    // cast, which is undefined for values out of range; 0.5 gives 127.5 and so 127.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<unsigned char>(v);
}

color_t<float> difference_quotient(const color_t<float>& moved, const color_t<float>& base, float step)
{
    return (moved - base) / step;
}

} // namespace

proc_texture::proc_texture()
{
    connect_property_handler();
}

// The thumbnails are not copied; the concrete class's copy constructor renders them. The handler
// is connected anew so that it is bound to this object and not to the source.
proc_texture::proc_texture(const proc_texture& other)
    : texture_source(other), center_(other.center_), size_(other.size_), color1_(other.color1_),
      color2_(other.color2_), project_type_(other.project_type_)
{
    connect_property_handler();
}

proc_texture::~proc_texture() = default;

void proc_texture::connect_property_handler()
{
    // The signal is a member of this object, so the connection cannot outlive it.
    connect_property_changed(this, &proc_texture::on_property_changed);
}

void proc_texture::set_center(const vector& center)
{
    set_property(this, center_, center, "center", &proc_texture::center, &proc_texture::set_center);
}

void proc_texture::set_size(const vector& size)
{
    set_property(this, size_, size, "size", &proc_texture::size, &proc_texture::set_size);
}

void proc_texture::set_color1(const color_t<float>& color)
{
    set_property(this, color1_, color, "color1", &proc_texture::color1, &proc_texture::set_color1);
}

void proc_texture::set_color2(const color_t<float>& color)
{
    set_property(this, color2_, color, "color2", &proc_texture::color2, &proc_texture::set_color2);
}

void proc_texture::set_project_type(const proc_texture_project_type& type)
{
    set_property(this, project_type_, type, "project_type", &proc_texture::project_type,
                 &proc_texture::set_project_type);
}

bool proc_texture::uses_uv() const
{
    return project_type_ == proc_texture_project_type::uv;
}

color_t<float> proc_texture::color_at_position(const vector& position) const
{
    return pattern_color(position, project_type_);
}

// The uv pair becomes a point with z = 0, so a single pattern_color serves both kinds of lookup.
color_t<float> proc_texture::color_at_uv(const uv& coord) const
{
    return color_at_position(vector(coord.u, coord.v, 0.0f));
}

// Gives -1 when no axis is dropped, which covers xyz, uv and values outside the enum. Callers may
// compare it with an axis index directly, as -1 matches none.
int proc_texture::ignored_axis(proc_texture_project_type projection)
{
    switch (projection) {
    case proc_texture_project_type::xy:
        return 2;
    case proc_texture_project_type::yz:
        return 0;
    case proc_texture_project_type::zx:
        return 1;
    default:
        return -1;
    }
}

vector proc_texture::replace_ignored_axis(vector point, proc_texture_project_type projection,
                                          const vector& replacement)
{
    const int axis = ignored_axis(projection);
    if (axis >= 0) point[axis] = replacement[axis];
    return point;
}

// One step serves all axes, taken from the mean size: sizes 2, 1 and 0 have the mean 1 and give
// 0.025.
float proc_texture::differential_step() const
{
    return (size_.x + size_.y + size_.z) / 3.0f * differential_step_fraction;
}

// Forward differences: four pattern evaluations, with the base color shared by the three axes.
// Valid only while the projection is not uv; differential_at_uv is the counterpart for that case.
void proc_texture::differential_at_position(const vector& position, color_t<float>& dx, color_t<float>& dy,
                                            color_t<float>& dz) const
{
    if (uses_uv()) PELARN_THROW(std::invalid_argument, "not a positional texture");
    const float d = differential_step();
    // A zero size leaves no step to differentiate over; the pattern is taken as
    // flat rather than giving 0/0.
    if (d == 0.0f) {
        dx = dy = dz = color_t<float>();
        return;
    }
    // A channel that jumps from 0 to 1 within a step of 0.025 gives a slope of 40, so hard-edged
    // patterns yield large values at their borders and 0 elsewhere.
    const color_t<float> c0 = color_at_position(position);
    dx = difference_quotient(color_at_position(position + vector(d, 0.0f, 0.0f)), c0, d);
    dy = difference_quotient(color_at_position(position + vector(0.0f, d, 0.0f)), c0, d);
    dz = difference_quotient(color_at_position(position + vector(0.0f, 0.0f, d)), c0, d);
}

void proc_texture::differential_at_uv(const uv& coord, color_t<float>& du, color_t<float>& dv) const
{
    if (!uses_uv()) PELARN_THROW(std::invalid_argument, "not an uv texture");
    const float d = differential_step();
    if (d == 0.0f) {
        du = dv = color_t<float>();
        return;
    }
    const color_t<float> c0 = color_at_uv(coord);
    du = difference_quotient(color_at_uv(uv(coord.u + d, coord.v)), c0, d);
    dv = difference_quotient(color_at_uv(uv(coord.u, coord.v + d)), c0, d);
}

void proc_texture::serialize(document_serializer& s)
{
    // Reading keeps the current value for an absent property.
    s.property("center", center_, center_);
    s.property("size", size_, size_);
    s.property("color1", color1_, color1_);
    s.property("color2", color2_, color2_);
    s.property("project_type", project_type_, project_type_);
    texture_source::serialize(s);
}

// Renders in the xy projection whatever project_type_ holds, so a value outside the enum cannot
// make a pattern fail here. A count of 0 or less gives an empty image.
wxImage proc_texture::render_thumbnail(int n) const
{
    if (n <= 0) return wxImage();
    wxImage image(n, n, false);
    unsigned char* out = image.GetData();
    const float sx = size_.x * thumbnail_coverage / static_cast<float>(n);
    const float sy = size_.y * thumbnail_coverage / static_cast<float>(n);
    // With size 1, center 0 and n = 100, sx is 0.04 and x runs from -2 to 1.96: samples lie on the
    // left and top edges of the pixels.
    const float left = center_.x - static_cast<float>(n) * sx / 2.0f;
    const float top = center_.y + static_cast<float>(n) * sy / 2.0f;
    for (int row = 0; row < n; ++row) {
        // Image rows run downwards while y grows upwards, so y falls from the top.
        const float y = top - static_cast<float>(row) * sy;
        for (int column = 0; column < n; ++column) {
            const float x = left + static_cast<float>(column) * sx;
            const color_t<float> c = pattern_color(vector(x, y, 0.0f), proc_texture_project_type::xy);
            *out++ = channel_byte(c.r);
            *out++ = channel_byte(c.g);
            *out++ = channel_byte(c.b);
        }
    }
    return image;
}

// Raises no events, which suits constructors; update_thumbnails adds them for later changes.
void proc_texture::render_thumbnails()
{
    thumbnail_ = render_thumbnail(thumbnail_size);
    large_thumbnail_ = render_thumbnail(large_thumbnail_size);
}

void proc_texture::update_thumbnails()
{
    // wxImage shares its pixels by reference count, so these copies are cheap and keep the old
    // pictures when the members are assigned new ones.
    const wxImage old_small = thumbnail_;
    const wxImage old_large = large_thumbnail_;
    render_thumbnails();
    // Raised after both images are in place, so a listener to the first event already finds the
    // second picture updated.
    raise_property_changed("thumbnail", boost::any(old_small), boost::any(thumbnail_));
    raise_property_changed("large_thumbnail", boost::any(old_large), boost::any(large_thumbnail_));
}

// The thumbnail names must stay in the filter: update_thumbnails raises events under them, which
// arrive here again and would otherwise recurse without end. An event covering all properties
// always renders.
void proc_texture::on_property_changed(property_event_args e)
{
    if (!e.is_all()) {
        const std::string& name = e.name();
        // Changes that cannot alter the pattern, and the thumbnails' own events.
        if (name == "name" || name == "select" || name == "thumbnail" || name == "large_thumbnail") return;
    }
    update_thumbnails();
}

} // namespace pelarn
