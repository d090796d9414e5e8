#include "controls/disabled_look.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "controls/controls_test_fixture.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

using disabled_look_test = test::controls_test;

// How strongly coloured the most coloured pixel of the window is on the screen: the
// box of a check box that is on is drawn in the selection colour.
int strongest_colour(wxWindow* window)
{
    const wxImage shot = test::read_screen(wxRect(window->GetScreenPosition(), window->GetSize()));
    int strongest = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x) {
            const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
            strongest = std::max(strongest, std::max({r, g, b}) - std::min({r, g, b}));
        }
    return strongest;
}

// The theme eases from one look to the next: the strongest colour once two reads a
// tenth of a second apart agree, two seconds at most.
int settled_colour(wxWindow* window)
{
    int last = -1;
    for (int i = 0; i < 20; ++i) {
        test::pump_events(20);
        const int now = strongest_colour(window);
        if (now == last) return now;
        last = now;
    }
    return last;
}

// A property check box has no text of its own, whose greying would show it locked:
// locked while it is on (its window disabled, as a render does), its box is paler.
TEST_F(disabled_look_test, a_disabled_check_box_that_is_on_looks_paler_than_an_enabled_one)
{
    install_disabled_look();
    auto* box = new wxCheckBox(panel, wxID_ANY, wxEmptyString);
    panel->GetSizer()->Add(box, 0, wxALL, 4);
    layout();
    box->SetValue(true);
    const int enabled = settled_colour(box);
    ASSERT_GT(enabled, 100);
    panel->Disable();
    EXPECT_LT(settled_colour(box), enabled * 6 / 10);
    panel->Enable();
    EXPECT_EQ(settled_colour(box), enabled);
}

} // namespace
} // namespace pelarn
