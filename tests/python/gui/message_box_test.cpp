// The message box scripts show: its defaults, the answer it returns, and the button
// sets the toolkit cannot show, refused before anything is shown.
#include "app/ui/modal_answers.h"
#include "python/gui/gui_script_test.h"

namespace pelarn::test {

class message_box_test : public gui_script_test {};

TEST_F(message_box_test, shows_the_message_and_returns_the_answer)
{
    modal_answers answers;
    answers.message_answers = {wxID_OK, wxID_NO, wxID_CANCEL};
    EXPECT_EQ(value("message_box('hello') == msgbox_buttons.ok"), "True");
    EXPECT_EQ(value("message_box('q', 'Title', msgbox_buttons.yes_no, 0) == msgbox_buttons.no"), "True");
    EXPECT_EQ(value("message_box(message='q', caption='C', buttons=msgbox_buttons.yes_no_cancel,"
                    " icon=msgbox_icon.question) == msgbox_buttons.cancel"),
              "True");
    EXPECT_EQ(answers.messages, (std::vector<std::string>{"hello", "q", "q"}));
    EXPECT_EQ(answers.titles, (std::vector<std::string>{"Message", "Title", "C"}));
}

// The message and the caption cross as names do: bytes that are not UTF-8 and the str
// with surrogate escapes they read as show alike, a str no name can hold is refused.
TEST_F(message_box_test, message_and_caption_take_what_names_take)
{
    modal_answers answers;
    EXPECT_EQ(value("(message_box(b'caf\\xe9', 'caf\\udce9'), message_box('caf\\udce9', bytearray(b'caf\\xe9')),"
                    " message_box('caf\\xe9', 'caf\\xe9')) == (msgbox_buttons.ok,) * 3"),
              "True");
    ASSERT_EQ(answers.messages.size(), 3u);
    // The byte that is no text is shown as the replacement character.
    EXPECT_EQ(answers.messages[0], "caf\xef\xbf\xbd");
    EXPECT_EQ(answers.messages[0], answers.messages[1]);
    EXPECT_EQ(answers.titles, (std::vector<std::string>{answers.messages[0], answers.messages[0], "caf\xc3\xa9"}));
    EXPECT_EQ(answers.messages[2], "caf\xc3\xa9");
    EXPECT_NE(answers.messages[0], answers.messages[2]);
    // A NUL would end the text the box shows: refused as every window text refuses it.
    for (const char* statement : {"message_box('\\ud800')", "message_box('m', 'caf\\udcc3\\udca9')",
                                  "message_box('a\\0b')", "message_box('m', b'a\\0b')"})
        EXPECT_EQ(raised_by(statement).rfind("ValueError: ", 0), 0u) << statement << ": " << raised_by(statement);
    EXPECT_EQ(answers.messages.size(), 3u);
}

TEST_F(message_box_test, button_sets_the_toolkit_cannot_show_are_refused)
{
    modal_answers answers;
    for (const char* statement :
         {"message_box('m', 'c', msgbox_buttons.yes)", "message_box('m', 'c', msgbox_buttons.no)",
          "message_box('m', 'c', msgbox_buttons.cancel)", "message_box('m', 'c', msgbox_buttons.ok | msgbox_buttons.yes)",
          "message_box('m', 'c', 0)", "message_box('m', 'c', 4, msgbox_icon.error | msgbox_icon.question)",
          "message_box('m', 'c', 4, 1)"})
        EXPECT_EQ(raised_by(statement).rfind("ValueError", 0), 0u) << statement << ": " << raised_by(statement);
    EXPECT_EQ(raised_by("message_box(3)").rfind("TypeError", 0), 0u);
    EXPECT_TRUE(answers.messages.empty());
}

} // namespace pelarn::test
