// The program's handler of failed toolkit checks: a warning and never a window, and
// inside a call from a script the program's own exception, raised when the call
// returns, whatever the call returns and however it is bound.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <wx/debug.h>

#include "python/gui/gui_script_test.h"
#include "python/gui/toolkit_assertions.h"
#include "python/script_integer_caster.h"
#include "util/warnings.h"

namespace pelarn::test {

namespace toolkit_assertions_test_detail {

namespace pb = pybind11;

// Bound calls whose toolkit work fails a check, returning nothing or a value.
void failing_toolkit_call() { wxFAIL_MSG("a check of the test"); }
std::string failing_text_call()
{
    wxFAIL_MSG("a check of the test");
    return std::string(1000, 'x');
}
// A check that fails for each of `count` items, as a writer's per-pixel check does.
void failing_for_each(int count)
{
    for (int i = 0; i < count; ++i) wxFAIL_MSG("a check of the test");
}
// A call that fails a check and then raises its own error.
void failing_then_raising()
{
    wxFAIL_MSG("a check of the test");
    throw std::invalid_argument("the call's own error");
}
// A check whose message quotes a long value.
void failing_with_long_message() { wxFAIL_MSG(wxString('x', 200000)); }

struct checked_thing {};

// Bound once for the program (a type is registered once) through the helpers every
// scripting module uses.
void bind_once(pb::module_ main)
{
    static bool bound = false;
    if (bound) return;
    bound = true;
    py::script_class<checked_thing>(main, "checked_thing")
        .def(pb::init([] {
            failing_toolkit_call();
            return checked_thing();
        }))
        .def_static("make", [] { return checked_thing(); })
        .def("method", [](const checked_thing&) { return failing_text_call(); })
        .def_property("value", [](const checked_thing&) { return failing_text_call(); },
                      [](const checked_thing&, int) { failing_toolkit_call(); })
        .def_property_readonly_static("static_value", [](pb::object) { return failing_text_call(); });
}

} // namespace toolkit_assertions_test_detail

class toolkit_assertions_test : public gui_script_test {
protected:
    void SetUp() override
    {
        gui_script_test::SetUp();
        py::gui::install_toolkit_assert_handler();
        set_warning_receiver([this](const std::string& text) { warnings_ += text + "\n"; });
        namespace detail = toolkit_assertions_test_detail;
        pybind11::gil_scoped_acquire gil;
        pybind11::module_ main = pybind11::module_::import("__main__");
        main.attr("failing_toolkit_call") = py::script_function(&detail::failing_toolkit_call);
        main.attr("failing_for_each") = py::script_function(&detail::failing_for_each);
        main.attr("failing_then_raising") = py::script_function(&detail::failing_then_raising);
        main.attr("failing_with_long_message") = py::script_function(&detail::failing_with_long_message);
        py::script_def(main, "failing_text_call", &detail::failing_text_call);
        detail::bind_once(main);
    }
    void TearDown() override
    {
        set_warning_receiver({});
        {
            pybind11::gil_scoped_acquire gil;
            pybind11::module_ main = pybind11::module_::import("__main__");
            for (const char* name : {"failing_toolkit_call", "failing_for_each", "failing_text_call",
                                     "failing_then_raising", "failing_with_long_message"})
                pybind11::delattr(main, name);
        }
        gui_script_test::TearDown();
    }

    std::string warnings_;
};

// Every way a call is bound: a function of its own, a module's function returning a
// value, a constructor, a method, a property's getter and setter, a static property.
TEST_F(toolkit_assertions_test, a_check_failed_in_any_script_call_raises_runtime_error)
{
    for (const char* call : {"failing_toolkit_call()", "failing_text_call()", "checked_thing()",
                             "checked_thing.make().method()", "checked_thing.make().value",
                             "setattr(checked_thing.make(), 'value', 1)", "checked_thing.static_value"}) {
        warnings_.clear();
        const gui_script_result r = run(std::string("try:\n"
                                                    "    ") + call + "\n"
                                        "except Exception as e:\n"
                                        "    print(type(e).__name__, str(e).split(': ', 1)[1].split(' in ')[0], e.__cause__, end='')\n"
                                        "print('|after', end='')\n");
        EXPECT_FALSE(r.raised) << r.err;
        EXPECT_EQ(r.out, "RuntimeError toolkit check failed: a check of the test None|after") << call;
        EXPECT_NE(warnings_.find("toolkit check failed: a check of the test"), std::string::npos) << warnings_;
    }
}

// A check failing for each of many items writes its warning once for the call, and
// the count of the others in one more line; a single failure writes no count.
TEST_F(toolkit_assertions_test, a_check_failing_many_times_in_one_call_warns_once)
{
    const std::string first = "toolkit check failed: a check of the test in failing_for_each at ";
    const struct {
        int failures;
        const char* count;
    } cases[] = {{10000, "toolkit checks failed 9999 more times in the same call\n"},
                 {2, "toolkit checks failed 1 more times in the same call\n"},
                 {1, ""}};
    for (const auto& c : cases) {
        warnings_.clear();
        const gui_script_result r = run("try:\n    failing_for_each(" + std::to_string(c.failures) +
                                        ")\nexcept RuntimeError:\n    print('raised', end='')\n");
        EXPECT_FALSE(r.raised) << r.err;
        EXPECT_EQ(r.out, "raised");
        ASSERT_EQ(warnings_.compare(0, first.size(), first), 0) << warnings_;
        EXPECT_EQ(warnings_.substr(warnings_.find('\n') + 1), c.count) << c.failures << ": " << warnings_;
    }
}

// A call that raises its own error after a failed check: the script hears of the
// call's error, the check stays a warning, and the program goes on.
TEST_F(toolkit_assertions_test, a_call_raising_its_own_error_keeps_it)
{
    const gui_script_result r = run("try:\n"
                                    "    failing_then_raising()\n"
                                    "except ValueError as e:\n"
                                    "    print(str(e), end='')\n");
    EXPECT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "the call's own error");
    EXPECT_NE(warnings_.find("toolkit check failed: a check of the test"), std::string::npos) << warnings_;
}

// The check's own message, which may quote a script's value, is quoted as an excerpt
// in the warning and in the script's error.
TEST_F(toolkit_assertions_test, a_long_check_message_is_quoted_as_an_excerpt)
{
    const gui_script_result r = run("try:\n"
                                    "    failing_with_long_message()\n"
                                    "except RuntimeError as e:\n"
                                    "    print(len(str(e)) < 1000, 'toolkit check failed: xxxxxxxxxx' in str(e), end='')\n");
    EXPECT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True True");
    EXPECT_LT(warnings_.size(), 1000u);
    EXPECT_NE(warnings_.find("toolkit check failed: xxxxxxxxxx"), std::string::npos) << warnings_.substr(0, 200);
}

TEST_F(toolkit_assertions_test, a_check_failed_outside_scripts_is_a_warning_only)
{
    toolkit_assertions_test_detail::failing_toolkit_call();
    toolkit_assertions_test_detail::failing_toolkit_call();
    EXPECT_EQ(warnings_.size(), 2 * warnings_.find('\n') + 2) << "two lines alike: " << warnings_;
    EXPECT_NE(warnings_.find("toolkit check failed: a check of the test"), std::string::npos) << warnings_;
    pybind11::gil_scoped_acquire gil;
    EXPECT_FALSE(PyErr_Occurred());
}

} // namespace pelarn::test
