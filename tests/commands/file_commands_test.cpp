// The file commands with their modal dialogs answered: the save question, the file
// dialogs, the error boxes. Every way out, cancels and failures included, keeps what
// the user has.
#include "commands/file_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>

#include "commands/command_manager.h"
#include "commands/commands_test_fixture.h"
#include "commands/fake_command_targets.h"
#include "core/document.h"
#include "core/history.h"
#include "io/external/dxf_file_handler.h"
#include "io/external/mqo_file_handler.h"
#include "io/external/obj_file_handler.h"
#include "io/file_handler.h"
#include "models/model.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"
#include "support/test_helpers.h"
#include "util/string_functions.h"
#include "util/toolkit_symbol.h"

namespace pelarn {
namespace {

// A format that only loads: each line of the file becomes a box named after it.
class lines_file_handler : public file_handler {
public:
    std::string file_type() const override { return "lines"; }
    std::string file_type_for_user() const override { return "Line files"; }
    bool load_supported() const override { return true; }
    bool save_supported() const override { return false; }
    void save(const std::string&) override { throw std::logic_error("not supported"); }
    void load(const std::string& path, bool) override
    {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line == "broken") throw std::runtime_error("broken line");
            polygon_mesh* mesh = new_box_mesh(vector(0, 0, 0), vector(1, 1, 1), 1, 1, 1).release();
            mesh->set_name(line);
            document::instance().add_data(mesh);
            model::root()->add_child(mesh);
        }
    }
};

// A format whose every save fails, as a full disk would.
class failing_save_handler : public file_handler {
public:
    std::string file_type() const override { return "full"; }
    std::string file_type_for_user() const override { return "Full disk files"; }
    bool load_supported() const override { return false; }
    bool save_supported() const override { return true; }
    void save(const std::string&) override { throw std::runtime_error("disk full"); }
    void load(const std::string&, bool) override {}
};

// The open dialog driven through the toolkit as a user drives it: a path typed into
// the chooser's location entry, then Enter pressed. The key goes to the dialog
// window, as the display's key does, and from there to the entry.
namespace typed_path {

struct glist {
    void* data;
    glist* next;
    glist* prev;
};

// GdkEventKey as the toolkit lays it out.
struct key_event {
    int type;
    void* window;
    std::int8_t send_event;
    std::uint32_t time;
    unsigned state;
    unsigned keyval;
    int length;
    char* string;
    std::uint16_t hardware_keycode;
    std::uint8_t group;
    unsigned is_modifier : 1;
};

struct keymap_key {
    unsigned keycode;
    int group;
    int level;
};

// The file chooser widget inside the dialog's window.
void* chooser_widget(void* widget)
{
    static const auto type_from_name = toolkit_symbol<unsigned long (*)(const char*)>("g_type_from_name");
    static const auto is_a = toolkit_symbol<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    static const auto children = toolkit_symbol<glist* (*)(void*)>("gtk_container_get_children");
    static const auto free_list = toolkit_symbol<void (*)(glist*)>("g_list_free");
    if (is_a(widget, type_from_name("GtkFileChooserWidget"))) return widget;
    if (!is_a(widget, type_from_name("GtkContainer"))) return nullptr;
    glist* list = children(widget);
    void* found = nullptr;
    for (glist* at = list; at && !found; at = at->next) found = chooser_widget(at->data);
    free_list(list);
    return found;
}

// Opens the location entry with the text in it, as typing "/" or "~" and the rest does.
void type_location(wxDialog& dialog, const std::string& text)
{
    static const auto emit = toolkit_symbol<void (*)(void*, const char*, ...)>("g_signal_emit_by_name");
    void* chooser = chooser_widget(dialog.GetHandle());
    ASSERT_NE(chooser, nullptr);
    emit(chooser, "location-popup", text.c_str());
}

// Presses Enter in the dialog.
void press_enter(wxDialog& dialog)
{
    constexpr int key_press = 8;
    constexpr unsigned key_return = 0xff0d;
    static const auto new_event = toolkit_symbol<key_event* (*)(int)>("gdk_event_new");
    static const auto free_event = toolkit_symbol<void (*)(key_event*)>("gdk_event_free");
    static const auto set_device = toolkit_symbol<void (*)(key_event*, void*)>("gdk_event_set_device");
    static const auto default_display = toolkit_symbol<void* (*)()>("gdk_display_get_default");
    static const auto default_seat = toolkit_symbol<void* (*)(void*)>("gdk_display_get_default_seat");
    static const auto keyboard = toolkit_symbol<void* (*)(void*)>("gdk_seat_get_keyboard");
    static const auto keymap = toolkit_symbol<void* (*)(void*)>("gdk_keymap_get_for_display");
    static const auto entries =
        toolkit_symbol<int (*)(void*, unsigned, keymap_key**, int*)>("gdk_keymap_get_entries_for_keyval");
    static const auto ref = toolkit_symbol<void* (*)(void*)>("g_object_ref");
    static const auto free_memory = toolkit_symbol<void (*)(void*)>("g_free");
    static const auto deliver = toolkit_symbol<int (*)(void*, key_event*)>("gtk_widget_event");
    void* window = toolkit_window_of(dialog.GetHandle());
    EXPECT_NE(window, nullptr) << "the dialog is not realized";
    if (!window) return;
    key_event* event = new_event(key_press);
    event->window = ref(window);
    event->send_event = 1;
    event->keyval = key_return;
    keymap_key* keys = nullptr;
    int count = 0;
    if (entries(keymap(default_display()), key_return, &keys, &count) && count > 0)
        event->hardware_keycode = static_cast<std::uint16_t>(keys[0].keycode);
    free_memory(keys);
    set_device(event, keyboard(default_seat(default_display())));
    deliver(dialog.GetHandle(), event);
    free_event(event);
}

std::string current_folder(wxDialog& dialog)
{
    static const auto get_folder = toolkit_symbol<char* (*)(void*)>("gtk_file_chooser_get_current_folder");
    static const auto free_memory = toolkit_symbol<void (*)(void*)>("g_free");
    char* folder = get_folder(dialog.GetHandle());
    const std::string result = folder ? folder : "";
    free_memory(folder);
    return result;
}

// The open dialog moves the process into the folder of the file it answered; the
// test's folder goes away after the test.
class kept_working_folder {
public:
    kept_working_folder() : folder_(std::filesystem::current_path()) {}
    ~kept_working_folder() { std::filesystem::current_path(folder_); }
    kept_working_folder(const kept_working_folder&) = delete;
    kept_working_folder& operator=(const kept_working_folder&) = delete;

private:
    std::filesystem::path folder_;
};

// What the open dialog did with the typed text and Enter.
struct outcome {
    // The dialog had ended when the key's dispatch returned: no timed button press.
    bool ended_by_the_key = false;
    // The folder the dialog showed afterwards, while it was still open.
    std::string folder_shown;
};

// Counts the chooser's folder changes while it lives: the toolkit shows a typed
// folder after reading it, in its own time.
class folder_changes {
public:
    explicit folder_changes(wxDialog& dialog) : chooser_(chooser_widget(dialog.GetHandle()))
    {
        using connect_call = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
        static const auto connect = toolkit_symbol<connect_call>("g_signal_connect_data");
        using handler = void (*)(void*, void*);
        const handler counted = [](void*, void* count) { ++*static_cast<int*>(count); };
        if (chooser_)
            id_ = connect(chooser_, "current-folder-changed", reinterpret_cast<void (*)()>(counted), &count_, nullptr, 0);
    }
    ~folder_changes()
    {
        static const auto disconnect = toolkit_symbol<void (*)(void*, unsigned long)>("g_signal_handler_disconnect");
        if (id_) disconnect(chooser_, id_);
    }
    folder_changes(const folder_changes&) = delete;
    folder_changes& operator=(const folder_changes&) = delete;
    int count() const { return count_; }

private:
    void* chooser_;
    unsigned long id_ = 0;
    int count_ = 0;
};

// Longest wait for the toolkit's answer: a bound against a hang, far beyond what a
// busy machine takes, not a delay the test depends on.
constexpr int toolkit_answer_bound_ms = 60000;

// Answers the next file dialog by running it for real and typing `text(dialog)`
// once it shows. A dialog the key left open is watched until it ends or shows
// another folder, then cancelled.
void type_and_enter(test::dialog_answers& answers, std::function<std::string(wxDialog&)> text, outcome& result)
{
    // The file dialog passes the modal hook twice: as a file dialog and as a dialog.
    answers.then([](wxDialog&) { return static_cast<int>(wxID_NONE); });
    answers.then([text, &result](wxDialog& dialog) {
        dialog.CallAfter([text, &result, &dialog] {
            if (!test::pump_until([&dialog] { return dialog.IsShownOnScreen(); }, toolkit_answer_bound_ms)) {
                ADD_FAILURE() << "the open dialog did not show within " << toolkit_answer_bound_ms << " ms";
                dialog.EndModal(wxID_CANCEL);
                return;
            }
            const folder_changes changes(dialog);
            const std::string typed = text(dialog);
            // Where a typed folder is: a relative path names one below the folder shown.
            const std::string typed_folder =
                (std::filesystem::path(current_folder(dialog)) / typed).lexically_normal().string();
            type_location(dialog, typed);
            press_enter(dialog);
            result.ended_by_the_key = !dialog.IsModal();
            if (result.ended_by_the_key) return;
            // Left to the toolkit: it answers a file, or shows the typed folder, after its
            // own delays. A folder change may come first from the folder the dialog opened
            // at, read late on a busy machine: each change is checked for the typed one.
            const bool answered = test::pump_until(
                [&dialog, &changes, &typed_folder] {
                    return !dialog.IsModal() || (changes.count() > 0 && current_folder(dialog) == typed_folder);
                },
                toolkit_answer_bound_ms);
            if (!dialog.IsModal()) return;
            result.folder_shown = current_folder(dialog);
            if (!answered)
                ADD_FAILURE() << "waited " << toolkit_answer_bound_ms << " ms after Enter for the chooser to end or to "
                              << "show " << typed_folder << "; it shows " << result.folder_shown << " after "
                              << changes.count() << " folder changes";
            dialog.EndModal(wxID_CANCEL);
        });
        return static_cast<int>(wxID_NONE);
    });
}

} // namespace typed_path

class file_commands_test : public test::commands_test {
protected:
    void SetUp() override
    {
        commands_test::SetUp();
        document::instance().add_file_handler(&failing_);
    }
    void TearDown() override
    {
        if (lines_) document::instance().remove_file_handler(lines_.get());
        document::instance().remove_file_handler(&failing_);
        commands_test::TearDown();
    }

    void add_lines_handler()
    {
        lines_ = std::make_unique<lines_file_handler>();
        document::instance().add_file_handler(lines_.get());
    }

    // A native document with one box on disk.
    std::string saved_document(const std::string& file_name, const std::string& box)
    {
        add_box(box, false);
        const std::string path = temp_path(file_name);
        document::instance().save(path);
        document::instance().init();
        return path;
    }

    std::string write_file(const std::string& file_name, const std::string& text)
    {
        const std::string path = temp_path(file_name);
        std::ofstream(path) << text;
        return path;
    }

    static std::vector<std::string> model_names()
    {
        std::vector<std::string> names;
        for (model* m : model::all())
            if (m != model::root()) names.push_back(m->name());
        return names;
    }

    void exec(const char* name) { command_manager::instance().exec(name); }

    // The dialogs of a run that were the external-file settings.
    static int external_settings_shown(const test::dialog_answers& answers)
    {
        return static_cast<int>(std::count(answers.titles.begin(), answers.titles.end(), "External file setting"));
    }

private:
    // Owned here: the document never deletes a handler it lost.
    std::unique_ptr<lines_file_handler> lines_;
    failing_save_handler failing_;
};

TEST_F(file_commands_test, the_filter_lists_each_handler_that_can_do_the_job)
{
    add_lines_handler();
    EXPECT_EQ(file_dialog_wildcard(false),
              wxT("pelarn files (*.pelarn)|*.pelarn|Line files (*.lines)|*.lines|All files (*.*)|*.*"));
    EXPECT_EQ(file_dialog_wildcard(true),
              wxT("pelarn files (*.pelarn)|*.pelarn|Full disk files (*.full)|*.full|All files (*.*)|*.*"));
}

TEST_F(file_commands_test, with_no_handler_the_filter_offers_all_files_only)
{
    document& d = document::instance();
    file_handler* native = d.find_file_handler("pelarn", true, true);
    d.remove_file_handler(native);
    const wxString filter = file_dialog_wildcard(false);
    d.add_file_handler(native);
    // The failing handler saves only: it is left out of an open dialog's filter.
    EXPECT_EQ(filter, wxT("All files (*.*)|*.*"));
}

TEST_F(file_commands_test, new_document_on_an_unmodified_document_asks_nothing)
{
    test::dialog_answers answers;
    exec("new_document");
    EXPECT_TRUE(answers.titles.empty());
    EXPECT_FALSE(document::instance().is_modified());
}

struct question_case {
    const char* label;
    int answer;          // the save question's button
    bool save_dialog;    // a save dialog follows
    bool save_chosen;    // it is answered with a path
    bool emptied;        // the document is started anew
};

void PrintTo(const question_case& c, std::ostream* os) { *os << c.label; }

class save_question_test : public file_commands_test, public ::testing::WithParamInterface<question_case> {};

TEST_P(save_question_test, new_document_goes_on_only_when_the_changes_are_safe)
{
    const question_case& c = GetParam();
    add_box("work", true);
    ASSERT_TRUE(document::instance().is_modified());
    const std::string path = temp_path("saved.pelarn");
    {
        test::dialog_answers answers;
        answers.then_message(c.answer);
        if (c.save_dialog) {
            if (c.save_chosen)
                answers.then_file(path);
            else
                answers.then_cancel();
        }
        exec("new_document");
        EXPECT_EQ(answers.titles.at(0), "Confirmation");
        EXPECT_EQ(answers.messages.at(0), "Do you want to save your change to this document?");
    }
    EXPECT_EQ(model_names().empty(), c.emptied);
    EXPECT_EQ(std::filesystem::exists(path), c.save_chosen);
}

INSTANTIATE_TEST_SUITE_P(answers, save_question_test,
                         ::testing::Values(question_case{"cancel", wxID_CANCEL, false, false, false},
                                           question_case{"no", wxID_NO, false, false, true},
                                           question_case{"yes_then_save", wxID_YES, true, true, true},
                                           question_case{"yes_then_cancel_the_save", wxID_YES, true, false, false}));

TEST_F(file_commands_test, a_failed_save_after_yes_keeps_the_document_and_says_why)
{
    add_box("work", true);
    test::dialog_answers answers;
    answers.then_message(wxID_YES).then_file(temp_path("saved.full")).then_message(wxID_OK);
    exec("new_document");
    ASSERT_EQ(answers.titles.size(), 3u);
    EXPECT_EQ(answers.titles[2], "Error");
    EXPECT_EQ(answers.messages[2], "Error\ndisk full") << answers.messages[2];
    EXPECT_EQ(model_names(), std::vector<std::string>{"work"});
    EXPECT_TRUE(document::instance().is_modified());
}

TEST_F(file_commands_test, open_cancelled_at_the_question_shows_no_file_dialog)
{
    add_box("work", true);
    test::dialog_answers answers;
    answers.then_message(wxID_CANCEL);
    exec("open");
    EXPECT_EQ(answers.titles.size(), 1u);
    EXPECT_EQ(model_names(), std::vector<std::string>{"work"});
}

// Emptying the document for the next one is no edit: while New or Open clears it,
// the history never holds a record of the clearing, and the document ends
// unmodified with an empty history.
TEST_F(file_commands_test, new_and_open_after_a_change_leave_no_history_of_the_clearing)
{
    for (const char* command : {"new_document", "open"}) {
        SCOPED_TRACE(command);
        const std::string path = saved_document(std::string(command) + ".pelarn", "stored");
        add_box("work", false)->set_name("changed");
        ASSERT_EQ(history::instance().count(), 1);
        ASSERT_TRUE(document::instance().is_modified());
        std::vector<int> counts_seen;
        boost::signals2::scoped_connection watch =
            history::instance().changed.connect([&counts_seen](event_args) {
                counts_seen.push_back(history::instance().count());
            });
        {
            test::dialog_answers answers;
            answers.then_message(wxID_NO);
            if (std::string(command) == "open") answers.then_file(path);
            exec(command);
        }
        watch.disconnect();
        for (int count : counts_seen) EXPECT_EQ(count, 0);
        EXPECT_EQ(history::instance().count(), 0);
        EXPECT_FALSE(document::instance().is_modified());
        EXPECT_EQ(model_names(), std::string(command) == "open" ? std::vector<std::string>{"stored"}
                                                                 : std::vector<std::string>{});
    }
}

TEST_F(file_commands_test, a_file_path_typed_in_the_open_dialog_opens_at_enter)
{
    const std::string path = saved_document("typed.pelarn", "stored");
    struct typed_case {
        const char* name;
        std::function<std::string(wxDialog&)> text;
    };
    const typed_case cases[] = {
        {"absolute", [&path](wxDialog&) { return path; }},
        {"relative to the folder shown",
         [&path](wxDialog& dialog) {
             return std::filesystem::path(path).lexically_relative(typed_path::current_folder(dialog)).string();
         }},
    };
    for (const typed_case& c : cases) {
        SCOPED_TRACE(c.name);
        typed_path::kept_working_folder kept;
        document::instance().init();
        typed_path::outcome result;
        test::dialog_answers answers;
        typed_path::type_and_enter(answers, c.text, result);
        exec("open");
        EXPECT_TRUE(result.ended_by_the_key) << "the dialog waited for the toolkit's button press";
        EXPECT_EQ(document::instance().filename(), path);
        EXPECT_EQ(model_names(), std::vector<std::string>{"stored"});
    }
}

TEST_F(file_commands_test, a_folder_path_typed_in_the_open_dialog_shows_the_folder)
{
    // A folder the dialog cannot be showing already.
    const std::string folder = temp_path("typed_folder");
    std::filesystem::create_directory(folder);
    // The dialog opens at the working folder: the test's own, which lists the typed
    // folder, not whichever folder the program was started in. Where the folder
    // shown lists nothing (empty, or only files the type list hides), the toolkit
    // leaves Enter on a typed folder unanswered.
    typed_path::kept_working_folder kept;
    std::filesystem::current_path(std::filesystem::path(folder).parent_path());
    typed_path::outcome result;
    test::dialog_answers answers;
    typed_path::type_and_enter(answers, [&folder](wxDialog&) { return folder; }, result);
    exec("open");
    EXPECT_FALSE(result.ended_by_the_key);
    EXPECT_EQ(result.folder_shown, folder);
    EXPECT_EQ(document::instance().filename(), "");
}

// The files a test writes go under the temporary folder the environment names.
TEST_F(file_commands_test, the_tests_files_go_under_the_folder_tmpdir_names)
{
    const std::string chosen = test::make_temp_dir("pelarn-tmpdir-");
    const char* set_before = std::getenv("TMPDIR");
    const std::string before = set_before ? set_before : "";
    ::setenv("TMPDIR", chosen.c_str(), 1);
    const std::string path = temp_path("file");
    if (set_before)
        ::setenv("TMPDIR", before.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(path.substr(0, chosen.size() + 1), chosen + "/");
    std::filesystem::remove_all(chosen);
}

TEST_F(file_commands_test, open_loads_a_native_document_without_the_external_options)
{
    const std::string path = saved_document("one.pelarn", "stored");
    add_box("work", false);
    document::instance().set_modified(false);
    test::dialog_answers answers;
    answers.then_file(path);
    exec("open");
    EXPECT_EQ(model_names(), std::vector<std::string>{"stored"});
    EXPECT_EQ(document::instance().filename(), path);
    EXPECT_EQ(external_settings_shown(answers), 0);
}

TEST_F(file_commands_test, a_native_document_without_extension_gets_no_external_options)
{
    const std::string with_extension = saved_document("plain.pelarn", "stored");
    const std::string path = temp_path("plain");
    std::filesystem::rename(with_extension, path);
    test::dialog_answers answers;
    open_document_file(path);
    EXPECT_EQ(model_names(), std::vector<std::string>{"stored"});
    EXPECT_TRUE(answers.titles.empty());
}

TEST_F(file_commands_test, a_file_of_another_format_is_offered_the_external_options)
{
    add_lines_handler();
    const std::string path = write_file("two.lines", "first\nsecond\n");
    test::dialog_answers answers;
    answers.then_file(path).then_cancel();
    exec("open");
    EXPECT_EQ(model_names(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(external_settings_shown(answers), 1);
    EXPECT_TRUE(document::instance().filename().empty());
}

TEST_F(file_commands_test, a_file_that_cannot_be_read_leaves_the_open_document)
{
    add_box("work", false);
    document::instance().set_modified(false);
    const std::string path = write_file("bad.pelarn", "<pelarn-document><object");
    test::dialog_answers answers;
    answers.then_file(path).then_message(wxID_OK);
    exec("open");
    ASSERT_EQ(answers.titles.size(), 2u);
    EXPECT_EQ(answers.titles[1], "Error");
    EXPECT_EQ(answers.messages[1].rfind("Error:\n", 0), 0u) << answers.messages[1];
    EXPECT_EQ(model_names(), std::vector<std::string>{"work"});
    EXPECT_EQ(external_settings_shown(answers), 0);
}

// A document refused for a bad value of a mesh named with 200 kB: the error box
// quotes the name as an excerpt, so that the window lays out a few lines, not the name.
TEST_F(file_commands_test, a_refused_document_with_a_huge_name_shows_a_short_error_box)
{
    const std::string name = "start of the name " + std::string(200000, 'n');
    std::string text = test::read_file(saved_document("huge.pelarn", name));
    const std::string plain = "<property name=\"name\">" + name + "</property>";
    const std::size_t at = text.find(plain);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, plain.size(), "<property name=\"name\" form=\"bytes\">" + name + "%</property>");
    const std::string path = write_file("bad.pelarn", text);
    test::dialog_answers answers;
    answers.then_message(wxID_OK);
    open_document_file(path);
    ASSERT_EQ(answers.titles.size(), 1u);
    EXPECT_EQ(answers.titles[0], "Error");
    EXPECT_LT(answers.messages[0].size(), 10000u);
    EXPECT_NE(answers.messages[0].find("\"start of the name nnnn"), std::string::npos)
        << answers.messages[0].substr(0, 200);
    EXPECT_TRUE(model_names().empty());
}

TEST_F(file_commands_test, save_writes_a_named_document_without_asking)
{
    const std::string path = saved_document("named.pelarn", "stored");
    document::instance().load(path);
    add_box("added", false);
    {
        test::dialog_answers answers;
        exec("save");
        EXPECT_TRUE(answers.titles.empty());
    }
    EXPECT_FALSE(document::instance().is_modified());
    document::instance().init();
    document::instance().load(path);
    EXPECT_EQ(model_names(), (std::vector<std::string>{"stored", "added"}));
}

TEST_F(file_commands_test, save_as_always_asks_and_a_cancel_writes_nothing)
{
    const std::string path = saved_document("named.pelarn", "stored");
    document::instance().load(path);
    const std::string other = temp_path("other.pelarn");
    {
        test::dialog_answers answers;
        answers.then_cancel();
        exec("save_as");
    }
    EXPECT_FALSE(std::filesystem::exists(other));
    {
        test::dialog_answers answers;
        answers.then_file(other);
        exec("save_as");
    }
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(document::instance().filename(), other);
}

TEST_F(file_commands_test, save_of_a_new_document_asks_for_a_name)
{
    add_box("work", false);
    const std::string path = temp_path("new.pelarn");
    test::dialog_answers answers;
    answers.then_file(path);
    exec("save");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(answers.titles.size(), 1u);
}

TEST_F(file_commands_test, a_failed_save_keeps_the_old_file_and_name)
{
    const std::string path = saved_document("kept.pelarn", "stored");
    document::instance().load(path);
    const auto before = std::filesystem::file_size(path);
    add_box("added", false);
    test::dialog_answers answers;
    answers.then_file(temp_path("x.full")).then_message(wxID_OK);
    EXPECT_FALSE(save_document_as(true));
    EXPECT_EQ(document::instance().filename(), path);
    EXPECT_EQ(std::filesystem::file_size(path), before);
    EXPECT_TRUE(document::instance().is_modified());
}

TEST_F(file_commands_test, import_adds_the_contents_as_one_undo_step)
{
    const std::string path = saved_document("parts.pelarn", "part");
    add_box("work", false);
    {
        test::dialog_answers answers;
        answers.then_file(path);
        exec("import");
    }
    EXPECT_EQ(model_names(), (std::vector<std::string>{"work", "part"}));
    EXPECT_TRUE(document::instance().filename().empty());
    exec("undo");
    EXPECT_EQ(model_names(), std::vector<std::string>{"work"});
}

TEST_F(file_commands_test, import_cancelled_or_failing_keeps_the_document)
{
    add_lines_handler();
    add_box("work", false);
    {
        test::dialog_answers answers;
        answers.then_cancel();
        exec("import");
    }
    const std::string broken = write_file("bad.lines", "broken\n");
    test::dialog_answers answers;
    answers.then_file(broken).then_message(wxID_OK);
    exec("import");
    EXPECT_EQ(answers.titles.back(), "Error");
    EXPECT_EQ(model_names(), std::vector<std::string>{"work"});
}

// The entry of the save dialog's type list whose pattern is "*.<type>", as the user
// finds it in the list; -1 when it is not there.
int save_filter_entry(const std::string& type)
{
    wxArrayString parts = wxSplit(file_dialog_wildcard(true), '|', '\0');
    for (std::size_t i = 1; i < parts.size(); i += 2)
        if (parts[i] == "*." + to_wx_string(type)) return static_cast<int>(i / 2);
    return -1;
}

// The save dialog answered as a user does: a type chosen in the list, a name typed.
test::dialog_answers::answer choose_type_and_type_name(int filter_entry, const std::string& path)
{
    return [filter_entry, path](wxDialog& dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(&dialog);
        if (!files) {
            ADD_FAILURE() << "a file dialog was expected";
            return static_cast<int>(wxID_CANCEL);
        }
        files->SetFilterIndex(filter_entry);
        const wxString typed = wxString::FromUTF8(path.c_str());
        files->SetPath(typed);
        test::pump_until([files, &typed] { return files->GetPath() == typed; }, 3000);
        // The toolkit moves the type list to the typed name's extension where it
        // knows it; the user's choice is put back, as a user picking the type last.
        files->SetFilterIndex(filter_entry);
        test::pump_events();
        EXPECT_EQ(files->GetPath(), typed);
        EXPECT_EQ(files->GetFilterIndex(), filter_entry);
        return static_cast<int>(wxID_OK);
    };
}

class save_as_type_test : public file_commands_test {
protected:
    void SetUp() override
    {
        file_commands_test::SetUp();
        for (file_handler* h : exchange_) document::instance().add_file_handler(h);
    }
    void TearDown() override
    {
        for (file_handler* h : exchange_) document::instance().remove_file_handler(h);
        file_commands_test::TearDown();
    }

private:
    // Owned here: the document never deletes a handler it lost.
    mqo_file_handler mqo_;
    obj_file_handler obj_;
    dxf_file_handler dxf_;
    std::vector<file_handler*> exchange_{&mqo_, &obj_, &dxf_};
};

// The GTK chooser's type list adds no extension to a typed name: the chosen type
// still decides the format, and its extension is added where the name has none.
TEST_F(save_as_type_test, the_chosen_type_decides_the_format_of_a_name_without_extension)
{
    struct type_case {
        const char* type;
        const char* typed;    // the name typed in the dialog
        const char* written;  // the file that must appear
        const char* starts;   // how the written file starts
    };
    const type_case cases[] = {
        {"obj", "cube_obj2", "cube_obj2.obj", "g cube"},
        {"mqo", "cube_mqo", "cube_mqo.mqo", "Metasequoia Document"},
        {"dxf", "cube_dxf", "cube_dxf.dxf", "0\nSECTION"},
        {"obj", "dotted.name", "dotted.name.obj", "g cube"},
        // A typed extension of a format that saves is what the user asked for.
        {"obj", "typed.mqo", "typed.mqo", "Metasequoia Document"},
        {"pelarn", "native", "native.pelarn", "<?xml"},
    };
    for (const type_case& c : cases) {
        SCOPED_TRACE(c.typed);
        document::instance().init();
        add_box("cube", false);
        const int entry = save_filter_entry(c.type);
        ASSERT_GE(entry, 0);
        const std::string typed = temp_path(c.typed);
        const std::string written = temp_path(c.written);
        {
            test::dialog_answers answers;
            answers.then(choose_type_and_type_name(entry, typed));
            exec("save_as");
        }
        ASSERT_TRUE(std::filesystem::is_regular_file(written));
        if (typed != written) {
            EXPECT_FALSE(std::filesystem::exists(typed));
        }
        const std::string text = test::read_file(written);
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text.substr(0, 40);
        // An exchange file holds part of the work: the document keeps its (empty) name.
        const bool native = written.size() > 7 && written.compare(written.size() - 7, 7, ".pelarn") == 0;
        EXPECT_EQ(document::instance().filename(), native ? written : std::string());
        // The saved file reads back as the box.
        document::instance().init();
        document::instance().load(written);
        EXPECT_EQ(model_names().size(), 1u);
    }
}

TEST_F(save_as_type_test, a_name_completed_by_the_chosen_type_asks_before_replacing_a_file)
{
    const std::string existing = temp_path("kept.obj");
    std::ofstream(existing) << "# kept\n";
    add_box("cube", false);
    for (const int answer : {wxID_NO, wxID_YES}) {
        test::dialog_answers answers;
        answers.then(choose_type_and_type_name(save_filter_entry("obj"), temp_path("kept"))).then_message(answer);
        exec("save_as");
        ASSERT_EQ(answers.titles.size(), 2u);
        EXPECT_EQ(answers.titles[1], "Confirmation");
        EXPECT_NE(answers.messages[1].find(existing), std::string::npos) << answers.messages[1];
        EXPECT_EQ(test::read_file(existing) == "# kept\n", answer == wxID_NO);
    }
}

// Records the dialog a keeper shows and closes it.
int record_and_cancel(wxDialog& dialog, wxDialog*& seen)
{
    seen = &dialog;
    return wxID_CANCEL;
}

TEST_F(file_commands_test, the_setting_commands_show_one_kept_dialog)
{
    // The dialogs go with their parent, the main window, and so do not outlive the test.
    auto* main = new test::fake_main_window;
    for (const char* name : {"config_setting", "shortcut_setting"}) {
        wxDialog* first = nullptr;
        wxDialog* second = nullptr;
        test::dialog_answers answers;
        answers.then([&first](wxDialog& d) { return record_and_cancel(d, first); });
        answers.then([&second](wxDialog& d) { return record_and_cancel(d, second); });
        exec(name);
        exec(name);
        EXPECT_NE(first, nullptr) << name;
        EXPECT_EQ(first, second) << name;
        EXPECT_EQ(first->GetParent(), main) << name;
    }
    main->Destroy();
    test::pump_events();
}

} // namespace
} // namespace pelarn
