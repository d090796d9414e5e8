// The integer conversion every scripting module uses, at the edges of each C++
// integer width: the two ends of the range come through unchanged, the numbers just
// beyond them and the number that cutting to the width would turn into 1 raise
// OverflowError naming the range; a number that is no integer raises TypeError. The
// ranges are written out here from the widths, not taken from the conversion's own
// limits.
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

} // namespace
} // namespace pelarn::test
