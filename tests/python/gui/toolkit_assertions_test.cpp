// The program's handler of failed toolkit checks: a warning and never a window, and
// inside a call from a script a Python exception that names the check.
#include <string>

#include <gtest/gtest.h>
#include <wx/debug.h>

#include "python/gui/gui_script_test.h"
#include "python/gui/toolkit_assertions.h"
#include "python/script_integer_caster.h"
#include "util/warnings.h"

namespace pelarn::test {

namespace toolkit_assertions_test_detail {

// A bound call whose toolkit work fails a check.
void failing_toolkit_call() { wxFAIL_MSG("a check of the test"); }

} // namespace toolkit_assertions_test_detail

class toolkit_assertions_test : public gui_script_test {
protected:
    void SetUp() override
    {
        gui_script_test::SetUp();
        py::gui::install_toolkit_assert_handler();
        set_warning_receiver([this](const std::string& text) { warnings_ += text + "\n"; });
        pybind11::gil_scoped_acquire gil;
        pybind11::module_::import("__main__").attr("failing_toolkit_call") =
            pybind11::cpp_function(&toolkit_assertions_test_detail::failing_toolkit_call);
    }
    void TearDown() override
    {
        set_warning_receiver({});
        {
            pybind11::gil_scoped_acquire gil;
            pybind11::delattr(pybind11::module_::import("__main__"), "failing_toolkit_call");
        }
        gui_script_test::TearDown();
    }

    std::string warnings_;
};

TEST_F(toolkit_assertions_test, a_check_failed_in_a_script_call_becomes_a_python_exception)
{
    const gui_script_result r = run("try:\n"
                                    "    failing_toolkit_call()\n"
                                    "except Exception as e:\n"
                                    "    cause = e.__cause__ or e\n"
                                    "    print(type(cause).__name__, str(cause).split(' in ')[0], end='')\n"
                                    "print('|after', end='')\n");
    EXPECT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "RuntimeError toolkit check failed: a check of the test|after");
    EXPECT_NE(warnings_.find("toolkit check failed: a check of the test"), std::string::npos) << warnings_;
}

TEST_F(toolkit_assertions_test, a_check_failed_outside_scripts_is_a_warning_only)
{
    toolkit_assertions_test_detail::failing_toolkit_call();
    EXPECT_NE(warnings_.find("toolkit check failed: a check of the test"), std::string::npos) << warnings_;
    pybind11::gil_scoped_acquire gil;
    EXPECT_FALSE(PyErr_Occurred());
}

} // namespace pelarn::test
