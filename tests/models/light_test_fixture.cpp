#include "models/light_test_fixture.h"

#include <cmath>

#include "core/color.h"
#include "models/ambient_light.h"
#include "models/directional_light.h"
#include "models/line_light.h"
#include "models/model_view_services.h"
#include "models/plane_light.h"
#include "models/point_light.h"
#include "models/view/model_view.h"

namespace pelarn::test {

namespace {

// Used for lengths only: 100 units become 10 pixels. The two hit tests below take world x and y as
// pixels one to one and don't apply it.
constexpr float pixels_per_unit = 0.1f;

// L is deduced from the member pointers and V from getter, setter and value together, so the three
// must agree exactly: 30.0f fits a float property, while 30 would not compile.
template <class L, class V>
light_property property_of(const std::string& kind, const std::string& declaring, const std::string& name,
                           V (L::*get)() const, void (L::*set)(const V&), V value)
{
    // The model handed to either function must be an L, since the cast gives null for another
    // class. The member pointers and the value are captured by copy, so a record stays usable
    // after this call returns.
    return {kind, declaring, name, [set, value](model* m) { (dynamic_cast<L*>(m)->*set)(value); },
            [get](const model* m) { return light_text((dynamic_cast<const L*>(m)->*get)()); }};
}

// The properties that every kind of `light_base` has.
void add_base_properties(std::vector<light_property>& list, const std::string& kind)
{
    // The pointers name `light_base`, so L is the base class whatever `kind` says, and one set of
    // casts serves all kinds that derive from it. The components differ from each other, so a
    // swapped or lost one shows in the text.
    list.push_back(property_of(kind, "light_base", "pos_local", &light_base::pos_local, &light_base::set_pos_local,
                               vector(1, 2, 3)));
    list.push_back(property_of(kind, "light_base", "focus_local", &light_base::focus_local,
                               &light_base::set_focus_local, vector(-40, 50, 60)));
    // These fractions are sums of powers of two, as 0.375 is 1/4 + 1/8, so a float holds them
    // exactly and their text is short.
    list.push_back(property_of(kind, "light_base", "color", &light_base::color, &light_base::set_color,
                               color_t<float>(0.25f, 0.5f, 0.75f)));
    list.push_back(
        property_of(kind, "light_base", "intensity", &light_base::intensity, &light_base::set_intensity, 2.5f));
    list.push_back(property_of(kind, "light_base", "shadow", &light_base::shadow, &light_base::set_shadow, 0.375f));
    // A record has to move its property away from the default, so both use flags are changed to
    // false.
    list.push_back(property_of(kind, "light_base", "used_in_model_view", &light_base::used_in_model_view,
                               &light_base::set_used_in_model_view, false));
    list.push_back(property_of(kind, "light_base", "used_in_rendering", &light_base::used_in_rendering,
                               &light_base::set_used_in_rendering, false));
}

} // namespace

// Fills in the point and the normal alone; the rest stays as `ray_hit` constructs it.
ray_hit light_test_hit(const vector& point, const vector& normal)
{
    ray_hit hit;
    hit.point = point;
    hit.normal = normal;
    return hit;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `light_property`. A shared property prints with the concrete kind, as in "point_light.color",
// not with its declaring class.
void PrintTo(const light_property& p, std::ostream* os)
{
    *os << p.kind << '.' << p.name;
}

// The list is grouped by kind: 7 records for the directional light, 10 for the point light, 12 for
// the plane light, 5 for the ambient light and 9 for the line light, 43 in all. A property added
// to a light needs its record here to be covered by the tables.
std::vector<light_property> light_properties()
{
    std::vector<light_property> list;
    add_base_properties(list, "directional_light");

    add_base_properties(list, "point_light");
    list.push_back(property_of("point_light", "point_light", "is_spot_light", &point_light::is_spot_light,
                               &point_light::set_is_spot_light, true));
    list.push_back(property_of("point_light", "point_light", "spot_angle", &point_light::spot_angle,
                               &point_light::set_spot_angle, 30.0f));
    list.push_back(property_of("point_light", "point_light", "spot_softness", &point_light::spot_softness,
                               &point_light::set_spot_softness, 0.5f));

    add_base_properties(list, "plane_light");
    list.push_back(
        property_of("plane_light", "plane_light", "width", &plane_light::width, &plane_light::set_width, 120.0f));
    list.push_back(
        property_of("plane_light", "plane_light", "height", &plane_light::height, &plane_light::set_height, 80.0f));
    list.push_back(
        property_of("plane_light", "plane_light", "roll", &plane_light::roll, &plane_light::set_roll, 15.0f));
    list.push_back(property_of("plane_light", "plane_light", "sampling_count", &plane_light::sampling_count,
                               &plane_light::set_sampling_count, 7));
    list.push_back(property_of("plane_light", "plane_light", "both_side", &plane_light::both_side,
                               &plane_light::set_both_side, true));

    // The ambient light names itself as declaring class even for properties that the base also
    // has, and it has no focus or shadow record.
    const std::string ambient = "ambient_light";
    list.push_back(property_of(ambient, ambient, "pos_local", &ambient_light::pos_local, &ambient_light::set_pos_local,
                               vector(4, 5, 6)));
    list.push_back(
        property_of(ambient, ambient, "intensity", &ambient_light::intensity, &ambient_light::set_intensity, 0.5f));
    list.push_back(property_of(ambient, ambient, "color", &ambient_light::color, &ambient_light::set_color,
                               color_t<float>(0.5f, 0.25f, 1.0f)));
    list.push_back(property_of(ambient, ambient, "used_in_model_view", &ambient_light::used_in_model_view,
                               &ambient_light::set_used_in_model_view, false));
    list.push_back(property_of(ambient, ambient, "used_in_rendering", &ambient_light::used_in_rendering,
                               &ambient_light::set_used_in_rendering, false));

    // Two end points take the place of the single position, so the base records can't be reused
    // here either.
    const std::string line = "line_light";
    list.push_back(property_of(line, line, "first_pos_local", &line_light::first_pos_local,
                               &line_light::set_first_pos_local, vector(-7, 8, 9)));
    list.push_back(property_of(line, line, "second_pos_local", &line_light::second_pos_local,
                               &line_light::set_second_pos_local, vector(70, -8, 9)));
    list.push_back(property_of(line, line, "focus_local", &line_light::focus_local, &line_light::set_focus_local,
                               vector(1, 200, 3)));
    list.push_back(property_of(line, line, "color", &line_light::color, &line_light::set_color,
                               color_t<float>(1.0f, 0.5f, 0.125f)));
    list.push_back(property_of(line, line, "intensity", &line_light::intensity, &line_light::set_intensity, 3.0f));
    list.push_back(property_of(line, line, "shadow", &line_light::shadow, &line_light::set_shadow, 0.25f));
    list.push_back(
        property_of(line, line, "sampling_count", &line_light::sampling_count, &line_light::set_sampling_count, 5));
    list.push_back(property_of(line, line, "used_in_model_view", &line_light::used_in_model_view,
                               &line_light::set_used_in_model_view, false));
    list.push_back(property_of(line, line, "used_in_rendering", &line_light::used_in_rendering,
                               &line_light::set_used_in_rendering, false));
    return list;
}

// Gives null for a name that isn't registered, for a type without a factory and for a product that
// isn't a `model`, so callers can test the result before use.
model* new_light(const std::string& kind)
{
    const type_record* record = find_type(kind);
    return record && record->factory ? dynamic_cast<model*>(record->factory()) : nullptr;
}

void light_test::SetUp()
{
    model_test::SetUp();
    model_view_services::functions f;
    // With an identity matrix nothing is projected: window x and y equal world x and y.
    f.projection_view_matrix = [](model_view&) { return matrix(); };
    // The position is ignored, so the scale is the same at every depth, without perspective.
    f.world_to_pixels = [](model_view&, float length, const vector&) { return length * pixels_per_unit; };
    // A hit is a point within a disc whose edge counts. `depth` may be null and is written only on
    // a hit.
    f.hit_test_point = [](model_view&, const screen_point& q, int range, const vector& p, float* depth) {
        const float dx = static_cast<float>(q.x) - p.x;
        const float dy = static_cast<float>(q.y) - p.y;
        if (std::sqrt(dx * dx + dy * dy) > static_cast<float>(range)) return false;
        if (depth) *depth = p.z;
        return true;
    };
    // Measures the distance from the cursor to the nearest point of the segment in the x-y plane;
    // z matters only for the depth.
    f.hit_test_segment = [](model_view&, const screen_point& q, int range, const vector& a, const vector& b,
                            float* depth) {
        const vector p(static_cast<float>(q.x), static_cast<float>(q.y), 0.0f);
        const vector ab(b.x - a.x, b.y - a.y, 0.0f);
        const float len2 = ab.length2();
        // t is the cursor's projection on the segment, clamped to its ends. For a (0, 0), b (0,
        // 800) and cursor (2, 400) it is 320000 / 640000 = 0.5, so the nearest point is (0, 400),
        // 2 pixels away. A segment seen end on has no length here; t = 0 avoids dividing by zero
        // and treats it as the point a.
        const float t =
            len2 > 0.0f ? std::fmin(1.0f, std::fmax(0.0f, dot_product(p - vector(a.x, a.y, 0.0f), ab) / len2)) : 0.0f;
        const vector nearest = vector(a.x, a.y, 0.0f) + ab * t;
        if ((p - nearest).length() > static_cast<float>(range)) return false;
        if (depth) *depth = a.z + (b.z - a.z) * t;
        return true;
    };
    model_view_services::install(f);
}

void light_test::TearDown()
{
    // Empty functions replace the fixture's own before the base class tears down, so a later test
    // that doesn't use this fixture can't pick them up.
    model_view_services::install({});
    model_test::TearDown();
}

// One view is built at the first call and shared by all tests of the process, so a setting changed
// on it would carry over to the next test.
model_view& light_test::view()
{
    static model_view view;
    return view;
}

} // namespace pelarn::test
