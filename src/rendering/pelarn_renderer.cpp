#include "rendering/pelarn_renderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "core/document.h"
#include "core/static_object_registry.h"
#include "io/document_serializer.h"
#include "rendering/effects/change_property.h"
#include "rendering/effects/rendering_effect.h"
#include "rendering/exr_file.h"
#include "rendering/renderer_image_size.h"
#include "util/atomic_file_writer.h"
#include "util/error.h"
#include "util/memory_budget.h"
#include "util/string_functions.h"
#include "util/warnings.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(pelarn_renderer)

namespace {

// What the document holds when a curve was never saved: (0, 0) to (1, 1), cubic for
// the tone curve and in two steps for the toon gradation.
const char* const default_tone_curve_text = "2 0.0 0.0 1.0 1.0 1";
const char* const default_toon_gradation_text = "2 0.0 0.0 1.0 1.0 2";
constexpr int toon_gradation_steps = 2;
// The image beside a saved document is the document's path followed by this.
const char* const image_file_suffix = ".exr";

// The renderer whose image size the scene's cameras show; null when none is.
pelarn_renderer* image_size_owner = nullptr;

// The ranges of the settings, shared by the setters and by reading a document, so
// that a hand-edited file cannot bring a count of 0 rays, 2^31 rays or thousands of
// threads.
constexpr value_rule<int> anti_alias_rule = &value_rules::clamped<1, pelarn_renderer::max_anti_alias>;
constexpr value_rule<int> max_trace_rule = &value_rules::clamped<1, pelarn_renderer::max_trace_limit>;
constexpr value_rule<int> sampling_count_rule = &value_rules::clamped<1, pelarn_renderer::max_sampling_count>;
constexpr value_rule<int> thread_count_rule = &value_rules::clamped<0, pelarn_renderer::max_thread_count>;

// Finite values only (an infinite one is not a setting); below 0 means 0.
const char* cache_error_rule(float& value)
{
    if (!std::isfinite(value)) return value_rules::not_finite_reason;
    value = std::max(value, 0.0f);
    return nullptr;
}

template <class T>
T ruled_setting(value_rule<T> rule, const T& value, const char* name)
{
    return value_rules::checked(rule, value, property_text<pelarn_renderer>(name));
}

bool is_empty(const wxRect& r)
{
    return r.width <= 0 || r.height <= 0;
}

std::string curve_text(const tone_curve& curve)
{
    std::ostringstream out;
    tone_curve::write(out, curve);
    return out.str();
}

// Text that is not a valid curve leaves the curve as it was.
void read_curve(const std::string& text, tone_curve& curve, const char* property_name)
{
    std::istringstream in(text);
    tone_curve::read(in, curve);
    if (in.fail())
        warn(std::string("the renderer's \"") + property_name + "\" is no curve; the current curve is kept");
}

} // namespace

pelarn_renderer::pelarn_renderer()
    : image_(initial_image_width, initial_image_height),
      raw_image_(initial_image_width, initial_image_height),
      depth_buffer_(initial_image_width, initial_image_height),
      normal_buffer_(initial_image_width, initial_image_height)
{
    toon_gradation_.set_steps(toon_gradation_steps);
}

pelarn_renderer::~pelarn_renderer()
{
    // A run reads the effects and the buffers: it ends before anything goes.
    run_.stop_and_wait();
    if (image_size_owner == this) {
        renderer_image_size::set_source({});
        image_size_owner = nullptr;
    }
    for (rendering_effect* effect : effects_) delete effect;
}

template <class Value>
void pelarn_renderer::set_setting(Value& member, const Value& value, const char* name)
{
    change_property(this, property_changed, member, value, name);
}

void pelarn_renderer::set_show_back(const bool& value)
{
    set_setting(show_back_, value, "show_back");
}

void pelarn_renderer::set_show_shadow(const bool& value)
{
    set_setting(show_shadow_, value, "show_shadow");
}

void pelarn_renderer::set_show_shadow_color(const bool& value)
{
    set_setting(show_shadow_color_, value, "show_shadow_color");
}

void pelarn_renderer::set_use_default_light(const bool& value)
{
    set_setting(use_default_light_, value, "use_default_light");
}

void pelarn_renderer::set_exclude_invisible_models(const bool& value)
{
    set_setting(exclude_invisible_models_, value, "exclude_invisible_models");
}

void pelarn_renderer::set_use_gi(const bool& value)
{
    set_setting(use_gi_, value, "use_gi");
}

void pelarn_renderer::set_gi_algorithm(const rendering_gi_algorithm& value)
{
    set_setting(gi_algorithm_, value, "gi_algorithm");
}

void pelarn_renderer::set_use_cache(const bool& value)
{
    set_setting(use_cache_, value, "use_cache");
}

void pelarn_renderer::set_use_caustic_photons(const bool& value)
{
    set_setting(use_caustic_photons_, value, "use_caustic_photons");
}

void pelarn_renderer::set_toon_shading(const bool& value)
{
    set_setting(toon_shading_, value, "toon_shading");
}

void pelarn_renderer::set_anti_alias(const int& value)
{
    set_setting(anti_alias_, ruled_setting(anti_alias_rule, value, "anti_alias"), "anti_alias");
}

void pelarn_renderer::set_max_trace(const int& value)
{
    set_setting(max_trace_, ruled_setting(max_trace_rule, value, "max_trace"), "max_trace");
}

void pelarn_renderer::set_thread_count(const int& value)
{
    set_setting(thread_count_, ruled_setting(thread_count_rule, value, "thread_count"), "thread_count");
}

void pelarn_renderer::set_sampling_count(const int& value)
{
    set_setting(sampling_count_, ruled_setting(sampling_count_rule, value, "sampling_count"), "sampling_count");
}

void pelarn_renderer::set_cache_error(const float& value)
{
    set_setting(cache_error_, ruled_setting(&cache_error_rule, value, "cache_error"), "cache_error");
}

void pelarn_renderer::set_partial_area(const wxRect& area)
{
    // Edges are inclusive, in 64 bits so that no rectangle overflows.
    const long long left = std::max<long long>(area.x, 0);
    const long long top = std::max<long long>(area.y, 0);
    const long long right = std::min<long long>(static_cast<long long>(area.x) + area.width, image_width()) - 1;
    const long long bottom = std::min<long long>(static_cast<long long>(area.y) + area.height, image_height()) - 1;
    wxRect clipped(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left + 1),
                   static_cast<int>(bottom - top + 1));
    if (right - left + 1 < 1 || bottom - top + 1 < 1) {
        clipped.width = 0;
        clipped.height = 0;
    }
    set_setting(partial_area_, clipped, "partial_area");
}

wxRect pelarn_renderer::render_area() const
{
    return is_empty(partial_area_) ? image_.rect() : partial_area_;
}

void pelarn_renderer::resize_image(int width, int height)
{
    const wxSize old_size(image_width(), image_height());
    if (wxSize(width, height) == old_size) return;
    if (width >= 0 && height >= 0 && !render_size_limit::fits(width, height))
        PELARN_THROW(std::invalid_argument, "image size " + render_size_limit::refusal(width, height));
    // The four buffers together, refused before any of them has changed.
    const std::uint64_t pixels = static_cast<std::uint64_t>(std::max(width, 0)) * std::max(height, 0);
    require_memory(pixels * (2 * sizeof(color_t<float>) + sizeof(float) + sizeof(vector)),
                   "an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    // The first buffer refuses a size none of them can take, before any has changed.
    image_.scale(width, height);
    raw_image_.scale(width, height);
    depth_buffer_.scale(width, height);
    normal_buffer_.scale(width, height);
    // A buffer without pixels has no width either: the events tell the size it got.
    const wxSize new_size(image_width(), image_height());
    set_partial_area(wxRect());
    if (new_size == old_size) return;
    property_changed(property_event_args(this, "image_size", old_size, new_size));
    if (old_size.x != new_size.x)
        property_changed(property_event_args(this, "image_width", old_size.x, new_size.x));
    if (old_size.y != new_size.y)
        property_changed(property_event_args(this, "image_height", old_size.y, new_size.y));
}

void pelarn_renderer::set_image_width(int width)
{
    // An image without height holds no pixels, whatever its width.
    const int height = image_height();
    if (width <= 0 || !render_size_limit::fits(width, height)) return;
    resize_image(width, height);
}

void pelarn_renderer::set_image_height(int height)
{
    const int width = image_width();
    if (height <= 0 || !render_size_limit::fits(width, height)) return;
    resize_image(width, height);
}

void pelarn_renderer::set_image(const hdri& source)
{
    if (&source == &image_) return;
    resize_image(source.width(), source.height());
    image_.copy_from(source, wxRect(), wxRect());
    property_changed(property_event_args(this, "image"));
}

void pelarn_renderer::set_depth_buffer(const pelarn::depth_buffer& source)
{
    if (source.width() != image_width() || source.height() != image_height())
        PELARN_THROW(std::invalid_argument, "invalid depth buffer size!");
    if (&source != &depth_buffer_) depth_buffer_.copy_from(source, wxRect(), wxRect());
}

void pelarn_renderer::add_effect(rendering_effect* effect)
{
    insert_effect(effect, static_cast<int>(effects_.size()));
}

void pelarn_renderer::require_idle_effect_list() const
{
    // The effects pass walks the list on its own thread.
    if (is_busy()) PELARN_THROW(std::logic_error, "the effect list cannot change while rendering");
}

void pelarn_renderer::insert_effect(rendering_effect* effect, int index)
{
    require_idle_effect_list();
    if (!effect) PELARN_THROW(std::invalid_argument, "null effect");
    if (effect_index(effect) >= 0) PELARN_THROW(std::invalid_argument, "already added effect");
    if (index < 0 || index > static_cast<int>(effects_.size())) PELARN_THROW(std::out_of_range, "invalid index");
    effects_.insert(effects_.begin() + index, effect);
    property_changed(property_event_args(this, "effect_list"));
}

void pelarn_renderer::remove_effect(rendering_effect* effect)
{
    require_idle_effect_list();
    const int index = effect_index(effect);
    if (index < 0) PELARN_THROW(std::invalid_argument, "not aded effect");
    effects_.erase(effects_.begin() + index);
    property_changed(property_event_args(this, "effect_list"));
}

void pelarn_renderer::move_effect(int from, int to)
{
    require_idle_effect_list();
    const int count = static_cast<int>(effects_.size());
    if (from < 0 || from >= count) PELARN_THROW(std::out_of_range, "invalid 'from' index");
    if (to < 0 || to >= count) PELARN_THROW(std::out_of_range, "invalid 'to' index");
    if (from == to) return;
    rendering_effect* effect = effects_[from];
    effects_.erase(effects_.begin() + from);
    effects_.insert(effects_.begin() + to, effect);
    property_changed(property_event_args(this, "effect_list"));
}

void pelarn_renderer::move_effect_to(rendering_effect* effect, int index)
{
    if (index < 0 || index >= static_cast<int>(effects_.size())) PELARN_THROW(std::invalid_argument, "invalid index");
    const int current = effect_index(effect);
    if (current < 0) PELARN_THROW(std::invalid_argument, "not added effect");
    if (current == index) return;
    remove_effect(effect);
    insert_effect(effect, index);
}

rendering_effect* pelarn_renderer::find_effect(const std::string& id) const
{
    for (rendering_effect* effect : effects_) {
        if (effect->id() == id) return effect;
    }
    return nullptr;
}

int pelarn_renderer::effect_index(const rendering_effect* effect) const
{
    const auto found = std::find(effects_.begin(), effects_.end(), effect);
    return found == effects_.end() ? -1 : static_cast<int>(found - effects_.begin());
}

void pelarn_renderer::serialize(document_serializer& s)
{
    if (s.is_importing()) return;
    // Read straight into the members: listeners hear one "all" at the end.
    s.property("show_back", show_back_, bool(show_back_));
    s.property("show_shadow", show_shadow_, bool(show_shadow_));
    s.property("show_shadow_color", show_shadow_color_, bool(show_shadow_color_));
    s.property("use_default_light", use_default_light_, bool(use_default_light_));
    s.property("exclude_invisible_models", exclude_invisible_models_, bool(exclude_invisible_models_));
    s.property("use_gi", use_gi_, bool(use_gi_));
    s.property("gi_algorithm", gi_algorithm_, rendering_gi_algorithm(gi_algorithm_));
    s.property("use_cache", use_cache_, bool(use_cache_));
    s.property("use_caustic_photons", use_caustic_photons_, bool(use_caustic_photons_));
    s.property("toon_shading", toon_shading_, bool(toon_shading_));
    s.property("anti_alias", anti_alias_, int(anti_alias_), anti_alias_rule);
    s.property("max_trace", max_trace_, int(max_trace_), max_trace_rule);
    s.property("thread_count", thread_count_, int(thread_count_), thread_count_rule);
    s.property("sampling_count", sampling_count_, int(sampling_count_), sampling_count_rule);
    // A non-finite error reads as the current one, with a warning, as every
    // non-finite setting does.
    s.property("cache_error", cache_error_, float(cache_error_), &cache_error_rule);
    if (s.is_serializing()) write_image_beside();
    document_serializer back_part = s.sub_object("back");
    back_.serialize(back_part);
    document_serializer photons_part = s.sub_object("photons");
    photon_map_.serialize(photons_part);
    serialize_tone_curves(s);
    serialize_effects(s);
    // The picture beside the document is read once the file's tree is freed: its
    // decoding takes about as much memory as the whole tree of a small document.
    // Listeners hear one "all" then, with the settings and the picture in place.
    if (s.is_deserializing())
        s.after_tree([this, beside = document::instance().loading_filename()] {
            read_image_beside(beside);
            fire_all_changed(this, property_changed);
        });
}

void pelarn_renderer::write_image_beside()
{
    const std::string& document_path = document::instance().filename();
    // Without a document file name there is no place beside it.
    if (document_path.empty()) return;
    try {
        // Replaced only together with the document it belongs to, and never in the
        // place of the document or of the file it was read from.
        const atomic_commit_group::deferring with_document;
        const atomic_file_writer::beside_document beside({document_path, document::instance().loading_filename()});
        image_.save(document_path + image_file_suffix, -1, nullptr);
    } catch (const std::exception& e) {
        // The document is complete without its picture: save it anyway, but say
        // that the picture beside it is missing or stale, once the document is there.
        atomic_commit_group::warn_when_committed("the rendered image could not be written: " + message_of_error_text(e.what()));
    }
}

void pelarn_renderer::read_image_beside(const std::string& document_path)
{
    if (!document_path.empty()) load_image_beside(document_path + image_file_suffix);
    raw_image_ = image_;
    depth_buffer_.resize(image_width(), image_height());
    normal_buffer_.resize(image_width(), image_height());
    set_partial_area(wxRect());
}

void pelarn_renderer::load_image_beside(const std::string& path)
{
    // The picture's size becomes the size of the next render: one above the limit
    // is brought within it before its pixels are read, so that neither the
    // picture nor the render allocates beyond it.
    int width = 0;
    int height = 0;
    if (exr_file::read_size(path, width, height) && !render_size_limit::fits(width, height)) {
        const wxSize within = render_size_limit::clamp(width, height);
        const std::string warning = "the rendered image beside the document, " +
                                    render_size_limit::refusal(width, height) +
                                    "; it is not read and the image becomes " + std::to_string(within.x) +
                                    " x " + std::to_string(within.y);
        warn(warning);
        image_ = hdri(within.x, within.y);
        return;
    }
    // Into the raw image, which the caller sets from the picture afterwards anyway:
    // a file that fails halfway leaves the current picture, and no third image of
    // the picture's size is held while it is read.
    try {
        raw_image_.load(path);
        image_.swap(raw_image_);
    } catch (const std::exception&) {
        // A missing or unreadable picture keeps the current one.
    }
}

void pelarn_renderer::serialize_tone_curves(document_serializer& s)
{
    if (s.is_serializing()) {
        s.write_property("tone_curve", curve_text(tone_curve_));
        s.write_property("toon_gradation", curve_text(toon_gradation_));
        return;
    }
    read_curve(s.read_property("tone_curve", std::string(default_tone_curve_text)), tone_curve_, "tone_curve");
    read_curve(s.read_property("toon_gradation", std::string(default_toon_gradation_text)), toon_gradation_,
               "toon_gradation");
}

void pelarn_renderer::serialize_effects(document_serializer& s)
{
    for (rendering_effect* effect : effects_) {
        document_serializer part = s.sub_object(effect->id());
        effect->serialize(part);
    }
    if (s.is_serializing()) {
        std::string order;
        for (rendering_effect* effect : effects_) {
            if (!order.empty()) order += ' ';
            order += effect->id();
        }
        s.write_property("effect_order", order);
        return;
    }
    // The named effects come first in the order named; the others keep their order
    // behind them. Names of effects this program lacks are passed over.
    std::istringstream words(s.read_property("effect_order", std::string()));
    std::string word;
    int position = 0;
    while (words >> word) {
        rendering_effect* effect = find_effect(word);
        if (effect && position < static_cast<int>(effects_.size())) {
            move_effect_to(effect, position);
            ++position;
        }
    }
}

void pelarn_renderer::reset()
{
    // The buffers are resized below: never under running workers.
    run_.stop_and_wait();
    resize_image(initial_image_width, initial_image_height);
    image_.fill(color_t<float>::black());
    raw_image_.fill(color_t<float>::black());
    back_.reset();
    tone_curve_.init(true);
    toon_gradation_.set_steps(toon_gradation_steps);
    photon_map_.reset();
    for (rendering_effect* effect : effects_) effect->reset();
    set_show_back(true);
    set_show_shadow(true);
    set_show_shadow_color(false);
    set_use_default_light(true);
    set_exclude_invisible_models(true);
    set_use_gi(false);
    set_gi_algorithm(gi_final_gathering);
    set_use_cache(true);
    set_use_caustic_photons(true);
    set_toon_shading(false);
    set_anti_alias(1);
    set_max_trace(4);
    set_thread_count(0);
    set_sampling_count(32);
    set_cache_error(1.0f);
    fire_all_changed(this, property_changed);
}

bool pelarn_renderer::read_image_rows(int first, int end,
                                      const std::function<void(int, const color_t<float>*)>& reader) const
{
    std::unique_lock<std::mutex> effects(run_.effects_pass_lock(), std::try_to_lock);
    if (!effects.owns_lock())
        return false;
    if (image_.width() <= 0)
        return true;
    first = std::max(first, 0);
    end = std::min(end, image_.height());
    for (int y = first; y < end; ++y) {
        std::lock_guard<std::mutex> row(run_.row_lock(y));
        reader(y, &image_.at(0, y));
    }
    return true;
}

pelarn_renderer* find_renderer()
{
    return dynamic_cast<pelarn_renderer*>(
        static_object_registry::instance().find_static_object(pelarn_renderer::static_object_name));
}

pelarn_renderer* register_renderer()
{
    if (pelarn_renderer* existing = find_renderer()) return existing;
    auto owned = std::make_unique<pelarn_renderer>();
    pelarn_renderer* renderer = owned.get();
    static_object_registry::instance().add_static_object(renderer);
    owned.release();
    image_size_owner = renderer;
    renderer_image_size::set_source([renderer](int& width, int& height) {
        width = renderer->image_width();
        height = renderer->image_height();
    });
    return renderer;
}

} // namespace pelarn
