// The renderer: one object holds every rendering setting, the image buffers a
// render fills, the scene data of the render (triangles, lights, camera), the post
// effects, the background and the two tone curves, and the state of the run.
//
// The application's instance is the static object "pelarn_renderer": saved with the
// document, reset for every new document. Its settings are not part of the undo
// history: setters store a changed value and fire `property_changed`, nothing more.
// A second, private instance renders the material thumbnails.
//
// The scene data of a render (triangles, lights, camera, kd-tree) is the
// `rendering_scene_data` base. This file pair holds the object, its settings,
// images, effect list, saving and reset; the run (prepare, threads, effects pass,
// finish) lives in pelarn_renderer_run.cpp and works on `run_`.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "core/event_args.h"
#include "core/object.h"
#include "core/static_object.h"
#include "core/vector.h"
#include "rendering/depth_buffer.h"
#include "rendering/hdri.h"
#include "rendering/irradiance_cache.h"
#include "rendering/pelarn_renderer_run.h"
#include "rendering/photon_map.h"
#include "rendering/pixel_buffer.h"
#include "rendering/render_size_limit.h"
#include "rendering/rendering_back.h"
#include "rendering/rendering_scene_data.h"
#include "rendering/tone_curve.h"

namespace pelarn {

class rendering_effect;

enum rendering_state : int {
    rendering_state_idle = 0,
    rendering_state_initializing = 1,
    rendering_state_photon_map = 2,
    rendering_state_rendering = 3,
    rendering_state_effects = 4,
    rendering_state_finishing = 5,
};

// Any int is kept as given; values other than 1 and 2 render as final gathering.
enum rendering_gi_algorithm : int {
    gi_final_gathering = 0,
    gi_path_tracing = 1,
    gi_photon_map = 2,
};

class pelarn_renderer : public object, public static_object, public rendering_scene_data {
public:
    PELARN_DECLARE_TYPE();

    static constexpr const char* static_object_name = "pelarn_renderer";

    // Size of the image of a new renderer and of every new document.
    static constexpr int initial_image_width = 400;
    static constexpr int initial_image_height = 300;
    // Every road that sets the image size keeps each side and the pixel count
    // within these.
    static constexpr int max_image_side = render_size_limit::max_side;
    static constexpr int max_image_pixels = render_size_limit::max_pixels;
    static constexpr int max_thread_count = 16;
    // The upper bounds of the work settings. No scene needs more: 64 camera rays per
    // pixel (edges look no smoother beyond), 4096 indirect samples per shading point,
    // 64 specular bounces; a file's 2^31 would run for years. Setters and reading a
    // document clamp into 1 .. bound.
    static constexpr int max_anti_alias = 8;
    static constexpr int max_sampling_count = 4096;
    static constexpr int max_trace_limit = 64;

    // Builds every member with the construction defaults; fires nothing.
    pelarn_renderer();
    // Stops a run and waits for it, then deletes every effect still listed.
    ~pelarn_renderer() override;
    pelarn_renderer(const pelarn_renderer&) = delete;
    pelarn_renderer& operator=(const pelarn_renderer&) = delete;

    // --- static object ---
    std::string name() const override { return static_object_name; }
    // Nothing while a document is imported. Reading fires "all" at the end.
    void serialize(document_serializer& s) override;
    // Back to the defaults of a new document; fires "all" at the end.
    void reset() override;

    // --- settings: each setter clamps, ignores an unchanged value, else stores it
    // and fires the event of its name ---
    bool show_back() const { return show_back_; }
    void set_show_back(const bool& value);
    bool show_shadow() const { return show_shadow_; }
    void set_show_shadow(const bool& value);
    bool show_shadow_color() const { return show_shadow_color_; }
    void set_show_shadow_color(const bool& value);
    bool use_default_light() const { return use_default_light_; }
    void set_use_default_light(const bool& value);
    bool exclude_invisible_models() const { return exclude_invisible_models_; }
    void set_exclude_invisible_models(const bool& value);
    bool use_gi() const { return use_gi_; }
    void set_use_gi(const bool& value);
    rendering_gi_algorithm gi_algorithm() const { return gi_algorithm_; }
    void set_gi_algorithm(const rendering_gi_algorithm& value);
    bool use_cache() const { return use_cache_; }
    void set_use_cache(const bool& value);
    bool use_caustic_photons() const { return use_caustic_photons_; }
    void set_use_caustic_photons(const bool& value);
    bool toon_shading() const { return toon_shading_; }
    void set_toon_shading(const bool& value);
    // Camera rays per sample: anti_alias x anti_alias; 1 .. max_anti_alias.
    int anti_alias() const { return anti_alias_; }
    void set_anti_alias(const int& value);
    // Depth limit of specular reflection and transmission; 1 .. max_trace_limit.
    int max_trace() const { return max_trace_; }
    void set_max_trace(const int& value);
    // Worker threads, 0 .. max_thread_count; 0 means one per processor.
    int thread_count() const { return thread_count_; }
    void set_thread_count(const int& value);
    // Indirect-light samples; 1 .. max_sampling_count.
    int sampling_count() const { return sampling_count_; }
    void set_sampling_count(const int& value);
    // The irradiance cache's permissible error; 0 or more.
    float cache_error() const { return cache_error_; }
    void set_cache_error(const float& value);
    // The area to render, always inside the image; not saved with the document. A
    // rectangle whose width or height comes out below 1 is stored with both 0 at its
    // corner and stands for the whole image.
    wxRect partial_area() const { return partial_area_; }
    void set_partial_area(const wxRect& area);
    // `partial_area` when it is not empty, else the whole image.
    wxRect render_area() const;

    // --- image buffers: the colour image, its copy before the effects, the depth
    // and normal of every pixel; always of one size ---
    hdri& image() { return image_; }
    const hdri& image() const { return image_; }
    hdri& raw_image() { return raw_image_; }
    const hdri& raw_image() const { return raw_image_; }
    pelarn::depth_buffer& depth_buffer() { return depth_buffer_; }
    const pelarn::depth_buffer& depth_buffer() const { return depth_buffer_; }
    pixel_buffer<vector>& normal_buffer() { return normal_buffer_; }
    const pixel_buffer<vector>& normal_buffer() const { return normal_buffer_; }
    int image_width() const { return image_.width(); }
    int image_height() const { return image_.height(); }

    // Brings all four buffers to the size, keeping the pictures by resampling, and
    // empties the partial area. A negative size throws std::invalid_argument
    // "negative size", a size above the limit std::invalid_argument with
    // `render_size_limit::refusal`, before anything changes.
    void resize_image(int width, int height);
    // The size boxes: a width outside 1 .. max_image_side, or one that would take the
    // pixel count past max_image_pixels, is ignored. Likewise the height.
    void set_image_width(int width);
    void set_image_height(int height);
    // Takes the size and the pixels of `source` into `image` (not `raw_image`); a
    // picture above the size limit is refused as `resize_image` refuses it.
    void set_image(const hdri& source);
    // A buffer of another size than the image's throws std::invalid_argument
    // "invalid depth buffer size!".
    void set_depth_buffer(const pelarn::depth_buffer& source);

    // --- parts edited directly; each fires its own events ---
    rendering_back& back() { return back_; }
    const rendering_back& back() const { return back_; }
    pelarn::tone_curve& tone_curve() { return tone_curve_; }
    const pelarn::tone_curve& tone_curve() const { return tone_curve_; }
    pelarn::tone_curve& toon_gradation() { return toon_gradation_; }
    const pelarn::tone_curve& toon_gradation() const { return toon_gradation_; }
    // Holds the photon settings, saved with the document; filled by each render.
    pelarn::photon_map& photon_map() { return photon_map_; }
    const pelarn::photon_map& photon_map() const { return photon_map_; }

    // --- effect list: the renderer owns the listed effects; each is listed once. While
    // busy every change throws std::logic_error "the effect list cannot change while
    // rendering" ---
    const std::vector<rendering_effect*>& effect_list() const { return effects_; }
    // Appends the effect.
    void add_effect(rendering_effect* effect);
    // Inserts before `index` (0 .. count): null throws std::invalid_argument "null
    // effect", a listed effect "already added effect", another index
    // std::out_of_range "invalid index".
    void insert_effect(rendering_effect* effect, int index);
    // Ownership returns to the caller. An unlisted effect throws
    // std::invalid_argument "not aded effect".
    void remove_effect(rendering_effect* effect);
    // Takes the effect at `from` out and puts it back at `to` of the shortened list;
    // one event. Indices outside 0 .. count - 1 throw std::out_of_range.
    void move_effect(int from, int to);
    // Remove and insert again: two events.
    void move_effect_to(rendering_effect* effect, int index);
    rendering_effect* find_effect(const std::string& id) const;
    // -1 when the effect is not listed.
    int effect_index(const rendering_effect* effect) const;

    pelarn::irradiance_cache& irradiance_cache() { return irradiance_cache_; }

    // --- the run (pelarn_renderer_run.cpp) ---
    // Starts a render on worker threads; false when busy or without triangles.
    bool render();
    // The same render in the calling thread, returning when it has finished.
    bool render_now();
    // Asks a running render or effects-only run to stop; false when idle. Does not wait.
    bool stop();
    // Sleeps while busy, at most about `milliseconds`.
    void wait_until_idle(int milliseconds);
    // An effects-only run from `raw_image`, on a thread of its own; false when busy.
    bool apply_effects();
    // The same in the calling thread.
    bool apply_effects_now();
    // `thread_count`, or the processor count when that is 0.
    int thread_count_in_use() const;
    // The base seed of the renders that follow: a fixed one makes a render's random
    // numbers repeat (for tests and benchmarks); none, the default, takes the clock's.
    void set_base_seed(std::optional<std::uint32_t> seed) { run_.set_base_seed(seed); }
    // Whether the chosen global illumination emits photons.
    bool uses_photon_map() const;

    // --- run state, written by the run and read by the panels' timer ---
    bool is_busy() const { return run_.busy; }
    // Sleeps until the run has ended, at most `milliseconds`; true once idle. Wakes at
    // the end itself, where a sleep of fixed steps would overshoot it.
    bool wait_for_end(int milliseconds) { return run_.wait_for_end(milliseconds); }
    rendering_state state() const { return static_cast<rendering_state>(run_.state.load()); }
    // Polled by the workers and the effects.
    bool is_stop_requested() const { return run_.stop_requested; }
    // The effect being applied, or null.
    rendering_effect* current_effect() const { return run_.current_effect; }
    // The blocks of the running render: progress and the rows already complete.
    const tile_dispenser& dispenser() const { return run_.dispenser(); }
    // Hands rows [first, end) of the colour image, clamped to the image, one row at a
    // time to `reader` (row index, its `image_width` pixels), safe against a run that
    // writes the image meanwhile: each row is read under the lock its writers take.
    // While an effects pass rewrites the image it reads nothing and returns false,
    // rather than make the caller wait for the whole pass.
    bool read_image_rows(int first, int end, const std::function<void(int, const color_t<float>*)>& reader) const;

    // Fired by every setter and by reading and reset; sender: this renderer, as a
    // pelarn_renderer pointer.
    property_signal property_changed;
    // When a render begins, synchronously on the thread that starts it.
    event_signal rendering_start;
    // When a render or an effects-only run ends, on the GUI thread.
    event_signal rendering_end;
    // When an effects-only run begins, synchronously on the thread that starts it.
    event_signal effect_start;

protected:
    // The run writes the flag directly; test doubles of the effects' caller use this.
    void set_stop_requested(bool requested) { run_.stop_requested = requested; }
    // How long the end of a run, as announced to listeners, waits for the run's last
    // step (2000 ms by default); tests of the run's end lengthen it.
    void set_end_wait_limit(int milliseconds) { run_.set_end_wait_limit(milliseconds); }

private:
    template <class Value>
    void set_setting(Value& member, const Value& value, const char* name);
    // The image saved beside the document: written with it, read (into the image,
    // with the buffers sized to it) for a document read from `document_path`.
    void write_image_beside();
    void read_image_beside(const std::string& document_path);
    // Reads the picture beside a document into `image`; see the .cpp.
    void load_image_beside(const std::string& path);
    void serialize_tone_curves(document_serializer& s);
    void serialize_effects(document_serializer& s);
    void require_idle_effect_list() const;

    hdri image_;
    hdri raw_image_;
    pelarn::depth_buffer depth_buffer_;
    pixel_buffer<vector> normal_buffer_;
    rendering_back back_;
    pelarn::tone_curve tone_curve_;
    pelarn::tone_curve toon_gradation_;
    pelarn::irradiance_cache irradiance_cache_;
    pelarn::photon_map photon_map_;
    std::vector<rendering_effect*> effects_;

    bool show_back_ = true;
    bool show_shadow_ = true;
    bool show_shadow_color_ = false;
    bool use_default_light_ = true;
    bool exclude_invisible_models_ = true;
    bool use_gi_ = false;
    rendering_gi_algorithm gi_algorithm_ = gi_final_gathering;
    bool use_cache_ = true;
    bool use_caustic_photons_ = true;
    bool toon_shading_ = false;
    int anti_alias_ = 1;
    int max_trace_ = 4;
    int thread_count_ = 1;
    int sampling_count_ = 32;
    float cache_error_ = 1.0f;
    wxRect partial_area_;

    // Last, so that it is destroyed first: its threads end before the data they use.
    render_run_state run_;
};

// The application's renderer, found by its static-object name; null before it is
// registered.
pelarn_renderer* find_renderer();

// Creates the application's renderer, registers it with the static-object registry
// (which owns it from then on) and makes its image the size the scene's cameras
// show. A renderer already registered is kept and returned.
pelarn_renderer* register_renderer();

} // namespace pelarn
