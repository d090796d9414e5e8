// Script classes `renderer` and `rendering_back`, the function `get_renderer` and the
// enumeration `rendering_back_map_type`: the application's renderer with its
// settings, its image, depth buffer and tone curve, its background sphere, the four
// rendering actions and its events.
//
// Rules:
// - The accessors hold the renderer's address but use it only while it is still
//   the registered renderer, so an accessor kept past the renderer's end raises
//   instead of touching freed memory.
// - While a render or an effects run is under way the rendering threads read the
//   image buffers and the background picture: every change of their size or
//   content (`image`, `depth_buffer`, `resize_image`, `image_width`,
//   `image_height`, loading and deleting the background image) raises RuntimeError
//   "renderer busy" and the render completes. The settings go to the renderer as
//   from the user interface.
// - Images and the tone curve cross by value: a script changes a copy and assigns
//   it back. A copy of the image taken during a render reads the buffer whose size
//   cannot change meanwhile (see above); pixels being written right then show
//   their old or their new colour.
// - The rendering actions run the render commands by name, as the user does.

#include <stdexcept>
#include <string>

#include "commands/command_manager.h"
#include "core/color.h"
#include "core/event_args.h"
#include "python/script_integer_caster.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/rendering_back.h"
#include "rendering/tone_curve.h"
#include "python/object_to_python.h"
#include "python/script_guards.h"
#include "python/script_handler.h"
#include "python/scripting_modules.h"
#include "python/script_path.h"
#include "util/error.h"

namespace pelarn::py {

namespace renderer_proxy_detail {

namespace pb = pybind11;

// The renderer behind an accessor: the registered one, and only while the accessor
// was made for it.
pelarn_renderer& checked_renderer(pelarn_renderer* renderer)
{
    require_script_thread();
    if (!renderer || find_renderer() != renderer)
        PELARN_THROW(std::logic_error, "the renderer of the proxy has been deleted!");
    return *renderer;
}

class pelarn_renderer_proxy {
public:
    explicit pelarn_renderer_proxy(pelarn_renderer* renderer) : renderer_(renderer) {}
    virtual ~pelarn_renderer_proxy() = default;

    pelarn_renderer& target() const { return checked_renderer(renderer_); }
    pelarn_renderer* address() const { return renderer_; }

private:
    pelarn_renderer* renderer_;
};

// Reaches the background through its renderer, so it shares the renderer's check.
class rendering_back_proxy {
public:
    explicit rendering_back_proxy(pelarn_renderer* renderer) : renderer_(renderer) {}
    virtual ~rendering_back_proxy() = default;

    rendering_back& target() const { return checked_renderer(renderer_).back(); }

    void load_image(const script_path& filename) const
    {
        rendering_back& back = target();
        require_renderer_idle();
        back.load_image(filename.bytes);
    }
    void delete_image() const
    {
        rendering_back& back = target();
        require_renderer_idle();
        back.delete_image();
    }

private:
    pelarn_renderer* renderer_;
};

pb::object renderer_to_python(pelarn::object* source)
{
    auto* renderer = dynamic_cast<pelarn_renderer*>(source);
    if (!renderer) return pb::none();
    return pb::cast(pelarn_renderer_proxy(renderer));
}

// The background belongs to the registered renderer; any other (a thumbnail
// renderer's) has no accessor.
pb::object back_to_python(pelarn::object* source)
{
    pelarn_renderer* renderer = find_renderer();
    if (!renderer || source != &renderer->back()) return pb::none();
    return pb::cast(rendering_back_proxy(renderer));
}

template <class Sender>
pb::object event_sender(const boost::any& sender)
{
    Sender* const* typed = boost::any_cast<Sender*>(&sender);
    return typed ? object_to_python(*typed) : pb::object(pb::none());
}

// handler(sender accessor) on every event of the signal.
template <class Sender>
boost::signals2::connection hook_event(event_signal& signal, const pb::object& handler)
{
    const script_handler slot(handler);
    return signal.connect(
        [slot](const event_args& e) { slot([&e] { return pb::make_tuple(event_sender<Sender>(e.sender())); }); });
}

// The same for an event fired by itself from the idle queue once a run is over, not
// from inside an operation: the handler may load, clear and render again, as a
// command may.
template <class Sender>
boost::signals2::connection hook_run_end(event_signal& signal, const pb::object& handler)
{
    const script_handler slot(handler);
    return signal.connect([slot](const event_args& e) {
        slot.call_as_command([&e] { return pb::make_tuple(event_sender<Sender>(e.sender())); });
    });
}

// handler(sender accessor, property name) on every property event.
template <class Sender>
boost::signals2::connection hook_property(property_signal& signal, const pb::object& handler)
{
    const script_handler slot(handler);
    return signal.connect([slot](const property_event_args& e) {
        slot([&e] { return pb::make_tuple(event_sender<Sender>(e.sender()), e.name()); });
    });
}

// Values stored in the document are finite; the others pass as they are.
bool stored(bool v) { return v; }
int stored(int v) { return v; }
float stored(float v) { return require_finite(v); }
const color& stored(const color& c) { return require_finite(c); }

// A setting read and written through the renderer's own getter and setter.
template <class Value, Value (pelarn_renderer::*Get)() const, void (pelarn_renderer::*Set)(const Value&)>
void add_setting(script_class<pelarn_renderer_proxy>& c, const char* name, const char* doc)
{
    c.def_property(
        name, [](const pelarn_renderer_proxy& p) { return (p.target().*Get)(); },
        [](const pelarn_renderer_proxy& p, Value v) { (p.target().*Set)(stored(v)); }, doc);
}

void run_command(const char* name)
{
    require_script_thread();
    command_manager::instance().exec(name);
}

void export_renderer_class(pb::module_& m)
{
    script_class<pelarn_renderer_proxy> c(m, "renderer");
    c.def_property(
         "image", [](const pelarn_renderer_proxy& p) { return hdri(p.target().image()); },
         [](const pelarn_renderer_proxy& p, const hdri& image) {
             pelarn_renderer& r = p.target();
             require_renderer_idle();
             r.set_image(image);
         },
         "Rendering image.")
        .def_property(
            "depth_buffer", [](const pelarn_renderer_proxy& p) { return depth_buffer(p.target().depth_buffer()); },
            [](const pelarn_renderer_proxy& p, const depth_buffer& depths) {
                pelarn_renderer& r = p.target();
                require_renderer_idle();
                r.set_depth_buffer(depths);
            },
            "Depth buffer.")
        .def_property(
            "tone", [](const pelarn_renderer_proxy& p) { return tone_curve(p.target().tone_curve()); },
            [](const pelarn_renderer_proxy& p, const tone_curve& curve) { p.target().tone_curve() = curve; },
            "Tone curve.")
        .def_property_readonly(
            "back",
            [](const pelarn_renderer_proxy& p) {
                p.target();
                return rendering_back_proxy(p.address());
            },
            "Get backgroud sphere object.")
        .def_property(
            "image_width", [](const pelarn_renderer_proxy& p) { return p.target().image_width(); },
            [](const pelarn_renderer_proxy& p, int width) {
                pelarn_renderer& r = p.target();
                require_renderer_idle();
                r.set_image_width(width);
            },
            "Rendering image width.")
        .def_property(
            "image_height", [](const pelarn_renderer_proxy& p) { return p.target().image_height(); },
            [](const pelarn_renderer_proxy& p, int height) {
                pelarn_renderer& r = p.target();
                require_renderer_idle();
                r.set_image_height(height);
            },
            "Rendering image height.");
    add_setting<bool, &pelarn_renderer::show_back, &pelarn_renderer::set_show_back>(
        c, "show_back", "Whether background sphere is shown or not.");
    add_setting<bool, &pelarn_renderer::show_shadow, &pelarn_renderer::set_show_shadow>(
        c, "show_shadow", "Whether shadow is shown or not.");
    add_setting<bool, &pelarn_renderer::use_default_light, &pelarn_renderer::set_use_default_light>(
        c, "use_default_light", "Whether the default light is used or not when no light is set.");
    add_setting<bool, &pelarn_renderer::exclude_invisible_models, &pelarn_renderer::set_exclude_invisible_models>(
        c, "exclude_invisible_models", "Whether invisible models are excluded from rendering or not.");
    add_setting<bool, &pelarn_renderer::use_gi, &pelarn_renderer::set_use_gi>(
        c, "use_gi", "Whether global illumination is used or not.");
    add_setting<bool, &pelarn_renderer::use_cache, &pelarn_renderer::set_use_cache>(
        c, "use_cache", "Whether indirect light is cached or not when GI is used.");
    add_setting<int, &pelarn_renderer::anti_alias, &pelarn_renderer::set_anti_alias>(c, "anti_alias",
                                                                                     "Anti-aliasing sampling count.");
    add_setting<int, &pelarn_renderer::max_trace, &pelarn_renderer::set_max_trace>(
        c, "max_trace", "Max ray tracing depth of specular reflection and transmission.");
    add_setting<int, &pelarn_renderer::thread_count, &pelarn_renderer::set_thread_count>(
        c, "thread_count", "Thread count. If zero, CPU count is used.");
    add_setting<int, &pelarn_renderer::sampling_count, &pelarn_renderer::set_sampling_count>(
        c, "sampling_count", "Indirect light sampling count in GI.");
    add_setting<float, &pelarn_renderer::cache_error, &pelarn_renderer::set_cache_error>(
        c, "cache_error", "Permissible Error parameter of irradiance cache.");

    c.def(
         "resize_image",
         [](const pelarn_renderer_proxy& p, int w, int h) {
             pelarn_renderer& r = p.target();
             require_renderer_idle();
             r.resize_image(w, h);
         },
         pb::arg("w"), pb::arg("h"), "Resize rendering image size")
        .def(
            "render_selections", [](const pelarn_renderer_proxy&) { run_command("render_selections"); },
            "Render selected models in another thread.")
        .def(
            "render_all", [](const pelarn_renderer_proxy&) { run_command("render_all"); },
            "Render all models in another thread.")
        .def(
            "stop", [](const pelarn_renderer_proxy&) { run_command("stop_rendering"); }, "Stop rendering.")
        .def(
            "apply_effects", [](const pelarn_renderer_proxy&) { run_command("apply_rendering_effects"); },
            "Apply rendering effects in another thread.")
        .def(
            "connect_property_changed",
            [](const pelarn_renderer_proxy& p, const pb::object& handler) {
                return hook_property<pelarn_renderer>(p.target().property_changed, handler);
            },
            "Connect an event handler called after some renderer proerty changed.")
        .def(
            "connect_rendering_start",
            [](const pelarn_renderer_proxy& p, const pb::object& handler) {
                return hook_event<pelarn_renderer>(p.target().rendering_start, handler);
            },
            "Connect an event handler called after rendering started.")
        .def(
            "connect_rendering_end",
            [](const pelarn_renderer_proxy& p, const pb::object& handler) {
                return hook_run_end<pelarn_renderer>(p.target().rendering_end, handler);
            },
            "Connect an event handler called after rendering ended.")
        .def(
            "connect_effect_start",
            [](const pelarn_renderer_proxy& p, const pb::object& handler) {
                return hook_event<pelarn_renderer>(p.target().effect_start, handler);
            },
            "Connect an event handler caled after rendering effects stated.");

    script_def(m, "get_renderer", [] {
        require_script_thread();
        pelarn_renderer* renderer = find_renderer();
        if (!renderer) PELARN_THROW(std::logic_error, "the renderer is not registered");
        return pelarn_renderer_proxy(renderer);
    });
}

void export_rendering_back(pb::module_& m)
{
    script_class<rendering_back_proxy>(m, "rendering_back")
        .def_property(
            "above_color", [](const rendering_back_proxy& p) { return p.target().above_color(); },
            [](const rendering_back_proxy& p, const color& c) { p.target().set_above_color(stored(c)); },
            "Above hemisphere color.")
        .def_property(
            "below_color", [](const rendering_back_proxy& p) { return p.target().below_color(); },
            [](const rendering_back_proxy& p, const color& c) { p.target().set_below_color(stored(c)); },
            "Below hemisphere color.")
        .def_property(
            "intensity", [](const rendering_back_proxy& p) { return p.target().intensity(); },
            [](const rendering_back_proxy& p, float v) { p.target().set_intensity(stored(v)); }, "Color intensity.")
        .def_property(
            "sampling_count",
            [](const rendering_back_proxy& p) { return p.target().sampling_count(); },
            [](const rendering_back_proxy& p, int v) { p.target().set_sampling_count(v); },
            "Light sampling count when using IBL.")
        .def_property(
            "use_ibl", [](const rendering_back_proxy& p) { return p.target().use_ibl(); },
            [](const rendering_back_proxy& p, bool v) { p.target().set_use_ibl(v); },
            "Whether use image based lighting or not.")
        .def_property(
            "map_type", [](const rendering_back_proxy& p) { return p.target().map_type(); },
            [](const rendering_back_proxy& p, rendering_back_map_type t) {
                p.target().set_map_type(
                    require_enum_value(t, rendering_back_map_type::spherical, rendering_back_map_type::probe));
            },
            "Background sphere image mapping type.")
        .def_property_readonly(
            "image_filename", [](const rendering_back_proxy& p) { return script_path{p.target().image_filename()}; },
            "Background sphere image filename.")
        .def_property_readonly(
            "is_image_loaded", [](const rendering_back_proxy& p) { return p.target().is_image_loaded(); },
            "Whether background image is set or not.")
        .def(
            "connect_property_changed",
            [](const rendering_back_proxy& p, const pb::object& handler) {
                return hook_property<rendering_back>(p.target().property_changed, handler);
            },
            "Connet an event handler called when some property changed.")
        .def("load_image", &rendering_back_proxy::load_image, pb::arg("filename"),
             "Load background sphere image from 'filename'.")
        .def("delete_image", &rendering_back_proxy::delete_image, "Delete backgound sphere image if laoded.");

    script_enum<rendering_back_map_type>(m, "rendering_back_map_type", pb::arithmetic())
        .value("spherical", rendering_back_map_type::spherical)
        .value("probe", rendering_back_map_type::probe);
}

void export_renderer(pb::module_& m)
{
    export_renderer_class(m);
    export_rendering_back(m);
}

PELARN_SCRIPT_REGISTRAR(api, api_order::renderer, export_renderer)
[[maybe_unused]] const bool renderer_converters_added =
    add_object_converter("pelarn_renderer", &renderer_to_python) &&
    add_object_converter("rendering_back", &back_to_python);

} // namespace renderer_proxy_detail

} // namespace pelarn::py
