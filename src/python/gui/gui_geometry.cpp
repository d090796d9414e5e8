// Registers the geometry values of `pelarn_gui_api`: `point`, `size`, `rectangle`
// and `gui_color`, each a copy of the toolkit value.
//
// Arithmetic is done in 64 bits and a result that does not fit the 32-bit fields
// raises OverflowError; division by 0 raises ZeroDivisionError. Plain int arithmetic
// would overflow silently, and dividing by 0 or INT_MIN by -1 ends the process with
// SIGFPE. A colour made without channels is the toolkit's unset colour and reads
// (0, 0, 0): the toolkit itself asserts when an unset colour's channels are read.
#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <pybind11/operators.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "python/gui/gui_module_order.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "util/error.h"

namespace pelarn::py::gui {

namespace gui_geometry_detail {

namespace pb = pybind11;
using wide = std::int64_t;

// The single way back from 64-bit results to the toolkit's int fields. The operands must be
// widened before the arithmetic; widening a finished int result would be too late.
int narrow_field(wide value)
{
    // Tested before the cast, which would otherwise change the value without notice. INT_MAX + 1
    // is 2147483648 in 64 bits and throws here.
    if (value < INT_MIN || value > INT_MAX) PELARN_THROW(integer_overflow_error, "result out of range");
    return static_cast<int>(value);
}

// Truncates toward zero, as the toolkit's own division does.
int divide_field(int value, int divisor)
{
    if (divisor == 0) PELARN_THROW(zero_division_error, "division by zero");
    // Widening the dividend covers the one quotient that does not fit: INT_MIN / -1 becomes
    // 2147483648, which narrow_field rejects. Ordinary values truncate, so 7 / 2 gives 3 and -7 /
    // 2 gives -3.
    return narrow_field(static_cast<wide>(value) / divisor);
}

std::string pair_text(int a, int b) { return "(" + std::to_string(a) + ", " + std::to_string(b) + ")"; }

std::string rect_text(const wxRect& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + ")";
}

// Combines the fields in order, so swapped values normally hash differently. The result must use
// the same fields as the type's equality, since equal objects need equal hashes. These values are
// mutable: a script that changes a field of an object already used as a dictionary key can no
// longer find it there.
std::size_t hash_fields(std::initializer_list<int> fields)
{
    std::size_t h = 0;
    // Multiplication binds tighter than ^. Where std::hash<int> returns the number itself, (1, 2)
    // gives 1 and then 1000003 ^ 2 = 1000001, while (2, 1) gives 2000007.
    for (int f : fields) h = h * 1000003u ^ std::hash<int>()(f);
    return h;
}

// The last column inside the rectangle, not the one after it: x 10 with width 5 gives 14. A width
// of 0 gives x - 1, one left of the left edge.
int right_of(const wxRect& r) { return narrow_field(static_cast<wide>(r.x) + r.width - 1); }
int bottom_of(const wxRect& r) { return narrow_field(static_cast<wide>(r.y) + r.height - 1); }

// The rectangle spanned by two corners, both inclusive, in either order.
wxRect spanned(const wxPoint& a, const wxPoint& b)
{
    const int x = std::min(a.x, b.x);
    const int y = std::min(a.y, b.y);
    // The + 1 counts both corners, which makes this the inverse of right_of and bottom_of. Corners
    // (5, 8) and (2, 4) give x 2, y 4, width 4 and height 5, and right_of then returns 2 + 4 - 1 =
    // 5 again.
    const wide width = static_cast<wide>(std::max(a.x, b.x)) - x + 1;
    const wide height = static_cast<wide>(std::max(a.y, b.y)) - y + 1;
    // Corners far apart can span more than an int holds: from INT_MIN to INT_MAX the width is
    // 2^32, and narrow_field throws.
    return wxRect(x, y, narrow_field(width), narrow_field(height));
}

bool contains_point(const wxRect& r, const wxPoint& p)
{
    // Each axis is half-open: x 10 with width 5 accepts 10 to 14 and rejects 15, so an empty
    // rectangle contains no point. The far edge is summed in 64 bits and needs no narrowing, so a
    // rectangle reaching past INT_MAX still compares correctly.
    return r.x <= p.x && p.x < static_cast<wide>(r.x) + r.width && r.y <= p.y &&
           p.y < static_cast<wide>(r.y) + r.height;
}

// The toolkit's inflation, without its int overflow: a shrink past nothing leaves
// an empty extent at the old centre.
void inflate_axis(int& position, int& extent, int by)
{
    // The extent changes on both sides, hence twice `by`, while the position moves once. Position
    // 10, extent 5 and by 3 give position 7 and extent 11.
    wide new_extent = static_cast<wide>(extent) + 2 * static_cast<wide>(by);
    wide new_position = static_cast<wide>(position) - by;
    if (new_extent < 0) {
        // Shrinking the same 10 and 5 by 4 would leave 5 - 8 = -3, so the result is position 10 +
        // 5 / 2 = 12 with extent 0.
        new_position = static_cast<wide>(position) + extent / 2;
        new_extent = 0;
    }
    // Both results are narrowed before either reference is written. If one does not fit, the
    // exception leaves position and extent as they were.
    const int checked_position = narrow_field(new_position);
    extent = narrow_field(new_extent);
    position = checked_position;
}

// Channel 0, 1 or 2 of the colour; 0 for each while it is unset.
int channel_of(const wxColour& c, int channel)
{
    // Has to come before the channels are read, because the toolkit asserts on reading an unset
    // colour. The channel number itself is not checked; callers must pass 0, 1 or 2.
    if (!c.IsOk()) return 0;
    const unsigned char rgb[3] = {c.Red(), c.Green(), c.Blue()};
    return rgb[channel];
}

// Sets one channel to the low byte of the value and keeps the others; a colour that
// was never set has the others at 0.
void set_channel(wxColour& c, int channel, int value)
{
    unsigned char rgb[3] = {0, 0, 0};
    if (c.IsOk()) {
        rgb[0] = c.Red();
        rgb[1] = c.Green();
        rgb[2] = c.Blue();
    }
    // Values wrap instead of raising: 300 stores 44 and -1 stores 255. Setting channel 1 of an
    // unset colour to 300 gives (0, 44, 0).
    rgb[channel] = static_cast<unsigned char>(value & 0xff);
    // Sets the whole colour, since the toolkit has no setter for a single channel. The alpha is
    // made opaque, so earlier transparency is lost, and an unset colour counts as set from here
    // on.
    c.Set(rgb[0], rgb[1], rgb[2], wxALPHA_OPAQUE);
}

// Addition and subtraction have two overloads, tried in order: another point, then a size. With
// is_operator an operand that matches neither yields NotImplemented instead of an error, so Python
// can try the other operand, and comparing a point with an unrelated type gives False. Negation
// goes through narrow_field as well, because -INT_MIN does not fit an int.
void export_point(pb::module_& m)
{
    script_class<wxPoint>(m, "point")
        .def(pb::init<>())
        .def(pb::init<int, int>())
        .def(pb::init<const wxPoint&>())
        .def_readwrite("x", &wxPoint::x)
        .def_readwrite("y", &wxPoint::y)
        .def("__neg__", [](const wxPoint& p) { return wxPoint(narrow_field(-static_cast<wide>(p.x)),
                                                               narrow_field(-static_cast<wide>(p.y))); })
        .def("__add__", [](const wxPoint& p, const wxPoint& q) {
            return wxPoint(narrow_field(static_cast<wide>(p.x) + q.x), narrow_field(static_cast<wide>(p.y) + q.y));
        }, pb::is_operator())
        .def("__sub__", [](const wxPoint& p, const wxPoint& q) {
            return wxPoint(narrow_field(static_cast<wide>(p.x) - q.x), narrow_field(static_cast<wide>(p.y) - q.y));
        }, pb::is_operator())
        .def("__add__", [](const wxPoint& p, const wxSize& s) {
            return wxPoint(narrow_field(static_cast<wide>(p.x) + s.x), narrow_field(static_cast<wide>(p.y) + s.y));
        }, pb::is_operator())
        .def("__sub__", [](const wxPoint& p, const wxSize& s) {
            return wxPoint(narrow_field(static_cast<wide>(p.x) - s.x), narrow_field(static_cast<wide>(p.y) - s.y));
        }, pb::is_operator())
        .def("__eq__", [](const wxPoint& p, const wxPoint& q) { return p == q; }, pb::is_operator())
        .def("__ne__", [](const wxPoint& p, const wxPoint& q) { return p != q; }, pb::is_operator())
        .def("__hash__", [](const wxPoint& p) { return hash_fields({p.x, p.y}); })
        .def("__str__", [](const wxPoint& p) { return pair_text(p.x, p.y); })
        .def("__repr__", [](const wxPoint& p) { return "pelarn.gui.point" + pair_text(p.x, p.y); });
}

void export_size(pb::module_& m)
{
    // Serves both `/` and `//`, so either one gives whole fields truncated toward zero: size(7, 9)
    // divided by 2 is (3, 4).
    const auto divide = [](const wxSize& s, int n) { return wxSize(divide_field(s.x, n), divide_field(s.y, n)); };
    script_class<wxSize>(m, "size")
        .def(pb::init<>())
        .def(pb::init<int, int>())
        .def(pb::init<const wxSize&>())
        .def_readwrite("width", &wxSize::x)
        .def_readwrite("height", &wxSize::y)
        .def("__add__", [](const wxSize& s, const wxSize& t) {
            return wxSize(narrow_field(static_cast<wide>(s.x) + t.x), narrow_field(static_cast<wide>(s.y) + t.y));
        }, pb::is_operator())
        .def("__sub__", [](const wxSize& s, const wxSize& t) {
            return wxSize(narrow_field(static_cast<wide>(s.x) - t.x), narrow_field(static_cast<wide>(s.y) - t.y));
        }, pb::is_operator())
        .def("__mul__", [](const wxSize& s, int n) {
            // The largest possible product, INT_MIN * INT_MIN, is 2^62, so the 64-bit
            // multiplication cannot overflow before the check.
            return wxSize(narrow_field(static_cast<wide>(s.x) * n), narrow_field(static_cast<wide>(s.y) * n));
        }, pb::is_operator())
        .def("__truediv__", divide, pb::is_operator())
        .def("__floordiv__", divide, pb::is_operator())
        .def("__eq__", [](const wxSize& s, const wxSize& t) { return s == t; }, pb::is_operator())
        .def("__ne__", [](const wxSize& s, const wxSize& t) { return s != t; }, pb::is_operator())
        .def("__hash__", [](const wxSize& s) { return hash_fields({s.x, s.y}); })
        .def("__str__", [](const wxSize& s) { return pair_text(s.x, s.y); })
        .def("__repr__", [](const wxSize& s) { return "pelarn.gui.size" + pair_text(s.x, s.y); });
}

// The type of the second argument decides what a rectangle built from a point means: point(0, 0)
// with point(9, 9) gives inclusive corners and a 10 by 10 result, while point(0, 0) with size(9,
// 9) is 9 by 9. The `pos` and `size` getters return copies, so a script changes the rectangle by
// assigning a whole point or size, not by setting a field of what it read.
void export_rectangle(pb::module_& m)
{
    script_class<wxRect>(m, "rectangle")
        .def(pb::init<>())
        .def(pb::init<int, int, int, int>())
        .def(pb::init(&spanned))
        .def(pb::init<const wxPoint&, const wxSize&>())
        .def(pb::init<const wxRect&>())
        .def_readwrite("x", &wxRect::x)
        .def_readwrite("y", &wxRect::y)
        .def_readwrite("width", &wxRect::width)
        .def_readwrite("height", &wxRect::height)
        .def_property_readonly("left", [](const wxRect& r) { return r.x; })
        .def_property_readonly("top", [](const wxRect& r) { return r.y; })
        .def_property_readonly("right", &right_of)
        .def_property_readonly("bottom", &bottom_of)
        .def_property_readonly("top_left", [](const wxRect& r) { return wxPoint(r.x, r.y); })
        .def_property_readonly("top_right", [](const wxRect& r) { return wxPoint(right_of(r), r.y); })
        .def_property_readonly("bottom_left", [](const wxRect& r) { return wxPoint(r.x, bottom_of(r)); })
        .def_property_readonly("bottom_right", [](const wxRect& r) { return wxPoint(right_of(r), bottom_of(r)); })
        .def_property("pos", [](const wxRect& r) { return r.GetPosition(); },
                      [](wxRect& r, const wxPoint& p) { r.SetPosition(p); })
        .def_property("size", [](const wxRect& r) { return r.GetSize(); },
                      [](wxRect& r, const wxSize& s) { r.SetSize(s); })
        .def("contains", &contains_point)
        .def("contains", [](const wxRect& r, const wxRect& inner) {
            // Two opposite corners suffice, since both rectangles are parallel to the axes. The
            // last corner is the inclusive one, so a rectangle contains itself. It is computed
            // after the first corner has passed, so an overflow in it can raise only then.
            return contains_point(r, wxPoint(inner.x, inner.y)) &&
                   contains_point(r, wxPoint(right_of(inner), bottom_of(inner)));
        })
        .def("inflate", [](wxRect& r, const wxSize& by) {
            // Works on a copy so that the change is all or nothing: if the height overflows after
            // the width has been done, the exception leaves the script's rectangle untouched.
            wxRect grown = r;
            inflate_axis(grown.x, grown.width, by.x);
            inflate_axis(grown.y, grown.height, by.y);
            r = grown;
        })
        .def("__eq__", [](const wxRect& a, const wxRect& b) { return a == b; }, pb::is_operator())
        .def("__ne__", [](const wxRect& a, const wxRect& b) { return a != b; }, pb::is_operator())
        .def("__hash__", [](const wxRect& r) { return hash_fields({r.x, r.y, r.width, r.height}); })
        .def("__str__", &rect_text)
        .def("__repr__", [](const wxRect& r) { return "pelarn.gui.rectangle" + rect_text(r); });
}

void export_gui_color(pb::module_& m)
{
    script_class<wxColour>(m, "gui_color")
        .def(pb::init<>())
        .def(pb::init([](int r, int g, int b) {
            // Keeps the low byte of each number as set_channel does, so 256 becomes 0 and
            // construction agrees with later assignment.
            return wxColour(static_cast<unsigned char>(r & 0xff), static_cast<unsigned char>(g & 0xff),
                            static_cast<unsigned char>(b & 0xff));
        }))
        .def(pb::init<const wxColour&>())
        .def_property("r", [](const wxColour& c) { return channel_of(c, 0); },
                      [](wxColour& c, int v) { set_channel(c, 0, v); })
        .def_property("g", [](const wxColour& c) { return channel_of(c, 1); },
                      [](wxColour& c, int v) { set_channel(c, 1, v); })
        .def_property("b", [](const wxColour& c) { return channel_of(c, 2); },
                      [](wxColour& c, int v) { set_channel(c, 2, v); });
}

void export_gui_geometry(pb::module_& m)
{
    export_point(m);
    export_size(m);
    export_rectangle(m);
    export_gui_color(m);
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::geometry, export_gui_geometry)

} // namespace gui_geometry_detail

} // namespace pelarn::py::gui
