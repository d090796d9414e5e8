// The Python class and text of the errors of the image, tone curve and renderer
// classes: std::out_of_range reaches scripts as IndexError, std::invalid_argument as
// ValueError and every other standard exception (std::range_error and
// std::overflow_error included) as RuntimeError. A number outside the range of an
// integer parameter raises OverflowError.
#include <string>

#include "python/integer_argument_check.h"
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
                      "U.box_mesh(P.vector(), P.vector(1, 1, 1), 1, {}, 1)"));

} // namespace pelarn::test
