#include "app/ui/language_question.h"

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>

#include "app/app_language.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

// Answers the language question as a user would: picks a choice (or none) in the
// shown dialog and presses OK (or Cancel).
class answer_language_question : public wxModalDialogHook {
public:
    // A selection of -1 cancels.
    explicit answer_language_question(int selection) : selection_(selection) { Register(); }
    ~answer_language_question() override { Unregister(); }

    wxString title;
    wxArrayString choices;
    // The dialog's client area and what its contents need; the list's size.
    wxSize client;
    wxSize needed;
    wxSize list_size;

protected:
    int Enter(wxDialog* dialog) override
    {
        dialog->CallAfter([this, dialog] {
            title = dialog->GetTitle();
            client = dialog->GetClientSize();
            needed = dialog->GetSizer()->GetMinSize();
            for (wxWindow* child : dialog->GetChildren()) {
                if (auto* list = dynamic_cast<wxListBox*>(child)) {
                    list_size = list->GetSize();
                    choices = list->GetStrings();
                    if (selection_ >= 0) list->SetSelection(selection_);
                }
            }
            wxCommandEvent press(wxEVT_BUTTON, selection_ >= 0 ? wxID_OK : wxID_CANCEL);
            press.SetEventObject(dialog);
            dialog->ProcessWindowEvent(press);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    int selection_;
};

struct answer_case {
    const char* name;
    int selection;
    int language;
};

void PrintTo(const answer_case& c, std::ostream* out)
{
    *out << c.name;
}

class language_question_test : public ::testing::TestWithParam<answer_case> {
protected:
    void SetUp() override { test::fail_on_wx_asserts(); }
};

TEST_P(language_question_test, gives_the_language_of_the_answer)
{
    answer_language_question answer(GetParam().selection);
    EXPECT_EQ(ask_language(), GetParam().language);
    EXPECT_EQ(answer.title, wxString("Language"));
    // Nothing is cut off, and the list has the room the question asks for.
    EXPECT_GE(answer.client.x, answer.needed.x);
    EXPECT_GE(answer.client.y, answer.needed.y);
    EXPECT_GE(answer.list_size.x, 200);
    EXPECT_GE(answer.list_size.y, 150);
    wxArrayString expected;
    expected.Add("Japanese");
    expected.Add("English");
    EXPECT_EQ(answer.choices, expected);
}

INSTANTIATE_TEST_SUITE_P(answers, language_question_test,
                         ::testing::Values(answer_case{"japanese", 0, language_japanese},
                                           answer_case{"english", 1, language_english},
                                           answer_case{"cancelled", -1, language_english}),
                         [](const ::testing::TestParamInfo<answer_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelarn
