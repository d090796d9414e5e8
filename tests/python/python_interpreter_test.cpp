/*
 * Feeds short Python scripts to the embedded interpreter and checks what comes back: the captured
 * output and error texts, the events fired around a run, and what a run leaves behind. Many tests
 * go through run(), which hands the texts and a raised flag back as a script_result; tests that
 * pass a question or expect a C++ exception call the interpreter directly. The interpreter is one
 * shared instance, so attributes a script sets on a module are still there for later scripts, and
 * listeners sit in scoped connections so that they end with their test.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include <wx/intl.h>

#include "app/app_language.h"
#include "app/child_process.h"
#include "core/pelarn_config.h"
#include "python/python_interpreter.h"
#include "python/script_integer_caster.h"
#include "python/script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

namespace pb = pybind11;

class python_interpreter_test : public script_test {
protected:
    python_interpreter& interpreter() { return python_interpreter::instance(); }

    // The process's own streams are back and the capture's names are gone.
    static bool streams_restored()
    {
        // Asked from C++ through pybind11, not by a script, because a script would see the streams
        // that are in place during its own run.
        pb::module_ sys = pb::module_::import("sys");
        pb::module_ main = pb::module_::import("__main__");
        // Python keeps its start-up streams under the double-underscore names. The comparison is
        // by identity, so another wrapper around the same descriptor would not pass.
        return sys.attr("stdout").is(sys.attr("__stdout__")) && sys.attr("stderr").is(sys.attr("__stderr__")) &&
               sys.attr("stdin").is(sys.attr("__stdin__")) && !pb::hasattr(main, "__pelarn_internal_sys") &&
               !pb::hasattr(main, "__pelarn_internal_io");
    }
};

TEST_F(python_interpreter_test, empty_script_fires_start_and_finish_and_empties_both_texts)
{
    // Fills both texts first. Without this run the two empty texts expected below would prove
    // nothing about clearing.
    run("print('left over'); import sys; print('err', file=sys.stderr)");
    // Declared before the connections and so destroyed after them: the listeners hold a reference
    // to it. They are connected after the first run, so only the empty script's events are
    // recorded.
    std::vector<std::string> order;
    boost::signals2::scoped_connection a = interpreter().run_started.connect([&](event_args) { order.push_back("started"); });
    boost::signals2::scoped_connection b = interpreter().run_finished.connect([&](event_args) { order.push_back("finished"); });
    const script_result r = run("");
    EXPECT_EQ(order, (std::vector<std::string>{"started", "finished"}));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.raised);
}

TEST_F(python_interpreter_test, output_is_captured)
{
    const script_result r = run("print('x')");
    EXPECT_EQ(r.out, "x\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(python_interpreter_test, exception_raised_fires_before_run_finished_with_traceback_captured)
{
    std::vector<std::string> order;
    boost::signals2::scoped_connection a =
        interpreter().exception_raised.connect([&](event_args e) {
            // The cast by value throws unless the sender is held as exactly this pointer type, so
            // the check covers the type as well as the address.
            EXPECT_EQ(boost::any_cast<python_interpreter*>(e.sender()), &interpreter());
            order.push_back("raised");
        });
    boost::signals2::scoped_connection b = interpreter().run_finished.connect([&](event_args) { order.push_back("finished"); });
    const script_result r = run("print('before')\nraise ValueError('broken')");
    EXPECT_EQ(order, (std::vector<std::string>{"raised", "finished"}));
    EXPECT_EQ(r.out, "before\n");
    EXPECT_NE(r.err.find("Traceback"), std::string::npos) << r.err;
    // "<string>" is the file name in the traceback, since the source is text and not a file.
    EXPECT_NE(r.err.find("File \"<string>\", line 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ValueError: broken"), std::string::npos) << r.err;
}

TEST_F(python_interpreter_test, standard_input_is_the_input_text)
{
    // repr() turns the line break into a visible backslash and n, and end='' keeps print from
    // adding a line break of its own, so the comparison shows the input exactly, with nothing
    // added at its end.
    EXPECT_EQ(run("import sys\nprint(repr(sys.stdin.read()), end='')", "line 1\nline 2").out, "'line 1\\nline 2'");
    // Empty input is an end of file at once: read() returns '' and does not wait for a terminal.
    EXPECT_EQ(run("import sys\nprint(repr(sys.stdin.read()), end='')", "").out, "''");
}

TEST_F(python_interpreter_test, top_level_names_vanish_between_runs_but_modules_keep_state)
{
    // x is bound in the script's top-level namespace, while the attribute is bound on the sys
    // module object, which lives as long as the interpreter does.
    run("x = 5\nimport sys\nsys.pelarn_test_kept = 7");
    EXPECT_EQ(run("print('x' in dir())").out, "False\n");
    EXPECT_EQ(run("import sys\nprint(sys.pelarn_test_kept)").out, "7\n");
}

TEST_F(python_interpreter_test, streams_are_restored_and_capture_names_removed_after_a_run)
{
    run("print('x')");
    EXPECT_TRUE(streams_restored());
}

TEST_F(python_interpreter_test, sys_exit_is_reported_as_an_error_and_never_ends_the_program)
{
    // sys.exit raises SystemExit, which does not derive from Exception, so a handler for ordinary
    // errors alone would miss it. The second print shows that the script really stops there: 'b'
    // must not appear in the output.
    const script_result r = run("import sys\nprint('a')\nsys.exit(3)\nprint('b')");
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.out, "a\n");
    EXPECT_NE(r.err.find("SystemExit: 3"), std::string::npos) << r.err;
    // Still here, and the interpreter still runs scripts.
    EXPECT_EQ(run("print(1 + 1)").out, "2\n");
}

// The question a run asks while its script executes: the answers, in order, then
// "go on" for ever; counts the times it was asked.
struct keep_running_answers {
    std::vector<bool> answers;
    int asked = 0;
    bool operator()()
    {
        // The counter moves on after its old value is taken. With {true, true, false} the calls
        // see k = 0, 1, 2 and return true, true, false; a fourth call would see k = 3 and return
        // true, which is why the tests also check the count.
        const std::size_t k = static_cast<std::size_t>(asked++);
        // An element of vector<bool> is a proxy object, so the cast makes it a plain bool like the
        // other arm.
        return k < answers.size() ? static_cast<bool>(answers[k]) : true;
    }
};

TEST_F(python_interpreter_test, an_endless_loop_ends_with_keyboard_interrupt_once_the_question_answers_no)
{
    keep_running_answers answers{{true, true, false}};
    // Only raised is used here. The interpreter is called directly to pass the question, so the
    // flag is set by a listener and the texts are read from the interpreter.
    script_result r;
    boost::signals2::scoped_connection c =
        interpreter().exception_raised.connect([&r](event_args) { r.raised = true; });
    // std::ref keeps the count in this object. A copy stored in a std::function would do its own
    // counting and leave asked at 0 here.
    interpreter().run("print('before')\nwhile True:\n    pass\n", "", std::ref(answers));
    EXPECT_TRUE(r.raised);
    // Asked until the first no, never after it.
    EXPECT_EQ(answers.asked, 3);
    // Text printed before the interrupt is kept, as it is for an ordinary exception.
    EXPECT_EQ(interpreter().stdout_text(), "before\n");
    EXPECT_NE(interpreter().stderr_text().find("KeyboardInterrupt: the script was interrupted"), std::string::npos)
        << interpreter().stderr_text();
    EXPECT_TRUE(streams_restored());
    EXPECT_EQ(run("print('next')").out, "next\n");
}

TEST_F(python_interpreter_test, a_script_that_catches_every_interrupt_still_ends)
{
    // The bare except also catches KeyboardInterrupt, so one interrupt raised inside work() is
    // swallowed and the outer loop calls work() again. The run can end only if the script goes on
    // being interrupted after the first no, and the count of 1 shows that this happens without
    // asking again.
    keep_running_answers answers{{false}};
    interpreter().run("def work():\n"
                      "    while True:\n"
                      "        pass\n"
                      "while True:\n"
                      "    try:\n"
                      "        work()\n"
                      "    except:\n"
                      "        pass\n",
                      "", std::ref(answers));
    EXPECT_EQ(answers.asked, 1);
    EXPECT_NE(interpreter().stderr_text().find("KeyboardInterrupt"), std::string::npos);
    // The stop trace went with the run.
    EXPECT_EQ(run("for i in range(3):\n    pass\nprint(i)").out, "2\n");
}

TEST_F(python_interpreter_test, a_script_that_ends_by_itself_is_not_interrupted)
{
    // With no answers listed, the question says "go on" each time it is asked.
    keep_running_answers answers;
    // The lambda bounds the life of the connection. Its listener refers to result, so it has to be
    // gone before the later run below fires events of its own.
    const script_result r = [&] {
        script_result result;
        boost::signals2::scoped_connection c =
            interpreter().exception_raised.connect([&result](event_args) { result.raised = true; });
        // The sum of 0 to 999 is 999 * 1000 / 2 = 499500.
        interpreter().run("print(sum(range(1000)))", "", std::ref(answers));
        result.out = interpreter().stdout_text();
        return result;
    }();
    EXPECT_FALSE(r.raised);
    EXPECT_EQ(r.out, "499500\n");
    // A check queued after the run finds no question to ask and raises nothing.
    EXPECT_EQ(run("import time\ntime.sleep(0.25)\nprint('quiet')").out, "quiet\n");
}

TEST_F(python_interpreter_test, a_foreign_failure_still_restores_the_streams_and_finishes_the_run)
{
    // Counts finish events. It has to reach 1 even though the run fails in its start event,
    // because other listeners do their cleaning up on run_finished.
    int finished = 0;
    boost::signals2::scoped_connection f = interpreter().run_finished.connect([&](event_args) { ++finished; });
    {
        // A listener that throws a C++ exception when the run starts.
        boost::signals2::scoped_connection bad =
            interpreter().run_started.connect([](event_args) { throw std::runtime_error("listener failed"); });
        // Left open on purpose, so that the check after the run can tell whether run_finished
        // still reached the history.
        hist().begin_grouping("left open");
        // The listener's exception passes out of run() with its own type and is not turned into a
        // Python error. The inner scope then disconnects the throwing listener.
        EXPECT_THROW(interpreter().run("print('never')", ""), std::runtime_error);
    }
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(hist().is_grouping()) << "the history closes groups on run_finished";
    EXPECT_TRUE(streams_restored());
}

TEST_F(python_interpreter_test, texts_are_utf8_whatever_the_locale)
{
    // A null locale only asks for the current one. The name is copied into a string because later
    // setlocale calls may overwrite the buffer it points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // The doubled backslash leaves the escape for Python to decode, so the script source is plain
    // ASCII. The accented letter then crosses to C++ twice, as printed text and as an item name.
    const script_result r = run("print('caf\\u00e9')\nimport pelarn_api\nit = pelarn_api.new_test_item('caf\\u00e9')");
    // Put back before the checks, because a failing ASSERT returns from the test at once. U+00E9
    // is the two bytes c3 a9 in UTF-8.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(r.out, "caf\xc3\xa9\n") << r.err;
    ASSERT_EQ(doc().data_list().size(), 1u);
    EXPECT_EQ(doc().data_list()[0]->name(), "caf\xc3\xa9");
}

// Scripts write, find and list files under names in any language, as the program
// names them (UTF-8). The interpreter takes its file-name encoding when it starts,
// which the program does after applying its language: on a system without that
// language's locale (English or Japanese alike) the plain "C" locale is then in
// effect. So the script runs in a process of its own, this program with the test
// below alone, started with the language, the environment's locale and the folder.
const char* const names_variable = "PELARN_TEST_SCRIPT_NAMES"; // "<language code>:<folder>"

TEST_F(python_interpreter_test, file_names_script_in_a_process_of_its_own)
{
    const char* setting = std::getenv(names_variable);
    // In an ordinary run of the whole suite the variable is not set and there is no folder to work
    // in, so the test steps aside.
    if (!setting) GTEST_SKIP() << "started by scripts_write_find_and_list_file_names_in_any_language";
    const std::string text = setting;
    // Split at the first colon only, so the folder may hold colons itself: "2:/tmp/a:b" gives the
    // code 2 and the folder "/tmp/a:b".
    const std::string folder = text.substr(text.find(':') + 1);
    wxLocale locale;
    pelarn_config config("");
    apply_language(locale, std::stoi(text.substr(0, text.find(':'))), config);
    // The program's own way of naming a file: the bytes of its UTF-8 text.
    std::ofstream(folder + u8"/caf\u00e9.pelarn") << "program";
    // Names are checked in both directions: Python must find the file C++ has just made, and the
    // file Python makes is read by the parent process. The sorted listing puts "caf" first because
    // its letters have lower code points than the Japanese ones.
    const script_result r = run("import os\n"
                                "folder = '" + folder + "'\n"
                                "with open(os.path.join(folder, '\\u65e5\\u672c\\u8a9e.pelarn'), 'w') as f:\n"
                                "    f.write('script')\n"
                                "print(os.path.exists(os.path.join(folder, 'caf\\u00e9.pelarn')))\n"
                                "print('\\n'.join(sorted(os.listdir(folder))), end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, u8"True\ncaf\u00e9.pelarn\n\u65e5\u672c\u8a9e.pelarn");
}

TEST(script_file_names_test, scripts_write_find_and_list_file_names_in_any_language)
{
    const struct {
        const char* locale;
        int language;
    } settings[] = {{"C.UTF-8", language_english}, {"ja_JP.UTF-8", language_japanese}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.locale);
        const std::string folder = make_temp_dir("script_names");
        // LC_ALL and LC_CTYPE outrank LANG, so either one left in the environment would hide the
        // locale chosen here. The output file lies beside the folder, not in it, because the
        // script lists the folder and expects exactly two names.
        run_test_alone("python_interpreter_test.file_names_script_in_a_process_of_its_own",
                       {{"LANG", setting.locale}, {names_variable, std::to_string(setting.language) + ":" + folder}},
                       {"LC_ALL", "LC_CTYPE"}, folder + ".out");
        // Also shows that the other process did its work: had its test been skipped, this file
        // would not exist.
        EXPECT_EQ(read_file(folder + u8"/\u65e5\u672c\u8a9e.pelarn"), "script");
        std::filesystem::remove_all(folder);
        std::filesystem::remove(folder + ".out");
    }
}

TEST_F(python_interpreter_test, compiled_modules_import_without_files_and_the_package_reexports_them)
{
    // "is" asks for the very same class object, so an instance made through either module passes
    // isinstance checks against the other.
    const script_result r = run("import pelarn_api, pelarn_gui_api, pelarn_mesh_util_api\n"
                                "import pelarn, pelarn.gui\n"
                                "print(pelarn.vector is pelarn_api.vector)\n"
                                "print(issubclass(pelarn_api.document_data_event_connection, pelarn_api.event_connection))\n");
    EXPECT_EQ(r.out, "True\nTrue\n") << r.err;
}

TEST_F(python_interpreter_test, accessor_classes_have_no_constructor)
{
    // The accessors stand for objects the program already has, so a script gets one from a
    // function such as get_history() and cannot make its own.
    EXPECT_EQ(raised_by("import pelarn_api; pelarn_api.history()"), "TypeError: pelarn_api.history: No constructor defined!");
    EXPECT_EQ(repr("type(__import__('pelarn_api').get_history()).__name__"), "'history'");
}

TEST_F(python_interpreter_test, docstrings_are_exact)
{
    // repr() here evaluates an expression, hence __import__ in place of an import statement, and
    // the expected text includes Python's quotes. The exact match leaves no room for the signature
    // lines pybind11 can add to docstrings.
    EXPECT_EQ(repr("__import__('pelarn_api').vector.set.__doc__"), "'Set x, y, z at once.'");
    EXPECT_EQ(repr("__import__('pelarn_api').vector.length.__doc__"), "'Get sqrt(x * x + y * y + z * z)'");
    EXPECT_EQ(repr("__import__('pelarn_api').document_data.is_alive.__doc__"), "'Is the C++ implementation object alived?'");
    EXPECT_EQ(repr("__import__('pelarn_api').get_command_manager.__doc__"), "'Returns command manager.'");
    EXPECT_EQ(repr("__import__('pelarn_api').vector.x.__doc__"), "'X value.'");
    EXPECT_EQ(repr("__import__('pelarn_api').history.capacity.__doc__"), "'Max change history count to be remembered.'");
    // Overloads list their docstrings in the order they are tried.
    EXPECT_EQ(repr("__import__('pelarn_api').matrix.column_vector.__doc__"),
              "\"Set the 'j'th column vector\\nGet the 'j'th column vector.\"");
}

TEST_F(python_interpreter_test, bound_functions_refuse_other_threads)
{
    // An exception in a thread does not reach the code that started it, so the worker catches it
    // and passes the message through a list, which is read after join(). The last line shows that
    // the main thread is still served: 1 + 4 + 9 = 14.
    const script_result r = run("import threading, pelarn_api\n"
                                "box = []\n"
                                "def work():\n"
                                "    try:\n"
                                "        pelarn_api.get_history().undo()\n"
                                "    except RuntimeError as e:\n"
                                "        box.append(str(e))\n"
                                "t = threading.Thread(target=work)\n"
                                "t.start(); t.join()\n"
                                "print(box[0].endswith('the program can be called from the main thread only'))\n"
                                "print(pelarn_api.vector(1, 2, 3).length2)\n");
    EXPECT_EQ(r.out, "True\n14.0\n") << r.err;
}

class extension_scripts_test : public python_interpreter_test {
protected:
    void SetUp() override
    {
        // The folder is made after the base fixture is ready and removed before the base is torn
        // down, the reverse order.
        python_interpreter_test::SetUp();
        folder_ = make_temp_dir("pelarn_extensions_");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        python_interpreter_test::TearDown();
    }
    void write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the interpreter reads it.
        std::ofstream(folder_ + "/" + name) << text;
    }
    std::string folder_;
};

TEST_F(extension_scripts_test, one_failing_script_does_not_stop_the_others_and_reruns_keep_their_namespace)
{
    // Counts its own runs in its global namespace: 1 the first time, and 2 the second time only if
    // that namespace was kept. A fresh one would give 1 again.
    write("a.py", "import sys\ncount = globals().get('count', 0) + 1\nsys.pelarn_test_a = count\n");
    write("b.py", "raise RuntimeError('b fails')\n");
    write("c.py", "import sys\nsys.pelarn_test_c = True\n");
    // A name with a leading dot and a name without .py must both be passed over.
    write(".hidden.py", "import sys\nsys.pelarn_test_hidden = True\n");
    write("notes.txt", "not a script");
    interpreter().run_extension_scripts(folder_);
    EXPECT_EQ(run("import sys\nprint(sys.pelarn_test_a, sys.pelarn_test_c, hasattr(sys, 'pelarn_test_hidden'))").out,
              "1 True False\n");
    interpreter().run_extension_scripts(folder_);
    EXPECT_EQ(run("import sys\nprint(sys.pelarn_test_a)").out, "2\n");

    // The file goes but its name is still expected below: the list tells which scripts were run,
    // not what the folder holds now.
    std::remove((folder_ + "/c.py").c_str());
    std::vector<std::string> names;
    interpreter().extension_script_names(names);
    std::vector<std::string> ours;
    // The shared interpreter may also know scripts from other folders, so only names under this
    // folder are kept, cut down to the part after it, such as "/a.py".
    for (const std::string& n : names)
        if (n.compare(0, folder_.size(), folder_) == 0) ours.push_back(n.substr(folder_.size()));
    EXPECT_EQ(ours, (std::vector<std::string>{"/a.py", "/b.py", "/c.py"}));
}

TEST_F(extension_scripts_test, a_missing_folder_yields_no_scripts)
{
    // The subfolder is never created, and asking for it must count as having no scripts, not as an
    // error.
    EXPECT_NO_THROW(interpreter().run_extension_scripts(folder_ + "/missing/"));
}

} // namespace
} // namespace pelarn::test
