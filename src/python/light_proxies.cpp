// Script classes `light_base`, `directional_light`, `point_light`, `plane_light` and
// `ambient_light`: placement, colour, intensity and flags of the lights, and the
// static `new` of each concrete kind.
//
// Every property forwards to one getter and one setter of the light; values written
// into the document must be finite (a NaN colour or intensity would pass every
// tolerance test and spread through the renderer).

#include <type_traits>

#include "core/color.h"
#include "models/ambient_light.h"
#include "models/directional_light.h"
#include "models/light_base.h"
#include "models/plane_light.h"
#include "models/point_light.h"
#include "python/document_data_conversion.h"
#include "python/model_creation.h"
#include "python/model_proxy.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"

namespace pelarn::py {

namespace light_proxies_detail {

namespace pb = pybind11;

// Parent of the directional, point and plane accessors. Properties registered on `light_base` are
// inherited by those three script classes, which is why they are added only once.
class light_base_proxy : public model_proxy {
public:
    explicit light_base_proxy(light_base* l) : model_proxy(l) {}
};

class directional_light_proxy : public light_base_proxy {
public:
    explicit directional_light_proxy(directional_light* l) : light_base_proxy(l) {}
};

class point_light_proxy : public light_base_proxy {
public:
    explicit point_light_proxy(point_light* l) : light_base_proxy(l) {}
};

class plane_light_proxy : public light_base_proxy {
public:
    explicit plane_light_proxy(plane_light* l) : light_base_proxy(l) {}
};

// Derives from `model_proxy` directly, so an ambient light is no `light_base` in scripts and
// inherits none of its properties; `export_lights` adds the ones it has separately.
class ambient_light_proxy : public model_proxy {
public:
    explicit ambient_light_proxy(ambient_light* l) : model_proxy(l) {}
};

// The overload is picked by the value type of the property. `bool` and `int` have no NaN or
// infinity and pass through unchanged; the other three go through `require_finite`. A property of
// a new value type needs an overload here.
bool checked_value(bool v) { return v; }
int checked_value(int v) { return v; }
float checked_value(float v) { return require_finite(v); }
// For vectors and colours the result is a reference, to be used within the same setter call, while
// the argument it came from still exists.
const vector& checked_value(const vector& v) { return require_finite(v); }
const color& checked_value(const color& c) { return require_finite(c); }

// The accessor class guarantees the light's kind.
template <class Light>
Light& light_of(const model_proxy& p)
{
    // The cast is unchecked: instantiating it with a `Light` that the accessor does not hold is
    // undefined behaviour. The object is asked for at each access, so no pointer to a light is
    // kept between two script calls.
    return *static_cast<Light*>(p.real_object());
}

// Adds a read-write property forwarding to `Get` and `Set` of `Light`.
template <class Light, class Value, class Class>
struct property_adder {
    // The member pointers are template arguments, so the lambdas capture nothing. They must match
    // exactly: the getter is const and returns by value, the setter takes a const reference. A
    // getter returning a reference would not compile here.
    template <Value (Light::*Get)() const, void (Light::*Set)(const Value&)>
    static void add(Class& c, const char* name, const char* doc)
    {
        // Both lambdas take the common `model_proxy`, so one form serves every accessor class. The
        // value is checked before `Set` is entered; if the check raises, the light keeps its old
        // value.
        c.def_property(
            name, [](const model_proxy& p) { return (light_of<Light>(p).*Get)(); },
            [](const model_proxy& p, const Value& v) { (light_of<Light>(p).*Set)(checked_value(v)); }, doc);
    }
};

// `Light` is a template parameter, so the aliases below are dependent types and each call needs
// the word `template` before `add`. In `export_lights` the types are concrete and the word is not
// needed.
template <class Light, class Class>
void add_light_base_properties(Class& c)
{
    using vec = property_adder<Light, vector, Class>;
    using flag = property_adder<Light, bool, Class>;
    using number = property_adder<Light, float, Class>;
    // Local and global forms are separate getter and setter pairs of the light. Nothing is
    // converted here, so the relation between `pos_local` and `pos` is kept by the light alone.
    vec::template add<&Light::pos_local, &Light::set_pos_local>(c, "pos_local", "Light position in local coordinate.");
    vec::template add<&Light::pos, &Light::set_pos>(c, "pos", "Light position in global coordinate.");
    vec::template add<&Light::focus_local, &Light::set_focus_local>(c, "focus_local", "Focus position in local coordinate.");
    vec::template add<&Light::focus, &Light::set_focus>(c, "focus", "Focus position in global coordinate.");
    vec::template add<&Light::dir_local, &Light::set_dir_local>(c, "dir_local", "Light dirction in local coordinate.");
    vec::template add<&Light::dir, &Light::set_dir>(c, "dir", "Light direction in global coordinate.");
    flag::template add<&Light::pos_select, &Light::set_pos_select>(c, "pos_select", "Selection of position.");
    flag::template add<&Light::focus_select, &Light::set_focus_select>(c, "focus_select", "Selection of focus.");
    // `color` as the value type is the class, while `Light::color` is the getter of the same name.
    property_adder<Light, color, Class>::template add<&Light::color, &Light::set_color>(c, "color", "Light color.");
    number::template add<&Light::intensity, &Light::set_intensity>(c, "intensity", "Light intensity.");
    number::template add<&Light::shadow, &Light::set_shadow>(c, "shadow", "Shadow intensity.");
    // The script names of the two usage flags are parallel, but the getters are not: one is
    // `used_in_model_view`, the other `is_used_in_rendering`.
    flag::template add<&Light::used_in_model_view, &Light::set_used_in_model_view>(
        c, "used_in_model_view", "Is this light used in model view lighting?");
    flag::template add<&Light::is_used_in_rendering, &Light::set_used_in_rendering>(
        c, "used_in_rendering", "Is this ligh used in rendering?");
}

// pybind11 needs a base class registered before the classes derived from it. `light_base`
// therefore comes first here, and `model_proxy` must already be known when this function runs.
void export_lights(pb::module_& m)
{
    using base_class = script_class<light_base_proxy, model_proxy>;
    base_class base(m, "light_base");
    add_light_base_properties<light_base>(base);

    // Adds only `new`; everything else a script can do with a directional light is inherited from
    // `light_base` and the classes above it.
    script_class<directional_light_proxy, light_base_proxy>(m, "directional_light")
        .def_static("new", &new_model<directional_light>,
                    "Creates a new directional light and return an accessor for it.");

    using point_class = script_class<point_light_proxy, light_base_proxy>;
    point_class point(m, "point_light");
    point.def_static("new", &new_model<point_light>, "Creates a new point light and return an accessor for it.");
    using point_number = property_adder<point_light, float, point_class>;
    // The range is offered in both coordinate systems, as the position is, each through its own
    // pair of members.
    point_number::add<&point_light::radius_local, &point_light::set_radius_local>(point, "radius_local",
                                                                                  "Light range in local coordinate.");
    point_number::add<&point_light::radius, &point_light::set_radius>(point, "radius", "Light range in global coordinate.");
    property_adder<point_light, bool, point_class>::add<&point_light::is_spot_light, &point_light::set_is_spot_light>(
        point, "is_spot_light", "Is this spot light or not?");
    point_number::add<&point_light::spot_angle, &point_light::set_spot_angle>(point, "spot_angle", "Spot light angle.");
    point_number::add<&point_light::spot_softness, &point_light::set_spot_softness>(point, "spot_softness",
                                                                                    "Spot light softness.");

    using plane_class = script_class<plane_light_proxy, light_base_proxy>;
    // Unlike the point light, the plane light has a size and a roll besides its range.
    plane_class plane(m, "plane_light");
    plane.def_static("new", &new_model<plane_light>, "Creates a new plane light and returns an accessor for it.");
    using plane_number = property_adder<plane_light, float, plane_class>;
    plane_number::add<&plane_light::width, &plane_light::set_width>(plane, "width", "Plane light width.");
    plane_number::add<&plane_light::height, &plane_light::set_height>(plane, "height", "Plane light height.");
    plane_number::add<&plane_light::roll, &plane_light::set_roll>(plane, "roll", "Roll angle.");
    // Takes the `int` overload of `checked_value`, which applies no range: the count reaches
    // `set_sampling_count` just as the script gave it.
    property_adder<plane_light, int, plane_class>::add<&plane_light::sampling_count, &plane_light::set_sampling_count>(
        plane, "sampling_count", "Sampling count for this light in rendering.");
    property_adder<plane_light, bool, plane_class>::add<&plane_light::both_side, &plane_light::set_both_side>(
        plane, "both_side", "Light is emitted from both sides of the plane or not?");
    plane_number::add<&plane_light::radius, &plane_light::set_radius>(plane, "radius", "Light range in global coordinate.");
    plane_number::add<&plane_light::radius_local, &plane_light::set_radius_local>(plane, "radius_local",
                                                                                  "Light range in local coordinate.");

    using ambient_class = script_class<ambient_light_proxy, model_proxy>;
    // Repeats the part of the `light_base` set that an ambient light offers. Focus, direction,
    // focus selection and shadow are left out, so a script reading them through this class gets an
    // AttributeError. A property added to `add_light_base_properties` does not appear here by
    // itself.
    ambient_class ambient(m, "ambient_light");
    ambient.def_static("new", &new_model<ambient_light>,
                       "Creates a new ambient light and returns an an accessor for it.");
    using ambient_vec = property_adder<ambient_light, vector, ambient_class>;
    using ambient_flag = property_adder<ambient_light, bool, ambient_class>;
    ambient_vec::add<&ambient_light::pos, &ambient_light::set_pos>(ambient, "pos", "Light position in global coordinate.");
    ambient_vec::add<&ambient_light::pos_local, &ambient_light::set_pos_local>(ambient, "pos_local",
                                                                               "Light position in local coordinate.");
    property_adder<ambient_light, float, ambient_class>::add<&ambient_light::intensity, &ambient_light::set_intensity>(
        ambient, "intensity", "Light intensity.");
    property_adder<ambient_light, color, ambient_class>::add<&ambient_light::color, &ambient_light::set_color>(
        ambient, "color", "Light color.");
    ambient_flag::add<&ambient_light::used_in_model_view, &ambient_light::set_used_in_model_view>(
        ambient, "used_in_model_view", "Is the light used in model view lighting?");
    ambient_flag::add<&ambient_light::is_used_in_rendering, &ambient_light::set_used_in_rendering>(
        ambient, "used_in_rendering", "Is the light used in rendering?");
    ambient_flag::add<&ambient_light::pos_select, &ambient_light::set_pos_select>(ambient, "pos_select",
                                                                                  "Selection of position.");
}

// The registrar's order value has to place this export after the one that registers `model_proxy`,
// the base of both `light_base` and `ambient_light`.
PELARN_SCRIPT_REGISTRAR(api, api_order::lights, export_lights)
[[maybe_unused]] const bool directional_light_converter_added =
    add_object_converter("directional_light", &to_python_as<directional_light_proxy, directional_light>);
// The initialiser is there for its effect: it pairs a class name with the function that wraps such
// an object in its accessor. The constant itself is not read. Each concrete kind needs its own
// entry, with the accessor class and the light class matching, since `light_of` relies on that
// pairing.
[[maybe_unused]] const bool point_light_converter_added =
    add_object_converter("point_light", &to_python_as<point_light_proxy, point_light>);
[[maybe_unused]] const bool plane_light_converter_added =
    add_object_converter("plane_light", &to_python_as<plane_light_proxy, plane_light>);
[[maybe_unused]] const bool ambient_light_converter_added =
    add_object_converter("ambient_light", &to_python_as<ambient_light_proxy, ambient_light>);

} // namespace light_proxies_detail

} // namespace pelarn::py
