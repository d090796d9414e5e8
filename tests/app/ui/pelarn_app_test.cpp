// The windowed road, end to end: the built program runs as a child process on the
// test's display with a per-user folder of its own, and its windows are closed the
// way a user closes them.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/event.h>

#include "app/app_language.h"
#include "app/child_process.h"
#include "app/ui/pelarn_app.h"
#include "app/ui/window_manager.h"
#include "core/idle_task_queue.h"
#include "support/test_helpers.h"
#include "util/heap_policy.h"

namespace pelarn {
namespace {

namespace fs = std::filesystem;

constexpr int program_timeout_ms = 120000;

std::string program_path()
{
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "pelarn").string();
}

class pelarn_app_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(program_path())) << "build the program first: " << program_path();
        folder_ = test::make_temp_dir("pelarn-app-run");
        fs::create_directories(folder_ + "/home/.pelarn");
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string config_path() const { return folder_ + "/home/.pelarn/config.xml"; }
    // A settings file in English with the window's stored normal geometry.
    void write_config_with_geometry(const std::string& pos, const std::string& size) const
    {
        std::ofstream(config_path()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     << "<pelarn-config xmlns=\"urn:pelarn:config\">\n"
                                     << "  <int name=\"locale\">" << language_english << "</int>\n"
                                     << "  <string name=\"main_window.pos\">" << pos << "</string>\n"
                                     << "  <string name=\"main_window.size\">" << size << "</string>\n"
                                     << "</pelarn-config>\n";
    }

    // Runs the program on `document`, closes the windows titled `titles` in order and
    // expects the program to end normally.
    void run_and_close(const std::string& document, const std::vector<std::string>& titles)
    {
        const pid_t program = test::start_child({program_path(), document},
                                                {{"HOME", folder_ + "/home"}, {"LANG", "C.UTF-8"}}, {},
                                                folder_ + "/program.txt");
        std::vector<std::string> closer = {"/usr/bin/python3",
                                           std::string(PELARN_SOURCE_DIR) + "/tests/app/ui/close_windows.py",
                                           std::to_string(program)};
        closer.insert(closer.end(), titles.begin(), titles.end());
        const test::child_result closed = test::run_child(closer, {}, {}, folder_ + "/closer.txt");
        EXPECT_EQ(closed.exit_code, 0) << closed.output;
        EXPECT_EQ(test::wait_child(program, program_timeout_ms), 0) << test::read_file(folder_ + "/program.txt");
    }

    // After a run that started with write_config_with_geometry("150 90", "700 500"):
    // the program printed nothing and stored that normal geometry again.
    void expect_quiet_run_that_kept_the_normal_geometry() const
    {
        EXPECT_EQ(test::read_file(folder_ + "/program.txt"), "");
        const std::string config = test::read_file(config_path());
        EXPECT_NE(config.find("<string name=\"main_window.pos\">150 90</string>"), std::string::npos) << config;
        EXPECT_NE(config.find("<string name=\"main_window.size\">700 500</string>"), std::string::npos) << config;
    }

    std::string folder_;
};

const std::string example = std::string(PELARN_SOURCE_DIR) + "/examples/box_path_tracing.pelarn";

TEST_F(pelarn_app_test, the_first_start_asks_for_the_language_and_the_exit_writes_the_answer)
{
    run_and_close(example, {"Language", "box_path_tracing.pelarn - pelarn"});

    const std::string config = test::read_file(config_path());
    // Closing the question is cancelling it: English.
    EXPECT_NE(config.find("<int name=\"locale\">" + std::to_string(language_english) + "</int>"), std::string::npos)
        << config;
    EXPECT_NE(config.find(">" + example + "</string>"), std::string::npos) << config;
}

TEST_F(pelarn_app_test, a_stored_language_is_not_asked_again)
{
    std::ofstream(config_path()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 << "<pelarn-config xmlns=\"urn:pelarn:config\">\n  <int name=\"locale\">"
                                 << language_japanese << "</int>\n</pelarn-config>\n";
    run_and_close(example, {"box_path_tracing.pelarn - pelarn"});

    const std::string config = test::read_file(config_path());
    EXPECT_NE(config.find("<int name=\"locale\">" + std::to_string(language_japanese) + "</int>"), std::string::npos)
        << config;
}


// Two starts with the same settings folder, under a window manager: the first writes
// the layout, the second reads it. Neither prints anything but the document's own
// warning: no toolkit critical at the main window's first show, nor when the log
// window comes up with that warning. The geometry the last run left comes back
// unchanged each time.
TEST_F(pelarn_app_test, the_main_window_keeps_its_files_and_the_next_start_restores_its_geometry)
{
    write_config_with_geometry("150 90", "700 500");
    // The example with one object of a class the program does not know: a warning for the log.
    std::string text = test::read_file(example);
    const std::string end = "</pelarn-document>";
    text.insert(text.rfind(end), "  <object classname=\"no_such_class\" id=\"id999\"></object>\n");
    const std::string document = folder_ + "/warned.pelarn";
    std::ofstream(document) << text;

    test::window_manager manager(folder_);
    const std::string user = folder_ + "/home/.pelarn/";
    for (const int start : {1, 2}) {
        run_and_close(document, {"warned.pelarn - pelarn"});
        EXPECT_EQ(test::read_file(folder_ + "/program.txt"),
                  "warning: object \"id999\" of class \"no_such_class\" is left out: this program does not know the "
                  "class\n")
            << "start " << start;
        EXPECT_TRUE(fs::is_regular_file(user + "layout.xml"));
        EXPECT_TRUE(fs::is_regular_file(user + "main-shortcut.xml"));
        const std::string config = test::read_file(config_path());
        // Placed where the last run left it, the window saves the same geometry again.
        EXPECT_NE(config.find("<string name=\"main_window.pos\">150 90</string>"), std::string::npos)
            << "start " << start << "\n" << config;
        EXPECT_NE(config.find("<string name=\"main_window.size\">700 500</string>"), std::string::npos)
            << "start " << start << "\n" << config;
    }
}

// Under a window manager, a window the user maximizes comes back maximized at the next
// start, which says nothing (no correction of the stored geometry), and each exit
// stores the maximized state with the normal geometry the window had before: the
// frame's corner, its border and title bar included, and its normal size.
TEST_F(pelarn_app_test, a_start_after_a_maximized_run_is_a_normal_one_and_keeps_the_normal_geometry)
{
    if (!test::window_manager::installed()) GTEST_SKIP() << "no window manager to maximize the window";
    write_config_with_geometry("150 90", "700 500");
    test::window_manager manager(folder_);
    const std::string title = "box_path_tracing.pelarn - pelarn";
    for (const std::string& closed : {"maximize:" + title, title, title}) {
        SCOPED_TRACE(closed);
        run_and_close(example, {closed});
        expect_quiet_run_that_kept_the_normal_geometry();
        const std::string config = test::read_file(config_path());
        EXPECT_NE(config.find("<int name=\"main_window.maximized\">1</int>"), std::string::npos) << config;
    }
}

// Under a window manager, a window the user moves and sizes is stored at its frame's
// corner (the manager's border and title bar included), where the next start puts
// that corner again; the toolkit's own position of the window is, after a change of
// size, another point.
TEST_F(pelarn_app_test, a_window_the_user_moves_and_sizes_is_stored_at_its_frames_corner)
{
    if (!test::window_manager::installed()) GTEST_SKIP() << "no window manager to move the window";
    write_config_with_geometry("150 90", "700 500");
    test::window_manager manager(folder_);
    run_and_close(example, {"move:260:170:800:560:box_path_tracing.pelarn - pelarn"});
    const std::string config = test::read_file(config_path());
    EXPECT_NE(config.find("<string name=\"main_window.pos\">260 170</string>"), std::string::npos) << config;
}

// A window the user has the window manager show full screen and then closes keeps the
// normal geometry it had before: its corner and size full screen are the screen's (and
// the toolkit's own position of the window is then off the screen, its inside's corner
// less the border and title bar it had before). The next start warns of nothing.
TEST_F(pelarn_app_test, a_window_closed_full_screen_keeps_its_normal_geometry)
{
    if (!test::window_manager::installed()) GTEST_SKIP() << "no window manager to show the window full screen";
    write_config_with_geometry("150 90", "700 500");
    test::window_manager manager(folder_);
    const std::string title = "box_path_tracing.pelarn - pelarn";
    for (const std::string& closed : {"fullscreen:" + title, title}) {
        SCOPED_TRACE(closed);
        run_and_close(example, {closed});
        expect_quiet_run_that_kept_the_normal_geometry();
    }
}

// The program linked, with its picture decoder, into a folder of its own (named
// `name`), whose script folder holds one extension script: extension scripts are
// found beside the program's resources.
std::string program_with_extension(const std::string& folder, const std::string& script,
                                   const std::string& name = "program")
{
    const fs::path root = fs::path(folder) / name;
    fs::create_directories(root / "script" / "extensions");
    fs::create_hard_link(program_path(), root / "pelarn");
    fs::create_hard_link(fs::path(program_path()).parent_path() / "pelarn-picture-decoder",
                         root / "pelarn-picture-decoder");
    fs::copy(fs::path(PELARN_SOURCE_DIR) / "resources", root / "resources", fs::copy_options::recursive);
    fs::copy(fs::path(PELARN_SOURCE_DIR) / "script" / "lib", root / "script" / "lib", fs::copy_options::recursive);
    std::ofstream(root / "script" / "extensions" / "kept.py") << script;
    return (root / "pelarn").string();
}

TEST_F(pelarn_app_test, dialogs_an_extension_script_keeps_are_released_before_the_program_ends)
{
    std::ofstream(config_path()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 << "<pelarn-config xmlns=\"urn:pelarn:config\">\n  <int name=\"locale\">"
                                 << language_english << "</int>\n</pelarn-config>\n";
    // The script also tells whether the program handles SIGTERM and SIGHUP itself
    // (the handler of a save under way): Python sees a handler it did not install as
    // None.
    const std::string program = program_with_extension(folder_, "import signal\n"
                                                                "import pelarn_gui_api as G\n"
                                                                "files = G.file_dialog.new()\n"
                                                                "folders = G.directory_dialog.new()\n"
                                                                "print('kept', files.title, folders.message)\n"
                                                                "print('SIGTERM handled by the program:',\n"
                                                                "      signal.getsignal(signal.SIGTERM) is None)\n"
                                                                "print('SIGHUP handled by the program:',\n"
                                                                "      signal.getsignal(signal.SIGHUP) is None)\n");
    const pid_t child = test::start_child({program, example}, {{"HOME", folder_ + "/home"}, {"LANG", "C.UTF-8"}}, {},
                                          folder_ + "/program.txt");
    const test::child_result closed =
        test::run_child({"/usr/bin/python3", std::string(PELARN_SOURCE_DIR) + "/tests/app/ui/close_windows.py",
                         std::to_string(child), "box_path_tracing.pelarn - pelarn"},
                        {}, {}, folder_ + "/closer.txt");
    EXPECT_EQ(closed.exit_code, 0) << closed.output;
    const int exit_code = test::wait_child(child, program_timeout_ms);
    const std::string output = test::read_file(folder_ + "/program.txt");
    EXPECT_EQ(exit_code, 0) << output;
    EXPECT_NE(output.find("kept Choose a file Select a directory"), std::string::npos) << output;
    EXPECT_NE(output.find("SIGTERM handled by the program: True"), std::string::npos) << output;
    EXPECT_NE(output.find("SIGHUP handled by the program: True"), std::string::npos) << output;
}

// Python's repr of the bytes, as a script prints them.
std::string python_bytes(const std::string& bytes)
{
    std::string text = "b'";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            text += '\\';
            text += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            text += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    return text + "'";
}

// Installed in a folder whose name is not UTF-8 (a Latin-1 byte), the program finds
// its own folders by the bytes of its path: its resources and its extension scripts
// there, not the source tree's, and the picture decoder beside it. Given a document
// in such a folder, it opens it and keeps it in the recent files by its bytes. The
// toolkit, which gets the arguments in a form it can convert, warns of none of them.
TEST_F(pelarn_app_test, a_program_in_a_folder_whose_name_is_not_utf8_finds_its_resources_scripts_and_decoder)
{
    std::ofstream(config_path()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 << "<pelarn-config xmlns=\"urn:pelarn:config\">\n  <int name=\"locale\">"
                                 << language_english << "</int>\n</pelarn-config>\n";
    const std::string name = "caf\xe9 programme";
    const std::string program = program_with_extension(folder_,
                                                       "import os\n"
                                                       "import pelarn_api as P\n"
                                                       "a = P.get_pelarn_app()\n"
                                                       "for n in ('app_directory', 'resource_directory', "
                                                       "'extension_directory'):\n"
                                                       "    print(n, os.fsencode(getattr(a, n)))\n"
                                                       "picture = P.image()\n"
                                                       "picture.load(a.resource_directory + 'box.png')\n"
                                                       "print('picture', picture.width, picture.height)\n",
                                                       name);
    const std::string documents = folder_ + "/caf\xe9 documents";
    fs::create_directories(documents);
    fs::copy_file(example, documents + "/box.pelarn");
    const pid_t child = test::start_child({program, documents + "/box.pelarn"},
                                          {{"HOME", folder_ + "/home"}, {"LANG", "C.UTF-8"}}, {},
                                          folder_ + "/program.txt");
    const test::child_result closed =
        test::run_child({"/usr/bin/python3", std::string(PELARN_SOURCE_DIR) + "/tests/app/ui/close_windows.py",
                         std::to_string(child), "box.pelarn - pelarn"},
                        {}, {}, folder_ + "/closer.txt");
    EXPECT_EQ(closed.exit_code, 0) << closed.output;
    const int exit_code = test::wait_child(child, program_timeout_ms);
    const std::string output = test::read_file(folder_ + "/program.txt");
    EXPECT_EQ(exit_code, 0) << output;
    EXPECT_EQ(output.find("couldn't be converted"), std::string::npos) << output;
    const std::string config = test::read_file(config_path());
    EXPECT_NE(config.find("<string form=\"bytes\" name=\"recent_file_0\">" + folder_ +
                          "/caf%E9 documents/box.pelarn</string>"),
              std::string::npos)
        << config;
    const std::string root = folder_ + "/" + name + "/";
    EXPECT_NE(output.find("app_directory " + python_bytes(root) + "\n" +
                          "resource_directory " + python_bytes(root + "resources/") + "\n" +
                          "extension_directory " + python_bytes(root + "resources/../script/extensions/") + "\n" +
                          "picture 16 16\n"),
              std::string::npos)
        << output;
}

// One extension script that does what scripts met trouble with: it keeps a file and a
// directory dialog, gives the toolkit values it would assert on, sets a long line in
// a multi-line text box, saves where no file can be written, and renders two
// documents in a row from its rendering-end handler. The program prints the
// script's lines and nothing else (no toolkit warning, no assertion text), shows no
// modal box, and ends with 0 when its windows are closed.
TEST_F(pelarn_app_test, an_extension_script_meets_no_modal_box_and_the_program_prints_only_its_lines)
{
    std::ofstream(config_path()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 << "<pelarn-config xmlns=\"urn:pelarn:config\">\n  <int name=\"locale\">"
                                 << language_english << "</int>\n</pelarn-config>\n";
    const std::string documents = folder_ + "/documents";
    fs::create_directories(documents);
    fs::copy_file(example, documents + "/first.pelarn");
    fs::copy_file(std::string(PELARN_SOURCE_DIR) + "/examples/box_photon_mapping.pelarn",
                  documents + "/second.pelarn");
    const std::string program = program_with_extension(
        folder_,
        "import os, re, time\n"
        "import pelarn\n"
        "import pelarn.gui as gui\n"
        "files = gui.file_dialog.new()\n"
        "folders = gui.directory_dialog.new()\n"
        "print('kept:', files.title, '/', folders.message)\n"
        "kept_item = gui.get_menu('extension').append('Kept item')\n"
        "def try_call(label, call):\n"
        "    try:\n"
        "        call()\n"
        "        print(label, 'no exception')\n"
        "    except Exception as e:\n"
        "        print(label, type(e).__name__ + ':', str(e).split(': ')[-1])\n"
        "try_call('append', lambda: gui.get_menu('extension').append(''))\n"
        "try_call('append_check', lambda: gui.get_menu('extension').append_check(''))\n"
        "try_call('append_sub_menu', lambda: gui.get_menu('extension').append_sub_menu(''))\n"
        "try_call('label', lambda: setattr(kept_item, 'label', ''))\n"
        "try_call('filter_index', lambda: setattr(gui.file_dialog.new(), 'filter_index', 99))\n"
        "try_call('wildcard', lambda: setattr(gui.file_dialog.new(), 'wildcard', 'a|b|c'))\n"
        "host = gui.dialog.new()\n"
        "box = gui.text_box.new(host, True)\n"
        "start = time.perf_counter()\n"
        "box.text = 'x' * 100000\n"
        "print('long line set:', len(box.text), 'in %.2f s' % (time.perf_counter() - start))\n"
        "doc = pelarn.get_document()\n"
        "try:\n"
        "    doc.save('" + folder_ + "/missing/scene.pelarn')\n"
        "    print('save: no exception')\n"
        "except RuntimeError as e:\n"
        "    print('save RuntimeError names the file:', 'missing/scene.pelarn' in str(e))\n"
        "queue = ['" + documents + "/second.pelarn']\n"
        "renderer = pelarn.get_renderer()\n"
        "done = gui.dialog.new()\n"
        "done.title = 'batch done'\n"
        "def ended(settings):\n"
        "    print('rendered', os.path.basename(doc.filename), settings.image_width, 'x', settings.image_height)\n"
        "    if queue:\n"
        "        doc.load(queue.pop(0))\n"
        "        settings.resize_image(24, 18)\n"
        "        settings.render_all()\n"
        "    else:\n"
        "        done.shown = True\n"
        "end_hook = renderer.connect_rendering_end(ended)\n"
        "doc.load('" + documents + "/first.pelarn')\n"
        "renderer.resize_image(32, 24)\n"
        "renderer.render_all()\n"
        "print('render started')\n");
    const pid_t child =
        test::start_child({program}, {{"HOME", folder_ + "/home"}, {"LANG", "C.UTF-8"}}, {}, folder_ + "/program.txt");
    // The last rendering end shows "batch done"; then the user closes the program.
    const test::child_result closed =
        test::run_child({"/usr/bin/python3", std::string(PELARN_SOURCE_DIR) + "/tests/app/ui/close_windows.py",
                         std::to_string(child), "batch done", "second.pelarn - pelarn"},
                        {}, {}, folder_ + "/closer.txt");
    EXPECT_EQ(closed.exit_code, 0) << closed.output;
    const int exit_code = test::wait_child(child, program_timeout_ms);
    const std::string output = test::read_file(folder_ + "/program.txt");
    EXPECT_EQ(exit_code, 0) << output;
    const std::string timed = "long line set: 100000 in ";
    const std::size_t time_at = output.find(timed);
    ASSERT_NE(time_at, std::string::npos) << output;
    const std::size_t time_end = output.find(" s\n", time_at);
    ASSERT_NE(time_end, std::string::npos) << output;
    const std::string untimed = output.substr(0, time_at + timed.size()) + "T" + output.substr(time_end);
    EXPECT_EQ(untimed, "kept: Choose a file / Select a directory\n"
                       "append ValueError: a menu item needs a label\n"
                       "append_check ValueError: a menu item needs a label\n"
                       "append_sub_menu ValueError: a menu item needs a label\n"
                       "label ValueError: a menu item needs a label\n"
                       "filter_index ValueError: the filter index is out of the wildcard's range\n"
                       "wildcard ValueError: a wildcard is one pattern or pairs of description|pattern\n"
                       "long line set: 100000 in T s\n"
                       "save RuntimeError names the file: True\n"
                       "render started\n"
                       "rendered first.pelarn 32 x 24\n"
                       "rendered second.pelarn 24 x 18\n");
}

// An extension script shows a message box at start-up, before the main window: the
// box is titled "Message" (the closer finds it by that title), the user closes it,
// and the program prints the script's line and nothing else.
TEST_F(pelarn_app_test, a_message_box_of_an_extension_at_start_up_is_titled_and_the_toolkit_stays_quiet)
{
    std::ofstream(config_path()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 << "<pelarn-config xmlns=\"urn:pelarn:config\">\n  <int name=\"locale\">"
                                 << language_english << "</int>\n</pelarn-config>\n";
    const std::string program = program_with_extension(folder_, "import pelarn_gui_api as G\n"
                                                                "G.message_box('hello from an extension')\n"
                                                                "print('answered')\n");
    const pid_t child = test::start_child({program, example}, {{"HOME", folder_ + "/home"}, {"LANG", "C.UTF-8"}}, {},
                                          folder_ + "/program.txt");
    const test::child_result closed =
        test::run_child({"/usr/bin/python3", std::string(PELARN_SOURCE_DIR) + "/tests/app/ui/close_windows.py",
                         std::to_string(child), "Message", "box_path_tracing.pelarn - pelarn"},
                        {}, {}, folder_ + "/closer.txt");
    EXPECT_EQ(closed.exit_code, 0) << closed.output;
    EXPECT_EQ(test::wait_child(child, program_timeout_ms), 0);
    EXPECT_EQ(test::read_file(folder_ + "/program.txt"), "answered\n");
}

// Under a file size limit (a quota, or one the session that started the program set)
// a save fails as on a full disk: the script that saved gets the error, the old file
// stays, no temporary file is left, and the program lives on until it is closed.
TEST_F(pelarn_app_test, a_save_past_a_file_size_limit_fails_as_on_a_full_disk_and_the_program_lives_on)
{
    std::ofstream(config_path()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 << "<pelarn-config xmlns=\"urn:pelarn:config\">\n  <int name=\"locale\">"
                                 << language_english << "</int>\n</pelarn-config>\n";
    const std::string documents = folder_ + "/documents";
    fs::create_directories(documents);
    const std::string target = documents + "/kept.pelarn";
    std::ofstream(target) << "old contents\n";
    // The example is some 75 KB; the settings and the messages are far below this.
    constexpr rlim_t limit = 32 * 1024;
    ASSERT_GT(fs::file_size(example), limit);
    const std::string program = program_with_extension(
        folder_, "import pelarn\n"
                 "doc = pelarn.get_document()\n"
                 "doc.load('" + example + "')\n"
                 "try:\n"
                 "    doc.save('" + target + "')\n"
                 "    print('saved')\n"
                 "except RuntimeError as e:\n"
                 "    print('save failed:', e)\n");
    const pid_t child = test::start_child({program, example}, {{"HOME", folder_ + "/home"}, {"LANG", "C.UTF-8"}}, {},
                                          folder_ + "/program.txt", limit);
    const test::child_result closed =
        test::run_child({"/usr/bin/python3", std::string(PELARN_SOURCE_DIR) + "/tests/app/ui/close_windows.py",
                         std::to_string(child), "box_path_tracing.pelarn - pelarn"},
                        {}, {}, folder_ + "/closer.txt");
    EXPECT_EQ(closed.exit_code, 0) << closed.output;
    EXPECT_EQ(test::wait_child(child, program_timeout_ms), 0);
    const std::string output = test::read_file(folder_ + "/program.txt");
    const std::size_t failed = output.find("save failed: ");
    ASSERT_NE(failed, std::string::npos) << output;
    EXPECT_NE(output.find(": cannot write file \"" + target + "\": File too large\n", failed), std::string::npos)
        << output;
    EXPECT_EQ(test::read_file(target), "old contents\n");
    for (const fs::directory_entry& entry : fs::directory_iterator(documents))
        EXPECT_EQ(entry.path(), fs::path(target)) << "left beside the document";
}

// A damaged settings folder: the program starts, shows its window, and ends without
// a modal box at exit, whatever the folder holds.
struct damaged_settings_case {
    const char* label;
    std::function<void(const std::string& settings)> damage;
    bool asks_language;  // the settings file cannot be read: the first-start question comes
};

void PrintTo(const damaged_settings_case& c, std::ostream* os) { *os << c.label; }

class pelarn_app_damaged_settings : public pelarn_app_test,
                                    public ::testing::WithParamInterface<damaged_settings_case> {};

std::string readable_config(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pelarn-config xmlns=\"urn:pelarn:config\">\n  <int "
           "name=\"locale\">" + std::to_string(language_english) + "</int>\n" + entries + "</pelarn-config>\n";
}

TEST_P(pelarn_app_damaged_settings, the_window_starts_and_the_program_ends_normally)
{
    const std::string settings = folder_ + "/home/.pelarn";
    GetParam().damage(settings);
    if (GetParam().asks_language)
        run_and_close(example, {"Language", "box_path_tracing.pelarn - pelarn"});
    else
        run_and_close(example, {"box_path_tracing.pelarn - pelarn"});
    const std::string output = test::read_file(folder_ + "/program.txt");
    EXPECT_EQ(output.find("invalid recent file count"), std::string::npos) << output;
    // A device in the settings' place stays a device.
    if (fs::exists(settings + "/zero")) {
        EXPECT_TRUE(fs::is_character_file(settings + "/zero"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    folders, pelarn_app_damaged_settings,
    ::testing::Values(
        damaged_settings_case{"recent_file_count_99",
                              [](const std::string& s) {
                                  std::ofstream(s + "/config.xml")
                                      << readable_config("<int name=\"recent_file_count\">99</int>\n");
                              },
                              false},
        damaged_settings_case{"window_of_30000_squared_far_off_screen",
                              [](const std::string& s) {
                                  std::ofstream(s + "/config.xml") << readable_config(
                                      "<string name=\"main_window.size\">30000 30000</string>\n"
                                      "<string name=\"main_window.pos\">-900000 900000</string>\n");
                              },
                              false},
        damaged_settings_case{"config_is_a_folder", [](const std::string& s) { fs::create_directory(s + "/config.xml"); },
                              true},
        damaged_settings_case{"config_links_to_a_device",
                              [](const std::string& s) {
                                  ::mknod((s + "/zero").c_str(), S_IFCHR | 0600, makedev(1, 5));
                                  fs::create_symlink(s + "/zero", s + "/config.xml");
                              },
                              true},
        damaged_settings_case{"layout_and_keys_are_folders",
                              [](const std::string& s) {
                                  std::ofstream(s + "/config.xml") << readable_config("");
                                  fs::create_directory(s + "/layout.xml");
                                  fs::create_directory(s + "/main-shortcut.xml");
                              },
                              false}),
    [](const ::testing::TestParamInfo<damaged_settings_case>& info) { return std::string(info.param.label); });


class counting_task : public async_event_interface {
public:
    explicit counting_task(int& runs) : runs_(runs) {}
    void fire() override { ++runs_; }

private:
    int& runs_;
};

// What a closed document left goes back when the program has nothing else to do: the
// application's idle handler runs the requested release only at the idle event that
// leaves no queued task behind, and never while a load holds the memory.
TEST(pelarn_app_idle, a_requested_release_runs_at_the_idle_event_that_leaves_nothing_queued)
{
    clear_idle_tasks();
    // A second application object takes the process's place as it comes and as it
    // goes; the test program's stays the one the toolkit runs and ends.
    struct keep_running_app {
        wxAppConsole* const running = wxApp::GetInstance();
        ~keep_running_app() { wxApp::SetInstance(running); }
    } keep;
    pelarn_app app;
    wxApp::SetInstance(keep.running);
    const auto idle = [&app] {
        wxIdleEvent event;
        app.ProcessEvent(event);
        return event.MoreRequested();
    };
    int runs = 0;
    post_idle_task(std::make_unique<counting_task>(runs));
    post_idle_task(std::make_unique<counting_task>(runs));
    request_kept_memory_release();
    EXPECT_TRUE(idle()) << "a task is still queued";
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(kept_memory_release_pending()) << "released while a task was queued";
    {
        const kept_memory_hold loading;
        EXPECT_FALSE(idle());
        EXPECT_EQ(runs, 2);
        EXPECT_TRUE(kept_memory_release_pending()) << "released under a hold";
    }
    EXPECT_FALSE(idle());
    EXPECT_FALSE(kept_memory_release_pending()) << "the idle handler did not run the release";
}

} // namespace
} // namespace pelarn
