// The program's choice dialogs lay their list out with room for its scroll bar,
// which the toolkit shows always: shown, with few choices or many, the toolkit
// prints nothing.
#include "controls/choice_dialog.h"

#include <functional>
#include <memory>
#include <string>

#include <wx/listbox.h>

#include "controls/controls_test_fixture.h"
#include "controls/least_size.h"
#include "support/test_helpers.h"
#include "util/toolkit_symbol.h"

namespace pelarn {
namespace {

enum class choosing { one, many };

struct choice_case {
    choosing kind;
    int choices;
};

// Test names must be unique and hold only letters, digits and underscores: {many, 12} becomes
// "multi_12".
std::string case_name(const ::testing::TestParamInfo<choice_case>& c)
{
    return std::string(c.param.kind == choosing::one ? "single_" : "multi_") + std::to_string(c.param.choices);
}

class choice_dialog_test : public test::controls_test, public ::testing::WithParamInterface<choice_case> {};

// True once the toolkit has laid the window out at the size the program gave it.
bool laid_out(const wxWindow& window)
{
    using allocated_call = int (*)(void*);
    // Looked up once and kept. A window can count as shown before the toolkit's layout pass, so
    // the height the toolkit really allocated is compared with the one the program set.
    static const auto allocated_height = toolkit_symbol<allocated_call>("gtk_widget_get_allocated_height");
    return window.IsShownOnScreen() && allocated_height(window.GetHandle()) == window.GetSize().y;
}

TEST_P(choice_dialog_test, shows_its_list_without_toolkit_complaints)
{
    wxArrayString choices;
    for (int i = 0; i < GetParam().choices; ++i) choices.Add(wxString::Format("Choice number %d", i + 1));
    // The capture starts before the dialog is built, so that complaints made during construction
    // count too.
    test::stderr_capture captured;
    std::unique_ptr<wxDialog> dialog;
    if (GetParam().kind == choosing::one)
        dialog = std::make_unique<single_choice_dialog>(frame, "Choose one.", "Choice", choices);
    else
        dialog = std::make_unique<multi_choice_dialog>(frame, "Choose some.", "Choices", choices);
    // Both dialogs are searched through the base class their lists share, so one loop serves the
    // plain list and the one with check boxes.
    wxListBoxBase* list = nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* found = dynamic_cast<wxListBoxBase*>(child)) list = found;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), static_cast<unsigned>(GetParam().choices));
    // Shown without a modal loop, so control returns here and the test pumps the events itself.
    dialog->Show();
    EXPECT_TRUE(test::pump_until([list] { return laid_out(*list); }, 10000)) << "the list was not laid out";
    // A few more rounds let complaints that come after the layout arrive before the captured text
    // is read.
    test::pump_events(5);
    dialog->Hide();
    // The list must be at least as tall as its own least size, even with a single choice.
    EXPECT_GE(list->GetSize().y, least_size(*list).y);
    EXPECT_EQ(captured.text(), "");
}

// Each pair of kind and count appears once, which keeps the generated names distinct; the counts
// run from a single row to a list of twelve.
INSTANTIATE_TEST_SUITE_P(choices, choice_dialog_test,
                         ::testing::Values(choice_case{choosing::one, 1}, choice_case{choosing::one, 2},
                                           choice_case{choosing::one, 3}, choice_case{choosing::one, 12},
                                           choice_case{choosing::many, 1}, choice_case{choosing::many, 3},
                                           choice_case{choosing::many, 12}),
                         case_name);

} // namespace
} // namespace pelarn
