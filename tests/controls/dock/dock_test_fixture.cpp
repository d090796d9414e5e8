/*
 * Puts a live main window with nine named dock panels on screen before each test and steers it
 * with simulated mouse input. The lookups go from a panel's name through the manager to its pane
 * and group, and the middle of a tab found that way can be the start of a drag or a click. Events
 * are pumped between the mouse steps, because the windows react only while the event loop runs. A
 * drag ends by waiting for floating frames to stop moving, so a test then sees the finished state.
 */
#include "dock_test_fixture.h"

#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace pelarn::test {

const std::vector<std::string> dock_window_names = {
    "model_view_container",        "uv_view_panel",    "rendering_panel",    "python_panel",
    "model_editor_property_panel", "uv_editor_property_panel", "model_list_panel", "material_list_panel",
    "texture_source_list_panel"};

// Works down the tree by calling itself for both halves of a split. A horizontal split of a group
// with a and b, a selected, and a group with only c, closed and not selected, gives "H([a*
// b]|[-c])". An empty group gives "[]".
std::string tree_text(const dock_pane& pane)
{
    if (pane.is_split()) {
        return std::string(pane.dir() == dock_pane::dir_horizontal ? "H(" : "V(") + tree_text(*pane.first()) + "|" + tree_text(*pane.second())
            + ")";
    }
    const dock_group& group = *pane.group();
    std::string text = "[";
    for (int i = 0; i < group.window_count(); ++i) {
        wxWindow* w = group.windows()[i];
        if (i > 0) text += " ";
        if (!group.is_visible(w)) text += "-";
        text += w->GetName().utf8_str().data();
        if (i == group.selected()) text += "*";
    }
    return text + "]";
}

void dock_test::SetUp()
{
    fail_on_wx_asserts();
    frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(1000, 700));
    frame->Show();
    manager = std::make_unique<dock_manager>(frame);
    // The frame fills its only child on its next size event.
    frame->SendSizeEvent();
    pump_until([this] {
        return manager->main_panel()->has_real_size()
            && manager->main_panel()->GetSize() == frame->GetClientSize();
    });
    // Paired with dock_window_names by position, so a name added there needs its title at the same
    // place here.
    const char* const titles[] = {"Model view", "UV view",   "Rendering", "Python",  "Model editor",
                                  "UV editor",  "Models",    "Materials", "Textures"};
    int shade = 0;
    int index = 0;
    for (const std::string& name : dock_window_names) {
        auto* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
        // Nine shades in steps of 10, from (150, 190, 230) to (230, 190, 150), tell the panels
        // apart.
        panel->SetBackgroundColour(wxColour(150 + shade, 190, 230 - shade));
        new wxStaticText(panel, wxID_ANY, name, wxPoint(10, 10));
        shade += 10;
        manager->add_window(panel, titles[index++]);
    }
    manager->load_layout_string(default_window_layout_text);
    pump_events();
}

void dock_test::TearDown()
{
    manager.reset();
    // Destroy only schedules a frame's deletion; the pumping after it lets that happen before the
    // next test.
    frame->Destroy();
    pump_events();
}

wxWindow* dock_test::window(const std::string& name) const
{
    wxWindow* found = manager->find_window(name);
    // An ASSERT cannot be used in a function that returns a value, so after a failure the caller
    // still gets null.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

dock_group* dock_test::group_of(const std::string& name) const
{
    dock_pane* pane = manager->pane_of(window(name));
    return pane ? pane->group() : nullptr;
}

std::vector<floating_frame*> dock_test::floating_frames() const
{
    std::vector<floating_frame*> result;
    for (dock_panel* panel : manager->panels()) {
        if (floating_frame* frame_of_panel = panel->floating_frame_of()) result.push_back(frame_of_panel);
    }
    return result;
}

wxPoint dock_test::tab_point(const std::string& name) const
{
    dock_group* group = group_of(name);
    const wxRect tab = group->tab_rect(group->index_of(window(name)), false).rect;
    return group->panel()->ClientToScreen(wxPoint(tab.x + tab.width / 2, tab.y + tab.height / 2));
}

void dock_test::drag(const wxPoint& from, const std::vector<wxPoint>& path)
{
    simulator.MouseMove(from);
    pump_events(3);
    simulator.MouseDown();
    pump_events(3);
    wxPoint at = from;
    for (const wxPoint& to : path) {
        // Small steps, as a hand moves, so every motion and move event arrives.
        for (int step = 1; step <= 8; ++step) {
            // Multiplying before dividing keeps the rounding from adding up: a leg of 20 pixels
            // goes 2, 5, 7, 10, 12, 15, 17, 20 and ends exactly on its target.
            simulator.MouseMove(at + wxPoint((to.x - at.x) * step / 8, (to.y - at.y) * step / 8));
            pump_events(2);
        }
        at = to;
    }
    pump_events(3);
    simulator.MouseUp();
    settle();
}

void dock_test::click(const wxPoint& screen_point)
{
    simulator.MouseMove(screen_point);
    pump_events(3);
    simulator.MouseClick();
    pump_events(5);
}

void dock_test::settle()
{
    pump_until([this] {
        // The list is fetched anew on each check, so no pointer is kept to a frame that went away
        // in between. Without floating frames the wait ends at once.
        for (floating_frame* f : floating_frames()) {
            if (f->is_moving()) return false;
        }
        return true;
    });
    pump_events(5);
}

} // namespace pelarn::test
