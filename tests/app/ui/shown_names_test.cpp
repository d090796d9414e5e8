// Names and file names as the window shows them: bytes that are not UTF-8, or that
// spell what the toolkit cannot hold (beyond U+10FFFF, an encoded surrogate), show as
// U+FFFD in the tree, the title and the recent-file menu, and no script call that
// makes the window show them fails; the rename dialog's refusal is in the window's
// language; an error box fits the screen whatever it quotes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "app/app_language.h"
#include "app/ui/main_window_fixture.h"
#include "commands/command_error_box.h"
#include "controls/rename_dialog.h"
#include "python/python_interpreter.h"
#include "util/string_functions.h"

namespace pelarn {
namespace {

// A Python bytes literal of the bytes.
std::string bytes_literal(const std::string& bytes)
{
    std::string literal = "b'";
    for (const char c : bytes) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
        literal += escape;
    }
    return literal + "'";
}

struct shown_name {
    const char* label;
    std::string bytes;
};

class shown_names_test : public main_window_test, public ::testing::WithParamInterface<shown_name> {};

// Before, the title and the menu asked the toolkit for UTF-8 it cannot make from
// U+110000: the save that had written the file raised SystemError, and so did every
// later init and save; ED A0 80 made the display warn of invalid UTF-8.
TEST_P(shown_names_test, show_as_replacement_characters_and_leave_script_calls_working)
{
    const std::string& name = GetParam().bytes;
    const std::string folder = bytes_literal(folder_ + "/");
    py::python_interpreter& interpreter = py::python_interpreter::instance();
    test::stderr_capture captured;
    interpreter.run("import os, pelarn_api as P\n"
                    "d = P.get_document()\n"
                    "m = P.polygon_mesh.new()\n"
                    "m.name = " + bytes_literal(name) + "\n"
                    "d.save(os.fsdecode(" + folder + " + " + bytes_literal(name + ".pelarn") + "))\n"
                    "print('saved', end=' ')\n",
                    "");
    test::pump_events();
    interpreter.run("import os, pelarn_api as P\n"
                    "d = P.get_document()\n"
                    "d.init()\n"
                    "d.save(os.fsdecode(" + folder + " + b'again.pelarn'))\n"
                    "print('again', end='')\n",
                    "");
    test::pump_events();
    const std::string errors = captured.text();
    EXPECT_EQ(interpreter.stdout_text(), "again");
    EXPECT_EQ(interpreter.stderr_text(), "");
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/" + name + ".pelarn"));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/again.pelarn"));
    EXPECT_EQ(errors.find("Pango"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Gtk"), std::string::npos) << errors;

    // The first save's file is now the second of the recent files.
    wxMenu* recent = frame_->recent_files_menu();
    ASSERT_NE(recent, nullptr);
    ASSERT_GE(recent->GetMenuItemCount(), 2u);
    const wxString shown = recent->FindItemByPosition(1)->GetItemLabel();
    EXPECT_TRUE(shown.EndsWith(window_text(name) + wxT(".pelarn"))) << shown.utf8_str().data();
    EXPECT_NE(shown.Find(wxUniChar(0xFFFD)), wxNOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(names, shown_names_test,
                         ::testing::Values(shown_name{"beyond_u10ffff", "mesh \xf4\x90\x80\x80"},
                                           shown_name{"encoded_surrogate", "mesh \xed\xa0\x80"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The refusal of a name no document can carry is told in the window's language, in
// words for the user rather than the rule's own text.
TEST_F(main_window_test, the_rename_dialogs_refusal_is_in_the_windows_language)
{
    wxLocale locale;
    apply_language(locale, language_japanese, pelarn_config::instance());
    rename_dialog dialog(frame_);
    answers_.on_message = [&dialog] {
        auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(wxT("text")));
        return field ? std::string(field->GetValue().utf8_str().data()) : std::string();
    };
    dialog.set_name("Cube");
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(wxT("text")));
    ASSERT_NE(field, nullptr);
    field->ChangeValue(wxString::FromUTF8("Cube\xef\xbf\xbe"));
    EXPECT_FALSE(dialog.Validate());
    ASSERT_EQ(answers_.messages.size(), 1u);
    EXPECT_EQ(answers_.messages[0], u8"この名前には保存できない文字 (NUL、U+FFFE、U+FFFF のいずれか) が含まれています。"
                                    u8"その文字を削除してから、もう一度 OK をクリックしてください。");
    // The refused name stays in the field for the user to mend.
    ASSERT_EQ(answers_.seen_at_message.size(), 1u);
    EXPECT_EQ(answers_.seen_at_message[0], "Cube\xef\xbf\xbe");
}

// The error box of a message of 200 kB without a blank was one line of thousands of
// characters, its OK button off the screen: its lines are cut to the screen, and so
// are those of a box made elsewhere (the toolkit's, a script's) and its extended
// message.
TEST_F(main_window_test, an_error_box_quoting_a_long_text_fits_the_screen)
{
    const std::string quoted = "cannot open " + std::string(200000, 'n');
    const struct {
        const char* box;
        std::function<void()> show;
        std::vector<std::string>& texts;
        const char* starts;
    } boxes[] = {
        {"the program's error box", [&] { show_command_exception(std::runtime_error(quoted)); }, answers_.messages,
         "Error:\ncannot open nnn"},
        {"an extended message", [&] {
             wxMessageDialog box(frame_, wxT("Not saved"), wxT("Error"));
             box.SetExtendedMessage(wxString::FromUTF8(quoted.c_str()));
             box.ShowModal();
         }, answers_.extended_messages, "cannot open nnn"},
    };
    for (const auto& row : boxes) {
        SCOPED_TRACE(row.box);
        row.show();
        ASSERT_FALSE(row.texts.empty());
        const std::string shown = row.texts.back();
        EXPECT_EQ(shown.substr(0, std::strlen(row.starts)), row.starts) << shown.substr(0, 100);
        test::expect_fits_a_box(shown);
    }
}

} // namespace
} // namespace pelarn
