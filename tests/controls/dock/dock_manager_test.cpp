// The dock manager with the program's nine windows: the default layout, the
// layout file, showing and hiding by name.
#include <cstdio>
#include <stdexcept>

#include "dock_test_fixture.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// In this notation V(a|b) is a split with its panes side by side and H(a|b) one with them stacked.
// Brackets hold a group's tabs in order, with * after the current tab and - before a closed one.
const char* const default_tree =
    "V([model_view_container* uv_view_panel rendering_panel python_panel]"
    "|H([model_editor_property_panel* uv_editor_property_panel]"
    "|[model_list_panel* material_list_panel texture_source_list_panel]))";

// Splits both ways, closed tabs, a group without a current tab, and a hidden
// floating frame that does not dock.
const char* const rich_layout_text =
    "<pelarn-window-layout>"
    "<main-window><split dir=\"horizontal\" pos=\"400\">"
    "<first-pane><split dir=\"vertical\" pos=\"300\">"
    "<first-pane><group select=\"1\"><window visible=\"1\">model_list_panel</window>"
    "<window visible=\"1\">model_view_container</window><window visible=\"0\">uv_view_panel</window></group></first-pane>"
    "<second-pane><split dir=\"vertical\" pos=\"200\">"
    "<first-pane><group select=\"0\"><window visible=\"1\">rendering_panel</window></group></first-pane>"
    "<second-pane><group select=\"-1\"><window visible=\"0\">material_list_panel</window></group></second-pane>"
    "</split></second-pane></split></first-pane>"
    "<second-pane><group select=\"0\"><window visible=\"1\">model_editor_property_panel</window>"
    "<window visible=\"1\">uv_editor_property_panel</window></group></second-pane>"
    "</split></main-window>"
    "<floating-window pos=\"1100 200\" size=\"300 250\" visible=\"1\" dockable=\"0\">"
    "<group select=\"0\"><window visible=\"1\">python_panel</window></group></floating-window>"
    "<floating-window pos=\"1100 600\" size=\"320 260\" visible=\"0\" dockable=\"1\">"
    "<group select=\"1\"><window visible=\"0\">texture_source_list_panel</window>"
    "<window visible=\"1\">uv_view_panel</window></group></floating-window>"
    "</pelarn-window-layout>";

// The reference to the root pane is used again after the second load, so loading has to rebuild
// the tree beneath the same root object. Loading the default over itself must change neither the
// tree nor the sash.
TEST_F(dock_test, default_layout_arranges_the_nine_windows)
{
    dock_pane& root = manager->main_panel()->root();
    EXPECT_EQ(tree_text(root), default_tree);
    EXPECT_EQ(root.split_pos(), 540);
    EXPECT_EQ(root.second()->split_pos(), 180);
    EXPECT_TRUE(floating_frames().empty());
    // Compares the live arrangement with the parsed default text, which covers more than the tree
    // text does, such as split positions.
    EXPECT_EQ(manager->current_layout(), read_window_layout(default_window_layout_text));
    EXPECT_TRUE(manager->is_shown("model_view_container"));
    // Its tab is open but behind model_view_container, and only the front tab of a group counts as
    // shown.
    EXPECT_FALSE(manager->is_shown("uv_view_panel"));

    manager->load_layout_string(default_window_layout_text);
    EXPECT_EQ(tree_text(root), default_tree);
    EXPECT_EQ(root.split_pos(), 540);
}

// Compares the bytes of two saves with a load between them, so anything that the writer and the
// reader treat differently shows up, be it order, flags or positions.
TEST_F(dock_test, layout_is_written_read_back_and_written_again_byte_identical)
{
    manager->load_layout_string(rich_layout_text);
    pump_events();
    // uv_view_panel is missing from the first group because the second floating frame names it
    // later. The group whose select is -1 has no tab marked as current.
    EXPECT_EQ(tree_text(manager->main_panel()->root()),
              "H(V([model_list_panel model_view_container*]|"
              "V([rendering_panel*]|[-material_list_panel]))|[model_editor_property_panel* uv_editor_property_panel])");
    // The frames are listed in the order of the file, which the indexes below depend on.
    ASSERT_EQ(floating_frames().size(), 2u);
    floating_frame* python_frame = floating_frames()[0];
    EXPECT_TRUE(python_frame->IsShown());
    EXPECT_FALSE(python_frame->is_dockable());
    EXPECT_EQ(python_frame->GetPosition(), wxPoint(1100, 200));
    EXPECT_EQ(python_frame->GetSize(), wxSize(300, 250));
    EXPECT_EQ(tree_text(python_frame->panel()->root()), "[python_panel*]");
    EXPECT_FALSE(floating_frames()[1]->IsShown());
    EXPECT_EQ(tree_text(floating_frames()[1]->panel()->root()), "[-texture_source_list_panel uv_view_panel*]");
    // Named twice, uv_view_panel ends in its last place, and its frame is hidden.
    EXPECT_FALSE(manager->is_shown("uv_view_panel"));

    const std::string folder = make_temp_dir("dock_layout");
    const std::string first = folder + "/first.xml";
    const std::string second = folder + "/second.xml";
    manager->save_layout(first);
    manager->load_layout_file(first);
    pump_events();
    manager->save_layout(second);
    // Without this check, two empty files would pass as identical.
    EXPECT_FALSE(read_file(first).empty());
    EXPECT_EQ(read_file(first), read_file(second));
    // Reading made new frames; the old ones lost their windows and closed.
    EXPECT_EQ(floating_frames().size(), 2u);
    // The folder can only be removed once it is empty, so its files go first.
    std::remove(first.c_str());
    std::remove(second.c_str());
    std::remove(folder.c_str());
}

// Loads a layout while the frame is still unshown and its dock panel has no real size. The saved
// position must survive until the first real size arrives and not be cut down to fit the
// placeholder size.
TEST_F(dock_test, split_positions_read_before_the_first_real_size_are_kept)
{
    auto* hidden_frame = new wxFrame(nullptr, wxID_ANY, "late", wxPoint(0, 0), wxSize(900, 700));
    {
        // The inner scope ends the manager before the frame it works on is destroyed.
        dock_manager late(hidden_frame);
        // The last argument is the window name, by which the layout text finds the window; the
        // title given to add_window is separate.
        auto* a = new wxPanel(hidden_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "a");
        auto* b = new wxPanel(hidden_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "b");
        late.add_window(a, "A");
        late.add_window(b, "B");
        late.load_layout_string(
            "<pelarn-window-layout><main-window><split dir=\"vertical\" pos=\"600\">"
            "<first-pane><group><window visible=\"1\">a</window></group></first-pane>"
            "<second-pane><group><window visible=\"1\">b</window></group></second-pane>"
            "</split></main-window></pelarn-window-layout>");
        hidden_frame->Show();
        ASSERT_TRUE(pump_until([&] { return late.main_panel()->has_real_size(); }));
        pump_events();
        EXPECT_EQ(late.main_panel()->root().split_pos(), 600);
        // The group keeps a margin of 4 pixels on either side of its window, so a 600 pixel column
        // leaves 592.
        EXPECT_EQ(a->GetSize().x, 600 - 8);
    }
    hidden_frame->Destroy();
    pump_events();
}

// A column whose windows need little width still shows its front tab whole beside
// the row's buttons when a layout saved in a larger window puts its sash beyond this
// one's bounds (the other tabs may go behind the tab menu); the other side gives way.
TEST_F(dock_test, a_column_keeps_its_front_tab_whole_after_a_layout_saved_in_a_larger_window)
{
    const std::string layout = default_window_layout_text;
    const std::string pos = "pos=\"540\"";
    // A default layout without this position would leave nothing to replace, and the replace call
    // below would throw.
    ASSERT_NE(layout.find(pos), std::string::npos);
    // The first value pushes the sash far to the right and squeezes the right column; the second
    // squeezes the left one.
    for (const char* saved : {"pos=\"1500\"", "pos=\"40\""}) {
        SCOPED_TRACE(saved);
        // Each round edits a fresh copy, so the original position is there to be found again.
        manager->load_layout_string(std::string(layout).replace(layout.find(pos), pos.size(), saved));
        pump_events();
        dock_pane& root = manager->main_panel()->root();
        // The three groups of the default tree: the left column, then the upper and lower groups
        // of the right one.
        for (const dock_pane* pane : {root.first(), root.second()->first(), root.second()->second()}) {
            const dock_group& group = *pane->group();
            // The front tab must start inside the group, be wider than a sliver and end before the
            // buttons. Those take 26 pixels, or 52 when the tab menu button is there as well.
            const wxRect tab = group.tab_rect(group.selected(), false).rect;
            // The close button's square at the right end, the menu button's left of it.
            const int buttons = group.tabs_overflow() ? 52 : 26;
            EXPECT_GE(tab.x, group.rect().x) << group.title_of(group.current_window());
            EXPECT_GT(tab.width, 16) << group.title_of(group.current_window());
            EXPECT_LE(tab.GetRight(), group.rect().GetRight() - buttons) << group.title_of(group.current_window());
        }
    }
}

// The text floats one window and regroups others before an impossible select value makes the load
// throw. Whatever was moved by then has to be put back.
TEST_F(dock_test, layout_that_fails_half_way_leaves_the_arrangement_as_it_was)
{
    const window_layout before = manager->current_layout();
    // The first group moves two windows, then asks for a fifth tab.
    EXPECT_THROW(manager->load_layout_string(
                     "<pelarn-window-layout><floating-window pos=\"10 10\" size=\"200 200\" visible=\"1\">"
                     "<group><window visible=\"1\">python_panel</window></group></floating-window>"
                     "<main-window><group select=\"9\"><window visible=\"1\">model_list_panel</window>"
                     "<window visible=\"0\">uv_view_panel</window><window visible=\"1\">no_such_window</window>"
                     "</group></main-window></pelarn-window-layout>"),
                 std::runtime_error);
    pump_events();
    // Covers the split positions and floating frames too, which the tree text of the main panel
    // leaves out.
    EXPECT_EQ(manager->current_layout(), before);
    EXPECT_EQ(tree_text(manager->main_panel()->root()), default_tree);
    EXPECT_TRUE(floating_frames().empty());
    // A failed load must not leave docking switched off either, or tabs could no longer be docked
    // afterwards.
    EXPECT_TRUE(manager->docking_enabled());
}

TEST_F(dock_test, malformed_or_hostile_layout_files_change_nothing)
{
    const std::string folder = make_temp_dir("dock_bad_layout");
    const std::string path = folder + "/layout.xml";
    // In turn: text that is not XML, a wrong root element, an oversized floating frame, and a
    // visible flag that is not a number.
    const char* const files[] = {
        "not xml at all",
        "<window-layout/>",
        "<pelarn-window-layout><floating-window pos=\"0 0\" size=\"99999 99999\"/></pelarn-window-layout>",
        "<pelarn-window-layout><main-window><group><window visible=\"maybe\">python_panel</window></group>"
        "</main-window></pelarn-window-layout>",
    };
    for (const char* text : files) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        // Closing flushes the text to disk, so it has to come before the load reads the same path.
        std::fclose(file);
        EXPECT_THROW(manager->load_layout_file(path), std::runtime_error) << text;
        pump_events(2);
        // Checked after each file, so a change is reported with the text that caused it.
        EXPECT_EQ(tree_text(manager->main_panel()->root()), default_tree) << text;
        EXPECT_TRUE(floating_frames().empty()) << text;
    }
    // The reader's refusal reaches the caller with its one location, not the
    // manager's stacked before it.
    EXPECT_THROW_MESSAGE(manager->load_layout_string("<window-layout/>"), std::runtime_error,
                         "invalid root element tag name 'window-layout'");
    std::remove(path.c_str());
    std::remove(folder.c_str());
}

TEST_F(dock_test, unknown_windows_are_skipped_and_a_window_named_twice_ends_in_its_last_place)
{
    // The select index counts within a group in which one name is unknown and another comes twice,
    // so the test looks at the windows and leaves the current tab alone.
    manager->load_layout_string(
        "<pelarn-window-layout><main-window><group select=\"1\"><window visible=\"1\">ghost</window>"
        "<window visible=\"1\">python_panel</window><window visible=\"1\">rendering_panel</window>"
        "<window visible=\"1\">python_panel</window></group></main-window></pelarn-window-layout>");
    // Every window stays listed; python_panel moved twice and comes last.
    const std::vector<wxWindow*> all = manager->main_panel()->windows();
    // The seven windows that the text does not name are still listed, and the unknown name adds
    // none.
    EXPECT_EQ(all.size(), 9u);
    EXPECT_EQ(all.back(), window("python_panel"));
    // The main window holds a bare group, so the former splits must have collapsed into a single
    // pane.
    EXPECT_TRUE(manager->main_panel()->root().is_leaf());
}

TEST_F(dock_test, refusals_name_the_problem)
{
    EXPECT_THROW_MESSAGE(manager->add_window(window("python_panel"), "again"), std::invalid_argument,
                         "already added window");
    // A child of the same frame that was never added, so each call below has a real window or name
    // to refuse.
    auto* stray = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "stray");
    EXPECT_THROW_MESSAGE(manager->remove_window(stray, true), std::invalid_argument, "not added window");
    EXPECT_THROW_MESSAGE(manager->show("stray", true), std::invalid_argument, "unknown window");
    EXPECT_THROW_MESSAGE(manager->is_shown("stray"), std::invalid_argument, "unknown window");
    EXPECT_THROW_MESSAGE(manager->title(stray), std::invalid_argument, "unknown window");
    {
        // A second manager on the same frame. Detaching its only panel leaves add_window nowhere
        // to put a window, and the first manager's panel serves as one that it does not manage.
        dock_manager empty(frame);
        empty.main_panel()->detach();
        EXPECT_THROW_MESSAGE(empty.add_window(stray, "stray"), std::invalid_argument, "no panel exists");
        EXPECT_THROW_MESSAGE(empty.remove_panel(manager->main_panel()), std::invalid_argument,
                             "not managed by this manager");
    }
    stray->Destroy();
}

TEST_F(dock_test, a_dock_window_destroyed_by_its_owner_leaves_the_tree)
{
    // A child window is deleted at once, unlike a frame, so the tree can be checked without
    // pumping events. The owner does not tell the manager; the tree has to notice by itself.
    window("uv_view_panel")->Destroy();
    EXPECT_EQ(tree_text(*manager->main_panel()->root().first()),
              "[model_view_container* rendering_panel python_panel]");
    EXPECT_EQ(manager->windows().size(), 8u);
    // A floating frame whose only window goes closes with it.
    manager->load_layout_string(
        "<pelarn-window-layout><floating-window pos=\"1100 100\" size=\"300 300\" visible=\"1\">"
        "<group><window visible=\"1\">python_panel</window></group></floating-window></pelarn-window-layout>");
    ASSERT_EQ(floating_frames().size(), 1u);
    window("python_panel")->Destroy();
    // The frame has left the manager's list as soon as its window goes, before any event is
    // handled; the pump below lets the deferred deletion of the frame finish.
    EXPECT_TRUE(floating_frames().empty());
    pump_events();
    // Nine windows less the two destroyed.
    EXPECT_EQ(manager->windows().size(), 7u);
}

TEST_F(dock_test, titles_are_kept_per_window)
{
    EXPECT_EQ(manager->title_text(window("python_panel")), "Python");
    // Converted explicitly from UTF-8, so the ö does not depend on the locale; title_text must
    // give the same bytes back.
    manager->set_title(window("python_panel"), wxString::FromUTF8("Pythön"));
    EXPECT_EQ(manager->title_text(window("python_panel")), "Pythön");
    EXPECT_EQ(manager->windows().size(), 9u);
    // Lookup takes the whole window name, here python_panel; a part of it finds nothing.
    EXPECT_EQ(manager->find_window("python"), nullptr);
}

TEST_F(dock_test, showing_and_hiding_by_name_moves_the_current_tab)
{
    dock_pane& root = manager->main_panel()->root();
    // Closing the current tab hands the front to the next open one, uv_view_panel.
    manager->show("model_view_container", false);
    EXPECT_EQ(tree_text(*root.first()), "[-model_view_container uv_view_panel* rendering_panel python_panel]");
    // This tab is not the current one, so closing it leaves uv_view_panel in front.
    manager->show("python_panel", false);
    // Takes the current tab away again; rendering_panel is the one tab still open and must become
    // current.
    manager->show("uv_view_panel", false);
    // No shown tab to the right of uv_view_panel's: the nearest to its left.
    EXPECT_EQ(tree_text(*root.first()), "[-model_view_container -uv_view_panel rendering_panel* -python_panel]");
    // Showing a closed tab both opens it and brings it to the front, so rendering_panel stays open
    // but no longer counts as shown.
    manager->show("python_panel", true);
    EXPECT_EQ(tree_text(*root.first()), "[-model_view_container -uv_view_panel rendering_panel python_panel*]");
    EXPECT_TRUE(manager->is_shown("python_panel"));
    EXPECT_FALSE(manager->is_shown("rendering_panel"));
}

// Closes the four tabs of the left group one by one. The pane stays in the tree but gives up its
// width, and its sash position is remembered.
TEST_F(dock_test, a_group_with_every_tab_closed_gives_its_space_to_the_other_side)
{
    dock_pane& root = manager->main_panel()->root();
    for (const char* name : {"model_view_container", "uv_view_panel", "rendering_panel", "python_panel"}) {
        manager->show(name, false);
    }
    pump_events();
    EXPECT_EQ(root.first()->group()->selected(), -1);
    // The left pane has shrunk to nothing, so the right one starts just past the sash at the
    // root's left edge.
    EXPECT_EQ(root.second()->rect().x, root.rect().x + dock_pane::sash_size);
    EXPECT_EQ(root.split_pos(), 540);  // kept for when a tab comes back
    manager->show("rendering_panel", true);
    pump_events();
    // One reopened tab is enough to bring back the full former width.
    EXPECT_EQ(root.first()->rect().width, 540);
}

TEST_F(dock_test, floating_frame_hides_with_its_last_shown_window_and_shows_again_with_one)
{
    manager->load_layout_string(
        "<pelarn-window-layout><floating-window pos=\"1100 100\" size=\"300 300\" visible=\"1\">"
        "<group><window visible=\"1\">python_panel</window><window visible=\"1\">rendering_panel</window></group>"
        "</floating-window></pelarn-window-layout>");
    ASSERT_EQ(floating_frames().size(), 1u);
    floating_frame* floating = floating_frames()[0];
    // The other tab is still open, so the frame stays; closing that one as well hides it.
    manager->show("python_panel", false);
    EXPECT_TRUE(floating->IsShown());
    manager->show("rendering_panel", false);
    EXPECT_FALSE(floating->IsShown());
    EXPECT_FALSE(manager->is_shown("rendering_panel"));
    manager->show("python_panel", true);
    EXPECT_TRUE(floating->IsShown());
    EXPECT_TRUE(manager->is_shown("python_panel"));
    // The close box only hides the frame.
    pump_events();
    floating->Close();
    pump_events();
    ASSERT_EQ(floating_frames().size(), 1u);
    EXPECT_FALSE(floating->IsShown());
    // The tab was never closed, only its frame hidden, so show has to bring up the frame even when
    // the tab is already current.
    manager->show("python_panel", true);
    EXPECT_TRUE(floating->IsShown());
}

// A missing position outweighs visible="1": the frame is created hidden, yet its group is filled,
// so python_panel is not lost and can be shown later.
TEST_F(dock_test, floating_window_without_pos_is_hidden_and_still_gets_its_windows)
{
    manager->load_layout_string(
        "<pelarn-window-layout><floating-window size=\"300 300\" visible=\"1\">"
        "<group><window visible=\"1\">python_panel</window></group></floating-window></pelarn-window-layout>");
    ASSERT_EQ(floating_frames().size(), 1u);
    EXPECT_FALSE(floating_frames()[0]->IsShown());
    EXPECT_EQ(tree_text(floating_frames()[0]->panel()->root()), "[python_panel*]");
}

} // namespace
} // namespace pelarn::test
