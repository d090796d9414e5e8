// The text editor's window: keys, mouse, clipboard, scrolling and drawing.
#include "controls/text_editor.h"

#include <gtest/gtest.h>
#include <wx/caret.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "controls/text_position_printer.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

// The key and mouse helpers hand made-up events straight to the editor's handlers, so most tests
// need neither focus nor a real pointer. Positions are given column first, then line.
class text_editor_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        frame = new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(30, 30), wxSize(500, 400));
        // A frame stretches its sole child over its client area. The panel takes that role, so the
        // editor keeps its 300 by 200 size.
        auto* host = new wxPanel(frame);
        editor = new text_editor(host, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
        // Up and down moves go by pixel column, so the tests that expect exact columns need
        // characters of equal width.
        editor->set_font(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
        frame->Show();
        test::pump_events();
    }

    void TearDown() override
    {
        // Destroying a frame queues it for deletion, which the event loop carries out later
        // together with the child windows. Pumping lets that happen before the next test builds
        // its own frame.
        frame->Destroy();
        test::pump_events();
    }

    text_buffer& text() { return editor->buffer(); }

    // A key as the toolkit delivers it: key-down, then (for a character) the char event.
    void key(int code, int modifiers = wxMOD_NONE, wxChar unicode = WXK_NONE)
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.m_uniChar = unicode;
        down.SetEventObject(editor);
        down.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        down.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        editor->HandleWindowEvent(down);
        // The char event is a copy of the key-down and is sent even if the key-down was handled.
        // An editor that acted on both would insert or move twice.
        wxKeyEvent ch(down);
        ch.SetEventType(wxEVT_CHAR);
        editor->HandleWindowEvent(ch);
    }

    void type(const wxString& characters)
    {
        // Characters beyond ASCII have no key code, so they travel in the Unicode field alone.
        for (wxUniChar c : characters)
            key(c.GetValue() < 128 ? int(c.GetValue()) : WXK_NONE, wxMOD_NONE, wxChar(c.GetValue()));
    }

    void mouse(wxEventType type, const text_position& at)
    {
        wxMouseEvent event(type);
        // Two pixels down puts the point inside the line rather than on its upper edge.
        event.SetPosition(editor->position_to_point(at) + wxPoint(0, 2));
        event.SetEventObject(editor);
        // Motion counts as a drag while the button is down, so the flag is cleared just for the
        // release.
        event.m_leftDown = type != wxEVT_LEFT_UP;
        editor->HandleWindowEvent(event);
    }

    void fill_lines(int count)
    {
        wxString many;
        for (int i = 0; i < count; ++i)
            many << "line " << i << "\n";
        // Each piece ends in a newline, so the buffer ends up with count + 1 lines, the last one
        // empty.
        text().insert_text(many, text_position(0, 0));
    }

    wxFrame* frame = nullptr;
    text_editor* editor = nullptr;
};

TEST_F(text_editor_test, a_new_editor_is_empty_and_takes_tab_and_enter)
{
    // The empty buffer holds one empty line, and get_text ends every line with a newline.
    EXPECT_EQ(text().get_text(), "\n");
    // Without this style the toolkit may use Tab and Enter for moving between controls instead of
    // passing them on.
    EXPECT_TRUE(editor->HasFlag(wxWANTS_CHARS));
    ASSERT_NE(editor->GetCaret(), nullptr);
    EXPECT_EQ(editor->GetCaret()->GetSize().y, editor->layout().line_height());
}

TEST_F(text_editor_test, typed_keys_act_once_and_control_characters_are_not_text)
{
    type(wxString::FromUTF8("ab\xC3\xA4"));
    key(WXK_TAB, wxMOD_NONE, '\t');
    key(WXK_RETURN, wxMOD_NONE, '\r');
    // Ctrl+A arrives as character 1. It must not be inserted, and the expected text also shows
    // that the following "c" replaces nothing.
    key('A', wxMOD_CONTROL, 1);
    type("c");
    EXPECT_EQ(text().get_text(), wxString::FromUTF8("ab\xC3\xA4\t\nc\n"));
    EXPECT_EQ(text().caret(), text_position(1, 1));

    // The first Backspace deletes "c", the second joins the empty line to the one above. Home then
    // goes to column 0, where Delete removes "a"; its character code 127 must not end up in the
    // text.
    key(WXK_BACK, wxMOD_NONE, 8);
    key(WXK_BACK, wxMOD_NONE, 8);
    key(WXK_HOME);
    key(WXK_DELETE, wxMOD_NONE, 127);
    EXPECT_EQ(text().get_text(), wxString::FromUTF8("b\xC3\xA4\t\n"));
    // One undo takes back the Delete alone, not the Backspaces before it.
    EXPECT_TRUE(text().undo());
    EXPECT_EQ(text().get_text(), wxString::FromUTF8("ab\xC3\xA4\t\n"));
}

TEST_F(text_editor_test, each_shift_move_selects_only_its_own_span)
{
    type("abcdef");
    key(WXK_HOME);
    key(WXK_RIGHT, wxMOD_SHIFT);
    key(WXK_RIGHT, wxMOD_SHIFT);
    // The second move selects from 1 to 2, not from 0 to 2: a shifted move starts a new selection
    // at the caret instead of extending the old one.
    EXPECT_EQ(text().selection_begin(), text_position(1, 0));
    EXPECT_EQ(text().selection_end(), text_position(2, 0));
    key(WXK_RIGHT);
    EXPECT_FALSE(text().has_selection());
}

TEST_F(text_editor_test, ctrl_arrows_move_by_words)
{
    type("abc(def");
    key(WXK_HOME);
    key(WXK_RIGHT, wxMOD_CONTROL);
    // The first jump stops before the bracket at column 3. The next passes both the bracket and
    // "def" to reach 7, and the jump left returns to 3 rather than 4.
    EXPECT_EQ(text().caret(), text_position(3, 0));
    key(WXK_NUMPAD_RIGHT, wxMOD_CONTROL);
    EXPECT_EQ(text().caret(), text_position(7, 0));
    key(WXK_LEFT, wxMOD_CONTROL);
    EXPECT_EQ(text().caret(), text_position(3, 0));
}

TEST_F(text_editor_test, up_and_down_keep_the_column_on_a_fixed_width_font)
{
    text().insert_text("abcdef\nab\nabcdef", text_position(0, 0));
    text().set_caret(text_position(4, 0));
    key(WXK_DOWN);
    // Column 4 is cut to 2 by the short line, and the wider column is not remembered: further
    // moves stay at 2, even back on the first line.
    EXPECT_EQ(text().caret(), text_position(2, 1));
    key(WXK_DOWN);
    EXPECT_EQ(text().caret(), text_position(2, 2));
    key(WXK_UP);
    key(WXK_UP);
    EXPECT_EQ(text().caret(), text_position(2, 0));
}

TEST_F(text_editor_test, a_drag_selects_and_typing_replaces_the_selection)
{
    text().insert_text("hello world", text_position(0, 0));
    mouse(wxEVT_LEFT_DOWN, text_position(0, 0));
    mouse(wxEVT_MOTION, text_position(5, 0));
    mouse(wxEVT_LEFT_UP, text_position(5, 0));
    EXPECT_EQ(text().caret(), text_position(5, 0));
    EXPECT_EQ(text().selected_text(), "hello");
    EXPECT_FALSE(editor->HasCapture());

    type("X");
    EXPECT_EQ(text().line(0), "X world");
    // A single undo restores the replaced word and removes the X, so both belong to one step.
    text().undo();
    EXPECT_EQ(text().line(0), "hello world");
    EXPECT_EQ(text().caret(), text_position(5, 0));
}

TEST_F(text_editor_test, copy_and_paste_go_through_the_clipboard)
{
    text().insert_text("one two", text_position(0, 0));
    text().set_selection(text_position(0, 0), text_position(3, 0));
    editor->copy();
    text().move_to_text_end();
    editor->paste();
    EXPECT_EQ(text().line(0), "one twoone");

    text().set_selection(text_position(0, 0), text_position(4, 0));
    editor->cut();
    EXPECT_EQ(text().line(0), "twoone");
    text().move_to_text_end();
    editor->paste();
    // The selection end is exclusive: columns 0 to 4 hold "one " with its space, which shows up
    // again at the end here.
    EXPECT_EQ(text().line(0), "twooneone ");
}

TEST_F(text_editor_test, the_view_follows_the_caret_and_pages_turn)
{
    fill_lines(200);
    // Integer division drops a partly visible line at the bottom.
    const int lines_in_view = editor->GetClientSize().y / editor->layout().line_height();
    ASSERT_GT(lines_in_view, 3);
    EXPECT_EQ(editor->first_visible_line(), 0);

    key(WXK_PAGEDOWN);
    EXPECT_EQ(text().caret().line, lines_in_view + 1);
    EXPECT_EQ(editor->first_visible_line(), lines_in_view + 1);
    key(WXK_PAGEDOWN);
    EXPECT_EQ(text().caret().line, 2 * lines_in_view + 2);

    // Back to the line before the view; it becomes the last whole line in view.
    key(WXK_PAGEUP);
    EXPECT_EQ(text().caret().line, 2 * lines_in_view + 1);
    EXPECT_EQ(editor->first_visible_line(), lines_in_view + 2);

    key(WXK_END);
    EXPECT_EQ(text().caret(), text_position(0, 200));
    EXPECT_GE(editor->last_visible_line(), 199);
    // The point is relative to the window, so it must follow the scrolling to match the caret.
    EXPECT_EQ(editor->position_to_point(text().caret()), editor->GetCaret()->GetPosition());
    key(WXK_HOME);
    EXPECT_EQ(editor->first_visible_line(), 0);
}

TEST_F(text_editor_test, a_larger_font_makes_taller_lines_and_caret)
{
    const int before = editor->layout().line_height();
    editor->set_font(wxFontInfo(24).Family(wxFONTFAMILY_TELETYPE));
    EXPECT_GT(editor->layout().line_height(), before);
    EXPECT_EQ(editor->GetCaret()->GetSize().y, editor->layout().line_height());
    fill_lines(30);
    // Thirty filled lines plus the empty last one.
    EXPECT_EQ(editor->GetVirtualSize().y, 31 * editor->layout().line_height());
}

TEST_F(text_editor_test, the_context_menu_event_goes_no_further)
{
    bool reached_frame = false;
    frame->Bind(wxEVT_CONTEXT_MENU, [&reached_frame](wxContextMenuEvent&) { reached_frame = true; });
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, editor->GetId(), wxPoint(5, 5));
    event.SetEventObject(editor);
    // Context menu events climb to parent windows unless a handler consumes them, so the frame
    // would see this one if the editor skipped it.
    editor->HandleWindowEvent(event);
    EXPECT_FALSE(reached_frame);
}

TEST_F(text_editor_test, real_typing_reaches_the_focused_editor)
{
    // Without a window manager keys go to the window under the pointer.
    wxUIActionSimulator sim;
    sim.MouseMove(editor->GetScreenPosition() + wxPoint(20, 20));
    test::pump_events();
    sim.MouseClick();
    ASSERT_TRUE(test::pump_until([this] { return editor->HasFocus(); }));
    test::pump_events();
    EXPECT_TRUE(editor->GetCaret()->IsVisible());
    sim.Text("hi");
    sim.Char(WXK_RETURN);
    // Return is the last key sent, so a second line means the letters before it have arrived too.
    ASSERT_TRUE(test::pump_until([this] { return text().line_count() == 2; }));
    EXPECT_EQ(text().get_text(), "hi\n\n");
}

} // namespace
} // namespace pelarn
