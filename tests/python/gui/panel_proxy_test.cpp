// The script class `panel`.
#include <wx/panel.h>

#include "python/gui/gui_script_test.h"
#include "python/gui/window_deletion.h"

namespace pelarn::test {

using panel_test = gui_script_test;

// Scripts create panels under the fixture's host window, and each result is checked both through
// the script proxy and through the toolkit's own list of the host's children. A refused call has
// to leave that list empty.
TEST_F(panel_test, a_new_panel_is_a_shown_enabled_window_in_its_parent)
{
    const gui_script_result r = run("p = panel.new(host)\n"
                                    "kept['p'] = p\n"
                                    "print(isinstance(p, panel), isinstance(p, window), p.is_alive, p.shown, "
                                    "p.enabled, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True True True True True");
    auto* made = child<wxPanel>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), wxT("panel"));
    EXPECT_TRUE(made->HasFlag(wxTAB_TRAVERSAL | wxNO_BORDER));
}

TEST_F(panel_test, a_panel_goes_with_its_parent)
{
    ASSERT_FALSE(run("outer = panel.new(host)\nkept['outer'] = outer\nkept['inner'] = panel.new(outer)").raised);
    ASSERT_FALSE(run("kept['outer'].delete()").raised);
    py::gui::destroy_deleted_windows();
    EXPECT_TRUE(host_->GetChildren().empty());
    // `inner` was never deleted by name: it went as a child of `outer`. Its proxy, still held in
    // `kept`, has to read as dead, and using it as a parent has to raise.
    EXPECT_EQ(value("kept['inner'].is_alive"), "False");
    EXPECT_NE(raised_by("panel.new(kept['inner'])").find("the real window of the proxy has been deleted!"),
              std::string::npos);
}

TEST_F(panel_test, a_missing_parent_is_an_argument_error)
{
    // Ten characters is the length of "TypeError:", so the wording of the message stays free.
    EXPECT_EQ(raised_by("panel.new(None)").substr(0, 10), "TypeError:");
    EXPECT_TRUE(host_->GetChildren().empty());
}

} // namespace pelarn::test
