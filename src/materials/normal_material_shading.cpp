// The renderer's and the displacement command's faces of the normal material: the
// colour at a hit, the scattering lobes built there, the trimming test and the
// displacement height. All of them only read the material, its layers and their
// sources, so the rendering threads call them at once without locks.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/value_rules.h"
#include "materials/brdf_to_btdf.h"
#include "materials/normal_material.h"
#include "materials/texture_source.h"
#include "rendering/bsdf.h"
#include "rendering/lambertian.h"
#include "rendering/phong.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_triangle.h"
#include "rendering/specular_reflection.h"
#include "rendering/specular_transmission.h"

namespace pelarn {

namespace {

// How strongly a bump layer of alpha 1 tilts the normal per unit of luminance change.
constexpr float bump_strength = 10.0f;
// A displacement texture of this luminance leaves the surface where it is.
constexpr float displacement_zero_level = 0.5f;

float luminance(const color_t<float>& c)
{
    return 0.29891f * c.r + 0.58661f * c.g + 0.11448f * c.b;
}

bool is_black(const color_t<float>& c)
{
    return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f;
}

// The range where shading stays finite and non-negative, whatever a document, a
// script or a texture layer brings: a lobe weight is any finite value not below
// zero (a material may reflect more than reaches it; the render keeps each pixel
// finite and non-negative at its end, not by dimming such lobes), an emission is no
// brighter than the brightest light, and a refraction index is one light can pass.
constexpr float shading_max_lobe_weight = std::numeric_limits<float>::max();
constexpr float shading_max_sharpness = 1.0e4f;
constexpr float shading_min_refraction = 0.1f;
constexpr float shading_max_refraction = 10.0f;

float shading_within(float v, float low, float high, float otherwise)
{
    return std::isfinite(v) ? std::clamp(v, low, high) : otherwise;
}

color_t<float> shading_within(const color_t<float>& c, float high)
{
    return color_t<float>(shading_within(c.r, 0.0f, high, 0.0f), shading_within(c.g, 0.0f, high, 0.0f), shading_within(c.b, 0.0f, high, 0.0f));
}

// The colour of a layer's source where the hit lies: by uv or by position, as the
// source looks its colours up.
color_t<float> source_color(const texture_source& source, const uv& coord, const vector& position)
{
    return source.uses_uv() ? source.color_at_uv(coord) : source.color_at_position(position);
}

// The base colour with every layer of the type blended over it in list order, scaled
// by the amount. alpha is a plain weight: values outside [0, 1] extrapolate.
color_t<float> layer_color(const normal_material& m, float amount, const color_t<float>& base, texture_type type,
                           const ray_hit& hit)
{
    color_t<float> c = base;
    for (const texture* layer : m.textures()) {
        if (layer->texture_type() != type || !layer->source())
            continue;
        const float alpha = layer->alpha();
        c = c * (1.0f - alpha) + source_color(*layer->source(), hit.uv, hit.point) * alpha;
    }
    return c * amount;
}

// The hit's shading normal tilted by the luminance slopes of the bump layers. The
// slopes are taken along the triangle's two edges: by uv through the change of the
// texture coordinates per unit of edge length, by position through the gradient.
vector bump_normal(const normal_material& m, const ray_hit& hit)
{
    const vector& n = hit.normal;
    bool has_bump = false;
    for (const texture* layer : m.textures()) has_bump = has_bump || layer->texture_type() == texture_type::Bump;
    if (!has_bump)
        return n;

    const rendering_triangle& tri = *hit.triangle;
    const vector e1 = tri.position(1) - tri.position(0);
    const vector e2 = tri.position(2) - tri.position(0);
    const float l1 = e1.length();
    const float l2 = e2.length();
    const vector t1 = l1 != 0.0f ? e1 / l1 : e1;
    const vector t2 = l2 != 0.0f ? e2 / l2 : e2;
    float du1 = tri.uv(1).u - tri.uv(0).u;
    float dv1 = tri.uv(1).v - tri.uv(0).v;
    float du2 = tri.uv(2).u - tri.uv(0).u;
    float dv2 = tri.uv(2).v - tri.uv(0).v;
    if (l1 != 0.0f) {
        du1 /= l1;
        dv1 /= l1;
    }
    if (l2 != 0.0f) {
        du2 /= l2;
        dv2 /= l2;
    }
    const vector n_x_t1 = cross_product(n, t1);
    const vector n_x_t2 = cross_product(n, t2);

    vector sum;
    for (const texture* layer : m.textures()) {
        if (layer->texture_type() != texture_type::Bump || !layer->source())
            continue;
        const texture_source& source = *layer->source();
        float h1 = 0.0f;
        float h2 = 0.0f;
        if (source.uses_uv()) {
            color_t<float> along_u;
            color_t<float> along_v;
            source.differential_at_uv(hit.uv, along_u, along_v);
            const float a = luminance(along_u);
            const float b = luminance(along_v);
            h1 = du1 * a + dv1 * b;
            h2 = du2 * a + dv2 * b;
        } else {
            color_t<float> dx;
            color_t<float> dy;
            color_t<float> dz;
            source.differential_at_position(hit.point, dx, dy, dz);
            const vector gradient(luminance(dx), luminance(dy), luminance(dz));
            h1 = dot_product(t1, gradient);
            h2 = dot_product(t2, gradient);
        }
        sum += (n_x_t2 * h1 - n_x_t1 * h2) * (bump_strength * layer->alpha());
    }
    return (n + sum).get_normalized();
}

// Puts the hit's own shading normal back however the shading call ends.
class normal_restorer {
public:
    explicit normal_restorer(ray_hit& hit) : hit_(hit), kept_(hit.normal) {}
    normal_restorer(const normal_restorer&) = delete;
    normal_restorer& operator=(const normal_restorer&) = delete;
    ~normal_restorer() { hit_.normal = kept_; }

private:
    ray_hit& hit_;
    vector kept_;
};

} // namespace

color_t<float> normal_material::shade(ray_hit& hit, rendering_scene& scene) const
{
    const normal_restorer restore(hit);
    // The integrator reads the bumped normal; the hit's bsdf was made before, on the
    // plain one.
    hit.normal = bump_normal(*this, hit);
    color_t<float> colour = scene.radiance(hit);
    colour += shading_within(layer_color(*this, radiance_, radiance_color_, texture_type::Radiation, hit),
                     value_rules::max_emission);
    return colour;
}

bsdf* normal_material::make_bsdf(const ray_hit& hit, rendering_scene&) const
{
    auto* b = new bsdf(hit.normal);
    // The lobes in a fixed order: diffuse, glossy, mirror, refraction, backlight.
    const auto lobe = [&](float amount, const color_t<float>& base, texture_type type) {
        return shading_within(layer_color(*this, amount, base, type, hit), shading_max_lobe_weight);
    };
    const color_t<float> kd = lobe(diffuse_, diffuse_color_, texture_type::Diffuse);
    if (!is_black(kd))
        b->add(new lambertian(kd));
    const color_t<float> ks = lobe(specular_, specular_color_, texture_type::Specular);
    if (!is_black(ks))
        b->add(new phong(ks, shading_within(specular_sharpness_, 0.0f, shading_max_sharpness, 0.0f)));
    const color_t<float> kr = lobe(reflection_, reflection_color_, texture_type::Reflection);
    if (!is_black(kr))
        b->add(new specular_reflection(kr));
    const color_t<float> kt = lobe(transparency_, transparency_color_, texture_type::Transmission);
    if (!is_black(kt))
        b->add(new specular_transmission(kt, shading_within(refraction_, shading_min_refraction, shading_max_refraction, 1.0f)));
    const color_t<float> kb = lobe(backlight_, backlight_color_, texture_type::Backlight);
    if (!is_black(kb))
        b->add(new brdf_to_btdf(new lambertian(kb)));
    return b;
}

bool normal_material::is_trimmed(const ray_hit& hit) const
{
    for (const texture* layer : textures_) {
        if (layer->texture_type() != texture_type::Trim || !layer->source())
            continue;
        if (layer->alpha() > luminance(source_color(*layer->source(), hit.uv, hit.point)))
            return true;
    }
    return false;
}

bool normal_material::may_trim() const
{
    for (const texture* layer : textures_) {
        if (layer->texture_type() == texture_type::Trim && layer->source())
            return true;
    }
    return false;
}

float normal_material::displacement(const uv& coord, const vector& position) const
{
    float height = 0.0f;
    for (const texture* layer : textures_) {
        if (layer->texture_type() != texture_type::Displacement || !layer->source())
            continue;
        height += (luminance(source_color(*layer->source(), coord, position)) - displacement_zero_level) *
                  layer->alpha();
    }
    return height;
}

} // namespace pelarn
