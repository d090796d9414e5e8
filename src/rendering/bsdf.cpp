/*
 * Rotates world directions into the frame built by the constructor and combines the lobes whose
 * flags fit the mask. Sampling picks one matching lobe with equal chance, then, unless it is
 * specular, mixes in the others so that its density agrees with the separate density query. Adding
 * a lobe between the two would break that agreement.
 */
#include "rendering/bsdf.h"

#include <algorithm>

#include "rendering/sampler.h"

namespace pelarn {

namespace {

// Below this squared length of Y x n the normal is taken as the y axis itself.
constexpr float parallel_limit = 0.0001f;

} // namespace

bsdf::bsdf(const vector& n) : n_(n)
{
    // The squared length is the squared sine of the angle between n and the y axis, so the limit
    // means about 0.6 degrees; normalizing a shorter product would magnify rounding.
    t_ = cross_product(vector(0.0f, 1.0f, 0.0f), n);
    if (t_.length2() < parallel_limit) {
        s_ = vector(1.0f, 0.0f, 0.0f);
        t_ = vector(0.0f, 0.0f, 1.0f);
    } else {
        t_.normalize();
        s_ = cross_product(n, t_).get_normalized();
    }
}

void bsdf::add(bsdf_component* component)
{
    if (component)
        components_.emplace_back(component);
}

int bsdf::count(int mask) const
{
    int m = 0;
    for (const auto& c : components_)
        m += c->matches(mask) ? 1 : 0;
    return m;
}

color_t<float> bsdf::f(const vector& wo_world, const vector& wi_world, int mask) const
{
    const vector wo = to_local(wo_world);
    const vector wi = to_local(wi_world);
    const int m = side_mask(wo, wi, mask);
    color_t<float> sum;
    for (const auto& c : components_) {
        if (c->matches(m))
            sum += c->f(wo, wi);
    }
    return sum;
}

color_t<float> bsdf::rho(const vector& wo_world, int n, int mask, sampler& s) const
{
    const vector wo = to_local(wo_world);
    color_t<float> sum;
    for (const auto& c : components_) {
        if (c->matches(mask))
            sum += c->rho(wo, n, s);
    }
    return sum;
}

bool bsdf::sample_f(const vector& wo_world, int mask, float u, color_t<float>& value, vector& wi_world,
                    float& density, int& type, sampler& s) const
{
    const int m = count(mask);
    if (m == 0) {
        value = color_t<float>();
        wi_world = vector();
        density = 0.0f;
        type = 0;
        return false;
    }
    // With three matching lobes, u = 0.5 gives 1.5 and so index 1; u = 1 would give 3, which the
    // clamp brings back to 2, so the loop below finds a lobe.
    int k = static_cast<int>(static_cast<float>(m) * u);
    k = std::clamp(k, 0, m - 1);
    const bsdf_component* chosen = nullptr;
    for (const auto& c : components_) {
        if (c->matches(mask) && k-- == 0) {
            chosen = c.get();
            break;
        }
    }
    const vector wo = to_local(wo_world);
    vector wi;
    density = 0.0f;
    if (!chosen->sample_f(wo, value, wi, density, s)) {
        type = 0;
        return false;
    }
    type = chosen->flags();
    // A specular lobe keeps its own value and density; otherwise both are summed afresh, the
    // drawing lobe included.
    if ((chosen->flags() & bsdf_component::specular) == 0) {
        const int side = side_mask(wo, wi, mask);
        value = color_t<float>();
        density = 0.0f;
        for (const auto& c : components_) {
            if (c->matches(side)) {
                value += c->f(wo, wi);
                density += c->pdf(wo, wi);
            }
        }
    }
    // Counts the lobes matching the whole mask, not just wi's side, as each had a 1/m chance: 0.8
    // from one of two lobes becomes 0.4.
    if (m > 1)
        density /= static_cast<float>(m);
    wi_world = to_world(wi);
    return true;
}

float bsdf::pdf(const vector& wo_world, const vector& wi_world, int mask) const
{
    const vector wo = to_local(wo_world);
    const vector wi = to_local(wi_world);
    float sum = 0.0f;
    int m = 0;
    for (const auto& c : components_) {
        if (c->matches(mask)) {
            sum += c->pdf(wo, wi);
            ++m;
        }
    }
    return m == 0 ? 0.0f : sum / static_cast<float>(m);
}

} // namespace pelarn
