// Light carried from the photon-emitting lights into the scene before the image is
// rendered: a pass traces photons from the lights and stores them where they land,
// and afterwards every thread asks how much light arrives at a surface point,
// estimated from the photons nearest to it.
//
// The pass may be split into parts, one per rendering thread, each tracing its share
// of the photons with its own thread's random numbers into lists of its own; the
// parts are then joined in part order. The map thus depends on the seed and the
// number of parts, never on which thread ran when, and one part is exactly the pass
// of a single thread.
//
// The photons go into three lists, each balanced into a kd-tree: direct (the first
// surface a photon meets), caustic (reached from the light through mirror and glass
// bounces only) and indirect (everything else).
#pragma once
#include <atomic>
#include <vector>

#include "core/color.h"
#include "models/bounding_box.h"
#include "rendering/photon_kd_tree.h"
#include "rendering/surface_integrator.h"

namespace pelarn {

class bsdf;
class document_serializer;
class photon_emittor;
class shared_work;

class photon_map : public surface_integrator {
public:
    // Bits of the list mask of `estimate`.
    static constexpr int direct_map = 1;
    static constexpr int indirect_map = 2;
    static constexpr int caustic_map = 4;
    static constexpr int all_maps = 7;

    static constexpr int default_max_photon_count = 50000;
    // The bound of max_photon_count (setter and document alike clamp into
    // 0 .. this): two million photons take about 60 MB and light any scene, and
    // automatic gathering then reads 4000 of them per lookup; a file's 2^31 would
    // take 60 GB and gather millions per lookup.
    static constexpr int photon_count_limit = 2000000;
    static constexpr int default_max_gather_count = 500;
    static constexpr int default_max_gather_dist = 100;
    // Automatic gathering gathers one photon per this many photons of the pass.
    static constexpr int photons_per_gathered_photon = 500;
    // The pass gives up after this many emitted photons per photon wanted.
    static constexpr int emission_limit_factor = 10;
    // Emitted photons between two looks at the stop flag.
    static constexpr int stop_check_interval = 100;
    // From this bounce on, Russian roulette ends a path by the share of its emitted
    // power it has lost.
    static constexpr int roulette_bounce = 4;
    // No path goes on past this many bounces. Roulette by lost power never ends a
    // path whose power does not fall (walls that reflect all that arrives, or more),
    // so this is what ends those. Where surfaces reflect a share of the light the
    // roulette ends nearly every path long before: at a reflectance of 0.9 the light
    // left past this bounce is about a thousandth of the light a path carries.
    static constexpr int max_bounces = 64;

    photon_map();
    photon_map(const photon_map&) = delete;
    photon_map& operator=(const photon_map&) = delete;
    ~photon_map() override;

    // The light of every list arriving at the hit, reflected toward its viewer.
    color_t<float> radiance(const ray_hit& hit, rendering_scene& scene) override;

    // The photon pass over `emitters` (the scene's photon-emitting lights, in light
    // list order) with the thread's `scene`. It ends early once `stop_requested`
    // (may be null) is set; the photons stored so far are kept. The photons are
    // traced on the calling thread alone, from its scene's random numbers, so the
    // map is the one thread's; balancing the lists is posted to `helpers` (may be
    // null: the calling thread balances them), which the calling thread runs as well.
    void emit(const std::vector<photon_emittor*>& emitters, rendering_scene& scene,
              const std::atomic<bool>* stop_requested = nullptr, shared_work* helpers = nullptr);

    // `emit` in steps, for a pass of `part_count` parts on as many threads:
    // `begin_pass` (one thread, before any part; `scene` prepares the lights),
    // then `trace_part` for every part index 0 .. part_count - 1 (each on one thread
    // with that thread's scene, parts at the same time), then `end_pass` (one
    // thread, after every part has returned) joins, scales and balances.
    void begin_pass(const std::vector<photon_emittor*>& emitters, rendering_scene& scene, int part_count);
    void trace_part(int part, rendering_scene& scene, const std::atomic<bool>* stop_requested = nullptr);
    void end_pass(shared_work* helpers = nullptr);
    // The paths a part continues before it ends: max_photon_count shared out, the
    // first parts taking one more where it does not divide.
    int part_quota(int part) const;
    // The sum of estimate_one over the lists whose bits `maps` holds.
    color_t<float> estimate(const ray_hit& hit, rendering_scene& scene, int maps) const;
    // The light of one list reflected at the hit toward -hit.direction; black when no
    // photon lies within reach.
    virtual color_t<float> estimate_one(const ray_hit& hit, const photon_kd_tree& list,
                                        rendering_scene& scene) const;

    // Empties the lists; not ready.
    void clear();
    // The settings back to their defaults.
    void reset();
    void serialize(document_serializer& s);

    int max_photon_count() const { return max_photon_count_; }
    int max_gather_count() const { return max_gather_count_; }
    // In whole scene units: the setting as the document and the dialog hold it. With
    // automatic gathering a pass stores its own distance here, truncated.
    int max_gather_dist() const { return max_gather_dist_; }
    bool auto_gathering() const { return auto_gathering_; }
    void set_max_photon_count(int value);
    void set_max_gather_count(int value);
    // Truncated to whole scene units.
    void set_max_gather_dist(float value);
    void set_auto_gathering(bool value);
    // How far an estimate looks for photons, in scene units: max_gather_dist, except
    // after a pass of automatic gathering, whose distance is kept here untruncated (a
    // scene under a few tens of units across would otherwise gather within 0 and get
    // no light from the map).
    float gather_reach() const { return gather_reach_; }

    // The progress of the pass: paths continued so far, against max_photon_count.
    // Read by the GUI thread while the pass runs.
    int stored_count() const { return stored_count_.load(std::memory_order_relaxed); }
    // True once a pass has completed; the renderer skips the pass while it holds.
    bool is_ready() const { return ready_.load(std::memory_order_acquire); }

    const photon_kd_tree& direct_photons() const { return direct_; }
    const photon_kd_tree& indirect_photons() const { return indirect_; }
    const photon_kd_tree& caustic_photons() const { return caustic_; }
    // The scene box of the last pass, its centre and half its diagonal.
    const bounding_box& scene_box() const { return box_; }
    const vector& scene_center() const { return center_; }
    float scene_radius() const { return radius_; }

private:
    // One part's photons and the photons it emitted.
    struct pass_part {
        photon_kd_tree direct;
        photon_kd_tree indirect;
        photon_kd_tree caustic;
        long long emitted = 0;
    };

    // Traces one photon into the part's lists, continuing at most `allowed` bounces
    // (the part's quota left); returns the bounces it continued.
    int trace_photon(pass_part& part, rendering_scene& scene, vector origin, vector direction,
                     color_t<float> power, int allowed);
    color_t<float> estimate_list(const ray_hit& hit, const bsdf& b, const photon_kd_tree& list,
                                 rendering_scene& scene) const;

    photon_kd_tree direct_;
    photon_kd_tree indirect_;
    photon_kd_tree caustic_;
    int max_photon_count_ = default_max_photon_count;
    int max_gather_count_ = default_max_gather_count;
    int max_gather_dist_ = default_max_gather_dist;
    bool auto_gathering_ = true;
    float gather_reach_ = static_cast<float>(default_max_gather_dist);
    std::atomic<int> stored_count_{0};
    bounding_box box_;
    vector center_;
    float radius_ = 0.0f;
    std::atomic<bool> ready_{false};
    // The pass in progress.
    std::vector<pass_part> parts_;
    std::vector<photon_emittor*> emitters_;
    std::vector<float> emitter_table_;
};

} // namespace pelarn
