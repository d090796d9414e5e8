// The integer conversion every scripting module uses, at the edges of each C++
// integer width: the two ends of the range come through unchanged, the numbers just
// beyond them and the number that cutting to the width would turn into 1 raise
// OverflowError naming the range; a number that is no integer raises TypeError. The
// ranges are written out here from the widths, not taken from the conversion's own
// limits. And the float conversion: an int is taken already in the round without
// conversions, with the value and the refusals of the round with conversions.
#include <string>

#include "python/script_integer_caster.h"
#include "python/script_test.h"

namespace pelarn::test {
namespace {

namespace pb = pybind11;

struct integer_width {
    const char* type;
    int bits;
    bool is_signed;
    pb::object (*take)();
};

// A bound function that takes a T and gives it back.
template <typename T>
pb::object taking()
{
    return pb::cpp_function([](T value) { return value; });
}

const integer_width widths[] = {
    {"signed char", 8, true, &taking<signed char>},
    {"unsigned char", 8, false, &taking<unsigned char>},
    {"short", 16, true, &taking<short>},
    {"unsigned short", 16, false, &taking<unsigned short>},
    {"int", 32, true, &taking<int>},
    {"unsigned int", 32, false, &taking<unsigned int>},
    {"long", 64, true, &taking<long>},
    {"unsigned long", 64, false, &taking<unsigned long>},
    {"long long", 64, true, &taking<long long>},
    {"unsigned long long", 64, false, &taking<unsigned long long>},
};

class script_integer_caster_test : public script_test {
protected:
    void TearDown() override
    {
        {
            pb::gil_scoped_acquire gil;
            pb::module_::import("__main__").attr("__dict__").attr("pop")("take", pb::none());
        }
        script_test::TearDown();
    }
    static void bind(const integer_width& width)
    {
        py::python_interpreter::instance().start();
        pb::gil_scoped_acquire gil;
        pb::module_::import("__main__").attr("take") = width.take();
    }
};

TEST_F(script_integer_caster_test, each_width_takes_its_whole_range_and_refuses_what_lies_beyond)
{
    for (const integer_width& width : widths) {
        SCOPED_TRACE(width.type);
        bind(width);
        const std::string bits = std::to_string(width.bits);
        const std::string low = width.is_signed ? "-2**" + std::to_string(width.bits - 1) : "0";
        const std::string high = width.is_signed ? "2**" + std::to_string(width.bits - 1) + "-1" : "2**" + bits + "-1";
        const std::string range = repr("'(%d to %d)' % (" + low + ", " + high + ")");
        EXPECT_EQ(repr("take(" + low + ") == " + low), "True");
        EXPECT_EQ(repr("take(" + high + ") == " + high), "True");
        // An object that stands for an integer (numpy's do) is judged by the same range.
        EXPECT_EQ(repr("take(type('I', (), {'__index__': lambda s: " + high + "})()) == " + high), "True");
        for (const std::string& beyond : {low + "-1", high + "+1", "2**" + bits + "+1", "-2**" + bits + "-1",
                                          "type('I', (), {'__index__': lambda s: " + high + "+1})()"}) {
            const std::string raised = raised_by("take(" + beyond + ")");
            EXPECT_EQ(raised.substr(0, 15), "OverflowError: ") << beyond << ": " << raised;
            EXPECT_NE(raised.find("is outside the range of the integer argument " + range.substr(1, range.size() - 2)),
                      std::string::npos)
                << beyond << ": " << raised;
        }
        // Numbers that are no integers, though each has __int__, are refused as a float is.
        for (const char* not_integer : {"1.0", "__import__('decimal').Decimal('1.5')",
                                        "__import__('decimal').Decimal(1)", "__import__('fractions').Fraction(3, 2)"}) {
            const std::string raised = raised_by("take(" + std::string(not_integer) + ")");
            EXPECT_EQ(raised.substr(0, 11), "TypeError: ") << not_integer << ": " << raised;
        }
    }
}

// A float parameter given each kind of number. `first` is a name whose float overload
// comes before one taking any object, as a name's overloads are tried in order, each
// first without conversions: what the float overload takes in that round it gets,
// the rest goes to the object overload. `only` has the float overload alone, so it
// shows the conversion's value (or its refusal) for everything.
TEST_F(script_integer_caster_test, a_float_parameter_takes_an_int_without_conversion_and_converts_as_before)
{
    py::python_interpreter::instance().start();
    {
        pb::gil_scoped_acquire gil;
        const pb::cpp_function as_float([](double x) { return pb::make_tuple("float", x); }, pb::name("first"));
        const pb::cpp_function first([](const pb::object& x) { return pb::make_tuple("object", x); }, pb::name("first"),
                                     pb::sibling(as_float));
        const pb::module_ main = pb::module_::import("__main__");
        main.attr("first") = first;
        main.attr("only") = pb::cpp_function([](float x) { return x; });
    }
    struct given_number {
        const char* argument;
        // What `first` gives back: the overload's kind and the value it got.
        const char* first;
        const char* only;
    };
    const given_number cases[] = {
        {"1", "('float', 1.0)", "1.0"},
        {"True", "('float', 1.0)", "1.0"},
        {"type('big', (int,), {})(-3)", "('float', -3.0)", "-3.0"},
        {"2**53 + 1", "('float', 9007199254740992.0)", "9007199254740992.0"},
        {"1.5", "('float', 1.5)", "1.5"},
        // No float at all: the int too large for one, a text.
        {"2**1024", "('object', True)", "TypeError"},
        {"'1'", "('object', True)", "TypeError"},
        // Converted only in the round with conversions, as pybind11 does: an object
        // that stands for an integer, a Decimal, a Fraction.
        {"type('I', (), {'__index__': lambda s: 7})()", "('object', True)", "7.0"},
        {"__import__('decimal').Decimal('1.5')", "('object', True)", "1.5"},
        {"__import__('fractions').Fraction(3, 2)", "('object', True)", "1.5"},
    };
    for (const given_number& c : cases) {
        const std::string argument = c.argument;
        // An object comes back as itself.
        EXPECT_EQ(repr("(lambda x: (lambda k, v: (k, v if k == 'float' else v is x))(*first(x)))(" + argument + ")"),
                  c.first)
            << argument;
        const std::string raised = raised_by("only(" + argument + ")");
        EXPECT_EQ(raised.empty() ? repr("only(" + argument + ")") : raised.substr(0, raised.find(':')), c.only)
            << argument;
    }
    pb::gil_scoped_acquire gil;
    for (const char* name : {"first", "only"})
        pb::module_::import("__main__").attr("__dict__").attr("pop")(name, pb::none());
}

} // namespace
} // namespace pelarn::test
