/*
 * Drives a number_box through its public calls, simulated typing and hand-built key events, and
 * checks the text it shows, the number it reads back and the change events it sends. The fixture
 * puts a fresh box on the panel before each test, and two parameterized fixtures feed it tables of
 * values to format and texts to parse. Events are counted on the panel, so a commit counts once it
 * has travelled up from the box. Several tests rely on the box remembering its text at focus gain,
 * so the order of setting text, taking focus and starting the counter matters.
 */
#include "controls/number_box.h"

#include <ostream>

#include <wx/sizer.h>

#include "controls/controls_test_fixture.h"

namespace pelarn {
namespace {

class number_box_test : public test::controls_test {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since panel is the parent of the new box and its sizer
        // takes the box.
        controls_test::SetUp();
        box = new number_box(panel, wxID_ANY, wxDefaultPosition, wxSize(60, 18), 0, wxT("text"));
        panel->GetSizer()->Add(box, 0, wxALL, 4);
        layout();
    }

    // The std::string copies the bytes before the temporary UTF-8 buffer dies at the end of the
    // return statement.
    std::string text() const { return box->GetValue().utf8_str().data(); }

    number_box* box = nullptr;
};

TEST_F(number_box_test, starts_at_text_0_and_set_value_writes_two_decimals)
{
    test::command_counter events(panel, number_box_value_changed_event);
    // The starting "0" has no decimals although the precision is already 2: formatting begins with
    // the first set_value.
    EXPECT_EQ(text(), "0");
    EXPECT_EQ(box->precision(), 2);
    box->set_value(0.0f);
    EXPECT_EQ(text(), "0.00");
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(events.last_string, "0.00");
    EXPECT_EQ(events.last_id, box->GetId());
}

struct format_case {
    float value;
    int precision;
    const char* text;
};
// GoogleTest finds this by argument type and uses it to name the case in failure messages.
void PrintTo(const format_case& c, std::ostream* os) { *os << c.value << " at " << c.precision; }

class number_box_format_test : public number_box_test,
                               public ::testing::WithParamInterface<format_case> {};

TEST_P(number_box_format_test, writes_fixed_decimals)
{
    // Precision goes first, because set_precision rewrites from the shown text: a value set before
    // it would already be cut to two decimals.
    box->set_precision(GetParam().precision);
    box->set_value(GetParam().value);
    EXPECT_EQ(text(), GetParam().text);
}

// The sign depends on the rounded result: -0.004 at two decimals rounds to zero and loses its
// minus, while -0.006 rounds to -0.01 and keeps it.
INSTANTIATE_TEST_SUITE_P(values, number_box_format_test, ::testing::Values(
    format_case{1.23456f, 2, "1.23"},
    format_case{80.0f, 0, "80"},
    format_case{-2.5f, 1, "-2.5"},
    format_case{0.5f, 3, "0.500"},
    // Zero has no sign, however it was reached.
    format_case{-0.0f, 2, "0.00"},
    format_case{-0.004f, 2, "0.00"},
    format_case{-0.4f, 0, "0"},
    format_case{-0.006f, 2, "-0.01"}));

struct parse_case {
    const char* text;
    float value;
};
void PrintTo(const parse_case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class number_box_parse_test : public number_box_test,
                              public ::testing::WithParamInterface<parse_case> {};

TEST_P(number_box_parse_test, reads_the_leading_number)
{
    box->ChangeValue(wxString::FromUTF8(GetParam().text));
    EXPECT_FLOAT_EQ(box->value(), GetParam().value);
}

// Leading blanks are skipped, the number ends at the first character that does not fit, and a text
// without digits reads as 0.
INSTANTIATE_TEST_SUITE_P(texts, number_box_parse_test, ::testing::Values(
    parse_case{"1.5abc", 1.5f},
    parse_case{"  2.25", 2.25f},
    parse_case{"-3", -3.0f},
    parse_case{"+.5", 0.5f},
    parse_case{"abc", 0.0f},
    parse_case{"", 0.0f},
    parse_case{"-", 0.0f}));

TEST_F(number_box_test, set_value_announces_also_an_unchanged_text)
{
    test::command_counter events(panel, number_box_value_changed_event);
    box->set_value(1.0f);
    box->set_value(1.0f);
    EXPECT_EQ(events.count, 2);
}

TEST_F(number_box_test, set_precision_rewrites_only_when_new)
{
    box->set_value(1.23456f);
    // Counting starts after set_value, whose own event would otherwise be included.
    test::command_counter events(panel, number_box_value_changed_event);
    box->set_precision(2);
    EXPECT_EQ(events.count, 0);
    box->set_precision(4);
    EXPECT_EQ(text(), "1.2300");  // rewritten from the shown value, not the one set
    EXPECT_EQ(events.count, 1);
}

TEST_F(number_box_test, typing_and_enter_commit_and_leaving_commits_again)
{
    focus(box);
    // With the "0" selected, the first typed character replaces it instead of joining it.
    box->SelectAll();
    test::command_counter events(panel, number_box_value_changed_event);
    type("1.5");
    EXPECT_EQ(text(), "1.5");
    EXPECT_EQ(events.count, 0);
    press_key(WXK_RETURN);
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(events.last_string, "1.5");
    // The text at focus gain was "0": leaving commits once more.
    click_elsewhere();
    EXPECT_EQ(events.count, 2);
    EXPECT_FLOAT_EQ(box->value(), 1.5f);
}

TEST_F(number_box_test, leaving_an_unchanged_field_commits_nothing)
{
    // The text is set before focus, so 4.25 is what the box compares with on leaving. Set
    // afterwards, it would count as an edit.
    box->ChangeValue(wxT("4.25"));
    focus(box);
    test::command_counter events(panel, number_box_value_changed_event);
    click_elsewhere();
    EXPECT_EQ(events.count, 0);
}

TEST_F(number_box_test, typing_keeps_only_number_characters_and_editing_keys)
{
    focus(box);
    box->SelectAll();
    // Of these characters 1, 2, the point and 5 get through; both letters e, the comma, the blank
    // and the a are dropped, which leaves "12.5".
    type("1e,E2 a.5");
    EXPECT_EQ(text(), "12.5");
    // The caret moves between the point and the 5, so Backspace removes the point.
    press_key(WXK_LEFT);
    press_key(WXK_BACK);
    EXPECT_EQ(text(), "125");
    press_key(WXK_HOME);
    press_key(WXK_DELETE);
    EXPECT_EQ(text(), "25");
    // The caret is still at the start after Delete. The filter judges single characters, not
    // whether the whole text is a number, so "-+25" is accepted.
    type("-+");
    EXPECT_EQ(text(), "-+25");
}

struct key_case {
    const char* what;
    int key_code;
    wxChar unicode;
    bool passes;
};
void PrintTo(const key_case& c, std::ostream* os) { *os << c.what; }

class number_box_key_test : public number_box_test, public ::testing::WithParamInterface<key_case> {};

// A key that passes is skipped by the box, so the toolkit inserts or acts on it;
// a swallowed one is handled and goes no further.
TEST_P(number_box_key_test, filters_character_events)
{
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = GetParam().key_code;
    key.m_uniChar = GetParam().unicode;
    key.SetEventObject(box);
    // ProcessWindowEvent returns false when the handlers skipped the event, hence the negation
    // below.
    const bool handled = box->ProcessWindowEvent(key);
    EXPECT_EQ(!handled, GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(keys, number_box_key_test, ::testing::Values(
    key_case{"digit", '7', '7', true},
    key_case{"plus", '+', '+', true},
    key_case{"minus", '-', '-', true},
    key_case{"point", '.', '.', true},
    key_case{"letter e", 'e', 'e', false},
    key_case{"letter E", 'E', 'E', false},
    key_case{"comma", ',', ',', false},
    key_case{"blank", ' ', ' ', false},
    key_case{"Latin-1 letter", 0xe9, 0xe9, false},
    key_case{"Japanese letter", WXK_NONE, 0x3042, false},
    key_case{"fullwidth digit", WXK_NONE, 0xff11, false},
    key_case{"Backspace", WXK_BACK, WXK_BACK, true},
    key_case{"Tab", WXK_TAB, WXK_TAB, true},
    key_case{"Delete", WXK_DELETE, WXK_DELETE, true},
    key_case{"Ctrl+A", 1, 1, true},
    key_case{"left arrow", WXK_LEFT, WXK_NONE, true},
    key_case{"Home", WXK_HOME, WXK_NONE, true},
    key_case{"F2", WXK_F2, WXK_NONE, true}),
    [](const ::testing::TestParamInfo<key_case>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "Ctrl+A"
        // becomes "Ctrl_A". The names must also stay distinct after the replacement.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(number_box_test, enter_commits_and_passes_on)
{
    test::command_counter events(panel, number_box_value_changed_event);
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = WXK_RETURN;
    key.m_uniChar = WXK_RETURN;
    key.SetEventObject(box);
    EXPECT_FALSE(box->ProcessWindowEvent(key));  // skipped: the dialog's default button may act
    EXPECT_EQ(events.count, 1);
}

} // namespace
} // namespace pelarn
