// A function from float to float through control points, interpolated linearly, by
// a natural cubic spline or in steps. The renderer shows and saves its image through
// one and shades toon lighting through another; the curve editor changes the points.
#pragma once
#include <iosfwd>
#include <utility>
#include <vector>

#include "core/color.h"
#include "core/event_args.h"

namespace pelarn {

class tone_curve {
public:
    enum interpolation_type { linear = 0, cubic = 1, step = 2 };
    using control_point = std::pair<float, float>;  // (x, y)

    // (0, 0) and (1, 1), cubic.
    tone_curve();
    // The points in x order, cubic; a repeated x throws std::runtime_error.
    explicit tone_curve(const std::vector<control_point>& points);
    // A copy has its own signal, without connections, and is not being edited.
    tone_curve(const tone_curve& other);
    // Copies points and interpolation, then notifies; the signal and the editing flag
    // stay this curve's own.
    tone_curve& operator=(const tone_curve& other);

    float value(float x) const;
    color_t<float> apply_to_color(const color_t<float>& c) const;
    // -1 at or before the first point (or without points), count - 1 beyond the last,
    // else the segment (i - 1, i) of the first point i with x <= x_i.
    int find_segment(float x) const;

    // Every editing operation recomputes the spline and notifies when `update` is set;
    // without it the caller calls update_spline and notify_changed before the curve is
    // used again.

    // The index of the point at x: an existing point keeps its y.
    int add_cp(float x, float y, bool update);
    int add_cp_on_curve(float x, bool update);
    // Indices outside [0, count) throw std::range_error.
    void remove_cp(int index, bool update);
    // x stays strictly between the neighbouring points, 0.0001 away from each.
    void set_cp_pos(int index, float x, float y, bool update);
    void move_cp(int index, float dx, float dy, bool update);
    // A repeated x throws std::runtime_error and keeps the old points.
    void set_all_cp(const std::vector<control_point>& points, bool update);
    // Back to (0, 0) and (1, 1); `make_cubic` also sets cubic interpolation.
    void init(bool make_cubic);
    // n steps of toon gradation: points (k / n, k / n), step interpolation.
    void set_steps(int n);

    int get_interpolation_type() const { return interpolation_type_; }
    // Stored as given, also outside the enum (such a curve evaluates to 0).
    void set_interpolation_type(int type);

    int cp_count() const { return static_cast<int>(points_.size()); }
    const control_point& cp(int index) const;
    const std::vector<control_point>& all_cp() const { return points_; }

    void update_spline();

    // Fires `changed` unless an interactive edit is under way.
    void notify_changed();
    // Clearing the flag after it was set notifies once for the whole edit.
    void set_editing(bool editing);
    bool is_editing() const { return editing_; }

    // Text form: the count, then x and y of each point, then the interpolation type,
    // separated by white space. Numbers are written with as few digits as read back
    // exactly. Reading refuses text that is not a valid curve (an unreadable or
    // negative count, missing numbers, x values not strictly increasing, a type
    // outside the enum): it sets the stream's failbit and leaves the curve as it was.
    // A read curve does not notify.
    static void write(std::ostream& out, const tone_curve& curve);
    static void read(std::istream& in, tone_curve& curve);

    // Sender: this curve, as a tone_curve pointer.
    event_signal changed;

private:
    struct segment_coefficients {
        float a = 0.0f;
        float b = 0.0f;
        float c = 0.0f;
        float d = 0.0f;
    };

    static std::vector<control_point> sorted_points(std::vector<control_point> points);
    void check_index(int index) const;

    std::vector<control_point> points_;
    std::vector<segment_coefficients> coefficients_;
    int interpolation_type_ = cubic;
    bool editing_ = false;
};

} // namespace pelarn
