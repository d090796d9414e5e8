// Values the toolkit refuses with a critical message or a warning on standard error
// (a size below -1 or above 32767, a text holding a NUL) raise ValueError in every window class and change
// nothing; standard error stays clean. A number outside the range of an integer
// parameter raises OverflowError.
#include <string>

#include "python/gui/gui_script_test.h"
#include "python/integer_argument_check.h"
#include "python/gui/script_error.h"
#include "python/gui/script_main_window.h"
#include "support/test_helpers.h"

namespace pelarn::test {

struct refused_value {
    // Makes kept['w'].
    const char* make;
    const char* statement;
    // Reads what the statement would have changed.
    const char* check;
    const char* error;
};

class toolkit_values_test : public gui_script_test, public ::testing::WithParamInterface<refused_value> {};

TEST_P(toolkit_values_test, is_refused_and_changes_nothing)
{
    const refused_value& v = GetParam();
    stderr_capture captured;
    const gui_script_result made = run(v.make);
    ASSERT_FALSE(made.raised) << made.err;
    pump_events();
    const std::string before = value(v.check);
    EXPECT_EQ(without_source(raised_by(v.statement)), v.error) << v.statement;
    pump_events();
    EXPECT_EQ(value(v.check), before) << v.statement;
    ASSERT_FALSE(run("kept['w'].delete()").raised);
    pump_events();
    EXPECT_EQ(captured.text(), "") << v.statement;
}

const char nul_text[] = "ValueError: a text cannot hold a NUL character";
const char bad_size[] = "ValueError: invalid window size";

INSTANTIATE_TEST_SUITE_P(
    calls, toolkit_values_test,
    ::testing::Values(
        refused_value{"kept['w'] = button.new(host, 'b')", "kept['w'].size = size(-5, -5)", "kept['w'].size", bad_size},
        refused_value{"kept['w'] = panel.new(host)", "kept['w'].size = size(20, -2)", "kept['w'].size", bad_size},
        refused_value{"kept['w'] = dialog.new()", "kept['w'].size = size(-3, 100)", "kept['w'].size", bad_size},
        refused_value{"kept['w'] = dialog.new()\nkept['w'].shown = True", "kept['w'].size = size(40000, 100)",
                      "kept['w'].size", bad_size},
        refused_value{"kept['w'] = button.new(host, 'b')", "kept['w'].min_size = size(-5, -5)", "kept['w'].min_size",
                      bad_size},
        refused_value{"kept['w'] = text_box.new(host, True)\nkept['w'].change_text('kept')",
                      "kept['w'].change_text('a\\x00b')", "kept['w'].text", nul_text},
        refused_value{"kept['w'] = text_box.new(host)\nkept['w'].change_text('kept')", "kept['w'].text = 'a\\x00b'",
                      "kept['w'].text", nul_text},
        refused_value{"kept['w'] = button.new(host, 'b')", "kept['w'].label = '\\x00'", "kept['w'].label", nul_text},
        refused_value{"kept['w'] = check_box.new(host, 'c')", "kept['w'].label = 'a\\x00'", "kept['w'].label",
                      nul_text},
        refused_value{"kept['w'] = static_text.new(host, 's')", "kept['w'].label = 'a\\x00'", "kept['w'].label",
                      nul_text},
        refused_value{"kept['w'] = dialog.new()", "kept['w'].title = 'a\\x00b'", "kept['w'].title", nul_text},
        refused_value{"kept['w'] = list_box.new(host, ['a'])", "kept['w'].items = ['b', 'c\\x00']",
                      "kept['w'].items", nul_text},
        refused_value{"kept['w'] = combo_box.new(host, ['a'])", "kept['w'].item(0, 'x\\x00')", "kept['w'].items",
                      nul_text},
        refused_value{"kept['w'] = notebook.new(host)\nkept['w'].size = size(200, 100)\n"
                      "kept['w'].add_page(panel.new(kept['w']), 'p')",
                      "kept['w'].set_page_text(0, 'a\\x00')", "kept['w'].page_text(0)", nul_text},
        refused_value{"kept['w'] = tree_ctrl.new(host)\nkept['w'].size = size(200, 100)\nkept['w'].add_root('r')", "kept['w'].add_root('\\x00')",
                      "kept['w'].count", nul_text}));

// Labels and titles cross as names do: bytes that are not UTF-8, or the str with
// surrogate escapes they read as, read back as that str, and what names refuse is
// refused. Before, b'caf\xe9' was taken and reading it back raised UnicodeDecodeError.
struct text_property {
    const char* make;
    const char* property;
};

class text_property_test : public main_window_script_test, public ::testing::WithParamInterface<text_property> {};

TEST_P(text_property_test, takes_what_names_take_and_gives_back_what_it_took)
{
    const text_property& p = GetParam();
    ASSERT_FALSE(run(std::string("kept['w'] = ") + p.make).raised);
    const std::string property = std::string("kept['w'].") + p.property;
    const gui_script_result r = run("for text in (b'caf\\xe9', 'caf\\udce9', 'caf\\xe9 \\U0001f3a8', b'\\xf4\\x90\\x80\\x80'):\n"
                                    "    " + property + " = text\n"
                                    "    print(ascii(" + property + "), end=' ')\n"
                                    "for text in ('\\ud800', 'caf\\udcc3\\udca9'):\n"
                                    "    try:\n"
                                    "        " + property + " = text\n"
                                    "    except ValueError as e:\n"
                                    "        print(str(e).split(': ', 1)[1].split(':')[0], end=', ')\n"
                                    "print(ascii(" + property + "), end='')\n");
    EXPECT_EQ(r.out, "'caf\\udce9' 'caf\\udce9' 'caf\\xe9 \\U0001f3a8' '\\udcf4\\udc90\\udc80\\udc80' "
                     "a name cannot hold the lone surrogate U+D800, "
                     "a name cannot hold surrogate escapes of bytes that are UTF-8 text, "
                     "'\\udcf4\\udc90\\udc80\\udc80'")
        << r.err;
    pump_events();
    ASSERT_FALSE(run("w = kept.pop('w')\nif hasattr(w, 'delete'): w.delete()").raised);
    pump_events();
}

INSTANTIATE_TEST_SUITE_P(
    properties, text_property_test,
    ::testing::Values(text_property{"button.new(host, b'caf\\xe9')", "label"},
                      text_property{"check_box.new(host, 'c')", "label"},
                      text_property{"static_text.new(host, 's')", "label"},
                      text_property{"static_box.new(host, 's')", "label"},
                      text_property{"radio_box.new(host, 'r', ['a'])", "label"},
                      text_property{"get_menu('extension').append('m')", "label"},
                      text_property{"dialog.new()", "title"},
                      text_property{"file_dialog.new()", "title"},
                      text_property{"directory_dialog.new()", "message"}));

class integer_argument_test : public gui_script_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(integer_argument_test, beyond_the_parameters_range_raises_overflow_error_and_a_str_type_error)
{
    expect_integer_argument_errors(std::string(GetParam()),
                                   [](const std::string& statement) { return raised_by(statement); });
}

INSTANTIATE_TEST_SUITE_P(
    parameters, integer_argument_test,
    ::testing::Values("timer.new().start({}, True)", "combo_box.new(host, ['a']).item({})",
                      "button.new(host, 'b', id={})", "progress_bar.new(host).range = {}",
                      "notebook.new(host).page_text({})"));

} // namespace pelarn::test
