// The scattering function at one hit: a shading frame around the hit's normal and the
// material's lobes, in the order the material added them. Made per hit by the
// material, owned by the hit, used by one rendering thread.
//
// Directions given to and returned by the bsdf are in world space; wo points away
// from the surface toward where the light goes (for a camera ray, the reversed ray
// direction). Masks select lobes by their flags (`bsdf_component`).
#pragma once
#include <cstddef>
#include <memory>

#include <boost/container/small_vector.hpp>

#include "core/color.h"
#include "core/vector.h"
#include "rendering/bsdf_component.h"

namespace pelarn {

class sampler;

class bsdf {
public:
    // The frame around the unit shading normal n: s, n, t. A normal (nearly) along
    // the y axis, of either sign, gets s = x and t = z.
    explicit bsdf(const vector& n);
    bsdf(const bsdf&) = delete;
    bsdf& operator=(const bsdf&) = delete;

    // Appends a lobe; the bsdf owns it from now on. Null is ignored.
    void add(bsdf_component* component);

    const vector& s() const { return s_; }
    const vector& n() const { return n_; }
    const vector& t() const { return t_; }
    vector to_local(const vector& v) const
    {
        return vector(dot_product(s_, v), dot_product(n_, v), dot_product(t_, v));
    }
    vector to_world(const vector& v) const { return s_ * v.x + n_ * v.y + t_ * v.z; }

    // All lobes, in the order added.
    std::size_t size() const { return components_.size(); }
    const bsdf_component& component(std::size_t i) const { return *components_[i]; }
    // The number of lobes matching the mask.
    int count(int mask) const;

    // The sum of the matching lobes' values; with wo and wi on one side only the
    // reflecting lobes count, on opposite sides only the transmitting ones.
    color_t<float> f(const vector& wo, const vector& wi, int mask) const;
    // The sum of the matching lobes' reflectances, each from n samples.
    color_t<float> rho(const vector& wo, int n, int mask, sampler& s) const;
    // Picks the matching lobe number truncate(count x u) in list order and lets it
    // draw wi. For a lobe that is not specular, f and pdf then cover every matching
    // lobe on wi's side; pdf is divided by the number of matching lobes. type
    // receives the drawing lobe's flags. False (type 0) when no lobe matches or the
    // lobe cannot draw; wi is then left alone.
    bool sample_f(const vector& wo, int mask, float u, color_t<float>& f, vector& wi, float& pdf, int& type,
                  sampler& s) const;
    // The mean density of the matching lobes at wi: the density with which
    // sample_f draws wi through a lobe that is not specular.
    float pdf(const vector& wo, const vector& wi, int mask) const;

private:
    // Lobes that can take part for a pair of local directions: the mask without the
    // transmission bit when both lie on one side, without the reflection bit when not.
    static int side_mask(const vector& wo, const vector& wi, int mask)
    {
        return wo.y * wi.y > 0.0f ? mask & ~bsdf_component::transmission : mask & ~bsdf_component::reflection;
    }

    vector s_;
    vector n_;
    vector t_;
    // A material adds a handful of lobes: kept inline, so a bsdf is one allocation.
    boost::container::small_vector<std::unique_ptr<bsdf_component>, 4> components_;
};

} // namespace pelarn
