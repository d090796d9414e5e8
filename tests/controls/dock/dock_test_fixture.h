// A shown main frame with a dock manager and the program's nine dock windows
// (plain coloured panels under their real names), in the default layout, plus
// helpers that drive the mouse through the X server like a user.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "controls/dock/dock_group.h"
#include "controls/dock/dock_manager.h"
#include "controls/dock/dock_pane.h"
#include "controls/dock/dock_panel.h"
#include "controls/dock/floating_frame.h"
#include "core/window_layout.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {

// The names of the nine dock windows in the order the program adds them.
extern const std::vector<std::string> dock_window_names;

// The pane tree as text, for readable comparisons:
// a leaf "[a b* -c]" lists its windows with "*" on the current one and "-" on
// closed tabs; a split "V(first|second)" or "H(first|second)".
std::string tree_text(const dock_pane& pane);

class dock_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    wxWindow* window(const std::string& name) const;
    dock_group* group_of(const std::string& name) const;
    std::vector<floating_frame*> floating_frames() const;
    // The screen point of a tab's middle.
    wxPoint tab_point(const std::string& name) const;
    // Presses on the point, moves to each point in turn and releases at the last.
    void drag(const wxPoint& from, const std::vector<wxPoint>& path);
    void click(const wxPoint& screen_point);
    // Lets the idle handling of floating frames end their moves.
    void settle();

    wxFrame* frame = nullptr;
    std::unique_ptr<dock_manager> manager;
    wxUIActionSimulator simulator;
};

} // namespace pelarn::test
