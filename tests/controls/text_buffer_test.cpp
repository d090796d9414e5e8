// The editing model of the text editor, without any window.
#include "controls/text_buffer.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "controls/text_position_printer.h"

namespace pelarn {

namespace {

// Returns the lines without their breaks, so that one comparison covers both the contents and the
// way the text is split.
std::vector<std::string> lines_of(const text_buffer& text)
{
    std::vector<std::string> lines;
    for (int i = 0; i < text.line_count(); ++i)
        lines.emplace_back(text.line(i).utf8_str());
    return lines;
}

class text_buffer_test : public ::testing::Test {
protected:
    void SetUp() override { test::fail_on_wx_asserts(); }

    // Fills the buffer without recording history.
    void set_text(const char* text)
    {
        // insert_text changes the buffer directly instead of through a command, so tests start
        // with an empty history. It also leaves the caret at the start, on which the word move
        // test relies.
        buffer.clear();
        buffer.insert_text(wxString::FromUTF8(text), text_position(0, 0));
    }

    text_buffer buffer;
};

TEST_F(text_buffer_test, a_new_buffer_holds_one_empty_line_and_no_history)
{
    EXPECT_EQ(buffer.line_count(), 1);
    // get_text ends the last line with a break too, so even an empty buffer gives one.
    EXPECT_EQ(buffer.get_text(), "\n");
    EXPECT_EQ(buffer.caret(), text_position(0, 0));
    EXPECT_FALSE(buffer.has_selection());
    EXPECT_FALSE(buffer.undo());
    EXPECT_FALSE(buffer.redo());
}

TEST_F(text_buffer_test, insert_text_turns_every_line_break_kind_into_lines)
{
    const text_position end = buffer.insert_text("a\r\nb\rc", text_position(0, 0));
    EXPECT_EQ(lines_of(buffer), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(end, text_position(1, 2));
    EXPECT_EQ(buffer.get_text(), "a\nb\nc\n");
}

TEST_F(text_buffer_test, insert_text_in_the_middle_of_a_line_keeps_its_tail_after_the_insertion)
{
    set_text("head tail");
    // Column 5 is just before "tail". The first line keeps "head " and gains "1", the second
    // becomes "2" plus the old tail, and the result points between those two.
    const text_position end = buffer.insert_text("1\n2", text_position(5, 0));
    EXPECT_EQ(lines_of(buffer), (std::vector<std::string>{"head 1", "2tail"}));
    EXPECT_EQ(end, text_position(1, 1));
}

TEST_F(text_buffer_test, move_right_crosses_line_ends_and_stops_at_the_end_of_the_text)
{
    set_text("ab\nc");
    buffer.set_caret(text_position(2, 0));
    buffer.move_right();
    EXPECT_EQ(buffer.caret(), text_position(0, 1));
    buffer.move_to_text_end();
    buffer.move_right();
    EXPECT_EQ(buffer.caret(), text_position(1, 1));
    buffer.move_left();
    buffer.move_left();
    EXPECT_EQ(buffer.caret(), text_position(2, 0));
    buffer.move_to_text_begin();
    buffer.move_left();
    EXPECT_EQ(buffer.caret(), text_position(0, 0));
}

TEST_F(text_buffer_test, delete_forward_at_the_end_of_the_text_records_nothing)
{
    set_text("ab");
    buffer.move_to_text_end();
    // Nothing follows the caret, so no command is recorded; otherwise the user would get an undo
    // step without visible effect.
    buffer.delete_forward();
    EXPECT_EQ(buffer.history_size(), 0);
    EXPECT_EQ(buffer.get_text(), "ab\n");
}

TEST_F(text_buffer_test, typing_over_a_selection_is_one_undo_step)
{
    set_text("hello world");
    // The caret has to be set first, because set_caret clears the selection.
    buffer.set_caret(text_position(5, 0));
    buffer.set_selection(text_position(0, 0), text_position(5, 0));
    buffer.type_text("X");
    EXPECT_EQ(buffer.line(0), "X world");
    EXPECT_EQ(buffer.caret(), text_position(1, 0));
    // Removing "hello" and inserting "X" form a single command, so one undo restores the text and
    // a second finds nothing.
    EXPECT_EQ(buffer.history_size(), 1);

    EXPECT_TRUE(buffer.undo());
    EXPECT_EQ(buffer.line(0), "hello world");
    EXPECT_EQ(buffer.caret(), text_position(5, 0));
    EXPECT_FALSE(buffer.undo());

    EXPECT_TRUE(buffer.redo());
    EXPECT_EQ(buffer.line(0), "X world");
    EXPECT_FALSE(buffer.redo());
}

TEST_F(text_buffer_test, consecutive_keystrokes_are_undone_one_by_one)
{
    for (char c : std::string("abc"))
        buffer.type_char(c);
    buffer.type_text("\n");
    EXPECT_EQ(buffer.get_text(), "abc\n\n");
    // Three letters and the break make four commands. The first undo takes back only the break,
    // the second only the "c".
    EXPECT_EQ(buffer.history_size(), 4);
    EXPECT_TRUE(buffer.undo());
    EXPECT_EQ(buffer.get_text(), "abc\n");
    EXPECT_EQ(buffer.caret(), text_position(3, 0));
    EXPECT_TRUE(buffer.undo());
    EXPECT_EQ(buffer.get_text(), "ab\n");
    EXPECT_EQ(buffer.caret(), text_position(2, 0));
}

TEST_F(text_buffer_test, a_new_edit_drops_the_redo_tail)
{
    buffer.type_char('a');
    buffer.type_char('b');
    buffer.undo();
    // At this point "a" is applied and "b" is undone. Typing "c" discards "b", which leaves two
    // commands and nothing to redo.
    buffer.type_char('c');
    EXPECT_EQ(buffer.get_text(), "ac\n");
    EXPECT_FALSE(buffer.redo());
    EXPECT_EQ(buffer.history_size(), 2);
}

TEST_F(text_buffer_test, the_history_keeps_the_newest_hundred_edits)
{
    for (int i = 0; i < 101; ++i)
        buffer.type_char('x');
    EXPECT_EQ(buffer.history_size(), 100);
    // The index is that of the last applied command, counted from 0. With 101 edits the oldest
    // command is dropped, so after 100 undos its "x" remains in the text.
    EXPECT_EQ(buffer.history_index(), 99);
    int undone = 0;
    while (buffer.undo())
        ++undone;
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(buffer.get_text(), "x\n");
}

TEST_F(text_buffer_test, delete_backward_joins_lines_and_undo_restores_them)
{
    set_text("ab\ncd");
    buffer.set_caret(text_position(0, 1));
    buffer.delete_backward();
    EXPECT_EQ(lines_of(buffer), std::vector<std::string>{"abcd"});
    // The caret goes to the joint, column 2, which is the length of "ab".
    EXPECT_EQ(buffer.caret(), text_position(2, 0));
    buffer.undo();
    EXPECT_EQ(lines_of(buffer), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(buffer.caret(), text_position(0, 1));

    buffer.move_to_text_begin();
    buffer.delete_backward();
    // The undo had already brought the index to -1, meaning that no command is applied; a
    // backspace at the start of the text has to leave it there.
    EXPECT_EQ(buffer.history_index(), -1);
}

TEST_F(text_buffer_test, delete_removes_the_selection_across_lines)
{
    set_text("one\ntwo\nthree");
    // The ends are given in reverse order. Between them lie "ne", "two" and "thr", so "o" and "ee"
    // are joined.
    buffer.set_selection(text_position(3, 2), text_position(1, 0));
    buffer.delete_forward();
    EXPECT_EQ(lines_of(buffer), std::vector<std::string>{"oee"});
    EXPECT_EQ(buffer.caret(), text_position(1, 0));
    buffer.undo();
    EXPECT_EQ(buffer.get_text(), "one\ntwo\nthree\n");
    // The undo puts the caret at the later end of the restored text, although the caret was at the
    // start before the deletion.
    EXPECT_EQ(buffer.caret(), text_position(3, 2));
}

TEST_F(text_buffer_test, a_command_that_throws_leaves_the_history_unchanged)
{
    // execute runs a new command through redo, so this one fails on its first run.
    struct failing : text_editor_command {
        void redo(text_buffer&) override { throw std::runtime_error("no"); }
        void undo(text_buffer&) override {}
    };
    buffer.type_char('a');
    EXPECT_THROW(buffer.execute(std::make_unique<failing>()), std::runtime_error);
    // Only the command for "a" is kept. If the failed one were recorded, a later undo would try to
    // take back an edit that never happened.
    EXPECT_EQ(buffer.history_size(), 1);
    EXPECT_EQ(buffer.history_index(), 0);
}

// One row of the distance table. The expected value is signed: it is negative when the second
// position lies before the first.
struct distance_case {
    const char* name;
    text_position from;
    text_position to;
    int expected;
};

// GoogleTest finds this overload by the argument's namespace; without it a failure would show the
// raw bytes of the struct.
void PrintTo(const distance_case& c, std::ostream* os) { *os << c.name; }

class text_distance_test : public ::testing::TestWithParam<distance_case> {};

TEST_P(text_distance_test, counts_every_line_break_as_one_character)
{
    text_buffer buffer;
    // The lines have 5, 2, 0 and 3 characters, and three breaks between them bring the total to
    // the 13 of the last case.
    buffer.insert_text("hello\nab\n\nxyz", text_position(0, 0));
    const distance_case& c = GetParam();
    EXPECT_EQ(c.from.distance(buffer, c.to), c.expected);
    // text_range accepts its ends in either order, so its length has to match the distance without
    // the sign.
    EXPECT_EQ(static_cast<int>(buffer.text_range(c.from, c.to).length()), std::abs(c.expected));
}

// From (2, 0) to (1, 1) there are 3 characters of "hello", one break and one character of "ab",
// which makes 5. Over the empty line it is 2 characters, two breaks and 2 characters, which makes
// 6. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    cases, text_distance_test,
    ::testing::Values(distance_case{"same_position", {2, 0}, {2, 0}, 0},
                      distance_case{"within_a_line", {1, 0}, {4, 0}, 3},
                      distance_case{"over_one_break", {2, 0}, {1, 1}, 5},
                      distance_case{"backwards", {1, 1}, {2, 0}, -5},
                      distance_case{"over_an_empty_line", {0, 1}, {2, 3}, 6},
                      distance_case{"whole_text", {0, 0}, {3, 3}, 13}),
    [](const ::testing::TestParamInfo<distance_case>& info) { return info.param.name; });

TEST_F(text_buffer_test, text_range_gives_line_breaks_and_nothing_for_invalid_ends)
{
    set_text("hello\nab\n\nxyz");
    EXPECT_EQ(buffer.text_range(text_position(3, 0), text_position(1, 3)), "lo\nab\n\nx");
    EXPECT_EQ(buffer.text_range(text_position(1, 3), text_position(3, 0)), "lo\nab\n\nx");
    EXPECT_EQ(buffer.text_range(text_position(0, 0), text_position(9, 0)), "");
    EXPECT_EQ(buffer.char_at(text_position(5, 0)), '\n');
    // The end of the last line reads as a break too, in keeping with get_text.
    EXPECT_EQ(buffer.char_at(text_position(3, 3)), '\n');
    EXPECT_EQ(buffer.char_at(text_position(1, 1)), 'b');
}

TEST_F(text_buffer_test, erase_over_five_lines_joins_the_first_and_last)
{
    set_text("abcdef\n1\n2\n3\nwxyz");
    // What remains is "ab" from the first line and "xyz" from the last; the three lines between
    // disappear.
    buffer.erase(text_position(2, 0), text_position(1, 4));
    EXPECT_EQ(lines_of(buffer), std::vector<std::string>{"abxyz"});
    EXPECT_EQ(buffer.caret(), text_position(2, 0));
}

TEST_F(text_buffer_test, erase_defaults_to_the_character_after_the_caret)
{
    set_text("abc");
    buffer.set_caret(text_position(1, 0));
    buffer.erase();
    EXPECT_EQ(buffer.line(0), "ac");
    buffer.move_to_text_end();
    buffer.erase();
    EXPECT_EQ(buffer.line(0), "ac");
    // Even the erase that removed "b" left no history: erase works below the commands, unlike
    // delete_forward.
    EXPECT_EQ(buffer.history_size(), 0);
}

TEST_F(text_buffer_test, kill_line_cuts_the_rest_or_joins_the_next_line)
{
    set_text("abc\ndef");
    // The three calls cover the three cases: text after the position is cut, at a line end the
    // break is removed, and at the end of the text nothing happens.
    buffer.kill_line(text_position(1, 0));
    EXPECT_EQ(lines_of(buffer), (std::vector<std::string>{"a", "def"}));
    buffer.kill_line(text_position(1, 0));
    EXPECT_EQ(lines_of(buffer), std::vector<std::string>{"adef"});
    buffer.kill_line(text_position(4, 0));
    EXPECT_EQ(lines_of(buffer), std::vector<std::string>{"adef"});
    // The caret was never set here, so it is kill_line that moves it to the given position.
    EXPECT_EQ(buffer.caret(), text_position(4, 0));
}

TEST_F(text_buffer_test, insert_newline_splits_the_line_and_keeps_the_caret_inside)
{
    set_text("abcdef");
    buffer.set_caret(text_position(5, 0));
    EXPECT_EQ(buffer.insert_newline(text_position(2, 0)), text_position(0, 1));
    EXPECT_EQ(lines_of(buffer), (std::vector<std::string>{"ab", "cdef"}));
    EXPECT_TRUE(buffer.caret().is_valid(buffer));
}

TEST_F(text_buffer_test, word_moves_stop_before_delimiters)
{
    // The delimiters stand at columns 3 and 7 and the text ends at 11. A move that starts on a
    // delimiter has to step over it first, or the caret would stay where it is.
    set_text("abc(def ghi");
    buffer.move_word_right();
    EXPECT_EQ(buffer.caret(), text_position(3, 0));
    buffer.move_word_right();
    EXPECT_EQ(buffer.caret(), text_position(7, 0));
    buffer.move_word_right();
    EXPECT_EQ(buffer.caret(), text_position(11, 0));
    buffer.move_word_left();
    EXPECT_EQ(buffer.caret(), text_position(7, 0));
    buffer.move_word_left();
    EXPECT_EQ(buffer.caret(), text_position(3, 0));
    buffer.move_word_left();
    EXPECT_EQ(buffer.caret(), text_position(0, 0));
}

TEST_F(text_buffer_test, go_to_line_clamps_the_line_and_the_column)
{
    set_text("long line\nab\nlonger line");
    buffer.set_caret(text_position(7, 0));
    buffer.go_to_line(1);
    // Column 7 is cut to 2, the length of "ab".
    EXPECT_EQ(buffer.caret(), text_position(2, 1));
    buffer.go_to_line(-4);
    EXPECT_EQ(buffer.caret(), text_position(2, 0));
    buffer.set_caret(text_position(9, 0));
    buffer.go_to_line(99);
    EXPECT_EQ(buffer.caret(), text_position(9, 2));
}

TEST_F(text_buffer_test, the_selection_is_ordered_and_cleared_by_caret_moves)
{
    set_text("abc\ndef");
    buffer.set_selection(text_position(2, 1), text_position(1, 0));
    EXPECT_EQ(buffer.selection_begin(), text_position(1, 0));
    EXPECT_EQ(buffer.selection_end(), text_position(2, 1));
    EXPECT_EQ(buffer.selected_text(), "bc\nde");
    buffer.set_caret(text_position(0, 0));
    EXPECT_FALSE(buffer.has_selection());
    // Without a selection, selected_text gives the character at the caret.
    EXPECT_EQ(buffer.selected_text(), "a");
    // An invalid end leaves the buffer without a selection instead of throwing.
    buffer.set_selection(text_position(0, 0), text_position(9, 9));
    EXPECT_FALSE(buffer.has_selection());
}

TEST_F(text_buffer_test, changes_are_announced_by_kind)
{
    std::vector<text_change> seen;
    buffer.changed.connect([&seen](text_change c) { seen.push_back(c); });
    buffer.type_char('a');
    // The order matters to this comparison: the text change is announced before the caret change.
    EXPECT_EQ(seen, (std::vector<text_change>{text_change::text, text_change::caret}));
    seen.clear();
    buffer.set_selection(text_position(0, 0), text_position(1, 0));
    EXPECT_EQ(seen, std::vector<text_change>{text_change::selection});
}

TEST_F(text_buffer_test, invalid_positions_are_refused_with_their_texts)
{
    set_text("ab");
    const text_position bad(3, 0);
    EXPECT_THROW_MESSAGE(buffer.char_at(bad), std::invalid_argument,
                         "invalid position for this editor");
    EXPECT_THROW_MESSAGE(buffer.set_caret(bad), std::out_of_range,
                         "invalid position for this editor");
    EXPECT_THROW_MESSAGE(buffer.insert_text("x", bad), std::runtime_error,
                         "invalid insertion position");
    EXPECT_THROW_MESSAGE(buffer.insert_newline(bad), std::invalid_argument,
                         "invalid newline position");
    EXPECT_THROW_MESSAGE(buffer.kill_line(bad), std::invalid_argument,
                         "invalid kill_line position");
    EXPECT_THROW_MESSAGE(buffer.erase(bad, text_position(0, 0)), std::invalid_argument,
                         "invalid start pos");
    // The start is valid here, so the message is about the end, which names a line that does not
    // exist.
    EXPECT_THROW_MESSAGE(buffer.erase(text_position(0, 0), text_position(0, 1)),
                         std::invalid_argument, "invalid end pos");
    EXPECT_THROW_MESSAGE(buffer.line_length(1), std::out_of_range, "invalid line index");
    EXPECT_THROW_MESSAGE(bad.is_line_end(buffer), std::logic_error, "invalid position");
    EXPECT_THROW_MESSAGE(bad.distance(buffer, text_position(0, 0)), std::invalid_argument,
                         "invalid positions for the given editor");
    // None of the refused calls has altered the text.
    EXPECT_EQ(buffer.get_text(), "ab\n");
}

class text_buffer_file_test : public text_buffer_test {
protected:
    void SetUp() override
    {
        // This override replaces the base version, so it has to call it for its setup to take
        // place.
        text_buffer_test::SetUp();
        dir = test::make_temp_dir("text_buffer_");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const char* name) const { return dir + "/" + name; }
    void write(const std::string& file, const std::string& bytes) const
    {
        // Binary mode keeps the breaks as given; text mode on Windows would turn \n into \r\n. The
        // temporary stream closes at the end of the statement, so the file is complete before a
        // test loads it.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::string dir;
};

TEST_F(text_buffer_file_test, save_without_a_file_name_is_refused)
{
    EXPECT_THROW_MESSAGE(buffer.save(), std::logic_error, "no filename set");
}

TEST_F(text_buffer_file_test, loading_ends_every_file_line_and_resets_the_history)
{
    write(path("in.txt"), "first\r\nzweite \xC3\xA4\nthird");
    // Gives the history and the caret something for load_file to reset.
    buffer.type_char('x');
    buffer.load_file(wxString::FromUTF8(path("in.txt")));
    // The last file line has no break of its own but is ended like the others, hence the empty
    // fourth line.
    EXPECT_EQ(lines_of(buffer), (std::vector<std::string>{"first", "zweite \xC3\xA4", "third", ""}));
    EXPECT_EQ(buffer.history_size(), 0);
    EXPECT_EQ(buffer.caret(), text_position(0, 0));
    EXPECT_EQ(buffer.file_name(), wxString::FromUTF8(path("in.txt")));
}

TEST_F(text_buffer_file_test, saving_writes_crlf_lines_and_a_reload_keeps_the_file)
{
    const std::string original = "a\tb\r\n\r\n\xE6\x97\xA5\r\n";
    write(path("doc.txt"), original);
    buffer.load_file(wxString::FromUTF8(path("doc.txt")));
    buffer.save();
    // Loading leaves an empty line after the final break, yet saving adds no further break for it,
    // so the bytes match.
    EXPECT_EQ(test::read_file(path("doc.txt")), original);

    buffer.clear();
    buffer.insert_text("x\ny", text_position(0, 0));
    buffer.save_file(wxString::FromUTF8(path("new.txt")));
    // A last line with text does get its break, and \n is written as \r\n.
    EXPECT_EQ(test::read_file(path("new.txt")), "x\r\ny\r\n");
}

TEST_F(text_buffer_file_test, unreadable_and_unwritable_files_are_reported)
{
    const std::string missing = path("missing.txt");
    EXPECT_THROW_MESSAGE(buffer.load_file(wxString::FromUTF8(missing)), std::runtime_error,
                         "failed to open '" + missing + "'");
    // The directory does not exist and save_file does not create it, so opening the file fails.
    const std::string no_dir = path("no/such/dir.txt");
    EXPECT_THROW_MESSAGE(buffer.save_file(wxString::FromUTF8(no_dir)), std::runtime_error,
                         "failed to open '" + no_dir + "'");
}

TEST_F(text_buffer_file_test, clear_forgets_the_file_name)
{
    write(path("in.txt"), "x\n");
    buffer.load_file(wxString::FromUTF8(path("in.txt")));
    buffer.clear();
    EXPECT_TRUE(buffer.file_name().empty());
    EXPECT_EQ(buffer.get_text(), "\n");
}

} // namespace
} // namespace pelarn
