// Script class `tone_curve` and the enumeration `tone_curve_interpolation_type`: a
// tone curve held by value, which scripts build, read and change, then give to the
// renderer (`renderer.tone`) or apply to an image.
//
// Rules: every edit notifies the curve's change. Control points must be finite: a
// NaN x breaks the ordering the curve sorts its points by. A control point index
// outside the curve raises IndexError "invalid index" for reading, moving and
// removing alike, before anything is touched.

#include <stdexcept>
#include <utility>
#include <vector>

#include "core/color.h"
#include "python/script_integer_caster.h"
#include "rendering/tone_curve.h"
#include "python/script_guards.h"
#include "python/scripting_modules.h"
#include "util/error.h"

namespace pelarn::py {

namespace tone_curve_class_detail {

namespace pb = pybind11;

using control_point = tone_curve::control_point;

float point_coordinate(const pb::handle& item)
{
    const double value = PyFloat_AsDouble(item.ptr());
    if (value == -1.0 && PyErr_Occurred()) throw pb::error_already_set();
    return require_finite(static_cast<float>(value));
}

// Any iterable of (x, y) tuples, in its own order; items 0 and 1 of each tuple are
// read as floats.
std::vector<control_point> points_from_python(const pb::iterable& points)
{
    std::vector<control_point> result;
    for (const pb::handle item : points) {
        if (!PyTuple_Check(item.ptr()) || PyTuple_GET_SIZE(item.ptr()) < 2)
            throw pb::type_error("a control point must be a tuple (x, y)");
        const pb::tuple point = pb::reinterpret_borrow<pb::tuple>(item);
        result.emplace_back(point_coordinate(point[0]), point_coordinate(point[1]));
    }
    return result;
}

pb::list points_to_python(const tone_curve& curve)
{
    pb::list result;
    for (const control_point& p : curve.all_cp()) result.append(pb::make_tuple(p.first, p.second));
    return result;
}

// For `cp`, which has no error of its own in the script interface; `remove_cp` and
// `set_cp_pos` raise the curve's own RuntimeError "invalid index".
int checked_cp_index(const tone_curve& curve, int index)
{
    if (index < 0 || index >= curve.cp_count()) PELARN_THROW(std::out_of_range, "invalid index");
    return index;
}

void export_tone_curve(pb::module_& m)
{
    script_enum<tone_curve::interpolation_type>(m, "tone_curve_interpolation_type", pb::arithmetic())
        .value("linear", tone_curve::linear)
        .value("cubic", tone_curve::cubic)
        .value("step", tone_curve::step);

    script_class<tone_curve>(m, "tone_curve")
        .def(pb::init<>(), "Create a default tone curve.")
        .def(pb::init([](const pb::iterable& points) { return tone_curve(points_from_python(points)); }),
             pb::arg("points"), "Create a tone curve from given points.")
        .def(
            "init", [](tone_curve& c) { c.init(true); }, "Init the tone curve.")
        .def_property(
            "interpolation_type",
            [](const tone_curve& c) { return static_cast<tone_curve::interpolation_type>(c.get_interpolation_type()); },
            [](tone_curve& c, tone_curve::interpolation_type t) {
                c.set_interpolation_type(require_enum_value(t, tone_curve::linear, tone_curve::step));
            },
            "Curve interpolation type.")
        .def(
            "value", [](const tone_curve& c, float x) { return c.value(x); }, pb::arg("x"),
            "Get y value of given x.")
        .def(
            "value", [](const tone_curve& c, const color& v) { return c.apply_to_color(v); }, pb::arg("color"),
            "Get adjusted color by the tone curve.")
        .def_property_readonly("cp_count", &tone_curve::cp_count, "Get control point count.")
        .def(
            "cp",
            [](const tone_curve& c, int index) {
                const control_point& p = c.cp(checked_cp_index(c, index));
                return pb::make_tuple(p.first, p.second);
            },
            pb::arg("index"), "Get index'th control point by tuple.")
        .def(
            "add_cp",
            [](tone_curve& c, float x, float y) { return c.add_cp(require_finite(x), require_finite(y), true); },
            pb::arg("x"), pb::arg("y"), "Add a control point at (x, y).")
        .def(
            "add_cp", [](tone_curve& c, float x) { return c.add_cp_on_curve(require_finite(x), true); }, pb::arg("x"),
            "Add a point at x on the current tone curve.")
        .def(
            "remove_cp", [](tone_curve& c, int index) { c.remove_cp(index, true); },
            pb::arg("index"), "Remove index'th control point.")
        .def(
            "set_cp_pos",
            [](tone_curve& c, int index, float x, float y) {
                c.set_cp_pos(index, require_finite(x), require_finite(y), true);
            },
            pb::arg("index"), pb::arg("x"), pb::arg("y"), "Set index'th control point position to (x, y)")
        .def_property(
            "all_cp", &points_to_python,
            [](tone_curve& c, const pb::iterable& points) { c.set_all_cp(points_from_python(points), true); },
            "Get all control point list.")
        .def(
            "set_all_cp",
            [](tone_curve& c, const pb::iterable& points) { c.set_all_cp(points_from_python(points), true); },
            pb::arg("points"), "Set all control points at once.");
}

// Just after the renderer's classes, whose `tone` property hands these out.
PELARN_SCRIPT_REGISTRAR(api, api_order::renderer + 1, export_tone_curve)

} // namespace tone_curve_class_detail

} // namespace pelarn::py
