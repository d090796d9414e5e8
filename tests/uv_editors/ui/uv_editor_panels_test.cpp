// The "UV editor" window and the four UV tools' option panels in a plain frame: the
// window shows the current tool's panel, the fields write the tool and follow it, and
// each button applies the tool once as one undo step that undo reverses exactly.
#include <cmath>
#include <cstdlib>
#include <string>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "commands/shortcut_manager.h"
#include "controls/number_box.h"
#include "controls/slider_number_box.h"
#include "controls/uv_box.h"
#include "core/document.h"
#include "core/history.h"
#include "core/memento.h"
#include "core/static_object_registry.h"
#include "models/root_model.h"
#include "support/gui_test_helpers.h"
#include "uv_editors/ui/uv_editor_property_panel.h"
#include "uv_editors/ui/uv_magnet_editor_panel.h"
#include "uv_editors/ui/uv_rotation_editor_panel.h"
#include "uv_editors/ui/uv_scale_editor_panel.h"
#include "uv_editors/ui/uv_translation_editor_panel.h"
#include "uv_editors/uv_editor_manager.h"
#include "uv_editors/uv_test_mesh.h"

namespace pelarn::test {
namespace {

// Runs the option panels against the real tool manager, document and history singletons, so each
// test starts and ends by emptying them. Tests pick a tool with make_current, find the controls
// inside the shown panel by type and position, and feed them the events a user's typing or
// clicking would cause. They then compare the mesh's uvs, the tool's own values and the undo
// history. The expected numbers assume face 0 is selected, with its corners spanning (0, 0) to
// (0.5, 0.5), and face 1 is not.
class uv_editor_panels_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        fail_on_wx_asserts();
        static_object_registry& registry = static_object_registry::instance();
        // The singletons outlive a single test, so the root is registered only if an earlier test
        // has not done so.
        if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
        document::instance().init();
        reset_tools();
        frame = new wxFrame(nullptr, wxID_ANY, "UV editor", wxDefaultPosition, wxSize(320, 360));
        pane = new uv_editor_property_panel(frame);
        // The panels exist before the tools are registered, so what the window shows afterwards
        // comes from following the manager, not from a lookup at construction.
        add_uv_editor_panels(*pane);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(pane, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        pump_events();
        register_uv_editors();
        mesh = add_uv_test_mesh();
        // Adding the mesh must not count as a step: the tests compare history counts with absolute
        // numbers.
        history::instance().clear();
        pump_events();
    }
    void TearDown() override
    {
        // Destroying a top-level window is deferred by wxWidgets, so events are pumped to delete
        // the frame and its panels before reset_tools frees the tools those panels may point at.
        frame->Destroy();
        pump_events();
        reset_tools();
        document::instance().init();
        history::instance().clear();
    }

    static void reset_tools()
    {
        uv_editor_manager& m = uv_editor_manager::instance();
        // With no current tool first, nothing is left pointing at a tool that the loop is about to
        // delete.
        m.set_current(nullptr);
        while (!m.editors().empty()) {
            uv_editor* e = m.editors().back();
            // The tool leaves the list before it is deleted. The loop ends only because each
            // removal shortens that list.
            m.remove_editor(e);
            delete e;
        }
    }

    template <class Editor>
    static Editor* make_current(const char* name)
    {
        uv_editor_manager::instance().set_current_by_name(name);
        // Gives null when the current tool is not an Editor, for example if the name did not
        // select the expected one.
        return dynamic_cast<Editor*>(uv_editor_manager::instance().current());
    }

    // Walks the window tree depth first, with a match placed before its own descendants, so an
    // index into the result follows the order of the child lists. Reordering controls in a panel
    // changes which one at(0) or at(1) means here.
    template <class Window>
    static std::vector<Window*> children_of(wxWindow* parent)
    {
        std::vector<Window*> list;
        for (wxWindow* child : parent->GetChildren()) {
            if (auto* w = dynamic_cast<Window*>(child)) list.push_back(w);
            for (Window* deeper : children_of<Window>(child)) list.push_back(deeper);
        }
        return list;
    }

    // Types u and v into the uv box at `index` of the panel.
    static void type_uv(wxWindow* panel, std::size_t index, const char* u, const char* v)
    {
        // The search is limited to one uv box, so the panel's other number fields cannot shift the
        // pair: field 0 is u, field 1 is v.
        const std::vector<number_box*> fields = children_of<number_box>(children_of<uv_box>(panel).at(index));
        ASSERT_EQ(fields.size(), 2u);
        // ChangeValue sends no event of its own, so the notification that makes the panel write to
        // the tool is sent explicitly.
        fields[0]->ChangeValue(wxString::FromUTF8(u));
        fields[0]->send_value_changed();
        fields[1]->ChangeValue(wxString::FromUTF8(v));
        fields[1]->send_value_changed();
    }

    static void click(wxWindow* panel, int id)
    {
        // The event is handed straight to the panel and handled before this returns, so callers
        // can check the result at once. It does not test whether the button is enabled.
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(panel->FindWindow(id));
        panel->GetEventHandler()->ProcessEvent(e);
    }

    void screenshot(const char* name)
    {
        // Without the variable this does nothing, so ordinary runs need neither the folder nor the
        // import program.
        const char* dir = std::getenv("PELARN_SCREENSHOT_DIR");
        if (!dir) return;
        // The picture is cropped out of the whole screen, so the frame has to be on top and
        // freshly painted first.
        frame->Raise();
        frame->Refresh();
        frame->Update();
        pump_events(20);
        const wxRect r = frame->GetScreenRect();
        const wxString command = wxString::Format("import -window root -crop %dx%d+%d+%d %s/uv_panel_%s.png", r.width,
                                                  r.height, r.x, r.y, dir, name);
        EXPECT_EQ(std::system(command.utf8_str().data()), 0);
    }

    // Copies the corners face by face into one list: 0 to 3 belong to face 0 and 4 to 7 to face 1.
    // Being a copy, an earlier result serves as a snapshot to compare with after an undo.
    std::vector<uv> uvs() const
    {
        std::vector<uv> list;
        for (const face& f : mesh->faces())
            for (int k = 0; k < f.angle_count; ++k) list.push_back(f.uv_list[k]);
        return list;
    }

    wxFrame* frame = nullptr;
    // A child of the frame, destroyed along with it.
    uv_editor_property_panel* pane = nullptr;
    polygon_mesh* mesh = nullptr;
};

std::string last_step_text()
{
    const history& h = history::instance();
    // A negative index means there is no step to read, which gives an empty text.
    return h.index() >= 0 ? h.memento_at(h.index())->description() : std::string();
}

::testing::AssertionResult uv_near(const uv& a, float u, float v)
{
    // The tolerance absorbs float rounding in sums such as 0.25 + 0.1. A NaN coordinate fails both
    // comparisons and so reports a failure.
    if (std::fabs(a.u - u) <= 1e-6f && std::fabs(a.v - v) <= 1e-6f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.u << ", " << a.v << ") is not (" << u << ", " << v << ")";
}

TEST_F(uv_editor_panels_test, the_window_shows_the_panel_of_the_current_tool_and_nothing_for_selection_only)
{
    // No tool is chosen here: the translation tool is expected to be current straight after
    // registration.
    auto* translation_panel = dynamic_cast<uv_translation_editor_panel*>(pane->current());
    ASSERT_NE(translation_panel, nullptr);
    EXPECT_EQ(translation_panel->target(), uv_editor_manager::instance().current());
    screenshot("translation");
    make_current<uv_editor>("default_uv_editor");
    EXPECT_EQ(pane->current(), nullptr);
    // The hidden panel still exists but must let go of its tool, and its disabled boxes can then
    // not edit anything.
    EXPECT_EQ(translation_panel->target(), nullptr);
    for (uv_box* box : children_of<uv_box>(translation_panel)) EXPECT_FALSE(box->IsEnabled());
    auto* rotation = make_current<uv_rotation_editor>("uv_rotation_editor");
    auto* rotation_panel = dynamic_cast<uv_rotation_editor_panel*>(pane->current());
    ASSERT_NE(rotation_panel, nullptr);
    EXPECT_EQ(rotation_panel->target(), rotation);
    screenshot("rotation");
    // Snapping settings leave the shown panel alone.
    uv_editor_manager::instance().set_snapping(true);
    EXPECT_EQ(pane->current(), rotation_panel);
}

TEST_F(uv_editor_panels_test, the_translation_buttons_move_by_an_offset_and_onto_a_position)
{
    auto* e = make_current<uv_translation_editor>("uv_translation_editor");
    auto* panel = dynamic_cast<uv_translation_editor_panel*>(pane->current());
    const std::vector<uv> start = uvs();
    type_uv(panel, 0, "0.1", "0");
    EXPECT_TRUE(uv_near(e->move(), 0.1f, 0));
    EXPECT_EQ(uvs(), start);  // typing alone moves nothing
    click(panel, uv_translation_editor_panel::relative_move_id);
    EXPECT_TRUE(uv_near(uvs()[0], 0.1f, 0));
    EXPECT_TRUE(uv_near(uvs()[5], 1, 0.5f));  // not selected
    // The position is the selection's mean and travels with it: (0.25, 0.25) plus (0.1, 0).
    EXPECT_TRUE(uv_near(e->pos(), 0.35f, 0.25f));
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_EQ(last_step_text(), "Translate UV");
    type_uv(panel, 1, "0.5", "0.5");
    click(panel, uv_translation_editor_panel::absolute_move_id);
    EXPECT_TRUE(uv_near(uvs()[0], 0.25f, 0.25f));
    // The absolute move also stores the offset it used: (0.5, 0.5) minus (0.35, 0.25) is (0.15,
    // 0.25), which takes corner 0 from (0.1, 0) to (0.25, 0.25).
    EXPECT_TRUE(uv_near(e->move(), 0.15f, 0.25f));
    EXPECT_EQ(history::instance().count(), 2);
    history::instance().undo();
    history::instance().undo();
    // Compared exactly, without tolerance, so moving back by the opposite offset with a rounding
    // error would not pass.
    EXPECT_EQ(uvs(), start);
}

TEST_F(uv_editor_panels_test, rotate_turns_the_selection_a_quarter_about_the_typed_centre)
{
    auto* e = make_current<uv_rotation_editor>("uv_rotation_editor");
    auto* panel = dynamic_cast<uv_rotation_editor_panel*>(pane->current());
    // The centre follows the selection: the mean of face 0's corners.
    const std::vector<number_box*> centre = children_of<number_box>(children_of<uv_box>(panel).at(0));
    EXPECT_EQ(centre[0]->GetValue(), "0.250");
    const std::vector<uv> start = uvs();
    children_of<slider_number_box>(panel).at(0)->set_value(90.0f);
    EXPECT_FLOAT_EQ(e->angle(), 90.0f);
    click(panel, uv_rotation_editor_panel::rotate_id);
    // A positive angle turns counter-clockwise with v pointing up: relative to the centre, (-0.25,
    // -0.25) becomes (0.25, -0.25).
    EXPECT_TRUE(uv_near(uvs()[0], 0.5f, 0));    // (0, 0) about (0.25, 0.25)
    EXPECT_TRUE(uv_near(uvs()[1], 0.5f, 0.5f)); // (0.5, 0)
    EXPECT_EQ(history::instance().count(), 1);
    history::instance().undo();
    EXPECT_EQ(uvs(), start);
}

TEST_F(uv_editor_panels_test, scale_twice_with_ratio_two_scales_by_four_in_two_steps)
{
    auto* e = make_current<uv_scale_editor>("uv_scale_editor");
    auto* panel = dynamic_cast<uv_scale_editor_panel*>(pane->current());
    screenshot("scale");
    // Box 0 is the centre and box 1 the direction to scale along.
    type_uv(panel, 0, "0", "0");
    type_uv(panel, 1, "1", "0");
    children_of<slider_number_box>(panel).at(0)->set_value(2.0f);
    EXPECT_FLOAT_EQ(e->ratio(), 2.0f);
    click(panel, uv_scale_editor_panel::scale_id);
    click(panel, uv_scale_editor_panel::scale_id);
    // Goes 0.5, 1, 2, which needs the typed centre to survive the first click. About the scaled
    // selection's mean, (0.5, 0.25), the second click would give 1.5.
    EXPECT_TRUE(uv_near(uvs()[1], 2.0f, 0));    // (0.5, 0) along u by 4
    EXPECT_TRUE(uv_near(uvs()[2], 2.0f, 0.5f)); // v untouched
    EXPECT_EQ(history::instance().count(), 2);
    // Mirrored through the centre when scaling equally with -1.
    history::instance().undo();
    history::instance().undo();
    // Scaling equally ignores the direction (1, 0) typed above, which would leave v at 0.5.
    e->set_equally_scaling(true);
    e->set_ratio(-1.0f);
    click(panel, uv_scale_editor_panel::scale_id);
    EXPECT_TRUE(uv_near(uvs()[2], -0.5f, -0.5f));
}

TEST_F(uv_editor_panels_test, magnet_move_moves_the_uvs_in_range_of_the_last_drag_start)
{
    auto* e = make_current<uv_magnet_editor>("uv_magnet_editor");
    auto* panel = dynamic_cast<uv_magnet_editor_panel*>(pane->current());
    screenshot("magnet");
    EXPECT_FLOAT_EQ(e->range(), 0.3f);
    type_uv(panel, 0, "0.1", "0");
    children_of<slider_number_box>(panel).at(0)->set_value(0.6f);
    click(panel, uv_magnet_editor_panel::move_id);
    // Centred on (0, 0) before any drag: the corner there moves fully, those at 0.5
    // by w(5/6) = 2/27, the rest not.
    EXPECT_TRUE(uv_near(uvs()[0], 0.1f, 0));
    // The corner is 0.5 away with a range of 0.6, so it moves by 0.1 * 2/27, about 0.0074. Corner
    // 2 is about 0.707 away and out of range.
    EXPECT_TRUE(uv_near(uvs()[1], 0.5f + 0.1f * 2.0f / 27.0f, 0));
    EXPECT_TRUE(uv_near(uvs()[2], 0.5f, 0.5f));
    EXPECT_TRUE(uv_near(e->pos(), 0.1f, 0));
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_EQ(last_step_text(), "Magnet UV");
    // Selections only: the unselected corner (0.5, 0.5) of face 1 stays.
    history::instance().undo();
    children_of<wxCheckBox>(panel).at(0)->SetValue(true);
    // SetValue changes the box without sending an event, so the click's event is built by hand,
    // with the checked state in its int value.
    wxCommandEvent check(wxEVT_CHECKBOX, children_of<wxCheckBox>(panel).at(0)->GetId());
    check.SetInt(1);
    check.SetEventObject(children_of<wxCheckBox>(panel).at(0));
    children_of<wxCheckBox>(panel).at(0)->GetEventHandler()->ProcessEvent(check);
    EXPECT_TRUE(e->selection_only());
    e->set_move(uv(0, 0.4f));
    // Wide enough to reach every corner, so only the selection can hold one back. Corners 2 and 4
    // both start at (0.5, 0.5), yet just the selected one, corner 2, may move.
    e->set_range(2.0f);
    click(panel, uv_magnet_editor_panel::move_id);
    EXPECT_TRUE(uv_near(uvs()[4], 0.5f, 0.5f));
    EXPECT_NE(uvs()[2].v, 0.5f);
}

TEST_F(uv_editor_panels_test, typed_text_that_is_no_finite_number_never_reaches_the_tool_as_one)
{
    auto* e = make_current<uv_magnet_editor>("uv_magnet_editor");
    auto* panel = dynamic_cast<uv_magnet_editor_panel*>(pane->current());
    type_uv(panel, 0, "nan", "inf");
    // This also rules out NaN, since uv_near fails on it.
    EXPECT_TRUE(uv_near(e->move(), 0, 0));
    // The number field reads what it cannot parse as 0: a range of 0 moves nothing.
    children_of<slider_number_box>(panel).at(0)->set_value(std::nanf(""));
    EXPECT_TRUE(std::isfinite(e->range()));
    const std::vector<uv> start = uvs();
    click(panel, uv_magnet_editor_panel::move_id);
    EXPECT_EQ(uvs(), start);
    // Applying a tool that changes nothing must leave no empty step in the history.
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(uv_editor_panels_test, destroyed_windows_no_longer_follow_the_manager)
{
    auto* other = new uv_editor_property_panel(frame);
    add_uv_editor_panels(*other);
    // The next tool switch notifies whoever still listens to the manager, so a window that stayed
    // registered would be called after its deletion.
    other->Destroy();
    pump_events();
    make_current<uv_rotation_editor>("uv_rotation_editor");
    EXPECT_NE(pane->current(), nullptr);
}

TEST_F(uv_editor_panels_test, keys_in_the_window_reach_the_uv_view_keys_through_its_child_table)
{
    shortcut_manager view_keys(frame);
    view_keys.add_shortcut("unify_uv", 'U', 0);
    pane->shortcuts().add_child(&view_keys);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'U';
    // Starts false so that a throwing call, which skips the assignment, fails the second check
    // too.
    bool ran = false;
    // The child table knows the key; the window's own table has none.
    EXPECT_NO_THROW(ran = pane->shortcuts().process_key_event(key));
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace pelarn::test
