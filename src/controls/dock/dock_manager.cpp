/*
 * Keeps the register of dock panels and the titles of dock windows, and turns requests by window
 * or by name into calls on the panel, pane or group that holds the window. Where a window sits is
 * not stored here: each lookup asks the panels in the order they registered. Layouts travel as a
 * window_layout value, gathered from the live tree for saving and replayed onto it for loading,
 * with a snapshot to fall back on.
 */
#include "controls/dock/dock_manager.h"

#include "controls/dock/dock_group.h"
#include "controls/dock/dock_pane.h"
#include "controls/dock/dock_panel.h"
#include "controls/dock/floating_frame.h"
#include "core/window_layout.h"
#include "util/error.h"
#include "util/string_functions.h"

#include <algorithm>
#include <stdexcept>

#include <wx/window.h>

namespace pelarn {

dock_manager::dock_manager(wxWindow* main_window) : main_window_(main_window)
{
    // The panel registers itself through add_panel while it is being made, so panels_ already
    // lists it while main_panel_ is still null.
    main_panel_ = new dock_panel(main_window, this);
}

// The loop ends only because detach() makes each panel leave panels_; a detach that did not reach
// remove_panel would spin here forever.
dock_manager::~dock_manager()
{
    while (!panels_.empty()) panels_.back()->detach();
}

// The order of panels_ matters: the front panel receives newly added windows, and pane_at prefers
// the later ones.
void dock_manager::add_panel(dock_panel* panel)
{
    if (panel->manager() != this) PELARN_THROW(std::invalid_argument, "not managed by this manager");
    panels_.push_back(panel);
}

void dock_manager::remove_panel(dock_panel* panel)
{
    // A detaching panel has already forgotten its manager.
    if (panel->manager() != this && panel->manager() != nullptr) {
        PELARN_THROW(std::invalid_argument, "not managed by this manager");
    }
    const auto found = std::find(panels_.begin(), panels_.end(), panel);
    if (found == panels_.end()) PELARN_THROW(std::invalid_argument, "unknown panel");
    panels_.erase(found);
}

void dock_manager::add_window(wxWindow* window, const wxString& title)
{
    if (panels_.empty()) PELARN_THROW(std::invalid_argument, "no panel exists");
    if (manages(window)) PELARN_THROW(std::invalid_argument, "already added window");
    // Entered before the panel takes the window, since title() throws for a window without an
    // entry and the panel may ask for it while adding.
    titles_[window] = title;
    panels_.front()->add_window(window, nullptr, true);
}

void dock_manager::remove_window(wxWindow* window, bool collapse)
{
    dock_panel* panel = panel_of(window);
    if (!panel) PELARN_THROW(std::invalid_argument, "not added window");
    titles_.erase(window);
    panel->remove_window(window, collapse);
}

dock_panel* dock_manager::panel_of(wxWindow* window) const
{
    for (dock_panel* panel : panels_) {
        if (panel->contains(window)) return panel;
    }
    return nullptr;
}

dock_pane* dock_manager::pane_of(wxWindow* window) const
{
    dock_panel* panel = panel_of(window);
    return panel ? panel->pane_of(window) : nullptr;
}

std::vector<wxWindow*> dock_manager::windows() const
{
    std::vector<wxWindow*> result;
    for (dock_panel* panel : panels_) {
        const std::vector<wxWindow*> more = panel->windows();
        result.insert(result.end(), more.begin(), more.end());
    }
    return result;
}

// Compares the wxWindow name, not the title. When two windows share a name, the first in panel
// order is found.
wxWindow* dock_manager::find_window(const std::string& name) const
{
    const wxString wanted = to_wx_string(name);
    for (wxWindow* window : windows()) {
        if (window->GetName() == wanted) return window;
    }
    return nullptr;
}

dock_pane* dock_manager::pane_at(const wxPoint& screen_point, const dock_panel* passed_over) const
{
    dock_pane* result = nullptr;
    for (dock_panel* panel : panels_) {
        if (panel == passed_over || !panel->IsShownOnScreen()) continue;
        // Each panel needs the point in its own client coordinates. A later hit overwrites an
        // earlier one, so the loop must not stop at the first.
        if (dock_pane* pane = panel->pane_at(panel->ScreenToClient(screen_point))) result = pane;
    }
    return result;
}

bool dock_manager::is_shown(const std::string& name) const
{
    const wxWindow* window = find_window(name);
    if (!window) PELARN_THROW(std::invalid_argument, "unknown window");
    // IsShown tells only a window's own flag, so the parents are checked too: a page inside a
    // hidden parent is not shown. The walk ends at the top-level window after testing it, because
    // a floating frame is made with the main window as parent, whose state must not count.
    for (; window; window = window->GetParent()) {
        if (!window->IsShown()) return false;
        if (window->IsTopLevel()) break;
    }
    return true;
}

void dock_manager::show(const std::string& name, bool show)
{
    wxWindow* window = find_window(name);
    if (!window) PELARN_THROW(std::invalid_argument, "unknown window");
    dock_pane* pane = pane_of(window);
    dock_panel* panel = panel_of(window);
    dock_group* group = pane->group();
    if (show) {
        // Selecting also opens a closed tab, so no separate set_visible is needed.
        group->select(group->index_of(window));
    } else {
        group->set_visible(window, false);
    }
    if (floating_frame* frame = panel->floating_frame_of()) {
        // The count is read after the tab was closed. With two tabs open in a frame, hiding one
        // leaves 1 and the frame stays; hiding the other gives 0 and the frame goes too.
        if (show) {
            frame->Show();
        } else if (panel->visible_count() == 0) {
            frame->Hide();
        }
    }
}

wxString dock_manager::title(wxWindow* window) const
{
    const auto found = titles_.find(window);
    if (found == titles_.end()) PELARN_THROW(std::invalid_argument, "unknown window");
    return found->second;
}

std::string dock_manager::title_text(wxWindow* window) const
{
    return to_std_string(title(window));
}

// Looks the entry up instead of using titles_[window], which would create a title for a window
// never added.
void dock_manager::set_title(wxWindow* window, const wxString& title)
{
    const auto found = titles_.find(window);
    if (found == titles_.end()) PELARN_THROW(std::invalid_argument, "unknown window");
    found->second = title;
}

window_layout dock_manager::current_layout() const
{
    window_layout layout;
    for (dock_panel* panel : panels_) {
        layout_panel entry;
        entry.floating = panel != main_panel_;
        // A panel without a frame skips these fields, and apply_layout_steps reads them only for
        // floating entries.
        if (floating_frame* frame = panel->floating_frame_of()) {
            entry.visible = frame->IsShown();
            entry.pos = std::make_pair(frame->GetPosition().x, frame->GetPosition().y);
            entry.size = std::make_pair(frame->GetSize().x, frame->GetSize().y);
            entry.dockable = frame->is_dockable();
        }
        panel->save(entry.pane);
        layout.panels.push_back(std::move(entry));
    }
    return layout;
}

void dock_manager::save_layout(const std::string& path) const
{
    try {
        write_window_layout_file(current_layout(), path);
    } catch (const std::exception& e) {
        PELARN_THROW(std::runtime_error, e.what());
    }
}

// The main panel is reloaded in place, while each floating entry gets a new frame. Loading a group
// pulls its named windows from wherever they are, so entries applied later win a window named
// twice.
void dock_manager::apply_layout_steps(const window_layout& layout, std::vector<floating_frame*>& made_frames)
{
    for (const layout_panel& entry : layout.panels) {
        if (!entry.floating) {
            main_panel_->load(entry.pane);
            continue;
        }
        auto* frame = new floating_frame(main_window_, this);
        // Recorded before the load, which can throw, so that the caller can still find the frame
        // and close it.
        made_frames.push_back(frame);
        if (entry.pos) frame->Move(entry.pos->first, entry.pos->second);
        if (entry.size) frame->SetSize(entry.size->first, entry.size->second);
        if (entry.visible) frame->Show(*entry.visible);
        if (entry.dockable) frame->set_dockable(*entry.dockable);
        frame->panel()->load(entry.pane);
    }
}

void dock_manager::apply_layout(const window_layout& layout)
{
    // The earlier value is kept rather than assuming true, so a caller that had docking switched
    // off finds it still off afterwards, on success and on failure.
    const bool docking = docking_enabled_;
    docking_enabled_ = false;
    // What was there before, to put back when the new layout fails half-way.
    const window_layout before = current_layout();
    std::vector<floating_frame*> made_frames;
    try {
        apply_layout_steps(layout, made_frames);
    } catch (const std::exception& e) {
        const std::string message = e.what();
        try {
            std::vector<floating_frame*> restored_frames;
            apply_layout_steps(before, restored_frames);
        } catch (const std::exception&) {
            // The earlier arrangement was taken from the live tree and always
            // fits it; should it not, the windows stay where they are.
        }
        // Comes after the restore, which draws the windows back out of these frames. A frame that
        // still holds a window is left open.
        for (floating_frame* frame : made_frames) {
            if (std::find(panels_.begin(), panels_.end(), frame->panel()) != panels_.end()
                && frame->panel()->window_count() == 0) {
                frame->close_for_good();
            }
        }
        docking_enabled_ = docking;
        PELARN_THROW(std::runtime_error, message);
    }
    docking_enabled_ = docking;
}

void dock_manager::load_layout_file(const std::string& path)
{
    load_layout_with([&path] { return read_window_layout_file(path); });
}

void dock_manager::load_layout_string(const std::string& text)
{
    load_layout_with([&text] { return read_window_layout(text); });
}

// Reading finishes into a local value before apply_layout touches the tree, so an unreadable
// layout changes nothing. `read` is called before this returns, which is why the callers' lambdas
// may capture by reference.
void dock_manager::load_layout_with(const std::function<window_layout()>& read)
{
    window_layout layout;
    try {
        layout = read();
    } catch (const std::exception& e) {
        PELARN_THROW(std::runtime_error, e.what());
    }
    apply_layout(layout);
}

} // namespace pelarn
