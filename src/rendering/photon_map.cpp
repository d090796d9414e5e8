#include "rendering/photon_map.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "core/angle.h"
#include "io/document_serializer.h"
#include "rendering/bounding_box_measures.h"
#include "rendering/bsdf.h"
#include "rendering/bsdf_component.h"
#include "rendering/nearest_photons.h"
#include "rendering/photon_emittor.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/sampler.h"
#include "rendering/shared_work.h"
#include "rendering/surface_integrator_support.h"

namespace pelarn {

namespace {

// Draws per reflectance estimate of a diffuse surface.
constexpr int reflectance_samples = 32;
// The cone filter weighs a photon at distance d of a disc of radius r by 1 - d / r;
// over the disc those weights sum to a third of its area, so this factor makes the
// estimate of an even spread of photons equal to their density.
constexpr float cone_filter_normalization = 3.0f;

// The weight of a photon at squared distance d2 within a search radius r.
float cone_weight(float d2, float r)
{
    return cone_filter_normalization * (1.0f - std::sqrt(d2) / r);
}

bool finite_colour(const color_t<float>& c)
{
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
}

float strongest_channel(const color_t<float>& c)
{
    return std::max({c.r, c.g, c.b});
}

} // namespace

photon_map::photon_map()
{
    // The shared direction tables, built once before any thread decodes a photon.
    photon_direction_table::instance();
}

photon_map::~photon_map() = default;

color_t<float> photon_map::radiance(const ray_hit& hit, rendering_scene& scene)
{
    return estimate(hit, scene, all_maps);
}

void photon_map::set_max_photon_count(int value) { max_photon_count_ = std::clamp(value, 0, photon_count_limit); }
// A search never gathers more photons than a pass can store.
void photon_map::set_max_gather_count(int value) { max_gather_count_ = std::clamp(value, 0, photon_count_limit); }
void photon_map::set_max_gather_dist(float value)
{
    max_gather_dist_ = static_cast<int>(value);
    gather_reach_ = static_cast<float>(max_gather_dist_);
}
void photon_map::set_auto_gathering(bool value) { auto_gathering_ = value; }

void photon_map::clear()
{
    direct_.clear();
    indirect_.clear();
    caustic_.clear();
    stored_count_ = 0;
    ready_ = false;
}

void photon_map::reset()
{
    max_photon_count_ = default_max_photon_count;
    max_gather_count_ = default_max_gather_count;
    max_gather_dist_ = default_max_gather_dist;
    gather_reach_ = static_cast<float>(max_gather_dist_);
    auto_gathering_ = true;
}

void photon_map::serialize(document_serializer& s)
{
    s.property("max_photon_count", max_photon_count_, max_photon_count_, &value_rules::clamped<0, photon_count_limit>);
    s.property("max_gather_count", max_gather_count_, max_gather_count_, &value_rules::clamped<0, photon_count_limit>);
    s.property("max_gather_dist", max_gather_dist_, max_gather_dist_);
    s.property("auto_gathering", auto_gathering_, auto_gathering_);
    if (s.is_deserializing()) gather_reach_ = static_cast<float>(max_gather_dist_);
}

void photon_map::emit(const std::vector<photon_emittor*>& emitters, rendering_scene& scene,
                      const std::atomic<bool>* stop_requested, shared_work* helpers)
{
    begin_pass(emitters, scene, 1);
    trace_part(0, scene, stop_requested);
    end_pass(helpers);
}

int photon_map::part_quota(int part) const
{
    const int parts = static_cast<int>(parts_.size());
    if (part < 0 || part >= parts) return 0;
    return max_photon_count_ / parts + (part < max_photon_count_ % parts ? 1 : 0);
}

void photon_map::begin_pass(const std::vector<photon_emittor*>& emitters, rendering_scene& scene, int part_count)
{
    box_ = scene.bounding_box();
    center_ = box_center(box_);
    const float diagonal = box_diagonal(box_);
    radius_ = 0.5f * diagonal;
    if (auto_gathering_) {
        max_gather_count_ = max_photon_count_ / photons_per_gathered_photon;
        // Without photons there is nothing to gather from. The distance is the same
        // share of the scene at any size: the estimates take it as it is, and the
        // setting shows it in whole units.
        gather_reach_ = max_photon_count_ > 0 ? std::sqrt(static_cast<float>(max_gather_count_) /
                                                          static_cast<float>(max_photon_count_)) *
                                                    diagonal
                                              : 0.0f;
        // (A scene too large for the int keeps the largest one.)
        constexpr int largest = std::numeric_limits<int>::max();
        max_gather_dist_ = gather_reach_ < static_cast<float>(largest) ? static_cast<int>(gather_reach_) : largest;
    } else {
        gather_reach_ = static_cast<float>(max_gather_dist_);
    }
    direct_.clear();
    indirect_.clear();
    caustic_.clear();
    stored_count_ = 0;
    parts_.resize(static_cast<std::size_t>(std::max(part_count, 1)));
    for (pass_part& part : parts_) {
        part.direct.clear();
        part.indirect.clear();
        part.caustic.clear();
        part.emitted = 0;
    }
    emitters_ = emitters;
    emitter_table_.clear();
    if (emitters.empty()) return;

    for (photon_emittor* e : emitters) e->prepare_emission(scene);
    const std::size_t n = emitters.size();
    emitter_table_.resize(n);
    float total = 0.0f;
    for (photon_emittor* e : emitters) total += e->emitted_power();
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        sum += emitters[i]->emitted_power();
        emitter_table_[i] = total > 0.0f ? sum / total : static_cast<float>(i + 1) / static_cast<float>(n);
    }
    // Exactly 1, so that no draw in [0, 1) falls beyond the table.
    emitter_table_[n - 1] = 1.0f;
}

void photon_map::trace_part(int part_index, rendering_scene& scene, const std::atomic<bool>* stop_requested)
{
    if (emitters_.empty() || part_index < 0 || part_index >= static_cast<int>(parts_.size())) return;
    pass_part& part = parts_[static_cast<std::size_t>(part_index)];
    const int quota = part_quota(part_index);
    const std::size_t n = emitters_.size();
    long long emitted = 0;
    const long long emission_limit = static_cast<long long>(emission_limit_factor) * quota;
    // Paths continued by this part; the shared progress figure takes them in steps.
    int continued = 0;
    int reported = 0;
    while (continued < quota) {
        if (emitted >= emission_limit) break;
        if (emitted % stop_check_interval == 0) {
            stored_count_.fetch_add(continued - reported, std::memory_order_relaxed);
            reported = continued;
            if (stop_requested && stop_requested->load()) break;
        }
        float probability = 0.0f;
        const int k = scene.sampler().sample_discrete(emitter_table_, probability);
        ++emitted;
        if (k < 0 || k >= static_cast<int>(n) || !(probability > 0.0f)) continue;
        vector origin;
        vector direction;
        color_t<float> power;
        float pdf = 0.0f;
        emitters_[static_cast<std::size_t>(k)]->emit_photon(scene, origin, direction, power, pdf);
        if (!(pdf > 0.0f)) continue;
        continued += trace_photon(part, scene, origin, direction, power / (pdf * probability), quota - continued);
    }
    part.emitted = emitted;
    stored_count_.fetch_add(continued - reported, std::memory_order_relaxed);
}

void photon_map::end_pass(shared_work* helpers)
{
    if (!emitters_.empty()) {
        // The three lists, their large subtrees and the stretches of their moves are
        // joined and balanced as jobs that the helpers share.
        const photon_kd_tree::job_poster post = [helpers](std::function<void()> job) {
            if (helpers)
                helpers->post(std::move(job));
            else
                job();
        };
        const auto wait_for_jobs = [helpers] {
            if (helpers) helpers->run_until_idle();
        };
        long long emitted = 0;
        for (const pass_part& part : parts_) emitted += part.emitted;
        // Each list joins its parts in part order: with one part the list is its own.
        const auto join = [this](photon_kd_tree& list, photon_kd_tree pass_part::*member) {
            if (parts_.size() == 1) {
                list.swap(parts_.front().*member);
                (parts_.front().*member).clear();
                return;
            }
            std::size_t total = 0;
            for (const pass_part& part : parts_) total += (part.*member).size();
            list.clear();
            list.reserve(total);
            for (pass_part& part : parts_) {
                list.append(part.*member);
                (part.*member).clear();
            }
        };
        // Balancing does not read the power: it is scaled as the photons move into place.
        const float scale = emitted > 0 ? 1.0f / static_cast<float>(emitted) : 1.0f;
        const auto join_and_sort = [this, &join, &post](photon_kd_tree& list, photon_kd_tree pass_part::*member) {
            post([this, &join, &post, &list, member] {
                join(list, member);
                list.begin_balance(box_, post);
            });
        };
        join_and_sort(direct_, &pass_part::direct);
        join_and_sort(indirect_, &pass_part::indirect);
        join_and_sort(caustic_, &pass_part::caustic);
        wait_for_jobs();
        for (photon_kd_tree* list : {&direct_, &indirect_, &caustic_})
            post([list, scale, &post] { list->finish_balance(post, scale); });
        wait_for_jobs();
    }
    emitters_.clear();
    ready_.store(true, std::memory_order_release);
}

int photon_map::trace_photon(pass_part& part, rendering_scene& scene, vector origin, vector direction,
                             color_t<float> power, int allowed)
{
    if (!finite_colour(power)) return 0;
    ray_hit hit;
    bool caustic = false;
    int continued = 0;
    const color_t<float> emitted = power;
    for (int i = 1; scene.trace(hit, origin, direction, ray_tracer::both_faces); ++i) {
        photon p;
        p.power = power;
        p.position = hit.point;
        p.set_direction(direction.get_normalized());
        (i == 1 ? part.direct : caustic ? part.caustic : part.indirect).add(p);

        const std::unique_ptr<bsdf> b = make_hit_bsdf(hit, scene);
        if (!b) break;
        color_t<float> f;
        vector wi;
        float pdf = 0.0f;
        int type = 0;
        if (!b->sample_f(-direction, bsdf_component::all, scene.uniform(), f, wi, pdf, type, scene.sampler()))
            break;
        if (!(pdf > 0.0f)) break;
        power = power * f * (std::fabs(dot_product(hit.normal, wi)) / pdf);
        caustic = (i == 1 || caustic) && (type & bsdf_component::specular) != 0;
        if (i >= roulette_bounce) {
            // The path goes on with the share of the emitted power it still carries
            // (in its strongest channel) and then carries that power again. A fixed
            // chance would double the power at every survival: a path of a few
            // dozen bounces between light walls then carries thousands of times the
            // emitted power, and its one photon lights a patch of the picture.
            const float start = strongest_channel(emitted);
            const float survival = start > 0.0f ? std::min(1.0f, strongest_channel(power) / start) : 0.0f;
            if (!(survival > 0.0f) || scene.uniform() >= survival) break;
            power /= survival;
        }
        // A path whose power is no longer a number ends here: stored, it would
        // darken or blind every estimate that finds it. A path ends as well at the
        // bounce limit and when its part has continued its share of the photons.
        if (!finite_colour(power) || i >= max_bounces || continued >= allowed) break;
        ++continued;
        origin = leaving_point(hit, wi);
        direction = wi;
    }
    return continued;
}

color_t<float> photon_map::estimate(const ray_hit& hit, rendering_scene& scene, int maps) const
{
    if ((maps & all_maps) == 0) return color_t<float>();
    const std::unique_ptr<bsdf> b = make_hit_bsdf(hit, scene);
    if (!b) return color_t<float>();
    color_t<float> sum;
    if (maps & direct_map) sum += estimate_list(hit, *b, direct_, scene);
    if (maps & indirect_map) sum += estimate_list(hit, *b, indirect_, scene);
    if (maps & caustic_map) sum += estimate_list(hit, *b, caustic_, scene);
    return sum;
}

color_t<float> photon_map::estimate_one(const ray_hit& hit, const photon_kd_tree& list, rendering_scene& scene) const
{
    const std::unique_ptr<bsdf> b = make_hit_bsdf(hit, scene);
    return b ? estimate_list(hit, *b, list, scene) : color_t<float>();
}

color_t<float> photon_map::estimate_list(const ray_hit& hit, const bsdf& b, const photon_kd_tree& list,
                                         rendering_scene& scene) const
{
    const nearest_photons search(list, hit.point, max_gather_count_, gather_reach_);
    if (!search.has_answer()) return color_t<float>();
    const float r = std::sqrt(search.radius2());
    const float area = pi * r * r;
    if (!(area > 0.0f)) return color_t<float>();
    const vector wo = -hit.direction;

    if (b.count(bsdf_component::glossy_any) == 0) {
        // Without a glossy lobe the surface sends the same share of the light that
        // arrives on one side toward every viewer: sum the photons per side and
        // weigh each sum by that side's reflectance.
        color_t<float> front;
        color_t<float> back;
        for (const nearest_photons::entry& e : search.found()) {
            const color_t<float> w = e.p->power * cone_weight(e.distance2, r);
            if (dot_product(e.p->direction(), hit.normal) < 0.0f)
                front += w;
            else
                back += w;
        }
        const color_t<float> reflected =
            front * b.rho(wo, reflectance_samples, bsdf_component::reflection_side, scene.sampler()) +
            back * b.rho(wo, reflectance_samples, bsdf_component::transmission_side, scene.sampler());
        return reflected / pi / area;
    }
    color_t<float> sum;
    for (const nearest_photons::entry& e : search.found())
        sum += b.f(wo, -e.p->direction(), bsdf_component::all) * (e.p->power * cone_weight(e.distance2, r));
    return sum / area;
}

} // namespace pelarn
