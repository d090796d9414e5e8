// The Python class and text of the errors of the image, tone curve and renderer
// classes: std::out_of_range reaches scripts as IndexError, std::invalid_argument as
// ValueError and every other standard exception (std::range_error and
// std::overflow_error included) as RuntimeError. A number outside the range of an
// integer parameter raises OverflowError.
#include <stdexcept>
#include <string>

#include "python/integer_argument_check.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/script_test.h"
#include "util/error.h"

namespace pelarn::test {

struct script_error_case {
    const char* statement;
    // "<Python class>: <message without the source file and line>".
    const char* raised;
};

class script_error_classes_test : public script_renderer_test,
                                  public ::testing::WithParamInterface<script_error_case> {};

TEST_P(script_error_classes_test, are_the_standard_translation_of_the_thrown_class)
{
    const std::string raised = raised_by(std::string("import pelarn_api as P\n    ") + GetParam().statement);
    const auto colon = raised.find(": ");
    ASSERT_NE(colon, std::string::npos) << GetParam().statement << ": " << raised;
    EXPECT_EQ(raised.substr(0, colon + 2) + message_of_error_text(raised.substr(colon + 2)), GetParam().raised)
        << GetParam().statement;
}

INSTANTIATE_TEST_SUITE_P(
    calls, script_error_classes_test,
    ::testing::Values(
        script_error_case{"P.tone_curve().remove_cp(5)", "RuntimeError: invalid index"},
        script_error_case{"P.tone_curve().remove_cp(-1)", "RuntimeError: invalid index"},
        script_error_case{"P.tone_curve().set_cp_pos(2, 0.5, 0.5)", "RuntimeError: invalid index"},
        script_error_case{"P.tone_curve([(0.5, 0), (0.5, 1)])",
                          "RuntimeError: two points that ahave same x coordinate found"},
        script_error_case{"P.tone_curve().set_all_cp([(0.5, 0), (0.5, 1)])",
                          "RuntimeError: two points that ahave same x coordinate found"},
        script_error_case{"P.hdri(2, 3)[2, 0]", "IndexError: invalid pixel position"},
        script_error_case{"P.depth_buffer(2, 3)[0, 3]", "IndexError: invalid pixel position"},
        script_error_case{"P.image(2, 3)[-1, 0]", "ValueError: invalid pixel position"},
        script_error_case{"P.hdri(-1, 2)", "ValueError: negative size"},
        script_error_case{"P.depth_buffer(2, 2).scale(1, -1)", "ValueError: negative size"},
        script_error_case{"P.image().create(2, 2, [P.byte_color()] * 3)", "ValueError: too short pixel list"},
        script_error_case{"P.image().create(-1, 2, [])", "ValueError: negative size given"},
        script_error_case{"P.hdri(1 << 16, 1 << 16)", "RuntimeError: too many pixels"},
        script_error_case{"P.hdri().load('/nonexistent/x.exr')",
                          "ValueError: not a OpenEXR file '/nonexistent/x.exr'"},
        script_error_case{"P.hdri().load('/nonexistent/x.hdr')", "RuntimeError: failed to open '/nonexistent/x.hdr'"},
        script_error_case{"P.hdri().save('/nonexistent/x.exr')", "RuntimeError: no pixel exists"},
        script_error_case{"P.get_renderer().depth_buffer = P.depth_buffer(1, 1)",
                          "ValueError: invalid depth buffer size!"}));

// A text that is no valid UTF-8 (a byte of a damaged file quoted in it) reaches the
// script with its valid part as it is and each stray byte written as \xNN, whatever
// the class it is raised as; it never leaves the exception without a message.
using script_error_text_test = script_renderer_test;

TEST_F(script_error_text_test, an_error_text_that_is_no_utf8_keeps_its_text_with_the_stray_bytes_escaped)
{
    namespace pb = pybind11;
    const std::string text = "caf\xC3\xA9 holds \xB2 and \xE3\x81 at its end \xFF";
    const std::string shown = "caf\xC3\xA9 holds \\xb2 and \\xe3\\x81 at its end \\xff";
    using thrower = void (*)(const std::string&);
    const struct {
        const char* python_class;
        thrower raise;
    } cases[] = {
        {"RuntimeError", [](const std::string& t) { throw std::runtime_error(t); }},
        {"ValueError", [](const std::string& t) { throw std::invalid_argument(t); }},
        {"IndexError", [](const std::string& t) { throw std::out_of_range(t); }},
        {"OverflowError", [](const std::string& t) { throw py::integer_overflow_error(t); }},
    };
    py::python_interpreter::instance().start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.python_class);
        {
            pb::gil_scoped_acquire gil;
            pb::module_::import("__main__").attr("fail") =
                pb::cpp_function([raise = c.raise, text] { raise(text); });
        }
        EXPECT_EQ(raised_by("fail()"), std::string(c.python_class) + ": " + shown);
    }
    pb::gil_scoped_acquire gil;
    pb::module_::import("__main__").attr("__dict__").attr("pop")("fail", pb::none());
}

class script_integer_argument_test : public script_renderer_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(script_integer_argument_test, beyond_the_parameters_range_raises_overflow_error_and_a_str_type_error)
{
    expect_integer_argument_errors("import pelarn_api as P, pelarn_mesh_util_api as U\n    " + std::string(GetParam()),
                                   [](const std::string& statement) { return raised_by(statement); });
}

INSTANTIATE_TEST_SUITE_P(
    parameters, script_integer_argument_test,
    ::testing::Values("P.get_history().capacity = {}", "P.get_renderer().anti_alias = {}",
                      "P.polygon_mesh.new().subdiv_level = {}", "P.normal_material.new().move({})",
                      "P.get_renderer().resize_image(6, {})", "P.get_renderer().resize_image({}, 5)",
                      "P.hdri({}, 2)",
                      "U.box_mesh(P.vector(), P.vector(1, 1, 1), 1, {}, 1)",
                      // A position in an indexing key is an int argument as any other.
                      "P.image(2, 2)[{}, 0]", "P.image(2, 2)[0, {}] = P.byte_color()", "P.image(2, 2).pixel({}, 0)",
                      "P.hdri(2, 2)[{}, 0]", "P.depth_buffer(2, 2)[0, {}] = 1.0", "P.matrix()[{}, 0]",
                      "P.matrix()[0, {}] = 1.0"));

} // namespace pelarn::test
