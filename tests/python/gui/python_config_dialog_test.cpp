// The "Python setting" dialog: the choices it shows and what OK, Default and Cancel
// do to the tabs' settings.
#include "python/gui/python_config_dialog.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "python/gui/python_panel.h"
#include "python/gui/python_text_ctrl.h"
#include "python/gui/script_panel_test.h"

namespace pelarn::test {
namespace {

using py::python_config_dialog;
using py::python_text_ctrl;

class python_config_dialog_test : public script_gui_test {
protected:
    void SetUp() override
    {
        script_gui_test::SetUp();
        panel = make_panel();
    }

    py::python_panel* panel = nullptr;
};

TEST_F(python_config_dialog_test, a_fresh_configuration_shows_tab_and_no_imports)
{
    // The dialog is built on the stack and not run modally, so its choices can be read as soon as
    // the constructor returns.
    python_config_dialog dialog(panel);
    EXPECT_EQ(dialog.GetTitle(), wxT("Python setting"));
    EXPECT_EQ(dialog.indent_choice()->GetStringSelection(), wxT("TAB"));
    EXPECT_EQ(dialog.module_choice()->GetStringSelection(), wxT("None"));
    EXPECT_EQ(dialog.gui_module_choice()->GetStringSelection(), wxT("None"));
}

struct shown_choice_case {
    int spaces;
    const char* inserted;
    // The expected values are zero-based positions in the three choices, so adding or reordering
    // entries in the dialog shifts them.
    int indent;
    int module;
    int gui_module;
};

class shown_choice_test : public python_config_dialog_test, public ::testing::WithParamInterface<shown_choice_case> {};

TEST_P(shown_choice_test, the_choices_follow_the_settings)
{
    // Both settings are static and must be stored before the dialog is built, because nothing
    // between the constructor and the checks would refresh the choices.
    python_text_ctrl::set_indent_spaces(GetParam().spaces);
    python_text_ctrl::set_auto_inserted_string(wxString::FromUTF8(GetParam().inserted));
    python_config_dialog dialog(panel);
    EXPECT_EQ(dialog.indent_choice()->GetSelection(), GetParam().indent);
    EXPECT_EQ(dialog.module_choice()->GetSelection(), GetParam().module);
    EXPECT_EQ(dialog.gui_module_choice()->GetSelection(), GetParam().gui_module);
}

// Widths 2, 4 and 8 stand at positions 1, 2 and 3, while a width without an entry, such as 3,
// falls back to 0. In the third row both forms of the pelarn import are present, and the plain
// import (1) is shown although the star import comes first.
INSTANTIATE_TEST_SUITE_P(
    settings, shown_choice_test,
    ::testing::Values(shown_choice_case{2, "import pelarn\nimport pelarn.gui\n", 1, 1, 1},
                      shown_choice_case{4, "from pelarn import *\nfrom pelarn.gui import *\n", 2, 2, 2},
                      shown_choice_case{8, "from pelarn import *\nimport pelarn\n", 3, 1, 0},
                      shown_choice_case{3, "# hand-written\n", 0, 0, 0}));

TEST_F(python_config_dialog_test, ok_changes_the_indentation_and_the_start_of_later_tabs)
{
    python_text_ctrl* old_tab = panel->current_script();
    modal_answers answers;
    answers.on_other = [](wxDialog* d) {
        auto* dialog = dynamic_cast<python_config_dialog*>(d);
        if (!dialog) return static_cast<int>(wxID_NONE);
        // Position 2 means 4 spaces, position 1 the plain pelarn import and position 2 the star
        // import of pelarn.gui. The stored text puts the pelarn line before the pelarn.gui line.
        dialog->indent_choice()->SetSelection(2);
        dialog->module_choice()->SetSelection(1);
        dialog->gui_module_choice()->SetSelection(2);
        click(dialog, wxID_OK);
        return static_cast<int>(wxID_OK);
    };
    panel->show_config_dialog();
    EXPECT_EQ(python_text_ctrl::indent_spaces(), 4);
    EXPECT_EQ(python_text_ctrl::auto_inserted_string(), wxT("import pelarn\nfrom pelarn.gui import *\n"));
    EXPECT_EQ(old_tab->text(), wxString()) << "open tabs keep their text";
    // The width is looked up when Tab is pressed, so a tab opened before the dialog already
    // inserts 4 spaces. The import text is put in only when a tab is made, which the next script
    // opened shows.
    key(old_tab, WXK_TAB);
    EXPECT_EQ(old_tab->text(), wxT("    "));
    panel->open_script(std::string());
    EXPECT_EQ(panel->current_script()->text(), wxT("import pelarn\nfrom pelarn.gui import *\n"));
}

TEST_F(python_config_dialog_test, default_then_ok_stores_tab_and_the_star_import)
{
    // Both starting values differ from what Default chooses, so each check after OK proves a real
    // change.
    python_text_ctrl::set_indent_spaces(8);
    python_text_ctrl::set_auto_inserted_string(wxT("import pelarn.gui\n"));
    python_config_dialog dialog(panel);
    click(&dialog, wxID_DEFAULT);
    // Default only moves the choices in the dialog. The stored width stays 8 until OK, which then
    // writes 0, the value for a tab character.
    EXPECT_EQ(python_text_ctrl::indent_spaces(), 8) << "nothing is stored before OK";
    click(&dialog, wxID_OK);
    EXPECT_EQ(python_text_ctrl::indent_spaces(), 0);
    EXPECT_EQ(python_text_ctrl::auto_inserted_string(), wxT("from pelarn import *\n"));
}

TEST_F(python_config_dialog_test, default_then_cancel_changes_nothing)
{
    python_text_ctrl::set_indent_spaces(2);
    // Default followed by OK would store 0 and the star import, so a Default that wrote the
    // settings at once would show up against 2 and the plain import.
    python_text_ctrl::set_auto_inserted_string(wxT("import pelarn\n"));
    modal_answers answers;
    answers.on_other = [](wxDialog* d) {
        click(d, wxID_DEFAULT);
        click(d, wxID_CANCEL);
        return static_cast<int>(wxID_CANCEL);
    };
    panel->show_config_dialog();
    EXPECT_EQ(python_text_ctrl::indent_spaces(), 2);
    EXPECT_EQ(python_text_ctrl::auto_inserted_string(), wxT("import pelarn\n"));
}

} // namespace
} // namespace pelarn::test
