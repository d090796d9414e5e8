// The script classes `file_dialog` and `directory_dialog`, answered by a modal
// hook instead of a user.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include "commands/command_targets.h"
#include "python/gui/gui_script_test.h"
#include "python/gui/script_error.h"
#include "support/test_helpers.h"
#include "util/toolkit_symbol.h"

namespace pelarn::test {

namespace py_file_dialog_test_detail {

// Answers every file or directory dialog: selects `path` (when set) and returns
// `answer`; remembers the dialog and its style.
class dialog_answer : public wxModalDialogHook {
public:
    dialog_answer() { Register(); }
    ~dialog_answer() override { Unregister(); }

    std::string path;
    int answer = wxID_OK;
    wxWeakRef<wxDialog> seen;
    long style = 0;
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        ++shown;
        seen = dialog;
        style = dialog->GetWindowStyleFlag();
        const wxString chosen = wxString::FromUTF8(path.c_str());
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            if (!path.empty()) {
                files->SetPath(chosen);
                // The chooser takes the name in the background.
                pump_until(
                    [files, chosen] {
                        wxArrayString paths;
                        files->GetPaths(paths);
                        return !paths.empty() && paths[0] == chosen;
                    },
                    2000);
            }
        } else if (auto* folders = dynamic_cast<wxDirDialog*>(dialog)) {
            if (!path.empty()) folders->SetPath(chosen);
        }
        return answer;
    }
    void Exit(wxDialog*) override {}
};

} // namespace py_file_dialog_test_detail

using py_file_dialog_test_detail::dialog_answer;

class file_dialog_test : public gui_script_test {
protected:
    void SetUp() override
    {
        gui_script_test::SetUp();
        folder_ = make_temp_dir("pelarn-file-dialog");
        old_directory_ = std::filesystem::current_path();
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_directory_);
        std::filesystem::remove_all(folder_);
        gui_script_test::TearDown();
    }
    std::string touch(const std::string& name) const
    {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }

    std::string folder_;
    std::filesystem::path old_directory_;
};

TEST_F(file_dialog_test, new_dialogs_read_their_defaults)
{
    EXPECT_EQ(value("[(d.title, d.wildcard, d.directory, d.filename, d.path, d.filter_index, d.paths) "
                    "for d in [file_dialog.new()]]"),
              "[('Choose a file', '*.*', '', '', '', 0, [])]");
    EXPECT_EQ(value("[(d.message, d.path) for d in [directory_dialog.new()]]"), "[('Select a directory', '')]");
    EXPECT_EQ(raised_by("file_dialog()").substr(0, 10), "TypeError:");
}

// Values the toolkit would assert on, in a modal box that stops the script.
struct refused_dialog_value {
    const char* statement;
    const char* error;
};

class file_dialog_refusal_test : public file_dialog_test, public ::testing::WithParamInterface<refused_dialog_value> {
};

TEST_P(file_dialog_refusal_test, raises_and_keeps_the_dialog_as_it_was)
{
    ASSERT_FALSE(run("kept['d'] = file_dialog.new()\nkept['d'].wildcard = 'Text (*.txt)|*.txt|All|*.*'").raised);
    EXPECT_EQ(without_source(raised_by(GetParam().statement)), std::string("ValueError: ") + GetParam().error)
        << GetParam().statement;
    EXPECT_EQ(value("(kept['d'].wildcard, kept['d'].filter_index)"), "('Text (*.txt)|*.txt|All|*.*', 0)");
}

INSTANTIATE_TEST_SUITE_P(
    values, file_dialog_refusal_test,
    ::testing::Values(
        refused_dialog_value{"kept['d'].filter_index = 99", "the filter index is out of the wildcard's range"},
        refused_dialog_value{"kept['d'].filter_index = 2", "the filter index is out of the wildcard's range"},
        refused_dialog_value{"kept['d'].filter_index = -1", "the filter index is out of the wildcard's range"},
        refused_dialog_value{"kept['d'].wildcard = 'a|b|c'", "a wildcard is one pattern or pairs of description|pattern"},
        refused_dialog_value{"file_dialog.new().filter_index = 99", "the filter index is out of the wildcard's range"},
        refused_dialog_value{"file_dialog.new().wildcard = 'a|b|c'",
                             "a wildcard is one pattern or pairs of description|pattern"},
        refused_dialog_value{"kept['d'].filename = 'a/b.png'", "a file name holds no folder separator"},
        refused_dialog_value{"file_dialog.new(open=False).filename = 'a/b.png'",
                             "a file name holds no folder separator"},
        refused_dialog_value{"file_dialog.new(True, True).filename = 'b.png/'",
                             "a file name holds no folder separator"}));

TEST_F(file_dialog_test, a_filter_index_within_the_wildcard_is_taken)
{
    EXPECT_EQ(value("[(d.filter_index, d.wildcard) for d in [file_dialog.new()] "
                    "if setattr(d, 'wildcard', 'A|*.a|B|*.b|C|*.c') or setattr(d, 'filter_index', 2) or True]"),
              "[(2, 'A|*.a|B|*.b|C|*.c')]");
}

// The styles: multiple selection only when asked for, and never for a save dialog.
struct style_case {
    const char* arguments;
    long style;
};

class file_dialog_style_test : public file_dialog_test, public ::testing::WithParamInterface<style_case> {
};

TEST_P(file_dialog_style_test, show_modal_shows_the_dialog_with_its_style)
{
    dialog_answer answer;
    answer.answer = wxID_CANCEL;
    EXPECT_EQ(value(std::string("file_dialog.new(") + GetParam().arguments + ").show_modal()"), "5101");
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.style & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_MULTIPLE | wxFD_CHANGE_DIR),
              GetParam().style)
        << GetParam().arguments;
}

INSTANTIATE_TEST_SUITE_P(
    kinds, file_dialog_style_test,
    ::testing::Values(style_case{"", wxFD_OPEN | wxFD_CHANGE_DIR},
                      style_case{"True, True", wxFD_OPEN | wxFD_MULTIPLE | wxFD_CHANGE_DIR},
                      style_case{"open=False", wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR},
                      style_case{"open=False, multiple=True", wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR}));

TEST_F(file_dialog_test, an_accepted_open_dialog_gives_the_chosen_file)
{
    dialog_answer answer;
    answer.path = touch("chosen.txt");
    const gui_script_result r = run("d = file_dialog.new()\n"
                                    "print(d.show_modal() == gui_id.ok, d.filename, d.filenames, d.path == d.paths[0], "
                                    "d.directory == d.path.rsplit('/', 1)[0], end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True chosen.txt ['chosen.txt'] True True");
}

TEST_F(file_dialog_test, a_multiple_selection_dialog_reads_its_first_file_as_the_path)
{
    dialog_answer answer;
    answer.path = touch("first.txt");
    const gui_script_result r = run("d = file_dialog.new(multiple=True)\n"
                                    "print(d.show_modal(), d.filename, d.path.endswith('/first.txt'), d.filenames, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "5100 first.txt True ['first.txt']");
}

TEST_F(file_dialog_test, presets_are_kept_and_a_kept_dialog_shows_again)
{
    dialog_answer answer;
    answer.answer = wxID_CANCEL;
    ASSERT_FALSE(run("d = file_dialog.new(open=False)\n"
                     "d.title = 'Save it'\n"
                     "d.wildcard = 'Text (*.txt)|*.txt|All (*.*)|*.*'\n"
                     "d.filter_index = 1\n"
                     "d.filename = 'out.txt'\n"
                     "kept['d'] = d\n"
                     "d.show_modal()")
                     .raised);
    wxDialog* first = answer.seen.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(value("kept['d'].show_modal(), kept['d'].title, kept['d'].filter_index, kept['d'].filename"),
              "5101 Save it 1 out.txt");
    EXPECT_EQ(answer.seen.get(), first);
    // Dropping the last reference deletes the dialog.
    ASSERT_FALSE(run("del kept['d']\nimport gc\ngc.collect()").raised);
    EXPECT_EQ(answer.seen.get(), nullptr);
}

// Save dialogs given presets and released unshown, several in one go as a script
// may: GTK's chooser answers a name handed to it with a timer of its own, which fired
// on the released chooser and complained on standard error. So an unshown save
// dialog hands its chooser nothing: no timer is started, and nothing is left to fire.
struct unshown_presets_case {
    const char* label;
    const char* presets;  // statements on `d`, with `folder` the test's folder and `i` the dialog's number
};

void PrintTo(const unshown_presets_case& c, std::ostream* out) { *out << c.label; }

class file_dialog_unshown_test : public file_dialog_test,
                                 public ::testing::WithParamInterface<unshown_presets_case> {};

TEST_P(file_dialog_unshown_test, released_after_presets_leave_standard_error_empty)
{
    stderr_capture captured;
    const gui_script_result r = run(std::string("folder = '") + folder_ + "'\nkept['all'] = []\n" +
                                    "for i in range(8):\n    d = file_dialog.new(open=False)\n" + GetParam().presets +
                                    "    kept['all'].append(d)\n");
    ASSERT_FALSE(r.raised) << r.err;
    using text_call = char* (*)(void*);
    static const auto current_name = toolkit_symbol<text_call>("gtk_file_chooser_get_current_name");
    static const auto release = toolkit_symbol<void (*)(void*)>("g_free");
    ASSERT_TRUE(current_name && release);
    // The toolkit keeps its file dialogs out of its own list of windows: GTK lists them.
    struct list_item {
        void* data;
        list_item* next;
        list_item* prev;
    };
    static const auto toplevels = toolkit_symbol<list_item* (*)()>("gtk_window_list_toplevels");
    static const auto chooser_type = toolkit_symbol<unsigned long (*)()>("gtk_file_chooser_get_type");
    static const auto is_a = toolkit_symbol<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    static const auto free_list = toolkit_symbol<void (*)(list_item*)>("g_list_free");
    ASSERT_TRUE(toplevels && chooser_type && is_a && free_list);
    int choosers = 0;
    list_item* windows = toplevels();
    for (list_item* w = windows; w; w = w->next) {
        if (!is_a(w->data, chooser_type())) continue;
        ++choosers;
        char* name = current_name(w->data);
        EXPECT_TRUE(name == nullptr || *name == '\0') << GetParam().label << ": the chooser holds " << name;
        release(name);
    }
    free_list(windows);
    EXPECT_GE(choosers, 8);
    ASSERT_FALSE(run("import gc\nkept['all'].clear()\ngc.collect()\n").raised);
    wxYield();
    EXPECT_EQ(captured.text(), "") << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    sequences, file_dialog_unshown_test,
    ::testing::Values(unshown_presets_case{"paths", "    for k in range(15):\n        d.path = f'{folder}/f{k}.txt'\n"},
                      unshown_presets_case{"names", "    d.filename = f'f{i}.txt'\n"},
                      unshown_presets_case{"folder_then_name", "    d.directory = folder\n    d.filename = 'n.txt'\n"
                                                               "    d.path = f'{folder}/g{i}.txt'\n"}),
    [](const ::testing::TestParamInfo<unshown_presets_case>& info) { return std::string(info.param.label); });

// Until shown, a save dialog's getters read its presets; shown, it opens at them.
TEST_F(file_dialog_test, a_save_dialog_opens_at_its_preset_path)
{
    dialog_answer answer;
    answer.answer = wxID_CANCEL;
    const gui_script_result r = run(std::string("d = file_dialog.new(open=False)\n") + "d.path = '" + folder_ +
                                    "/first.txt'\nd.filename = 'second.txt'\nkept['d'] = d\n"
                                    "print(d.path, d.filename, d.directory == '" + folder_ + "', end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, " second.txt True");
    ASSERT_EQ(value("kept['d'].show_modal()"), "5101");
    wxDialog* shown = answer.seen.get();
    ASSERT_NE(shown, nullptr);
    // Shown, the chooser holds the name it opens at (its folder it reports only once
    // it has listed it, which a hook's answer does not wait for).
    using text_call = char* (*)(void*);
    static const auto current_name = toolkit_symbol<text_call>("gtk_file_chooser_get_current_name");
    static const auto release = toolkit_symbol<void (*)(void*)>("g_free");
    ASSERT_TRUE(current_name && release);
    char* name = current_name(shown->GetHandle());
    EXPECT_STREQ(name, "second.txt");
    release(name);
    EXPECT_EQ(value("kept['d'].filename, kept['d'].directory == '" + folder_ + "'"), "second.txt True");
}

// Lets the file dialog it sees show, reads what its chooser holds once the chooser
// has listed `folder` (or gives up after a while), and closes it as Cancel does.
class shown_chooser_reader : public wxModalDialogHook {
public:
    explicit shown_chooser_reader(std::string folder) : expected_folder_(std::move(folder))
    {
        Register();
        wxTheApp->Bind(wxEVT_IDLE, &shown_chooser_reader::on_idle, this);
    }
    ~shown_chooser_reader() override
    {
        wxTheApp->Unbind(wxEVT_IDLE, &shown_chooser_reader::on_idle, this);
        Unregister();
    }

    std::string folder;
    std::string name;
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<wxFileDialog*>(dialog)) {
            ++shown;
            dialog_ = dialog;
            give_up_ = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == dialog_) dialog_ = nullptr;
    }

private:
    void on_idle(wxIdleEvent& event)
    {
        event.Skip();
        if (!dialog_ || !dialog_->IsShown()) return;
        using text_call = char* (*)(void*);
        static const auto current_name = toolkit_symbol<text_call>("gtk_file_chooser_get_current_name");
        static const auto current_folder = toolkit_symbol<text_call>("gtk_file_chooser_get_current_folder");
        static const auto release = toolkit_symbol<void (*)(void*)>("g_free");
        const auto text = [](char* held) {
            const std::string copy = held ? held : "";
            release(held);
            return copy;
        };
        folder = text(current_folder(dialog_->GetHandle()));
        name = text(current_name(dialog_->GetHandle()));
        if (folder == expected_folder_ || std::chrono::steady_clock::now() > give_up_) {
            dialog_->EndModal(wxID_CANCEL);
            dialog_ = nullptr;
        } else {
            event.RequestMore();
        }
    }

    std::string expected_folder_;
    wxDialog* dialog_ = nullptr;
    std::chrono::steady_clock::time_point give_up_;
};

// A save dialog hands the folder and name a script preset to the chooser when it is
// shown, given apart or as one path: the chooser holds them while it is up. A name
// refused on the way leaves the preset as it was, and the dialog returns the button
// pressed.
TEST_F(file_dialog_test, a_shown_save_dialog_holds_its_presets_while_it_is_up)
{
    const struct {
        const char* label;
        const char* presets;  // statements on `d`, with `folder` the test's folder
    } ways[] = {
        {"folder and name", "d.directory = folder\nd.filename = 'preset.txt'\n"},
        {"path", "d.path = folder + '/preset.txt'\n"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.label);
        shown_chooser_reader reader(folder_);
        const gui_script_result r = run("folder = '" + folder_ + "'\n"
                                        "d = file_dialog.new(open=False)\n" + way.presets +
                                        "try:\n"
                                        "    d.filename = 'a/b.png'\n"
                                        "except ValueError:\n"
                                        "    pass\n"
                                        "print(d.show_modal(), end='')\n");
        ASSERT_FALSE(r.raised) << r.err;
        EXPECT_EQ(r.out, "5101");
        EXPECT_GE(reader.shown, 1);
        EXPECT_EQ(reader.folder, folder_);
        EXPECT_EQ(reader.name, "preset.txt");
    }
}

// File names whose bytes are not UTF-8 cross the dialogs as every other file name a
// script gives or gets: as str with surrogate escapes, back as the same bytes.
struct dialog_name_case {
    const char* label;
    std::string bytes;     // the file's name
    const char* literal;   // the same bytes in a Python bytes literal
};

void PrintTo(const dialog_name_case& c, std::ostream* out) { *out << c.label; }

class file_dialog_name_test : public file_dialog_test, public ::testing::WithParamInterface<dialog_name_case> {};

TEST_P(file_dialog_name_test, presets_take_the_name_and_give_it_back)
{
    const gui_script_result r = run(std::string("import os\n"
                                                "folder = os.fsdecode(b'") + folder_ + "')\n"
                                    "name = os.fsdecode(b'" + GetParam().literal + "')\n"
                                    "d = file_dialog.new(open=False)\n"
                                    "d.directory = folder\n"
                                    "d.filename = name\n"
                                    "print(d.directory == folder, d.filename == name)\n"
                                    "d = file_dialog.new(open=False)\n"
                                    "d.path = os.path.join(folder, name)\n"
                                    "print(os.fsencode(d.filename) == os.fsencode(name))\n"
                                    // GTK reports a folder only once the user confirmed it.
                                    "os.mkdir(os.path.join(folder, name))\n"
                                    "f = directory_dialog.new()\n"
                                    "f.path = os.path.join(folder, name)\n"
                                    "print('folder preset')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True True\nTrue\nfolder preset\n");
}

INSTANTIATE_TEST_SUITE_P(
    names, file_dialog_name_test,
    ::testing::Values(dialog_name_case{"latin_1", "caf\xe9.txt", "caf\\xe9.txt"},
                      dialog_name_case{"shift_jis", "\x83" "e" "\x83" "X" "\x83" "g.txt", "\\x83e\\x83X\\x83g.txt"},
                      dialog_name_case{"invalid_bytes", "\xff\xfe.txt", "\\xff\\xfe.txt"},
                      dialog_name_case{"utf_8", "caf\xc3\xa9.txt", "caf\\xc3\\xa9.txt"}),
    [](const ::testing::TestParamInfo<dialog_name_case>& info) { return std::string(info.param.label); });

TEST_F(file_dialog_test, a_directory_dialog_shows_its_message_and_reports_cancel)
{
    // GTK reports the folder only once the user confirmed the shown chooser, which a
    // hook never shows: the answer and the preset message are what can be seen here.
    dialog_answer answer;
    answer.answer = wxID_CANCEL;
    const gui_script_result r = run("d = directory_dialog.new()\n"
                                    "d.message = 'Where?'\n"
                                    "print(d.show_modal(), d.message, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "5101 Where?");
    EXPECT_EQ(answer.style, wxDD_DEFAULT_STYLE);
}

// The toolkit takes down every remaining top-level window at exit, dialogs that
// scripts still hold included.
TEST_F(file_dialog_test, a_dialog_the_toolkit_destroyed_first_raises_and_is_released_safely)
{
    dialog_answer answer;
    answer.answer = wxID_CANCEL;
    ASSERT_FALSE(run("kept['d'] = file_dialog.new()\nkept['d'].show_modal()\n"
                     "kept['f'] = directory_dialog.new()\nkept['f'].show_modal()")
                     .raised);
    ASSERT_EQ(answer.shown, 2);
    delete answer.seen.get();
    EXPECT_NE(raised_by("kept['f'].path").find("the dialog has been deleted!"), std::string::npos);
    EXPECT_EQ(value("kept['d'].title"), "Choose a file");
    EXPECT_FALSE(run("del kept['f']\ndel kept['d']\nimport gc\ngc.collect()").raised);
}

namespace {

// A main window for the dialogs to belong to.
class dialog_owner_window : public main_window_services {
public:
    explicit dialog_owner_window(wxWindow* window) : window_(window) { install(this); }
    ~dialog_owner_window() override
    {
        if (installed() == this) install(nullptr);
    }
    wxWindow* window() override { return window_; }
    wxWindow* find_window(const std::string&) const override { return nullptr; }
    bool is_window_shown(const std::string&) const override { return false; }
    void show_window(const std::string&, bool) override {}
    void set_default_layout() override {}

private:
    wxWindow* window_;
};

} // namespace

TEST_F(file_dialog_test, a_dialog_goes_with_the_window_it_belongs_to)
{
    auto* owner = new wxFrame(nullptr, wxID_ANY, wxT("owner"));
    owner->Show();
    pump_events();
    {
        const dialog_owner_window main(owner);
        ASSERT_FALSE(run("kept['d'] = file_dialog.new()\nkept['d'].title = 'Kept'").raised);
    }
    // The toolkit does not count the dialog among the window's children: without
    // the watch it would outlive the window, pointing at it.
    delete owner;
    EXPECT_NE(raised_by("kept['d'].title").find("the dialog has been deleted!"), std::string::npos);
    EXPECT_FALSE(run("del kept['d']\nimport gc\ngc.collect()").raised);
}

} // namespace pelarn::test

