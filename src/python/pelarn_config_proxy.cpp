// Script class `pelarn_config`: the program's configuration store, typed get with a
// default, set and has for its four tables, whole tables as dictionaries, and the
// user-interface language (stored as a language code, read at the next start).
// String values and keys cross as names do (script_name.h): a recent document in a
// Latin-1 folder reads as a str with surrogate escapes and goes back as the same
// bytes; a key the file cannot carry is refused with ValueError, whether it comes as
// bytes or as the str with surrogate escapes that such bytes read as.

#include "core/pelarn_config.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/script_name.h"
#include "python/scripting_modules.h"
#include "util/error.h"

namespace pelarn::py {

namespace pelarn_config_proxy_detail {

namespace pb = pybind11;

// The codes of the "locale" key.
constexpr int japanese_code = 110;
constexpr int english_code = 58;

color finite_color(const color& c)
{
    require_finite(c.r);
    require_finite(c.g);
    require_finite(c.b);
    return c;
}

class pelarn_config_proxy {
public:
    explicit pelarn_config_proxy(pelarn_config* target) : config_(target) {}

    script_name get_string(const script_name& name, const script_name& value) const
    {
        return {target().get_string(name.bytes, value.bytes)};
    }
    int get_int(const script_name& name, int value) const { return target().get_int(name.bytes, value); }
    // Non-finite numbers would be written to the configuration file and lost on
    // reading: refused with ValueError, the default included, as it is stored too.
    float get_float(const script_name& name, float value) const
    {
        return target().get_float(name.bytes, require_finite(value));
    }
    color get_color(const script_name& name, const color& value) const
    {
        return target().get_color(name.bytes, finite_color(value));
    }
    void set_string(const script_name& name, const script_name& value) const
    {
        target().set_string(name.bytes, value.bytes);
    }
    void set_int(const script_name& name, int value) const { target().set_int(name.bytes, value); }
    void set_float(const script_name& name, float value) const
    {
        target().set_float(name.bytes, require_finite(value));
    }
    void set_color(const script_name& name, const color& value) const
    {
        target().set_color(name.bytes, finite_color(value));
    }
    bool has_string(const script_name& name) const { return target().has_string(name.bytes); }
    bool has_int(const script_name& name) const { return target().has_int(name.bytes); }
    bool has_float(const script_name& name) const { return target().has_float(name.bytes); }
    bool has_color(const script_name& name) const { return target().has_color(name.bytes); }

    pb::dict all_strings() const
    {
        pb::dict d;
        for (const auto& [key, value] : target().all_strings()) d[pb::cast(key)] = name_to_python(value);
        return d;
    }
    pb::dict all_ints() const { return table(&pelarn_config::all_ints); }
    pb::dict all_floats() const { return table(&pelarn_config::all_floats); }
    pb::dict all_colors() const { return table(&pelarn_config::all_colors); }
    // The four tables in one: a key in several tables keeps the value of the last
    // of string, int, float, colour.
    pb::dict all_values() const
    {
        pb::dict values;
        for (const pb::dict& part : {all_strings(), all_ints(), all_floats(), all_colors()}) values.attr("update")(part);
        return values;
    }

    std::string language() const
    {
        pelarn_config& c = target();
        return c.has_int("locale") && c.get_int("locale", english_code) == japanese_code ? "Japanese" : "English";
    }
    void set_language(const std::string& language) const
    {
        if (language == "Japanese") target().set_int("locale", japanese_code);
        else if (language == "English") target().set_int("locale", english_code);
        else PELARN_THROW(std::invalid_argument, "unknown language");
    }

private:
    pelarn_config& target() const
    {
        require_script_thread();
        return *config_;
    }

    template <class Map>
    pb::dict table(const Map& (pelarn_config::*all)() const) const
    {
        pb::dict d;
        for (const auto& entry : (target().*all)()) d[pb::cast(entry.first)] = pb::cast(entry.second);
        return d;
    }

    pelarn_config* config_;
};

void export_pelarn_config(pb::module_& m)
{
    using proxy = pelarn_config_proxy;
    script_class<proxy>(m, "pelarn_config")
        .def("get_string", &proxy::get_string, pb::arg("name"), pb::arg("default") = script_name{}, "Get string value")
        .def("get_int", &proxy::get_int, pb::arg("name"), pb::arg("default") = 0, "Get integer value")
        .def("get_float", &proxy::get_float, pb::arg("name"), pb::arg("default") = 0.0f, "Get floating point number")
        .def("get_color", &proxy::get_color, pb::arg("name"), pb::arg("default") = color(), "Get color")
        .def("set_string", &proxy::set_string, pb::arg("name"), pb::arg("value"), "Set string value")
        .def("set_int", &proxy::set_int, pb::arg("name"), pb::arg("value"), "Set integer value")
        .def("set_float", &proxy::set_float, pb::arg("name"), pb::arg("value"), "Set floating point number")
        .def("set_color", &proxy::set_color, pb::arg("name"), pb::arg("value"), "Set color")
        .def("has_string", &proxy::has_string, pb::arg("name"), "Conifg string of the given name exists?")
        .def("has_int", &proxy::has_int, pb::arg("name"), "Config integer of the given name exists?")
        .def("has_float", &proxy::has_float, pb::arg("name"), "Config floating point number of the given name exists?")
        .def("has_color", &proxy::has_color, pb::arg("name"), "Config color of the given name exists?")
        .def_property_readonly("all_strings", &proxy::all_strings, "All string config values")
        .def_property_readonly("all_ints", &proxy::all_ints, "All int config values")
        .def_property_readonly("all_floats", &proxy::all_floats, "All float config values")
        .def_property_readonly("all_colors", &proxy::all_colors, "All color config values")
        .def_property_readonly("all_values", &proxy::all_values, "All config values")
        .def_property("language", &proxy::language, &proxy::set_language, "UI language ('Japanese' or 'English')");
    script_def(m,
        "get_pelarn_config",
        [] {
            require_script_thread();
            return pelarn_config_proxy(&pelarn_config::instance());
        },
        "Returns pelarn_config object.");
}

PELARN_SCRIPT_REGISTRAR(api, api_order::pelarn_config, export_pelarn_config)

} // namespace pelarn_config_proxy_detail

} // namespace pelarn::py
