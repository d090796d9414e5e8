/*
 * Drives a settings store through its file: tests write or save an XML file in a temporary folder,
 * open a store on it and compare values, file bytes and warnings. A store reads its file in the
 * constructor, answers from four tables (string, int, float, color) and touches the disk again
 * only in save(). A getter that finds no entry stores its default, so the order of has_, all_ and
 * get_ calls matters in these tests. A receiver for warnings has to be installed before the store
 * is constructed, because loading already gives some of them.
 */
#include "core/pelarn_config.h"

#include "support/test_helpers.h"
#include "util/warnings.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>
#include <fstream>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pelarn {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Exact comparison without a tolerance, so a color that lost digits on its way through the file
// counts as different.
bool same_color(const color_t<float>& a, const color_t<float>& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Gives every test a folder of its own. The file itself is not created here: until put() or save()
// runs, a store opened on file_ finds nothing there and starts empty.
class pelarn_config_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = test::make_temp_dir("pelarn_config_");
        file_ = folder_ + "/config.xml";
    }
    // Removes whatever a test left at the path, be it a file, a folder or a pipe.
    void TearDown() override { fs::remove_all(folder_); }

    // Replaces the whole file. Binary mode keeps zero bytes and line ends as given, and the
    // temporary stream closes at the end of the statement, so the bytes are on disk before a store
    // opens the file.
    void put(const std::string& bytes) const { std::ofstream(file_, std::ios::binary) << bytes; }
    static std::string in_root(const std::string& entries)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pelarn-config xmlns=\"urn:pelarn:config\">\n"
            + entries + "</pelarn-config>\n";
    }

    std::string folder_;
    std::string file_;
};

// The calls mix tables and keys on purpose: "main_window.size" is read before "main_window.pos"
// but is written after it. The file holds strings, ints, floats and colors in that order, each
// group sorted by key.
TEST_F(pelarn_config_test, first_start_stores_every_default_read_and_writes_them_grouped_and_sorted)
{
    pelarn_config config(file_);
    EXPECT_EQ(config.get_int("view.click_select_range", 8), 8);
    EXPECT_EQ(config.get_string("main_window.size", "800 600"), "800 600");
    EXPECT_TRUE(same_color(config.get_color("color.grid", {0.7f, 0.7f, 0.7f}), {0.7f, 0.7f, 0.7f}));
    EXPECT_EQ(config.get_float("model_view.grid_interval_pixels", 20.0f), 20.0f);
    EXPECT_EQ(config.get_int("history_size", 30), 30);
    EXPECT_EQ(config.get_string("main_window.pos", "40 40"), "40 40");
    config.set_float("model_view.turn_camera_scale", 1.0f);
    config.set_float("a.tenth", 0.1f);
    config.set_color("color.back_ground", {0.6f, 0.6f, 0.6f});
    // A stored key answers with its value, not with the new default.
    EXPECT_EQ(config.get_int("history_size", 99), 30);
    config.save();

    // The whole file is compared, which also pins the number formats. A float gets up to nine
    // significant digits, so 0.1f becomes 0.100000001 while 20.0f stays 20; a color component gets
    // six, so 0.7f is written as 0.7.
    EXPECT_EQ(test::read_file(file_),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
              "<pelarn-config xmlns=\"urn:pelarn:config\">\n"
              "  <string name=\"main_window.pos\">40 40</string>\n"
              "  <string name=\"main_window.size\">800 600</string>\n"
              "  <int name=\"history_size\">30</int>\n"
              "  <int name=\"view.click_select_range\">8</int>\n"
              "  <float name=\"a.tenth\">0.100000001</float>\n"
              "  <float name=\"model_view.grid_interval_pixels\">20</float>\n"
              "  <float name=\"model_view.turn_camera_scale\">1</float>\n"
              "  <color name=\"color.back_ground\">0.6 0.6 0.6</color>\n"
              "  <color name=\"color.grid\">0.7 0.7 0.7</color>\n"
              "</pelarn-config>\n");
}

TEST_F(pelarn_config_test, values_come_back_from_the_file)
{
    // Leading blanks, a tab, multi-byte characters, markup characters and a final line feed:
    // trimming or wrong escaping would change at least one of them.
    const std::string text = "  spaced\tand \xe6\x97\xa5\xe6\x9c\xac <&>\n";
    {
        pelarn_config config(file_);
        config.set_string("python_panel.auto_inserted_string", text);
        config.set_string("empty", "");
        // The lowest int, spelled as a subtraction because 2147483648 does not fit an int literal
        // and the minus sign is applied only afterwards.
        config.set_int("negative", -2147483647 - 1);
        config.set_float("tenth", 0.1f);
        config.set_color("gray", {0.6f, 0.6f, 0.6f});
        config.set_color("digits", {0.123456789f, 1.0f, 0.0f});
        config.save();
    }
    pelarn_config config(file_);
    EXPECT_EQ(config.get_string("python_panel.auto_inserted_string", ""), text);
    // get_string could not tell a stored empty text from an absent key when the default is empty
    // too, so presence is asked for instead.
    EXPECT_TRUE(config.has_string("empty"));
    EXPECT_EQ(config.get_int("negative", 0), -2147483647 - 1);
    EXPECT_EQ(config.get_float("tenth", 0.0f), 0.1f);  // nine digits carry a float exactly
    EXPECT_TRUE(same_color(config.get_color("gray", {}), {0.6f, 0.6f, 0.6f}));
    EXPECT_TRUE(same_color(config.get_color("digits", {}), {0.123457f, 1.0f, 0.0f}));  // six digits
}

// One key may live in several tables with unrelated values. Here "shared" is 2.5 as a float and,
// once get_int has stored its default, 7 as an int.
TEST_F(pelarn_config_test, tables_are_separate_and_has_stores_nothing)
{
    pelarn_config config(file_);
    config.set_float("shared", 2.5f);
    EXPECT_FALSE(config.has_int("shared"));
    EXPECT_FALSE(config.has_int("locale"));
    EXPECT_EQ(config.get_int("shared", 7), 7);
    EXPECT_EQ(config.get_float("shared", 0.0f), 2.5f);
    config.save();
    // The second store shows what reached the file: the default 7 stored by get_int did, while
    // merely asking has_int("locale") left no entry. The default 0 passed below differs from 7, so
    // a lost entry would show.
    pelarn_config reread(file_);
    EXPECT_FALSE(reread.has_int("locale"));
    EXPECT_EQ(reread.get_int("shared", 0), 7);
    EXPECT_EQ(reread.get_float("shared", 0.0f), 2.5f);
}

TEST_F(pelarn_config_test, clear_forgets_every_table_and_leaves_the_file)
{
    pelarn_config config(file_);
    config.set_string("s", "text");
    config.set_int("i", 1);
    config.set_float("f", 2.0f);
    config.set_color("c", color_t<float>(1, 0, 0));
    config.save();
    const std::string saved = test::read_file(file_);
    config.clear();
    EXPECT_FALSE(config.has_string("s"));
    EXPECT_FALSE(config.has_int("i"));
    EXPECT_FALSE(config.has_float("f"));
    EXPECT_FALSE(config.has_color("c"));
    // After clear() the old 1 is gone, so the default 5 is returned and stored in memory. The file
    // must still equal the saved bytes, since neither clear() nor a getter writes.
    EXPECT_EQ(config.get_int("i", 5), 5);
    EXPECT_EQ(test::read_file(file_), saved);
}

TEST_F(pelarn_config_test, a_bad_entry_is_skipped_alone_and_every_valid_entry_stays)
{
    // Bad entries stand between valid ones, so a reader that stopped at the first error would lose
    // the later ones. An int must fill its text completely: " 8" and "8x" fail, and 99999999999
    // exceeds the range of int. A color may start with a blank but not end with one, and needs
    // three numbers. Only direct children of the root with a known element name count, so "nested"
    // and "ignored" give nothing.
    put(in_root(
        "  <color name=\"first\">1 0.5 0</color>\n"
        "  <int name=\"blank_before\"> 8</int>\n"
        "  <int name=\"letters\">eight</int>\n"
        "  <int name=\"trailing\">8x</int>\n"
        "  <int name=\"too_big\">99999999999</int>\n"
        "  <int name=\"after_bad_ints\">9</int>\n"
        "  <float name=\"bad_float\">1.5 </float>\n"
        "  <float name=\"good_float\">2.5</float>\n"
        "  <color name=\"two_numbers\">1 2</color>\n"
        "  <color name=\"trailing_blank\">1 2 3 </color>\n"
        "  <color name=\"leading_blank\"> 0.5 0.25 1</color>\n"
        "  <string name=\"text\">kept</string>\n"
        "  <int name=\"twice\">1</int>\n"
        "  <int name=\"twice\">2</int>\n"
        "  <other name=\"ignored\">1</other>\n"
        "  <group><int name=\"nested\">1</int></group>\n"
        "  <int>5</int>\n"));
    pelarn_config config(file_);
    // Presence is tested rather than a value, because a getter would return its default and store
    // it, hiding whether the entry was read.
    for (const char* bad : {"blank_before", "letters", "trailing", "too_big"}) EXPECT_FALSE(config.has_int(bad)) << bad;
    EXPECT_FALSE(config.has_float("bad_float"));
    EXPECT_FALSE(config.has_color("two_numbers"));
    EXPECT_FALSE(config.has_color("trailing_blank"));
    EXPECT_FALSE(config.has_int("nested"));
    EXPECT_FALSE(config.has_int("ignored"));

    EXPECT_TRUE(same_color(config.get_color("first", {}), {1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(config.get_int("after_bad_ints", 0), 9);
    EXPECT_EQ(config.get_float("good_float", 0.0f), 2.5f);
    EXPECT_TRUE(same_color(config.get_color("leading_blank", {}), {0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(config.get_string("text", ""), "kept");
    EXPECT_EQ(config.get_int("twice", 0), 2);  // the later entry wins
    EXPECT_EQ(config.get_int("", 0), 5);       // no name attribute: the empty key
}

// The content is a std::string and not a C string, so a case can hold zero bytes.
struct broken_file_case {
    const char* label;
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it, a failure would print the raw bytes of the struct instead of the label.
void PrintTo(const broken_file_case& c, std::ostream* os) { *os << c.label; }

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class pelarn_config_broken_file : public pelarn_config_test,
                                  public ::testing::WithParamInterface<broken_file_case> {};

TEST_P(pelarn_config_broken_file, leaves_the_built_in_defaults)
{
    put(GetParam().bytes);
    pelarn_config config(file_);
    // Must come before get_int, which stores 30 under this key and would make has_int true.
    EXPECT_FALSE(config.has_int("history_size"));
    EXPECT_EQ(config.get_int("history_size", 30), 30);
}

// In "cut_short" the entry with 50 is complete and only the root's end tag is absent, yet 50 must
// not be used: a file that fails to parse contributes nothing, not even the entries before the
// error. The binary case passes its length because it begins with a zero byte. The entity case
// must not turn the text of another file into a setting.
INSTANTIATE_TEST_SUITE_P(files, pelarn_config_broken_file, ::testing::Values(
    broken_file_case{"cut_short", "<pelarn-config><int name=\"history_size\">50</int>"},
    broken_file_case{"not_xml", "history_size = 50\n"},
    broken_file_case{"empty", ""},
    broken_file_case{"binary", std::string("\0\xff\xfe<", 4)},
    broken_file_case{"external_entity",
        "<!DOCTYPE pelarn-config [<!ENTITY e SYSTEM \"/etc/hostname\">]>"
        "<pelarn-config><int name=\"history_size\">&e;</int></pelarn-config>"}));

TEST_F(pelarn_config_test, a_missing_file_gives_an_empty_store)
{
    // Neither the file nor its folder exists. Construction must not throw, since this is also the
    // state at a first start.
    pelarn_config config(folder_ + "/absent/config.xml");
    EXPECT_FALSE(config.has_string("recent_file_0"));
}

TEST_F(pelarn_config_test, a_failed_save_throws_naming_the_file)
{
    // The constructor accepts a path in an absent folder, and save() does not create that folder,
    // so the error appears only at the save.
    pelarn_config config(folder_ + "/missing/config.xml");
    config.set_int("history_size", 10);
    try {
        config.save();
        // Reached only if save() returns normally; FAIL records the failure and leaves the test.
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(test::message_of(e), HasSubstr(folder_ + "/missing/config.xml"));
    }
}

TEST_F(pelarn_config_test, a_failed_save_keeps_the_old_file)
{
    // A folder in the file's place cannot be replaced: the last step fails.
    fs::create_directory(file_);
    pelarn_config config(file_);
    config.set_int("history_size", 10);
    EXPECT_THROW(config.save(), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(file_));
    // Counts what is left in the folder. Only the entry at file_ may remain, so a failed save must
    // also remove any temporary file it wrote there.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// Texts the settings file cannot carry, each refused as a key of every table and as a
// string value or default; the store is left as it was, and what it holds is saved
// and read back whole.
struct unstorable_text_case {
    const char* label;
    std::string text;
};

void PrintTo(const unstorable_text_case& c, std::ostream* os) { *os << c.label; }

class pelarn_config_unstorable_text : public pelarn_config_test,
                                      public ::testing::WithParamInterface<unstorable_text_case> {};

// Runs each refused call against a store that holds one good entry, then checks that all four
// tables are as before and that a save still works.
TEST_P(pelarn_config_unstorable_text, is_refused_by_every_getter_and_setter_and_the_store_stays_as_it_was)
{
    const std::string bad = GetParam().text;
    // The shared end of both messages. They differ only in whether the key or the text is named,
    // which shows which argument was refused.
    const std::string what = " cannot hold a control character other than tab, line feed and carriage return, nor "
                             "U+FFFE or U+FFFF";
    const std::string name_refused = "a setting's name" + what;
    const std::string text_refused = "a setting's text" + what;
    pelarn_config config(file_);
    config.set_string("fine", "kept");
    // Each call is paired with its expected message. The lambdas capture by reference, so they see
    // the same store one after another and a change made by any of them would show in the checks
    // after the loop. Writing to "fine" shows that an existing value survives a refused one;
    // writing to "new" shows that no key is left behind by a refused value or default.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {name_refused, [&] { config.set_string(bad, "x"); }},
        {name_refused, [&] { config.set_int(bad, 1); }},
        {name_refused, [&] { config.set_float(bad, 1.0f); }},
        {name_refused, [&] { config.set_color(bad, color_t<float>(1.0f, 1.0f, 1.0f)); }},
        {name_refused, [&] { config.get_string(bad, "x"); }},
        {name_refused, [&] { config.get_int(bad, 1); }},
        {name_refused, [&] { config.get_int(bad, 1, 0, 2); }},
        {name_refused, [&] { config.get_float(bad, 1.0f); }},
        {name_refused, [&] { config.get_float(bad, 1.0f, 0.0f, 2.0f); }},
        {name_refused, [&] { config.get_color(bad, color_t<float>(1.0f, 1.0f, 1.0f)); }},
        {text_refused, [&] { config.set_string("fine", bad); }},
        {text_refused, [&] { config.set_string("new", bad); }},
        {text_refused, [&] { config.get_string("new", bad); }},
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Adds the index into calls to a failure, since the failing line is the same for all of
        // them.
        SCOPED_TRACE(i);
        EXPECT_THROW_MESSAGE(calls[i].second(), std::invalid_argument, calls[i].first);
    }
    EXPECT_EQ(config.all_strings(), (std::map<std::string, std::string>{{"fine", "kept"}}));
    EXPECT_TRUE(config.all_ints().empty());
    EXPECT_TRUE(config.all_floats().empty());
    EXPECT_TRUE(config.all_colors().empty());
    // Unlike the getters, has_string accepts an unstorable key and answers false instead of
    // throwing.
    EXPECT_FALSE(config.has_string(bad));
    config.save();
    EXPECT_EQ(pelarn_config(file_).all_strings(), config.all_strings());
}

// The first case needs its explicit length of 3: as a C string it would end after "a", which is an
// allowed text. The labels become test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(texts, pelarn_config_unstorable_text, ::testing::Values(
    unstorable_text_case{"nul", std::string("a\0b", 3)},
    unstorable_text_case{"bell", "ding\x07"},
    unstorable_text_case{"escape", "\x1b[0m"},
    unstorable_text_case{"u_fffe", "a\xEF\xBF\xBE"},
    unstorable_text_case{"u_ffff", "\xEF\xBF\xBF"}),
    [](const ::testing::TestParamInfo<unstorable_text_case>& info) { return std::string(info.param.label); });

// What the file can carry at the edges of the refused texts is stored and read back.
TEST_F(pelarn_config_test, tabs_line_ends_and_the_characters_beside_the_refused_ones_are_kept)
{
    // The second text differs from a refused one only in its last byte, \xBD instead of \xBE. The
    // others cover line ends, a tab, longer UTF-8 sequences and a lone blank, which a reader that
    // drops blank text would lose.
    const std::vector<std::string> texts = {"a\tb\nc\rd", "\xEF\xBF\xBD", "\xEE\x80\x80", "\xF0\x9F\x98\x80", " "};
    {
        pelarn_config config(file_);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Each text is used as a value and as a key, because XML treats the two differently: a
            // parser turns a raw carriage return into a line feed, and a raw tab or line feed in
            // an attribute into a space. They survive only if written as character references.
            config.set_string("text " + std::to_string(i), texts[i]);
            config.set_int(texts[i], static_cast<int>(i));
        }
        config.save();
    }
    pelarn_config config(file_);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(config.get_string("text " + std::to_string(i), ""), texts[i]) << i;
        // The default -1 is not among the stored indexes, so a key that came back changed cannot
        // pass by chance.
        EXPECT_EQ(config.get_int(texts[i], -1), static_cast<int>(i)) << i;
    }
}

// Warnings given while the object lives.
class warning_log {
public:
    // The receiver holds this object's address, so the object must stay where it was built until
    // its destructor runs.
    warning_log() { set_warning_receiver([this](const std::string& text) { lines.push_back(text); }); }
    // Sets an empty receiver and does not bring back an earlier one, so two logs must not overlap:
    // the end of the inner one would silence the outer.
    ~warning_log() { set_warning_receiver({}); }
    std::vector<std::string> lines;
};

// File names as a recent-file entry holds them: bytes that are not UTF-8 come back
// byte for byte, in the form the native document keeps them in; a UTF-8 name is
// written as it always was, "%" and all, so earlier files read as before.
struct file_name_case {
    const char* label;
    std::string bytes;
    std::string written;  // the entry's line in the file
};

void PrintTo(const file_name_case& c, std::ostream* os) { *os << c.label; }

class pelarn_config_file_name : public pelarn_config_test, public ::testing::WithParamInterface<file_name_case> {};

TEST_P(pelarn_config_file_name, is_written_in_its_form_and_reads_back_byte_for_byte)
{
    {
        pelarn_config config(file_);
        config.set_string("recent_file_0", GetParam().bytes);
        config.save();
    }
    const std::string saved = test::read_file(file_);
    // The line breaks and the indent around the entry make this match the whole line, so an
    // unexpected form attribute or trailing text is noticed.
    EXPECT_THAT(saved, HasSubstr("\n  " + GetParam().written + "\n"));
    pelarn_config config(file_);
    EXPECT_EQ(config.get_string("recent_file_0", ""), GetParam().bytes);
    // Saved again, the file is the same.
    config.save();
    EXPECT_EQ(test::read_file(file_), saved);
}

// The form is chosen for the whole text. If any part is not UTF-8, each offending byte becomes "%"
// and two hex digits, "%" itself becomes "%25", and valid UTF-8 and ASCII stay as they are:
// "/100%/" followed by the byte e9 is written as "/100%25/%E9". If all of it is UTF-8, no form is
// given and "%E9" in the name means just these three characters.
INSTANTIATE_TEST_SUITE_P(names, pelarn_config_file_name, ::testing::Values(
    file_name_case{"latin1", "/home/caf\xe9/sc\xe8ne.pelarn",
                   "<string form=\"bytes\" name=\"recent_file_0\">/home/caf%E9/sc%E8ne.pelarn</string>"},
    // \x5c, a backslash in ASCII, is the second byte of the katakana "so".
    file_name_case{"shift_jis", "/data/\x83\x5c\x83\x74\x83\x67.pelarn",
                   "<string form=\"bytes\" name=\"recent_file_0\">/data/%83\\%83t%83g.pelarn</string>"},
    // A lone continuation byte, an overlong "/", an encoded surrogate, a byte never
    // in UTF-8 and a sequence cut short at the end.
    file_name_case{"invalid_utf8", "/x/\x80\xc0\xaf\xed\xa0\x80\xff.pelarn\xe3\x81",
                   "<string form=\"bytes\" name=\"recent_file_0\">/x/%80%C0%AF%ED%A0%80%FF.pelarn%E3%81</string>"},
    file_name_case{"utf8_beside_latin1_and_percent", "/caf\xc3\xa9/100%/\xe9.pelarn",
                   "<string form=\"bytes\" name=\"recent_file_0\">/caf\xc3\xa9/100%25/%E9.pelarn</string>"},
    file_name_case{"percent_in_utf8", "/home/100%/caf%E9.pelarn",
                   "<string name=\"recent_file_0\">/home/100%/caf%E9.pelarn</string>"},
    file_name_case{"plain_utf8", "/home/caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac.pelarn",
                   "<string name=\"recent_file_0\">/home/caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac.pelarn</string>"}),
    [](const ::testing::TestParamInfo<file_name_case>& info) { return std::string(info.param.label); });

// The reader takes the form's escapes as the writer makes them (hex digits in either
// case); an entry in a form it does not write (the empty one too, which is no absent
// form), with an escape the writer never makes, or whose escapes spell what the file
// cannot carry (a recent file holding U+FFFE would be dropped at the next save), is
// left out alone with a warning naming the file, the key and why, and the getter's
// default stands in for it.
TEST_F(pelarn_config_test, an_entry_in_a_form_the_program_does_not_write_is_skipped_alone_with_a_warning)
{
    const std::string bad_escape = "is not in the form \"bytes\"; the default is used";
    const std::string uncarried =
        "spells a control character, U+FFFE or U+FFFF, which the settings file cannot carry; the entry is left out";
    const auto other_form = [](const std::string& form) {
        return "has the form \"" + form + "\", which this program does not write; the default is used";
    };
    // Each entry is paired with the reason its warning must give. The order counts, since the
    // entries are written to the file in this order and the warnings are compared by index. "%41"
    // is refused although it is a well-formed escape, because the writer leaves ASCII other than
    // "%" unescaped. The last entry shows that the check on the spelled text applies to an int as
    // well.
    const std::vector<std::pair<std::string, std::string>> skipped = {
        {"<string name=\"ascii_escape\" form=\"bytes\">%41</string>", bad_escape},
        {"<string name=\"cut_short\" form=\"bytes\">caf%E</string>", bad_escape},
        {"<string name=\"not_hex\" form=\"bytes\">caf%G9</string>", bad_escape},
        {"<string name=\"other_form\" form=\"base64\">Y2Fm</string>", other_form("base64")},
        {"<string name=\"empty_form\" form=\"\">caf%E9</string>", other_form("")},
        {"<string name=\"capital_form\" form=\"Bytes\">caf%E9</string>", other_form("Bytes")},
        {"<string name=\"text_form\" form=\"text\">caf</string>", other_form("text")},
        {"<string name=\"recent_file_0\" form=\"bytes\">/home/r%EF%BF%BEom.pelarn</string>", uncarried},
        {"<string name=\"recent_file_1\" form=\"bytes\">/home/%E9%EF%BF%BF.pelarn</string>", uncarried},
        {"<int name=\"count\" form=\"bytes\">%EF%BF%BE</int>", uncarried},
    };
    // The entries that must survive: "caf%E9%25" gives caf, the byte e9 and "%", lower-case digits
    // give the same byte, and without a form the percent sign is literal.
    std::string entries = "  <string name=\"upper\" form=\"bytes\">caf%E9%25</string>\n"
                          "  <string name=\"lower\" form=\"bytes\">caf%e9</string>\n"
                          "  <string name=\"no_form\">caf%E9</string>\n"
                          "  <int name=\"number\">3</int>\n";
    for (const auto& [entry, reason] : skipped) entries += "  " + entry + "\n";
    put(in_root(entries));
    warning_log log;
    pelarn_config config(file_);
    EXPECT_EQ(config.all_strings(), (std::map<std::string, std::string>{
                                        {"upper", "caf\xe9%"}, {"lower", "caf\xe9"}, {"no_form", "caf%E9"}}));
    EXPECT_EQ(config.all_ints(), (std::map<std::string, int>{{"number", 3}}));
    // Stays below the comparison of all_strings, because this call stores the empty default under
    // "recent_file_0" and would add a fourth string.
    EXPECT_EQ(config.get_string("recent_file_0", ""), "");
    ASSERT_EQ(log.lines.size(), skipped.size());
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        const std::string& entry = skipped[i].first;
        // Cuts the key out of the entry: 6 is the length of name=" and the key runs to the next
        // quote. In the first entry name=" is found at 8, so the key starts at 14.
        const std::size_t key_start = entry.find("name=\"") + 6;
        const std::string key = entry.substr(key_start, entry.find('"', key_start) - key_start);
        EXPECT_THAT(log.lines[i], HasSubstr("\"" + file_ + "\", \"" + key + "\"")) << entry;
        EXPECT_THAT(log.lines[i], HasSubstr(skipped[i].second)) << entry;
    }
}

// An XML 1.1 file can spell control characters in a name and in a text, which the
// settings file cannot carry: each such entry is left out alone with a warning
// naming the file and the key, the key quoted as an excerpt however long, and the
// next save writes the entries that stayed.
TEST_F(pelarn_config_test, a_control_character_in_a_key_or_a_value_of_an_xml_1_1_file_is_left_out_with_a_warning)
{
    const std::string name_refused = "a setting's name cannot hold a control character other than tab, line feed and "
                                     "carriage return, nor U+FFFE or U+FFFF; the entry is left out";
    const std::string value_refused = "spells a control character, U+FFFE or U+FFFF, which the settings file cannot "
                                      "carry; the entry is left out";
    const std::string long_tail(200, 'k');
    struct refused_entry {
        std::string entry;
        std::string key_shown;  // as the warning quotes it
        std::string reason;
    };
    // In the long key the excerpt keeps 40 characters: "a", the control character and 38 of the
    // 200 letters, followed by dots. The control character counts once although it is shown as the
    // four characters \x01.
    const std::vector<refused_entry> refused = {
        {"<string name=\"bell&#7;\">x</string>", "bell\\x07", name_refused},
        {"<int name=\"a&#1;" + long_tail + "\">3</int>", "a\\x01" + long_tail.substr(0, 38) + "...", name_refused},
        {"<color name=\"esc&#x1b;\">1 1 1</color>", "esc\\x1b", name_refused},
        {"<string name=\"value_bell\">ding&#7;</string>", "value_bell", value_refused},
    };
    std::string entries = "  <string name=\"kept\">text</string>\n  <int name=\"count\">3</int>\n";
    for (const refused_entry& r : refused) entries += "  " + r.entry + "\n";
    // Written out instead of using in_root, whose declaration says version 1.0, where a reference
    // such as &#7; makes the file ill-formed.
    put("<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<pelarn-config xmlns=\"urn:pelarn:config\">\n" + entries +
        "</pelarn-config>\n");
    warning_log log;
    pelarn_config config(file_);
    EXPECT_EQ(config.all_strings(), (std::map<std::string, std::string>{{"kept", "text"}}));
    EXPECT_EQ(config.all_ints(), (std::map<std::string, int>{{"count", 3}}));
    EXPECT_TRUE(config.all_colors().empty());
    ASSERT_EQ(log.lines.size(), refused.size());
    for (std::size_t i = 0; i < refused.size(); ++i) {
        // A refused name is explained by the key alone, while a refused value is also quoted,
        // escaped, before the reason.
        EXPECT_EQ(log.lines[i], "settings file \"" + file_ + "\", \"" + refused[i].key_shown + "\": " +
                                    (refused[i].reason == name_refused ? "" : "\"ding\\x07\" ") + refused[i].reason);
        EXPECT_LT(log.lines[i].size(), 400u);
    }
    config.save();
    // Drops the warnings of the first load, so that the empty log below speaks for the reread of
    // the saved file alone.
    log.lines.clear();
    pelarn_config reread(file_);
    EXPECT_EQ(reread.all_strings(), config.all_strings());
    EXPECT_EQ(reread.all_ints(), config.all_ints());
    EXPECT_TRUE(log.lines.empty());
}

// A key is an attribute, which keeps no bytes that are not UTF-8: such a key would
// come back as another one after a restart, so it is refused.
TEST_F(pelarn_config_test, a_key_that_is_not_utf8_is_refused_and_the_store_stays_as_it_was)
{
    pelarn_config config(file_);
    const std::string key = "caf\xe9";
    const std::string refused = "a setting's name must be UTF-8 text";
    // Goes through setters, a plain getter and one with a range. The getters must refuse the key
    // before they store their default, or the tables checked below would not be empty.
    EXPECT_THROW_MESSAGE(config.set_string(key, "x"), std::invalid_argument, refused);
    EXPECT_THROW_MESSAGE(config.get_int(key, 1), std::invalid_argument, refused);
    EXPECT_THROW_MESSAGE(config.get_float(key, 1.0f, 0.0f, 2.0f), std::invalid_argument, refused);
    EXPECT_THROW_MESSAGE(config.set_color(key, color_t<float>(1.0f, 1.0f, 1.0f)), std::invalid_argument, refused);
    EXPECT_TRUE(config.all_strings().empty());
    EXPECT_TRUE(config.all_ints().empty());
    EXPECT_TRUE(config.all_floats().empty());
    EXPECT_TRUE(config.all_colors().empty());
}

// A single stored entry for one key and what the ranged getter makes of it; both bounds are
// allowed values.
struct ranged_setting_case {
    const char* label;
    const char* entry;  // the stored entry
    int expected;       // what get_int with 8, 0..32 gives
    bool warned;
};

void PrintTo(const ranged_setting_case& c, std::ostream* os) { *os << c.label; }

class pelarn_config_ranged_setting : public pelarn_config_test,
                                     public ::testing::WithParamInterface<ranged_setting_case> {};

TEST_P(pelarn_config_ranged_setting, gives_the_nearest_allowed_value_with_one_warning_naming_file_and_key)
{
    put(in_root(GetParam().entry));
    // Declared before the store, so that it catches a warning given while loading as well as one
    // given by the getter.
    warning_log log;
    pelarn_config config(file_);
    EXPECT_EQ(config.get_int("recent_file_count", 8, 0, 32), GetParam().expected);
    // Asked again, the corrected value stands and nothing more is said.
    EXPECT_EQ(config.get_int("recent_file_count", 8, 0, 32), GetParam().expected);
    if (GetParam().warned) {
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(log.lines[0], HasSubstr(file_));
        EXPECT_THAT(log.lines[0], HasSubstr("recent_file_count"));
    } else {
        EXPECT_TRUE(log.lines.empty());
    }
}

// A number that fits an int is moved to the nearer bound: 33 and 99 give 32, and -1 gives 0. A
// text that is no int at all gives the default 8, and 99999999999999 belongs here: it is too large
// to be read, so it does not become 32.
INSTANTIATE_TEST_SUITE_P(values, pelarn_config_ranged_setting, ::testing::Values(
    ranged_setting_case{"in_range", "<int name=\"recent_file_count\">32</int>", 32, false},
    ranged_setting_case{"too_many", "<int name=\"recent_file_count\">99</int>", 32, true},
    ranged_setting_case{"one_too_many", "<int name=\"recent_file_count\">33</int>", 32, true},
    ranged_setting_case{"negative", "<int name=\"recent_file_count\">-1</int>", 0, true},
    ranged_setting_case{"beyond_int", "<int name=\"recent_file_count\">99999999999999</int>", 8, true},
    ranged_setting_case{"not_a_number", "<int name=\"recent_file_count\">many</int>", 8, true}));

TEST_F(pelarn_config_test, a_non_finite_float_gives_the_default_and_a_large_one_the_bound)
{
    // Infinity has no useful nearest value, so it gives the default 2. 1e30 is a finite float and
    // is moved to the upper bound 10. Each of the two is reported once.
    put(in_root("<float name=\"a\">inf</float><float name=\"b\">1e30</float>"));
    warning_log log;
    pelarn_config config(file_);
    EXPECT_EQ(config.get_float("a", 2.0f, 0.0f, 10.0f), 2.0f);
    EXPECT_EQ(config.get_float("b", 2.0f, 0.0f, 10.0f), 10.0f);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(pelarn_config_test, a_settings_file_that_cannot_be_read_gives_the_defaults_with_a_warning_naming_it)
{
    // make puts something at the path that is not a usable settings file.
    struct special {
        const char* label;
        std::function<void(const std::string&)> make;
    };
    const std::vector<special> cases = {
        {"folder", [](const std::string& p) { fs::create_directory(p); }},
        {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        // Far larger than settings ever are (sparse: no disk is used).
        {"huge", [](const std::string& p) {
             // The stream is a temporary and is closed before the next statement extends the file.
             std::ofstream(p) << "<pelarn-config>";
             fs::resize_file(p, 300ull * 1024 * 1024);
         }},
    };
    for (const special& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the path for the next case: creating the pipe would fail while the folder of the
        // case before still stands there.
        fs::remove_all(file_);
        c.make(file_);
        warning_log log;
        pelarn_config config(file_);
        EXPECT_EQ(config.get_int("history_size", 30), 30);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(log.lines[0], HasSubstr(file_));
    }
}

// Elements nested below the entries are skipped, a few levels of them; a file nested
// deeper, a hostile nest of thousands of levels above all, is no settings file of the
// program's. It is refused at the first element too deep, whatever follows, and the
// program starts with the defaults, saying so.
TEST_F(pelarn_config_test, a_file_nested_deeper_than_settings_gives_the_defaults_with_a_warning_naming_file_and_line)
{
    // Builds balanced elements, so the file stays well formed and depth is the only reason to
    // refuse it.
    const auto nest = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "<a>";
        for (int i = 0; i < levels; ++i) text += "</a>";
        return text;
    };
    // The root and an entry are two levels.
    put(in_root("<int name=\"history_size\">50</int>\n<other>" + nest(5) + "</other>\n"));
    // Five levels inside the root and <other> make 7, within the limit of 8, so the file is read
    // and the stored 50 is found.
    pelarn_config shallow(file_);
    EXPECT_EQ(shallow.get_int("history_size", 30), 50);
    for (const int levels : {7, 20000}) {
        SCOPED_TRACE(levels);
        put(in_root("<int name=\"history_size\">50</int>\n<other>" + nest(levels) + "</other>\n"));
        warning_log log;
        pelarn_config config(file_);
        // The entry stands before the deep element and is valid, yet it is dropped as well: the
        // file is refused as a whole.
        EXPECT_FALSE(config.has_int("history_size"));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(log.lines[0], HasSubstr("\"" + file_ + "\" at line 4, column 29: elements nested deeper than 8 levels"));
    }
}

TEST(pelarn_config, a_store_without_file_lives_in_memory_and_cannot_be_saved)
{
    // An empty path means no file: getters and setters work as usual, and save() throws the same
    // exception type as a failed write.
    pelarn_config config("");
    config.set_int("history_size", 12);
    EXPECT_EQ(config.get_int("history_size", 30), 12);
    EXPECT_THROW(config.save(), std::runtime_error);
}

TEST(pelarn_config, the_user_directory_is_fixed_once_the_store_exists)
{
    // Creates the shared store if nothing has done so yet. It belongs to the whole process, so
    // after this test set_user_directory throws for any later test in the same run too.
    pelarn_config::instance();
    EXPECT_THROW_MESSAGE(pelarn_config::set_user_directory("/tmp"), std::logic_error,
                         "configuration already loaded");
}

} // namespace
} // namespace pelarn
