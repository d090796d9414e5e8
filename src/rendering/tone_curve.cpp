/*
 * Keeps control points sorted by x and evaluates the curve by first finding the segment that holds
 * x, then blending its two end points according to the interpolation type. Each edit changes the
 * points, rebuilds the cubic coefficients and only then notifies, so that a listener reading the
 * curve sees both in step. Edits made without update leave those last two steps to the caller.
 * Bulk input is checked in full before it replaces the stored points, so a refused list or text
 * leaves the curve unchanged.
 */
#include "rendering/tone_curve.h"

#include "util/error.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace pelarn {

namespace {

// How close a moved point may come to its neighbours' x.
constexpr float min_point_gap = 0.0001f;

// Significant digits tried when writing a number: the stream's default first, so
// round values keep their short form, then enough for any float to read back exactly.
constexpr int short_digits = 6;
constexpr int exact_digits = 9;

// Each precision is tested by reading the text back. 0.1f passes at six digits as "0.1"; one third
// gives "0.333333", which reads back as another float, so nine digits follow: "0.333333343".
std::string number_text(float value)
{
    for (int digits : {short_digits, exact_digits}) {
        std::ostringstream text;
        // A new stream takes the global locale, which could write a decimal comma or group digits;
        // the classic one keeps the text the same everywhere.
        text.imbue(std::locale::classic());
        text.precision(digits);
        text << value;
        std::istringstream back(text.str());
        back.imbue(std::locale::classic());
        float read = 0.0f;
        if ((back >> read) && read == value) return text.str();
        // A NaN never equals itself, so the last try is returned without a match.
        if (digits == exact_digits) return text.str();
    }
    return std::string();
}

} // namespace

tone_curve::tone_curve()
{
    init(true);
}

tone_curve::tone_curve(const std::vector<control_point>& points)
    : points_(sorted_points(points))
{
    update_spline();
}

tone_curve::tone_curve(const tone_curve& other)
    : points_(other.points_), coefficients_(other.coefficients_),
      interpolation_type_(other.interpolation_type_)
{
    update_spline();
}

tone_curve& tone_curve::operator=(const tone_curve& other)
{
    // Self-assignment changes nothing and so does not notify.
    if (this == &other) return *this;
    points_ = other.points_;
    coefficients_ = other.coefficients_;
    interpolation_type_ = other.interpolation_type_;
    notify_changed();
    return *this;
}

float tone_curve::value(float x) const
{
    const int n = cp_count();
    if (n == 0) return 0.0f;
    const int s = find_segment(x);
    // Outside the points the curve is flat at the nearest end's y. A NaN x also ends up here.
    if (s < 0) return points_.front().second;
    if (s >= n - 1) return points_.back().second;
    const control_point& left = points_[static_cast<std::size_t>(s)];
    const control_point& right = points_[static_cast<std::size_t>(s) + 1];
    // A curve edited without update has no spline for its new points yet; it is
    // read as the polyline through them rather than through stale coefficients.
    const bool spline_ready = coefficients_.size() == points_.size();
    switch (interpolation_type_) {
    case cubic:
        if (spline_ready) {
            const segment_coefficients& k = coefficients_[static_cast<std::size_t>(s)];
            // The coefficients are relative to the segment's left point, so t starts at 0 there
            // and k.a is that point's y.
            const float t = x - left.first;
            return k.a + k.b * t + k.c * t * t + k.d * t * t * t;
        }
        [[fallthrough]];
    case linear: {
        const float p = right.first - x;
        const float q = x - left.first;
        // Each y is weighted by the distance to the opposite point. Between (0, 2) and (4, 10) at
        // x = 1, p is 3 and q is 1, giving (6 + 10) / 4 = 4.
        return (left.second * p + right.second * q) / (p + q);
    }
    case step:
        // A step takes the y of its right end: with points at 0.25 and 0.5 on the diagonal, x =
        // 0.3 gives 0.5.
        return right.second;
    default:
        return 0.0f;
    }
}

color_t<float> tone_curve::apply_to_color(const color_t<float>& c) const
{
    return color_t<float>(value(c.r), value(c.g), value(c.b));
}

int tone_curve::find_segment(float x) const
{
    const int n = cp_count();
    if (n == 0 || x <= points_.front().first) return -1;
    if (x > points_.back().first) return n - 1;
    // The search relies on points sorted by x. An x equal to a point's belongs to the segment
    // ending there: with points at 0, 0.5 and 1, x = 0.5 finds index 1 and returns 0.
    const auto first_at_or_after = std::lower_bound(
        points_.begin(), points_.end(), x, [](const control_point& p, float v) { return p.first < v; });
    // A NaN x compares false everywhere and lands before the first point.
    return static_cast<int>(first_at_or_after - points_.begin()) - 1;
}

int tone_curve::add_cp(float x, float y, bool update)
{
    // One past the segment is the first point at or after x, hence either the existing point or
    // the place to insert. It is 0 for an empty curve and the count beyond the last point.
    const int index = find_segment(x) + 1;
    // An existing point returns early, with neither a rebuild nor a notification, even when update
    // is set.
    if (index < cp_count() && points_[static_cast<std::size_t>(index)].first == x) return index;
    points_.insert(points_.begin() + index, control_point(x, y));
    if (update) {
        update_spline();
        notify_changed();
    }
    return index;
}

int tone_curve::add_cp_on_curve(float x, bool update)
{
    // The y is evaluated before the insertion, while the curve still has its old shape.
    return add_cp(x, value(x), update);
}

void tone_curve::remove_cp(int index, bool update)
{
    check_index(index);
    points_.erase(points_.begin() + index);
    if (update) {
        update_spline();
        notify_changed();
    }
}

void tone_curve::set_cp_pos(int index, float x, float y, bool update)
{
    check_index(index);
    const std::size_t i = static_cast<std::size_t>(index);
    const bool has_prev = index > 0;
    const bool has_next = index + 1 < cp_count();
    // An end point has no neighbour on one side; the float limits stand in for it, and the gap is
    // lost in rounding at that size.
    const float prev = has_prev ? points_[i - 1].first : -FLT_MAX;
    const float next = has_next ? points_[i + 1].first : FLT_MAX;
    // With neighbours at 0 and 1, a requested x of 2 becomes 0.9999.
    float new_x = std::min(std::max(x, prev + min_point_gap), next - min_point_gap);
    // Neighbours closer than twice the gap (or too large for the gap to register)
    // leave no room: the point keeps its x, so no two points ever share one.
    if (std::isnan(new_x) || (has_prev && !(new_x > prev)) || (has_next && !(new_x < next))) {
        new_x = points_[i].first;
    }
    points_[i] = control_point(new_x, y);
    if (update) {
        update_spline();
        notify_changed();
    }
}

void tone_curve::move_cp(int index, float dx, float dy, bool update)
{
    check_index(index);
    const control_point& p = points_[static_cast<std::size_t>(index)];
    set_cp_pos(index, p.first + dx, p.second + dy, update);
}

void tone_curve::set_all_cp(const std::vector<control_point>& points, bool update)
{
    // The list is checked before the assignment, so a throw leaves the old points in place.
    points_ = sorted_points(points);
    if (update) {
        update_spline();
        notify_changed();
    }
}

void tone_curve::init(bool make_cubic)
{
    if (make_cubic) interpolation_type_ = cubic;
    points_.clear();
    // Both points go in without update, so that the spline is built once and listeners hear of the
    // finished curve only.
    add_cp(0.0f, 0.0f, false);
    add_cp(1.0f, 1.0f, false);
    update_spline();
    notify_changed();
}

void tone_curve::set_steps(int n)
{
    if (n < 0) PELARN_THROW(std::invalid_argument, "invalid steps");
    std::vector<control_point> points;
    points.reserve(static_cast<std::size_t>(n));
    // Starting at 1 leaves out x = 0: four steps give 0.25, 0.5, 0.75 and 1. Zero steps leave no
    // points, and the curve is then 0 everywhere.
    for (int k = 1; k <= n; ++k) {
        const float v = static_cast<float>(k) / static_cast<float>(n);
        points.emplace_back(v, v);
    }
    if (interpolation_type_ != step) {
        interpolation_type_ = step;
        notify_changed();
    }
    points_ = sorted_points(std::move(points));
    update_spline();
    notify_changed();
}

void tone_curve::set_interpolation_type(int type)
{
    if (type == interpolation_type_) return;
    // The coefficients are built whatever the type, so switching to cubic needs no rebuild.
    interpolation_type_ = type;
    notify_changed();
}

const tone_curve::control_point& tone_curve::cp(int index) const
{
    check_index(index);
    return points_[static_cast<std::size_t>(index)];
}

// A natural cubic spline, in floats: segment i is a + b t + c t^2 + d t^3 with
// t = x - x_i; the second derivative is zero at both ends.
void tone_curve::update_spline()
{
    const std::size_t n = points_.size();
    // Without a segment there is nothing to solve; value answers from the end points before it
    // would need coefficients.
    if (n < 2) {
        coefficients_.clear();
        return;
    }
    coefficients_.assign(n, segment_coefficients());
    const std::size_t m = n - 1;
    auto x = [this](std::size_t i) { return points_[i].first; };
    auto y = [this](std::size_t i) { return points_[i].second; };
    std::vector<float> h(m);
    for (std::size_t i = 0; i < m; ++i) h[i] = x(i + 1) - x(i);
    std::vector<float> alpha(m, 0.0f);
    for (std::size_t i = 1; i < m; ++i) {
        // Three times the change of slope at each inner point, the right-hand side of a
        // tridiagonal system for c. The divisions by h need strictly increasing x. For (0, 0), (1,
        // 1), (2, 0), alpha[1] is -3 - 3 = -6.
        alpha[i] = (3.0f / h[i]) * (y(i + 1) - y(i)) - (3.0f / h[i - 1]) * (y(i) - y(i - 1));
    }
    // The starting values at index 0 encode the natural end: z and mu of 0 make the first c come
    // out as 0.
    std::vector<float> l(n, 1.0f);
    std::vector<float> mu(n, 0.0f);
    std::vector<float> z(n, 0.0f);
    for (std::size_t i = 1; i < m; ++i) {
        // Forward elimination, each row using the one before. In the same example l[1] is 4, mu[1]
        // 0.25 and z[1] -1.5.
        l[i] = 2.0f * (x(i + 1) - x(i - 1)) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l[i];
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
    }
    // The last entry belongs to no segment. It supplies the zero c at the far end and keeps the
    // array as long as the points, which value tests for.
    coefficients_[m].a = y(m);
    coefficients_[m].c = 0.0f;
    // Runs backwards because each c needs the next one. The example gives c = -1.5, b = 0, d = 0.5
    // for segment 1, then c = 0, b = 1.5, d = -0.5 for segment 0.
    for (std::size_t j = m; j-- > 0;) {
        segment_coefficients& k = coefficients_[j];
        const float c_next = coefficients_[j + 1].c;
        k.a = y(j);
        k.c = z[j] - mu[j] * c_next;
        k.b = (y(j + 1) - y(j)) / h[j] - h[j] * (c_next + 2.0f * k.c) / 3.0f;
        k.d = (c_next - k.c) / (3.0f * h[j]);
    }
}

void tone_curve::notify_changed()
{
    if (editing_) return;
    changed(event_args(this));
}

void tone_curve::set_editing(bool editing)
{
    const bool was_editing = editing_;
    // The flag is cleared before notifying, as notify_changed stays silent while it is set.
    editing_ = editing;
    if (was_editing && !editing) notify_changed();
}

void tone_curve::write(std::ostream& out, const tone_curve& curve)
{
    out << curve.cp_count() << '\n';
    for (const control_point& p : curve.points_) out << number_text(p.first) << ' ' << number_text(p.second) << '\n';
    out << curve.interpolation_type_;
}

void tone_curve::read(std::istream& in, tone_curve& curve)
{
    int count = 0;
    if (!(in >> count)) return;
    if (count < 0) {
        in.setstate(std::ios::failbit);
        return;
    }
    // Grows with the pairs actually present, so a huge count costs nothing.
    std::vector<control_point> points;
    for (int i = 0; i < count; ++i) {
        control_point p;
        if (!(in >> p.first >> p.second)) return;
        // The negated comparison refuses equal and descending x, and also a pair that has no
        // order.
        if (!points.empty() && !(points.back().first < p.first)) {
            in.setstate(std::ios::failbit);
            return;
        }
        points.push_back(p);
    }
    int type = 0;
    if (!(in >> type)) return;
    if (type < linear || type > step) {
        in.setstate(std::ios::failbit);
        return;
    }
    // The curve is touched only from here on, once the whole text has been accepted.
    curve.points_ = std::move(points);
    curve.interpolation_type_ = type;
    curve.update_spline();
}

std::vector<tone_curve::control_point> tone_curve::sorted_points(std::vector<control_point> points)
{
    // Sorting needs an order: a NaN x has none.
    for (const control_point& p : points) {
        if (std::isnan(p.first)) PELARN_THROW(std::invalid_argument, "x coordinate is not a number");
    }
    std::sort(points.begin(), points.end(),
              [](const control_point& a, const control_point& b) { return a.first < b.first; });
    // After sorting, equal x values are adjacent, so comparing neighbours finds every repeat.
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (points[i - 1].first == points[i].first) {
            PELARN_THROW(std::runtime_error, "two points that ahave same x coordinate found");
        }
    }
    return points;
}

void tone_curve::check_index(int index) const
{
    if (index < 0 || index >= cp_count()) PELARN_THROW(std::range_error, "invalid index");
}

} // namespace pelarn
