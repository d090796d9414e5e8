// The shortcut dialog over the four windows that keep keys: its pages and rows, typing
// keys, the collision list, OK, Cancel and Default, and that what it writes to the
// managers' files reads back the same. Screenshots go to $PELARN_SHOT_DIR when set.
#include "core/ui/shortcut_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "app/app_language.h"
#include "commands/builtin_commands.h"
#include "commands/command_manager.h"
#include "commands/shortcut_manager.h"
#include "core/pelarn_config.h"
#include "core/ui/shortcut_dialog_row.h"
#include "core/ui/shortcut_setting_panel.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

// Answers every message box with one button and keeps its text.
class message_answer : public wxModalDialogHook {
public:
    // The hook works from construction to destruction, so its scope decides which dialogs it
    // answers. Tests put it in a block of its own to end it before the next one starts.
    explicit message_answer(int id) : id_(id) { Register(); }
    ~message_answer() override { Unregister(); }
    std::vector<std::string> texts;

protected:
    // wxWidgets calls this before a modal dialog is shown. A result other than wxID_NONE becomes
    // the dialog's answer and the dialog never appears, so no test waits for a user. Texts are
    // kept for message boxes alone, yet other modal dialogs are answered too.
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) texts.push_back(box->GetMessage().utf8_str().data());
        return id_;
    }
    void Exit(wxDialog*) override {}

private:
    int id_;
};

// The main window and three dock windows, each owning a manager with one built-in key.
class shortcut_dialog_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        // The command table is shared by all tests of the program, so the built-in commands are
        // registered only if an earlier test has not done so.
        if (!command_manager::instance().find("new_document")) register_commands();
        frame_ = new wxFrame(nullptr, wxID_ANY, wxT("main"), wxDefaultPosition, wxSize(800, 700));
        wxTheApp->SetTopWindow(frame_);
        main_ = std::make_unique<shortcut_manager>(frame_);
        add_window("model_view_container", model_);
        add_window("uv_view_panel", uv_);
        add_window("python_panel", python_);
        main_->add_shortcut("save", 'S', shortcut_ctrl);
        model_->add_shortcut("model_delete", WXK_DELETE, 0);
        uv_->add_shortcut("select_all_uv", 'A', shortcut_ctrl);
        python_->add_shortcut("python_edit_execute", WXK_F5, 0);
        // Has to come after the four add_shortcut calls: these keys are what the Default button
        // returns to. Keys a test adds later are current keys only.
        for (shortcut_manager* m : managers()) m->store_defaults();
    }
    void TearDown() override
    {
        // The managers were made for the windows, so they go before the frame and its panels do.
        // The app's pointer to the top window is cleared before the frame is destroyed.
        main_.reset();
        model_.reset();
        uv_.reset();
        python_.reset();
        wxTheApp->SetTopWindow(nullptr);
        frame_->Destroy();
        // Destroy only queues a frame for deletion; handling events lets the deletion happen
        // before the next test.
        test::pump_events();
    }

    // The panel belongs to the frame, which deletes its children; the manager is stored in the
    // fixture member passed in.
    void add_window(const char* name, std::unique_ptr<shortcut_manager>& manager)
    {
        auto* panel = new wxPanel(frame_, wxID_ANY);
        panel->SetName(name);
        manager = std::make_unique<shortcut_manager>(panel);
    }
    // In the order of the dialog's pages (Main, Model, UV, Python), so a page and its manager
    // share an index.
    std::vector<shortcut_manager*> managers() const { return {main_.get(), model_.get(), uv_.get(), python_.get()}; }

    // Going through rows() makes the rows of a page that was not selected yet, so tests of late
    // creation ask has_rows() first.
    static shortcut_dialog_row* row_of(shortcut_setting_panel& page, const std::string& command)
    {
        for (shortcut_dialog_row* row : page.rows())
            if (row->command().name == command) return row;
        ADD_FAILURE() << "no row for " << command;
        return nullptr;
    }
    // Hands a made-up key event straight to the row, so the test needs neither a visible window
    // nor keyboard focus.
    static void type(shortcut_dialog_row& row, int code)
    {
        wxKeyEvent e(wxEVT_CHAR);
        e.m_keyCode = code;
        row.on_char(e);
    }
    static void tick(wxCheckBox* box, bool value)
    {
        // SetValue changes the box without sending an event, so the event of a real click is made
        // here; without it the page would not learn of the change.
        box->SetValue(value);
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(value);
        box->GetEventHandler()->ProcessEvent(e);
    }
    // Sends the button's event to the dialog itself, which works whether or not the dialog is on
    // screen.
    static void press(shortcut_dialog& dialog, int id)
    {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(dialog.FindWindow(id));
        dialog.ProcessWindowEvent(e);
    }

    wxFrame* frame_ = nullptr;
    std::unique_ptr<shortcut_manager> main_, model_, uv_, python_;
};

TEST_F(shortcut_dialog_test, one_page_per_window_with_a_row_per_command)
{
    shortcut_dialog dialog(frame_);
    ASSERT_EQ(dialog.notebook()->GetPageCount(), 4u);
    const char* titles[] = {"Main", "Model", "UV", "Python"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(dialog.notebook()->GetPageText(i), wxString::FromUTF8(titles[i]));
    const std::vector<shortcut_setting_panel*> pages = dialog.pages();
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i]->manager(), managers()[i]);
        // A page lists all built-in commands, with or without a key in its manager.
        EXPECT_EQ(pages[i]->rows().size(), static_cast<size_t>(builtin_command_count));
    }
    // Grouped by category in text order, by name within a group.
    EXPECT_EQ(pages[0]->rows().front()->command().name, "redo");
    EXPECT_EQ(pages[0]->rows()[2]->command().name, "config_setting");
}

// The group captions are texts the dialog draws: each built-in category has its
// entry in the shipped catalog, and in Japanese every page shows the translations,
// in the order of the stored (English) names.
TEST_F(shortcut_dialog_test, group_captions_are_shown_in_the_users_language)
{
    pelarn_config config("");
    wxLocale locale;
    ASSERT_EQ(apply_language(locale, language_japanese, config), language_japanese);
    // The map sorts by the English category name, and expected is filled in that order, so the
    // captions are not sorted again by their translations.
    std::map<wxString, std::vector<command>> groups;
    command_manager::instance().commands_by_category(groups);
    std::vector<wxString> expected;
    for (const auto& group : groups) {
        // Returns null when the catalog has no entry, whereas the usual lookup would quietly give
        // back the English text and hide the gap.
        const wxString* translated = wxTranslations::Get()->GetTranslatedString(group.first);
        EXPECT_NE(translated, nullptr) << "no catalog entry for the category " << group.first;
        expected.push_back(translated ? *translated : group.first);
    }
    shortcut_dialog dialog(frame_);
    for (shortcut_setting_panel* page : dialog.pages()) {
        // The dialog is not shown here and only its first page has rows, so they are made by hand
        // before the captions are read.
        page->make_rows();
        std::vector<wxString> shown;
        for (wxWindow* child : page->GetChildren()) {
            // The captions are labels of static boxes, which sit inside the page's scrolled
            // window; other children are passed over.
            if (!dynamic_cast<wxScrolledWindow*>(child)) continue;
            for (wxWindow* box : child->GetChildren())
                if (auto* group = dynamic_cast<wxStaticBox*>(box)) shown.push_back(group->GetLabel());
        }
        EXPECT_EQ(shown, expected);
    }
    // One caption known to be Japanese must be there, so a catalog that merely repeated the
    // English names would not pass.
    EXPECT_NE(std::find(expected.begin(), expected.end(), wxString::FromUTF8(u8"編集")), expected.end());
}

TEST_F(shortcut_dialog_test, a_window_without_a_manager_has_no_page)
{
    // Has to happen before the dialog is constructed, since the count of pages is checked right
    // after.
    python_.reset();
    shortcut_dialog dialog(frame_);
    EXPECT_EQ(dialog.notebook()->GetPageCount(), 3u);
}

TEST_F(shortcut_dialog_test, showing_fills_the_rows_from_the_managers)
{
    shortcut_dialog dialog(frame_);
    // Sends the event that a dialog gets when it is shown, which fills the rows without opening a
    // window.
    dialog.InitDialog();
    shortcut_dialog_row* save = row_of(*dialog.pages()[0], "save");
    EXPECT_EQ(save->key_box()->GetValue(), wxT("S"));
    EXPECT_TRUE(save->ctrl_box()->GetValue());
    EXPECT_FALSE(save->shift_box()->GetValue());
    // The pair is the key code followed by the modifier bits.
    EXPECT_EQ(save->current_key(), std::make_pair(int('S'), int(shortcut_ctrl)));
    shortcut_dialog_row* open = row_of(*dialog.pages()[0], "open");
    EXPECT_TRUE(open->key_box()->GetValue().empty());
    EXPECT_FALSE(open->ctrl_box()->GetValue() || open->shift_box()->GetValue() || open->alt_box()->GetValue());
    EXPECT_EQ(row_of(*dialog.pages()[3], "python_edit_execute")->key_box()->GetValue(), wxT("F5"));
}

// A keycode of 0 with an empty text stands for a key that the row does not accept.
struct typed_case {
    int code;
    const char* shown;
    int keycode;
};

TEST_F(shortcut_dialog_test, typing_replaces_the_key_and_unacceptable_keys_empty_it)
{
    // Letters are turned into capitals, so 's' gives 'S'. F1 has code 340, so F12 is 340 + 11 =
    // 351. A blank and the control code 19 empty the box.
    const typed_case cases[] = {{'s', "S", 'S'},         {'7', "7", '7'},          {WXK_F12, "F12", 351},
                                {WXK_DELETE, "DEL", 127}, {WXK_BACK, "BS", 8},      {' ', "", 0},
                                {19, "", 0} /* Ctrl+S */, {WXK_LEFT, "Left", WXK_LEFT}};
    shortcut_dialog dialog(frame_);
    shortcut_dialog_row* row = row_of(*dialog.pages()[0], "open");
    for (const typed_case& c : cases) {
        SCOPED_TRACE(c.code);
        // Fills the box first, so that each case starts from "Q". Otherwise a key that was simply
        // ignored would look the same as one that emptied the box.
        type(*row, 'q');
        type(*row, c.code);
        EXPECT_EQ(row->key_box()->GetValue(), wxString::FromUTF8(c.shown));
        EXPECT_EQ(row->current_key().first, c.keycode);
    }
    // Tab and Enter keep their meaning in the dialog and leave the row alone.
    type(*row, 'x');
    type(*row, WXK_TAB);
    type(*row, WXK_RETURN);
    EXPECT_EQ(row->key_box()->GetValue(), wxT("X"));
    // The code is worked out from the text in the box: function keys outside the known range, a
    // small letter and "Fx" all give 0. ChangeValue sets the text without sending an event.
    for (const char* text : {"F25", "F0", "a", "Fx"}) {
        row->key_box()->ChangeValue(text);
        EXPECT_EQ(row->current_key().first, 0) << text;
    }
}

TEST_F(shortcut_dialog_test, shared_keys_are_listed_and_the_first_row_wins)
{
    shortcut_dialog dialog(frame_);
    dialog.InitDialog();
    shortcut_setting_panel& page = *dialog.pages()[0];
    EXPECT_TRUE(page.collision_text()->GetValue().empty());
    shortcut_dialog_row* open = row_of(page, "open");
    // "save" already has Ctrl+S, so giving it to "open" makes two rows share it. The list names
    // both in row order.
    type(*open, 's');
    tick(open->ctrl_box(), true);
    EXPECT_EQ(page.collision_text()->GetValue(), wxT("Ctrl + S:\n  * Open file\n  * Save file\n\n"));
    press(dialog, wxID_OK);
    // "open" stands above "save" and gets the key. The binding of "save" is refused, which leaves
    // that command without a key.
    EXPECT_EQ(*main_->current_keys().find('S', shortcut_ctrl), "open");
    EXPECT_EQ(main_->current_keys().find_command("save"), nullptr);
    // The same key on another page is no collision.
    EXPECT_TRUE(dialog.pages()[1]->collision_text()->GetValue().empty());
}

TEST_F(shortcut_dialog_test, ok_keeps_the_bindings_no_row_shows_or_nobody_edited)
{
    main_->add_shortcut("script_only_command", WXK_F9, 0);     // no row: not a command
    main_->add_shortcut("undo", 'Z', shortcut_ctrl | shortcut_meta);  // Meta has no box
    shortcut_dialog dialog(frame_);
    dialog.InitDialog();
    // One row is edited, so that OK has something to write while the other bindings must come
    // through unchanged.
    type(*row_of(*dialog.pages()[0], "redo"), 'y');
    tick(row_of(*dialog.pages()[0], "redo")->ctrl_box(), true);
    press(dialog, wxID_OK);
    const shortcut_key_set& keys = main_->current_keys();
    ASSERT_NE(keys.find(WXK_F9, 0), nullptr);
    EXPECT_EQ(*keys.find(WXK_F9, 0), "script_only_command");
    ASSERT_NE(keys.find('Z', shortcut_ctrl | shortcut_meta), nullptr);
    // Its row can only show Ctrl+Z. Had OK rebuilt the binding from the boxes, Meta would be gone.
    EXPECT_EQ(*keys.find('Z', shortcut_ctrl | shortcut_meta), "undo");
    EXPECT_EQ(*keys.find('Y', shortcut_ctrl), "redo");
    EXPECT_EQ(*keys.find('S', shortcut_ctrl), "save");
    // The built-in "save", the two bindings added above and the new key of "redo" make four.
    EXPECT_EQ(keys.size(), 4);
}

// Only the first page is made with the dialog; each other page makes its rows when the
// user first selects it, showing its manager's keys, and a key typed there is written
// to that page's manager by OK. A page never selected leaves its manager as it was.
TEST_F(shortcut_dialog_test, pages_make_their_rows_when_first_selected_and_take_keys_on_every_page)
{
    uv_->add_shortcut("save", 'B', shortcut_alt);  // after the defaults: a current key only
    shortcut_dialog dialog(frame_);
    // Shown for real, because here the rows have to come from selecting pages; handling events
    // gives the pages time to make them.
    dialog.Show();
    test::pump_events(10);
    const std::vector<shortcut_setting_panel*> pages = dialog.pages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(pages[0]->has_rows());
    for (size_t i = 1; i < pages.size(); ++i) EXPECT_FALSE(pages[i]->has_rows()) << i;

    // The UV page shows the UV manager's present key once it is selected.
    dialog.notebook()->SetSelection(2);
    test::pump_events(5);
    ASSERT_TRUE(pages[2]->has_rows());
    EXPECT_FALSE(pages[1]->has_rows());
    EXPECT_EQ(row_of(*pages[2], "save")->key_box()->GetValue(), wxT("B"));
    EXPECT_TRUE(row_of(*pages[2], "save")->alt_box()->GetValue());

    // Page 1 is left out, so the checks after OK can tell a page that was never selected from
    // those that were.
    for (size_t i : {size_t{0}, size_t{2}, size_t{3}}) {
        dialog.notebook()->SetSelection(i);
        test::pump_events(5);
        ASSERT_TRUE(pages[i]->has_rows()) << i;
        shortcut_dialog_row* row = row_of(*pages[i], "open");
        type(*row, 'k');
        tick(row->shift_box(), true);
    }
    EXPECT_FALSE(pages[1]->has_rows());
    press(dialog, wxID_OK);
    for (shortcut_manager* m : {main_.get(), uv_.get(), python_.get()}) {
        // The typed 'k' is stored as the capital, together with the shift box.
        const std::string* command = m->current_keys().find('K', shortcut_shift);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(*command, "open");
    }
    // Editing "open" must not cost the page its other key, the one given to "save" before the
    // dialog was made.
    ASSERT_NE(uv_->current_keys().find('B', shortcut_alt), nullptr);
    EXPECT_EQ(*uv_->current_keys().find('B', shortcut_alt), "save");
    // The model page was never made: its manager keeps exactly its own keys.
    EXPECT_EQ(model_->current_keys().size(), 1);
    EXPECT_EQ(*model_->current_keys().find(WXK_DELETE, 0), "model_delete");
    EXPECT_FALSE(pages[1]->has_rows());
}

TEST_F(shortcut_dialog_test, cancel_writes_nothing_and_the_next_showing_starts_from_the_managers)
{
    shortcut_dialog dialog(frame_);
    dialog.InitDialog();
    shortcut_dialog_row* save = row_of(*dialog.pages()[0], "save");
    type(*save, ' ');
    EXPECT_TRUE(save->key_box()->GetValue().empty());
    press(dialog, wxID_CANCEL);
    EXPECT_EQ(*main_->current_keys().find('S', shortcut_ctrl), "save");
    // The same dialog is filled a second time. The manager still has Ctrl+S, so the emptied box
    // has to show S again.
    dialog.InitDialog();
    EXPECT_EQ(save->key_box()->GetValue(), wxT("S"));
}

TEST_F(shortcut_dialog_test, default_asks_then_shows_the_built_in_keys_until_ok)
{
    // Makes the current keys differ from the stored defaults: "select_all_uv" has B instead of
    // Ctrl+A, and "unify_uv" has a key it lacks by default.
    uv_->clear();
    uv_->add_shortcut("select_all_uv", 'B', 0);
    uv_->add_shortcut("unify_uv", 'B', shortcut_ctrl);
    shortcut_dialog dialog(frame_);
    dialog.InitDialog();
    // Default acts on the selected page, here UV; the question it asks names that page.
    dialog.notebook()->SetSelection(2);
    shortcut_setting_panel& page = *dialog.pages()[2];
    // A refill recomputes the collision list.
    type(*row_of(page, "detach_uv"), 'b');
    tick(row_of(page, "detach_uv")->ctrl_box(), true);
    EXPECT_FALSE(page.collision_text()->GetValue().empty());
    {
        message_answer no(wxID_NO);
        press(dialog, wxID_DEFAULT);
        EXPECT_EQ(no.texts, std::vector<std::string>{"UV shortcuts returns to default, OK?"});
    }
    // The answer was No, so the row still shows the manager's B.
    EXPECT_EQ(row_of(page, "select_all_uv")->key_box()->GetValue(), wxT("B"));
    {
        message_answer yes(wxID_YES);
        press(dialog, wxID_DEFAULT);
    }
    EXPECT_EQ(row_of(page, "select_all_uv")->key_box()->GetValue(), wxT("A"));
    EXPECT_TRUE(row_of(page, "select_all_uv")->ctrl_box()->GetValue());
    // It had no key when the defaults were stored, so its box is emptied, not left at B.
    EXPECT_TRUE(row_of(page, "unify_uv")->key_box()->GetValue().empty());
    EXPECT_TRUE(page.collision_text()->GetValue().empty());
    press(dialog, wxID_CANCEL);
    // Default changed only the rows. Without OK the manager keeps the B it had before.
    EXPECT_EQ(*uv_->current_keys().find('B', 0), "select_all_uv");
}

TEST_F(shortcut_dialog_test, the_files_written_after_ok_read_back_the_same)
{
    shortcut_dialog dialog(frame_);
    dialog.InitDialog();
    for (shortcut_setting_panel* page : dialog.pages()) {
        shortcut_dialog_row* row = row_of(*page, "render_all");
        // Shift+Alt+F7 goes to the same command on all four pages; since each page has its own
        // manager, this is no collision.
        type(*row, WXK_F7);
        tick(row->shift_box(), true);
        tick(row->alt_box(), true);
    }
    press(dialog, wxID_OK);
    // mkstemp writes the final name over the X's, so this has to be a writable array. It also
    // creates and opens the file; only the name is needed, so the descriptor is closed.
    char name[] = "/tmp/pelarn-shortcut-dialog-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    for (shortcut_manager* m : managers()) {
        m->save_config(name);
        wxPanel owner(frame_);
        // Declared after its panel and so destroyed before it, the order that TearDown keeps as
        // well. The file is reused for each manager, so a load must find only the keys saved last.
        shortcut_manager read(&owner);
        read.load_config(name);
        EXPECT_TRUE(read.current_keys() == m->current_keys());
        EXPECT_EQ(*read.current_keys().find(WXK_F7, shortcut_shift | shortcut_alt), "render_all");
    }
    std::remove(name);
}

TEST_F(shortcut_dialog_test, rows_beyond_the_page_scroll_into_view)
{
    shortcut_dialog dialog(frame_);
    dialog.Show();
    test::pump_events(10);
    // A row sits in its group's box, and that box in the scrolled window, hence two steps up.
    wxWindow* scrolled = dialog.pages()[0]->rows().front()->GetParent()->GetParent();
    ASSERT_NE(dynamic_cast<wxScrolledWindow*>(scrolled), nullptr);
    EXPECT_GT(scrolled->GetVirtualSize().y, scrolled->GetClientSize().y);
    // Guards against an area squeezed almost to nothing, for which the comparison above would hold
    // as well.
    EXPECT_GT(scrolled->GetClientSize().y, 100);
    dialog.Hide();
}

// A row out of view is an empty panel until it scrolls into view; then it shows its
// key and takes a new one like any other, on every page, and OK writes it.
TEST_F(shortcut_dialog_test, rows_make_their_widgets_as_they_scroll_into_view_and_take_keys_there)
{
    const command* last = nullptr;
    std::map<wxString, std::vector<command>> groups;
    command_manager::instance().commands_by_category(groups);
    // The last command of the last category has the bottom row. The pointer leads into groups,
    // which therefore has to live until the end of the test.
    last = &groups.rbegin()->second.back();
    main_->add_shortcut(last->name, 'J', shortcut_alt);
    shortcut_dialog dialog(frame_);
    dialog.Show();
    test::pump_events(10);
    for (size_t i = 0; i < dialog.pages().size(); ++i) {
        SCOPED_TRACE(i);
        shortcut_setting_panel& page = *dialog.pages()[i];
        dialog.notebook()->SetSelection(i);
        test::pump_events(5);
        wxWindow* first = page.rows().front();
        wxWindow* bottom = page.rows().back();
        // A row that has made its widgets has five children and one that has not has none, so the
        // count tells the two apart.
        EXPECT_EQ(first->GetChildren().size(), 5u);
        EXPECT_TRUE(bottom->GetChildren().empty());
        auto* scrolled = dynamic_cast<wxScrolledWindow*>(bottom->GetParent()->GetParent());
        ASSERT_NE(scrolled, nullptr);
        // Scroll counts in scroll steps, so the height in pixels is far more than needed and the
        // window stops at its end.
        scrolled->Scroll(0, scrolled->GetVirtualSize().y);
        test::pump_events(5);
        ASSERT_EQ(bottom->GetChildren().size(), 5u);
        shortcut_dialog_row* row = page.rows().back();
        EXPECT_EQ(row->command().name, last->name);
        if (i == 0) {
            EXPECT_EQ(row->key_box()->GetValue(), wxT("J"));
            EXPECT_TRUE(row->alt_box()->GetValue());
        }
        type(*row, 's');
        tick(row->ctrl_box(), true);
        // On the main page the row started with Alt+J; without this the key would be Ctrl+Alt+S
        // and not collide.
        tick(row->alt_box(), false);
        // Only the main manager binds Ctrl+S, to "save", so only the first page has a collision to
        // list.
        if (i == 0) {
            EXPECT_EQ(page.collision_text()->GetValue(),
                      wxT("Ctrl + S:\n  * Save file\n  * ") + last->name_for_user + wxT("\n\n"));
        }
        // Moves the row on to Ctrl+Q, which no other row uses, so OK stores it on each page.
        type(*row, 'q');
    }
    press(dialog, wxID_OK);
    for (shortcut_manager* m : managers()) {
        const std::string* command = m->current_keys().find('Q', shortcut_ctrl);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(*command, last->name);
    }
    // The new key replaces the old one: a command has one key, so Alt+J is free again.
    EXPECT_EQ(main_->current_keys().find('J', shortcut_alt), nullptr);
}

TEST_F(shortcut_dialog_test, screenshot)
{
    const char* folder = std::getenv("PELARN_SHOT_DIR");
    // Without the folder there is nowhere to put the pictures, so the test is skipped and not
    // failed.
    if (!folder) GTEST_SKIP() << "PELARN_SHOT_DIR not set";
    const struct {
        int language;
        const char* file;
    } shots[] = {{language_english, "shortcut_dialog.png"}, {language_japanese, "shortcut_dialog_ja.png"}};
    for (const auto& shot : shots) {
        pelarn_config config("");
        // Declared inside the loop, so the language of one picture ends with its round; the dialog
        // is declared later and is destroyed before the locale.
        wxLocale locale;
        apply_language(locale, shot.language, config);
        shortcut_dialog dialog(frame_);
        // Showing fills the rows from the managers: edit afterwards, as the user does.
        dialog.Show();
        test::pump_events(10);
        shortcut_dialog_row* open = row_of(*dialog.pages()[0], "open");
        type(*open, 's');
        tick(open->ctrl_box(), true);
        // Gives the window time to redraw, since the command below captures the whole screen as it
        // is.
        test::pump_events(30);
        const std::string command = std::string("import -window root ") + folder + "/" + shot.file;
        EXPECT_EQ(std::system(command.c_str()), 0);
        if (shot.language == language_english) {
            // Half-way down: the rows that scrolled into view have made their widgets.
            auto* scrolled = dynamic_cast<wxScrolledWindow*>(open->GetParent()->GetParent());
            ASSERT_NE(scrolled, nullptr);
            scrolled->Scroll(0, scrolled->GetVirtualSize().y / 2 / 32);
            test::pump_events(30);
            const std::string half = std::string("import -window root ") + folder + "/shortcut_dialog_scrolled.png";
            EXPECT_EQ(std::system(half.c_str()), 0);
        }
        dialog.Hide();
    }
}

} // namespace
} // namespace pelarn
