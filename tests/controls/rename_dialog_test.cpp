#include "controls/rename_dialog.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "controls/controls_test_fixture.h"

namespace pelarn {
namespace {

class rename_dialog_test : public test::controls_test {};

TEST_F(rename_dialog_test, name_round_trips_as_utf8)
{
    rename_dialog dialog(frame);
    dialog.set_name("Würfel \xe2\x9c\x93");
    EXPECT_EQ(dialog.name(), "Würfel \xe2\x9c\x93");
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(wxT("text")));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue().length(), 8u);  // characters, not bytes
    EXPECT_EQ(dialog.GetTitle(), wxT("Change name"));
}

// The field holds at most 65,535 characters and drops the rest unseen: a longer
// name comes back whole while the field is unchanged, and as the field shows it
// once the user has edited it.
TEST_F(rename_dialog_test, a_name_longer_than_the_field_holds_comes_back_whole_while_unchanged)
{
    rename_dialog dialog(frame);
    const std::string name = "long \xe6\x97\xa5 " + std::string(200000, 'n') + " end\xe9";
    dialog.set_name(name);
    EXPECT_EQ(dialog.name(), name);
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(wxT("text")));
    ASSERT_NE(field, nullptr);
    // An edit that keeps the length of what the field shows is an edit too.
    wxString typed = field->GetValue();
    typed[0] = 'L';
    field->ChangeValue(typed);
    const std::string edited = dialog.name();
    EXPECT_EQ(edited.size(), typed.utf8_str().length());
    EXPECT_EQ(edited.substr(0, 9), "Long \xe6\x97\xa5 ");
    field->ChangeValue(wxT("edited"));
    EXPECT_EQ(dialog.name(), "edited");
}

// Lets the dialog run and looks at it from inside its loop before answering.
class look_then_answer : public wxModalDialogHook {
public:
    explicit look_then_answer(std::function<void(wxDialog&)> look) : look_(std::move(look))
    {
        Register();
    }
    ~look_then_answer() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        dialog->CallAfter([this, dialog] {
            look_(*dialog);
            dialog->EndModal(wxID_OK);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void(wxDialog&)> look_;
};

TEST_F(rename_dialog_test, opens_with_the_whole_name_selected_in_the_focused_field)
{
    bool looked = false;
    look_then_answer hook([&looked](wxDialog& dialog) {
        auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(wxT("text")));
        ASSERT_NE(field, nullptr);
        long from = -1, to = -1;
        field->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 4);
        test::pump_until([field] { return wxWindow::FindFocus() == field; });
        EXPECT_EQ(wxWindow::FindFocus(), field);
        looked = true;
    });
    rename_dialog dialog(frame);
    dialog.set_name("Cube");
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(looked);
}

// Clicks OK with each name in turn, answering an error box with OK and noting its
// text; the dialog's own answer is what ShowModal returns.
class paste_then_click_ok : public wxModalDialogHook {
public:
    explicit paste_then_click_ok(std::vector<std::string> names) : names_(std::move(names)) { Register(); }
    ~paste_then_click_ok() override { Unregister(); }

    std::vector<std::string> errors;
    int clicks_left_open = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            errors.push_back(box->GetMessage().utf8_str().data());
            return wxID_OK;
        }
        dialog->CallAfter([this, dialog] {
            auto* renamer = static_cast<rename_dialog*>(dialog);
            for (const std::string& name : names_) {
                auto* field = dynamic_cast<wxTextCtrl*>(renamer->FindWindow(wxT("text")));
                field->SetValue(wxString::FromUTF8(name.data(), name.size()));
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                click.SetEventObject(renamer->FindWindow(wxID_OK));
                renamer->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
                if (!renamer->IsModal()) return;
                ++clicks_left_open;
            }
            renamer->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::vector<std::string> names_;
};

// A pasted name that no document can carry is refused at OK with the rule's text,
// the dialog stays open with it, and the next name is taken: before, the name went
// on to the renamed joint, whose refusal ended the program from the event handler.
TEST_F(rename_dialog_test, ok_refuses_a_name_no_document_can_carry_and_stays_open)
{
    for (const std::string& refused : {std::string("Cube\xef\xbf\xbe"), std::string("\xef\xbf\xbf")}) {
        SCOPED_TRACE(refused);
        paste_then_click_ok hook({refused, "Cube 2"});
        rename_dialog dialog(frame);
        dialog.set_name("Cube");
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.name(), "Cube 2");
        EXPECT_EQ(hook.clicks_left_open, 1);
        ASSERT_EQ(hook.errors.size(), 1u);
        EXPECT_NE(hook.errors[0].find("U+FFFE or U+FFFF"), std::string::npos) << hook.errors[0];
    }
}

} // namespace
} // namespace pelarn
