#include "controls/rename_dialog.h"

#include <functional>

#include <wx/modalhook.h>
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

} // namespace
} // namespace pelarn
