/*
 * Checks the objects that stand for the program's single instances in scripts: the history, the
 * command manager, the settings and the application. Most tests run one script that prints what it
 * saw, compare the whole printed text, and then look at the same instance from C++ to see what was
 * really stored. Scripts print the last part of an error message, after its final colon, so the
 * text before it is not checked. The instances outlive a test, so the fixtures for commands and
 * settings put back what their tests changed.
 */
#include <gtest/gtest.h>

#include "commands/command_manager.h"
#include "core/pelarn_config.h"
#include "python/script_application.h"
#include "python/script_test.h"

namespace pelarn::test {
namespace {

class history_accessor_test : public script_test {};

// With nothing recorded both calls return False and neither handler fires, so the list prints
// empty. After an item is made, undo and redo each succeed and fire once: got[0] is the undo entry
// and got[1] holds the redo handler's arguments, the first of which is the history itself.
TEST_F(history_accessor_test, undo_and_redo_report_whether_anything_happened)
{
    const script_result r = run("import pelarn_api as P\n"
                                "h = P.get_history()\n"
                                "got = []\n"
                                "h.connect_redoen(lambda *a: got.append(a))\n"
                                "h.connect_undoen(lambda *a: got.append(('undo',)))\n"
                                "print(h.undo(), h.redo(), got)\n"
                                "a = P.new_test_item('a')\n"
                                "print(h.undo(), h.redo(), len(got), type(got[1][0]).__name__)\n");
    EXPECT_EQ(r.out, "False False []\nTrue True 2 history\n") << r.err;
}

TEST_F(history_accessor_test, script_groups_nest_and_unbalanced_ones_close_after_the_run)
{
    // Clearing the history after the items are made leaves the group as the first step. The inner
    // end_grouping() leaves grouping True and the outer one makes it False; a third raises. One
    // undo then takes back both changes, giving "a 0.0".
    const script_result r = run("import pelarn_api as P\n"
                                "h = P.get_history()\n"
                                "a = P.new_test_item('a'); b = P.new_test_item('b')\n"
                                "h.clear()\n"
                                "h.begin_grouping(); h.begin_grouping()\n"
                                "a.name = 'a2'; b.value = 3\n"
                                "h.end_grouping()\n"
                                "print(h.grouping)\n"
                                "h.end_grouping()\n"
                                "print(h.grouping)\n"
                                "try:\n"
                                "    h.end_grouping()\n"
                                "except RuntimeError as e:\n"
                                "    print(str(e).endswith('not grouping'))\n"
                                "h.undo()\n"
                                "print(a.name, b.value)\n"
                                "h.begin_grouping(); h.end_grouping()\n"
                                "print(h.undo())\n"
                                "h.redo()\n"
                                "h.begin_grouping()\n"
                                "a.name = 'left'; b.name = 'open'\n");
    EXPECT_EQ(r.out, "True\nFalse\nTrue\na 0.0\nFalse\n") << r.err;
    // The script ended with a group still open, so it is the end of the run that closed it.
    EXPECT_FALSE(hist().is_grouping());
    // The two steps are the redone group and the group left open. The empty group in between
    // recorded nothing, as the False from undo shows, and it kept the undone step: had it dropped
    // that step, redo would have had nothing to restore and the count would be 1.
    ASSERT_EQ(hist().count(), 2);
    EXPECT_EQ(hist().memento_at(1)->description(), "begin grouping from python");
}

// A group that a script leaves open (until the next panel run closes it) while the
// script, or the user, undoes: the undo takes back the group's own changes first,
// whatever follows, and the steps left behind reach only live models. The second
// script is the next run, after the first run's end closed what it left open.
struct undo_in_group_case {
    // Becomes the last part of the gtest name, so it must differ between cases and hold letters,
    // digits and underscores only.
    const char* name;
    // Runs after a start that binds h to the history and m to a newly made mesh, so making the
    // mesh is already a step before the group opens.
    const char* first_run;
    // Runs as a separate script, with h and first() defined for it. It asks first() for the model
    // because the first run's m may stand for one that undo took away.
    const char* next_run;
    // The output of both runs joined, the first run's lines before the next run's.
    const char* printed;
};
// Found by gtest through the namespace of its argument, so it has to stay beside the struct.
// Without it a failure would show the case as raw bytes.
void PrintTo(const undo_in_group_case& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds GetParam() without a second testing::Test base, which script_test
// already brings.
class history_undo_in_group_test : public script_test, public ::testing::WithParamInterface<undo_in_group_case> {};

TEST_P(history_undo_in_group_test, no_step_outlives_the_model_it_writes_into)
{
    const std::string start = "import pelarn_api as P\nh = P.get_history(); m = P.polygon_mesh.new()\n";
    const script_result first = run(start + GetParam().first_run);
    EXPECT_FALSE(first.raised) << first.err;
    // Checked between the runs, because the next run must start with no group open, whether the
    // script or the end of its run closed it.
    EXPECT_FALSE(hist().is_grouping());
    // `first()`: the model the first run made, while it is in the document.
    const script_result next = run("import pelarn_api as P\nh = P.get_history()\n"
                                   "def first(): return ([x for x in P.model.root.children] + [None])[0]\n" +
                                   std::string(GetParam().next_run));
    EXPECT_EQ(first.out + next.out, GetParam().printed) << first.err << next.err;
    // Every step, back and forth, on live models only (and under the address checker).
    hist().set_index(-1);
    // The index names the last applied step: -1 lies before the first and count() - 1 is the last.
    // So the three calls take every step back, apply them all and take them back again. With an
    // empty history count() - 1 is -1 as well, and nothing moves.
    hist().set_index(hist().count() - 1);
    hist().set_index(-1);
}

// In the first case the undo inside the group takes back the rename, and the next undo takes back
// the making of the mesh, so is_alive is False. The next run redoes both, finds the name
// "renamed", and a third redo returns False. In the nested case the rename to "again" follows the
// undone one and replaces it: two undos, the new name and the mesh, empty the history, and a third
// returns False.
INSTANTIATE_TEST_SUITE_P(cases, history_undo_in_group_test, ::testing::Values(
    // The smallest script of the crash.
    undo_in_group_case{"closed_by_the_script",
                       "h.begin_grouping(); m.name = 'renamed'; h.undo(); h.end_grouping()\n"
                       "print(m.name != 'renamed', h.undo(), m.is_alive)\n",
                       "print(h.redo(), h.redo(), first().name, h.redo())\n",
                       "True True False\nTrue True renamed False\n"},
    undo_in_group_case{"closed_by_the_end_of_the_run",
                       "h.begin_grouping(); m.name = 'renamed'; h.undo()\n",
                       "print(first().name != 'renamed', h.undo(), first() is None, h.redo(), h.redo())\n",
                       "True True True True True\n"},
    undo_in_group_case{"redone_and_undone_again_inside_the_group",
                       "h.begin_grouping(); m.name = 'renamed'; h.undo(); h.redo(); h.undo(); h.end_grouping()\n",
                       "print(first().name != 'renamed', h.redo(), first().name, h.undo(), h.undo(), first() is None)\n",
                       "True True renamed True True True\n"},
    undo_in_group_case{"nested_groups",
                       "h.begin_grouping(); h.begin_grouping(); m.name = 'renamed'; h.undo()\n"
                       "h.end_grouping(); m.name = 'again'; h.end_grouping()\n",
                       "print(first().name, h.undo(), first().name != 'again', h.undo(), first() is None, h.undo())\n",
                       "again True True True True False\n"},
    undo_in_group_case{"undo_past_the_creation",
                       "h.begin_grouping(); m.name = 'renamed'; h.undo(); h.undo(); h.end_grouping()\n"
                       "print(m.is_alive)\n",
                       "print(first() is None, h.redo(), h.redo(), h.redo(), first().name)\n",
                       "False\nTrue True True False renamed\n"},
    undo_in_group_case{"new_document_while_open",
                       "h.begin_grouping(); m.name = 'renamed'; h.undo(); m.name = 'again'\n"
                       "P.get_document().init(); h.end_grouping()\n"
                       "print(m.is_alive, h.undo(), h.redo())\n",
                       "print(first() is None, h.undo())\n",
                       "False False False\nTrue False\n"}),
    [](const ::testing::TestParamInfo<undo_in_group_case>& info) { return std::string(info.param.name); });

TEST_F(history_accessor_test, capacity_is_the_histories_own)
{
    // A capacity of 0 drops the steps already recorded, so undo returns False although the item
    // was just made and renamed. The refused -1 leaves the capacity at 0.
    const script_result r = run("import pelarn_api as P\n"
                                "h = P.get_history()\n"
                                "a = P.new_test_item('a'); a.name = 'b'\n"
                                "h.capacity = 0\n"
                                "print(h.capacity, h.undo())\n"
                                "try:\n"
                                "    h.capacity = -1\n"
                                "except ValueError as e:\n"
                                "    print(str(e).endswith('negative capacity'), h.capacity)\n");
    EXPECT_EQ(r.out, "0 False\nTrue 0\n") << r.err;
}

TEST_F(history_accessor_test, dropping_records_from_inside_a_handler_is_refused)
{
    // The rename fires the handler once, and both ways to drop records, clear() and a smaller
    // capacity, are refused while it runs, hence two messages. setattr is used because a lambda
    // cannot hold an assignment. Once the rename is over the same clear() succeeds, and undo finds
    // nothing.
    const script_result r = run("import pelarn_api as P\n"
                                "h = P.get_history()\n"
                                "a = P.new_test_item('a')\n"
                                "out = []\n"
                                "def handler(s, n):\n"
                                "    for act in (h.clear, lambda: setattr(h, 'capacity', 1)):\n"
                                "        try:\n"
                                "            act()\n"
                                "        except RuntimeError as e:\n"
                                "            out.append(str(e).split(': ')[-1])\n"
                                "a.connect_property_changed(handler)\n"
                                "a.name = 'b'\n"
                                "h.clear()\n"
                                "print(out, h.undo())\n");
    EXPECT_EQ(r.out, "['document busy', 'document busy'] False\n") << r.err;
}

class command_accessor_test : public script_test {
protected:
    void TearDown() override
    {
        for (const char* name : {"script_test_a", "script_test_bad", "script_test_\xe9"})
            if (command_manager::instance().find(name)) command_manager::instance().remove(name);
        script_test::TearDown();
    }
};

TEST_F(command_accessor_test, scripts_add_run_list_and_remove_commands)
{
    // The command runs without arguments, so calls holds one empty tuple. Running an unknown name
    // passes quietly, while removing one raises ValueError, as does adding a name already in use.
    // The list gives (name, name for the user, category) ordered by category.
    const script_result r = run("import pelarn_api as P\n"
                                "cm = P.get_command_manager()\n"
                                "calls = []\n"
                                "cm.add('script_test_a', 'A caf\\u00e9', 'Script', lambda *a: calls.append(a))\n"
                                "cm.exec('script_test_a')\n"
                                "cm.exec('no such command')\n"
                                "print(calls)\n"
                                "lst = cm.command_list\n"
                                "print(('script_test_a', 'A caf\\u00e9', 'Script') in lst)\n"
                                "cats = [c for _, _, c in lst]\n"
                                "print(cats == sorted(cats))\n"
                                "for act in (lambda: cm.add(name='script_test_a', name_for_user='', category='', func=print),\n"
                                "            lambda: cm.remove('no such command')):\n"
                                "    try:\n"
                                "        act()\n"
                                "    except ValueError as e:\n"
                                "        print(str(e).split(': ')[-1])\n");
    EXPECT_EQ(r.out, "[()]\nTrue\nTrue\nalready used command name\nunknown command name\n") << r.err;
    // The script left its command in place, so that the stored text can be read here; TearDown
    // removes it.
    const command* added = command_manager::instance().find("script_test_a");
    ASSERT_NE(added, nullptr);
    // The é of the script is held as its two UTF-8 bytes, 0xC3 0xA9.
    EXPECT_EQ(added->name_for_user.utf8_str().data(), std::string("A caf\xc3\xa9"));
}

// A command's name, its name for the user and its category cross as names do: given
// as bytes that are not UTF-8 they list as the str with surrogate escapes, and that
// str runs and removes the command. Before, one such command made `command_list`
// raise UnicodeDecodeError for every script until it was removed.
TEST_F(command_accessor_test, texts_that_are_not_utf8_list_as_names_do)
{
    const script_result r = run("import pelarn_api as P\n"
                                "cm = P.get_command_manager()\n"
                                "calls = []\n"
                                "cm.add(b'script_test_\\xe9', b'caf\\xe9', 'Script \\udce9', lambda: calls.append(1))\n"
                                "print(ascii([c for c in cm.command_list if c[0].startswith('script_test_')]))\n"
                                "cm.exec('script_test_\\udce9')\n"
                                "for bad in (lambda: cm.add('script_test_\\ud800', 'A', 'Script', print),\n"
                                "            lambda: cm.add('script_test_b', 'A', 'caf\\udcc3\\udca9', print)):\n"
                                "    try:\n"
                                "        bad()\n"
                                "    except ValueError as e:\n"
                                "        print('ValueError', end=' ')\n"
                                "cm.remove('script_test_\\udce9')\n"
                                "print(calls, [c for c in cm.command_list if c[0].startswith('script_test_')])\n");
    EXPECT_EQ(r.out, "[('script_test_\\udce9', 'caf\\udce9', 'Script \\udce9')]\nValueError ValueError [1] []\n") << r.err;
    // Looked up by the raw byte, which shows that the removal by str reached the command stored
    // under bytes.
    EXPECT_EQ(command_manager::instance().find("script_test_\xe9"), nullptr);
}

TEST_F(command_accessor_test, a_failing_command_is_printed_and_never_reaches_its_caller)
{
    const script_result r = run("import pelarn_api as P\n"
                                "cm = P.get_command_manager()\n"
                                "def bad():\n"
                                "    raise IndexError('command broke')\n"
                                "cm.add('script_test_bad', 'Bad', 'Script', bad)\n"
                                "cm.exec('script_test_bad')\n"
                                "print('returned')\n");
    // The command's exception stops inside exec(), so the script prints "returned" and the run
    // does not count as failed. The error is still to be found in the error text.
    EXPECT_FALSE(r.raised);
    EXPECT_EQ(r.out, "returned\n");
    EXPECT_NE(r.err.find("IndexError: command broke"), std::string::npos) << r.err;
    // The command is still registered after the run, so this calls the failing Python function
    // from C++, where the error must not come out as a C++ exception.
    EXPECT_NO_THROW(command_manager::instance().exec("script_test_bad"));
}

class config_accessor_test : public script_test {
protected:
    void TearDown() override
    {
        // Setting the language also writes the "locale" number, so this puts back both after the
        // test that changes them. The entries stored under "script_test." names are not cleared
        // here, so a test should not expect another's key to be absent.
        run("import pelarn_api as P\nP.get_pelarn_config().language = 'English'\n");
        script_test::TearDown();
    }
};

TEST_F(config_accessor_test, typed_tables_with_defaults)
{
    // Reading a missing key stores the default: get_int(..., 7) makes has_int True and puts 7 in
    // all_ints, and without a default the string is '' and the colour black. The has_ calls store
    // nothing. Each type has its own table, so one key can hold 's' and 3 together; all_values
    // then shows the 3, set last. A number that is not finite is refused before anything is
    // stored.
    const script_result r = run("import pelarn_api as P\n"
                                "c = P.get_pelarn_config()\n"
                                "print(c.get_int('script_test.int', 7), c.has_int('script_test.int'), c.all_ints['script_test.int'])\n"
                                "print(repr(c.get_string(name='script_test.str')), c.has_string('script_test.str'))\n"
                                "c.set_string('script_test.both', 's'); c.set_int('script_test.both', 3)\n"
                                "print(c.all_values['script_test.both'], c.all_strings['script_test.both'])\n"
                                "c.set_float('script_test.f', 0.5); c.set_color('script_test.c', P.color(1, 0.5, 0))\n"
                                "print(c.get_float('script_test.f'), c.get_color('script_test.c'), c.all_colors['script_test.c'])\n"
                                "print(c.get_color('script_test.c2'), c.has_float('script_test.none'), c.has_color('script_test.c2'))\n"
                                "for bad in (lambda: c.set_float('script_test.nan', float('nan')),\n"
                                "            lambda: c.set_color('script_test.inf', P.color(float('inf'), 0, 0))):\n"
                                "    try:\n"
                                "        bad()\n"
                                "    except ValueError as e:\n"
                                "        print(str(e).split(': ')[-1])\n"
                                "print(c.has_float('script_test.nan'), c.has_color('script_test.inf'))\n");
    EXPECT_EQ(r.out,
              "7 True 7\n'' True\n3 s\n0.5 (1, 0.5, 0) (1, 0.5, 0)\n"
              "(0, 0, 0) False True\nnot a finite number\nnot a finite number\nFalse False\n")
        << r.err;
}

// Texts the settings file cannot carry (its writer would leave the entry out at the
// exit): ValueError from every call that would store one, and nothing stored.
TEST_F(config_accessor_test, a_key_or_text_the_settings_file_cannot_carry_is_refused_with_value_error)
{
    // The getters are among the calls because they would store their default under the key. The
    // lambdas read bad when they are called, which is within the same turn of the loop, so each
    // sees the current text. The backslashes are doubled so that Python, not C++, reads the
    // escapes; the script text itself holds no zero byte.
    const script_result r = run("import pelarn_api as P\n"
                                "c = P.get_pelarn_config()\n"
                                "for bad in ('a\\x00b', 'ding\\x07', '\\ufffe', 'z\\uffff'):\n"
                                "    for call in (lambda: c.set_string('script_test.bad', bad),\n"
                                "                 lambda: c.get_string('script_test.bad', bad),\n"
                                "                 lambda: c.set_string(bad, 'x'), lambda: c.set_int(bad, 1),\n"
                                "                 lambda: c.set_float(bad, 1.0), lambda: c.set_color(bad, P.color(1, 1, 1)),\n"
                                "                 lambda: c.get_string(bad), lambda: c.get_int(bad),\n"
                                "                 lambda: c.get_float(bad), lambda: c.get_color(bad)):\n"
                                "        try:\n"
                                "            call()\n"
                                "            print('stored', repr(bad))\n"
                                "        except ValueError as e:\n"
                                "            pass\n"
                                "    print(repr(bad), c.has_string(bad), c.has_int(bad), c.has_float(bad), c.has_color(bad),\n"
                                "          c.has_string('script_test.bad'))\n"
                                "try:\n"
                                "    c.set_string('script_test.bad', 'a\\x00b')\n"
                                "except ValueError as e:\n"
                                "    print(str(e).split(': ')[-1])\n");
    // No line begins with "stored", so every call raised. The last of the five False values on a
    // line is for the good key "script_test.bad", which was given a bad text.
    EXPECT_EQ(r.out,
              "'a\\x00b' False False False False False\n"
              "'ding\\x07' False False False False False\n"
              "'\\ufffe' False False False False False\n"
              "'z\\uffff' False False False False False\n"
              "a setting's text cannot hold a control character other than tab, line feed and carriage return, nor "
              "U+FFFE or U+FFFF\n")
        << r.err;
}

// A key the settings file cannot carry because its bytes are not UTF-8 is refused
// with the same ValueError whether it comes as bytes or as the str with surrogate
// escapes such bytes read as (before, the str was a TypeError of the argument types).
TEST_F(config_accessor_test, a_key_that_is_not_utf8_is_refused_with_value_error_as_bytes_and_as_str)
{
    // The first key is bytes and the second the str those bytes read as, so both must print the
    // same. The has_ calls do not raise for such a key but answer False.
    const script_result r = run("import pelarn_api as P\n"
                                "c = P.get_pelarn_config()\n"
                                "for key in (b'caf\\xe9', 'caf\\udce9'):\n"
                                "    for call in (lambda: c.set_string(key, 'x'), lambda: c.set_int(key, 1),\n"
                                "                 lambda: c.set_float(key, 1.0), lambda: c.set_color(key, P.color(1, 1, 1)),\n"
                                "                 lambda: c.get_string(key), lambda: c.get_int(key),\n"
                                "                 lambda: c.get_float(key), lambda: c.get_color(key)):\n"
                                "        try:\n"
                                "            call()\n"
                                "            print('stored', end=' ')\n"
                                "        except Exception as e:\n"
                                "            print(type(e).__name__, str(e).split(': ')[-1], end='; ')\n"
                                "    print(c.has_string(key), c.has_int(key), c.has_float(key), c.has_color(key))\n");
    // What one refused call prints: the type name, a space, the end of the message and the "; "
    // given as end.
    const std::string refused = "ValueError a setting's name must be UTF-8 text; ";
    std::string expected;
    // The 8 is the number of lambdas in the script, so a call added there needs the same change
    // here.
    for (int k = 0; k < 8; ++k) expected += refused;
    expected += "False False False False\n";
    EXPECT_EQ(r.out, expected + expected) << r.err;
}

// A text whose bytes are not UTF-8 (a recent document in a Latin-1 folder) reads as
// a str with surrogate escapes, in every table view as well, and that str, or bytes,
// stores the bytes again.
TEST_F(config_accessor_test, a_text_that_is_not_utf8_reads_with_surrogate_escapes_and_goes_back_as_its_bytes)
{
    pelarn_config& config = pelarn_config::instance();
    // Stored from C++ because this is the path a file name takes that no script wrote. The hex
    // escape ends at the dot; a hex digit right after it would be read as part of the escape.
    config.set_string("script_test.recent", "/home/caf\xe9.pelarn");
    const script_result r = run("import pelarn_api as P\n"
                                "c = P.get_pelarn_config()\n"
                                "t = c.get_string('script_test.recent')\n"
                                "print(ascii(t), t == c.all_strings['script_test.recent'] == c.all_values['script_test.recent'])\n"
                                "c.set_string('script_test.copy', t)\n"
                                "c.set_string('script_test.bytes', b'sc\\xe8ne')\n"
                                "print(ascii(c.get_string('script_test.default', '\\udce9t\\u00e9')))\n");
    EXPECT_EQ(r.out, "'/home/caf\\udce9.pelarn' True\n'\\udce9t\\xe9'\n") << r.err;
    // The str with the surrogate, stored under another key, gives the original single byte again
    // and not an encoded surrogate.
    EXPECT_EQ(config.get_string("script_test.copy", ""), "/home/caf\xe9.pelarn");
    EXPECT_EQ(config.get_string("script_test.bytes", ""), "sc\xe8ne");
    // The default was stored by the read, and both kinds of é in it keep their own form: the
    // escaped one is the byte 0xE9, the real one the UTF-8 pair 0xC3 0xA9.
    EXPECT_EQ(config.get_string("script_test.default", ""), "\xe9t\xc3\xa9");
}

TEST_F(config_accessor_test, language_is_stored_as_its_code)
{
    // The property and the "locale" integer are one setting: 1 reads as English, and setting
    // Japanese stores 110. Names must match in case, so 'japanese' is refused and the number stays
    // 110.
    const script_result r = run("import pelarn_api as P\n"
                                "c = P.get_pelarn_config()\n"
                                "c.set_int('locale', 1)\n"
                                "print(c.language)\n"
                                "c.language = 'Japanese'\n"
                                "print(c.language, c.get_int('locale'))\n"
                                "try:\n"
                                "    c.language = 'japanese'\n"
                                "except ValueError as e:\n"
                                "    print(str(e).split(': ')[-1], c.get_int('locale'))\n");
    EXPECT_EQ(r.out, "English\nJapanese 110\nunknown language 110\n") << r.err;
}

class app_accessor_test : public script_test {};

TEST_F(app_accessor_test, folders_and_version)
{
    // The version is compared as a literal, so this test must change along with the program's
    // version. Each folder ends in a slash, which lets a script append a file name directly.
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.get_pelarn_app()\n"
                                "print(a.version)\n"
                                "print(all(getattr(a, n).endswith('/') for n in ('app_directory', 'resource_directory',\n"
                                "    'script_directory', 'extension_directory', 'user_directory', 'data_directory')))\n");
    EXPECT_EQ(r.out, "(0, 3, 5)\nTrue\n") << r.err;
}

TEST_F(app_accessor_test, exit_hooks_need_an_application_and_receive_it)
{
    // This has to come before the application is set below, as it checks the refusal when there is
    // none.
    EXPECT_NE(raised_by("import pelarn_api as P; P.get_pelarn_app().connect_exit(print)")
                  .find("no application: the program runs without windows"),
              std::string::npos);

    struct fake_application : object {} app;
    event_signal exit;
    py::set_script_application(&app, &exit);
    // The failing handler is connected first, so the second one's stored number also shows that an
    // error in one handler does not keep the next from running.
    const script_result r = run("import pelarn_api as P\n"
                                "def on_exit(app):\n"
                                "    P.get_pelarn_config().set_int('script_test.exit', len(app.script_directory))\n"
                                "def bad(app):\n"
                                "    raise ValueError('exit handler broke')\n"
                                "P.get_pelarn_app().connect_exit(bad)\n"
                                "c = P.get_pelarn_app().connect_exit(on_exit)\n"
                                "print(type(c).__name__)\n");
    // Fired after the script has ended, as at a real exit, so the connected Python functions must
    // outlive the run that connected them.
    exit(event_args(&app));
    // Cleared before the two locals go out of scope, or later tests would reach an application
    // that no longer exists.
    py::set_script_application(nullptr, nullptr);
    EXPECT_EQ(r.out, "event_connection\n") << r.err;
    // The handler stores the length of the script folder's path. The default of 0 therefore means
    // that it did not run or did not receive a usable application.
    EXPECT_GT(pelarn_config::instance().get_int("script_test.exit", 0), 0);
}

} // namespace
} // namespace pelarn::test
