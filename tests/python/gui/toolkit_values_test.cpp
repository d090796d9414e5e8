// Values the toolkit refuses with a critical message or a warning on standard error
// (a size below -1 or above 32767, a text holding a NUL) raise ValueError in every window class and change
// nothing; standard error stays clean. A number outside the range of an integer
// parameter raises OverflowError. Every text door takes and gives texts as names do.
#include <ostream>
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

// Every text a script hands a window crosses as names do: bytes that are not UTF-8,
// or the str with surrogate escapes they read as, read back as that str, and what
// names refuse is refused with ValueError at the set. What reads back is what was
// set, mnemonic marks and tabs included, whichever door of the control set it.
// Before, bytes were taken and reading them back raised UnicodeDecodeError, the str
// was a TypeError of the argument types, and a notebook page added as 'a&b' read 'ab'.
struct text_door {
    // Statements that make kept['w'].
    std::string make;
    // A statement that hands the window `text`.
    std::string set;
    // Reads the text back.
    std::string get;
};

void PrintTo(const text_door& door, std::ostream* out) { *out << door.set; }

text_door property_door(const std::string& make, const std::string& property)
{
    const std::string read = "kept['w']." + property;
    return {"kept['w'] = " + make, read + " = text", read};
}

// A door that makes a new window with the text: the old one goes once the new one
// is there, so a refused text leaves the old one in place.
text_door new_window_door(const std::string& make, const std::string& make_with_text, const std::string& get)
{
    return {"kept['w'] = " + make, "w = " + make_with_text + "; kept['w'].delete(); kept['w'] = w", get};
}

class text_door_fixture : public main_window_script_test {
protected:
    // Sets each text through the door, reads it back, and deletes the window.
    void expect_round_trip(const text_door& d)
    {
        SCOPED_TRACE(d.set);
        ASSERT_FALSE(run(d.make).raised) << d.make;
        pump_events();
        const gui_script_result r = run("for text in (b'caf\\xe9', 'caf\\udce9', 'caf\\xe9 \\U0001f3a8', 'a&b_c\\td',\n"
                                        "             b'\\xf4\\x90\\x80\\x80'):\n"
                                        "    " + d.set + "\n"
                                        "    print(ascii(" + d.get + "), end=' ')\n"
                                        "for text in ('\\ud800', 'caf\\udcc3\\udca9'):\n"
                                        "    try:\n"
                                        "        " + d.set + "\n"
                                        "    except ValueError as e:\n"
                                        "        print(str(e).split(': ', 1)[1].split(':')[0], end=', ')\n"
                                        "print(ascii(" + d.get + "), end='')\n");
        EXPECT_EQ(r.out, "'caf\\udce9' 'caf\\udce9' 'caf\\xe9 \\U0001f3a8' 'a&b_c\\td' '\\udcf4\\udc90\\udc80\\udc80' "
                         "a name cannot hold the lone surrogate U+D800, "
                         "a name cannot hold surrogate escapes of bytes that are UTF-8 text, "
                         "'\\udcf4\\udc90\\udc80\\udc80'")
            << r.err;
        pump_events();
        ASSERT_FALSE(run("w = kept.pop('w')\nif hasattr(w, 'delete'): w.delete()").raised);
        pump_events();
    }
};

class text_door_test : public text_door_fixture, public ::testing::WithParamInterface<text_door> {};

TEST_P(text_door_test, takes_what_names_take_and_gives_back_what_it_took) { expect_round_trip(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    labels, text_door_test,
    ::testing::Values(property_door("button.new(host, b'caf\\xe9')", "label"),
                      property_door("check_box.new(host, 'c')", "label"),
                      property_door("static_text.new(host, 's')", "label"),
                      property_door("static_box.new(host, 's')", "label"),
                      property_door("radio_box.new(host, 'r', ['a'])", "label"),
                      property_door("get_menu('extension').append('m')", "label"),
                      property_door("dialog.new()", "title"),
                      property_door("file_dialog.new()", "title"),
                      property_door("directory_dialog.new()", "message")));

// The other doors, a table per family walked in one test each: a window made and
// deleted per door costs little, a test fixture per door much more.
using text_doors_test = text_door_fixture;

TEST_F(text_doors_test, items_take_what_names_take_and_give_back_what_they_took)
{
    for (const text_door& d :
         {text_door{"kept['w'] = list_box.new(host)", "kept['w'].items = [text]", "kept['w'].items[0]"},
          text_door{"kept['w'] = combo_box.new(host, ['a'])", "kept['w'].item(0, text)", "kept['w'].item(0)"},
          text_door{"kept['w'] = combo_box.new(host, ['a'])",
                    "kept['w'].items = ['x', text]; kept['w'].selected_item = text", "kept['w'].selected_item"},
          text_door{"kept['w'] = list_box.new(host, multiple=True)",
                    "kept['w'].items = [text]; kept['w'].selected_indices = [0]", "kept['w'].selected_items[0]"},
          new_window_door("list_box.new(host)", "list_box.new(host, [text])", "kept['w'].item(0)"),
          new_window_door("combo_box.new(host, [])", "combo_box.new(host, [text])", "kept['w'].items[0]"),
          text_door{"kept['w'] = radio_box.new(host, 'r', ['a'])", "kept['w'].item(0, text)", "kept['w'].item(0)"},
          new_window_door("radio_box.new(host, 'r', ['a'])", "radio_box.new(host, 'r', ['a', text])",
                          "kept['w'].item(1)"),
          new_window_door("radio_box.new(host, 'r', ['a'])", "radio_box.new(host, text, ['a'])", "kept['w'].label")})
        expect_round_trip(d);
}

TEST_F(text_doors_test, pages_and_tree_items_take_what_names_take_and_give_back_what_they_took)
{
    const std::string book = "kept['w'] = notebook.new(host)\nkept['w'].size = size(200, 100)\n"
                             "kept['w'].add_page(panel.new(kept['w']), 'p')";
    const std::string tree = "kept['w'] = tree_ctrl.new(host)\nkept['i'] = kept['w'].add_root('r')";
    for (const text_door& d :
         {text_door{book, "kept['w'].add_page(panel.new(kept['w']), text)",
                     "kept['w'].page_text(kept['w'].page_count - 1)"},
          text_door{book, "kept['w'].insert_page(0, panel.new(kept['w']), text)", "kept['w'].page_text(0)"},
          text_door{book, "kept['w'].set_page_text(0, text)", "kept['w'].page_text(0)"},
          text_door{"kept['w'] = tree_ctrl.new(host)", "kept['i'] = kept['w'].add_root(text)",
                    "kept['w'].item_text(kept['i'])"},
          text_door{tree, "kept['j'] = kept['w'].add_item(kept['i'], text)", "kept['w'].item_text(kept['j'])"},
          text_door{tree + "\nkept['j'] = kept['w'].add_item(kept['i'], 'c')",
                    "kept['j'] = kept['w'].insert_item(kept['i'], kept['j'], text)", "kept['w'].item_text(kept['j'])"},
          text_door{tree, "kept['w'].set_item_text(kept['i'], text)", "kept['w'].item_text(kept['i'])"}})
        expect_round_trip(d);
}

TEST_F(text_doors_test, texts_and_wildcards_take_what_names_take_and_give_back_what_they_took)
{
    for (const text_door& d :
         {property_door("text_box.new(host)", "text"), property_door("text_box.new(host, True)", "text"),
          text_door{"kept['w'] = text_box.new(host)", "kept['w'].change_text(text)", "kept['w'].text"},
          text_door{"kept['w'] = text_box.new(host, True)", "kept['w'].change_text(text)", "kept['w'].text"},
          property_door("file_dialog.new()", "wildcard")})
        expect_round_trip(d);
}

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
