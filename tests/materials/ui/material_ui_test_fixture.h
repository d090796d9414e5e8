// The common ground of the material and texture panel tests: a fresh document and
// history with the two item lists and the model root registered, a frame for the
// window under test, materials and sources added as a loaded document would hold
// them (outside the history), mouse events as the user makes them, and a stand-in
// for the renderer's material thumbnails whose picture is the diffuse colour.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "core/document.h"
#include "core/history.h"
#include "materials/material_lists.h"
#include "materials/normal_material.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
class polygon_mesh;
}

namespace pelarn::test {

class material_ui_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Added to the document and appended to the list, outside the history.
    normal_material* add_material(const std::string& name);
    template <class S>
    S* add_source(const std::string& name)
    {
        auto* s = new S();
        add_source_item(s, name);
        return s;
    }
    void add_source_item(texture_source* s, const std::string& name);
    // A selected model holding one quad whose face is selected when asked.
    polygon_mesh* add_quad_mesh(const std::string& name, bool face_selected);

    // Shows the window filling the frame and lets it lay out.
    void show_in_frame(wxWindow* window);

    static material_list& materials() { return *find_material_list(); }
    static texture_source_list& sources() { return *find_texture_source_list(); }
    static history& hist() { return history::instance(); }
    static std::string last_step() { return hist().index() >= 0 ? hist().memento_at(hist().index())->description() : ""; }
    // The names in list order, selected ones marked with '*'.
    template <class L>
    static std::string listing(const L& list)
    {
        std::string text;
        for (auto* item : list) text += item->name() + (item->select() ? "*" : "") + " ";
        return text;
    }
    // Saves a screenshot of the screen into $PELARN_SHOT_DIR when it is set.
    static void screenshot(const std::string& name);

    wxFrame* frame = nullptr;
};

// The direct children of `parent` of type W, in creation order, and the first of them.
template <class W>
std::vector<W*> children_of(wxWindow* parent)
{
    std::vector<W*> found;
    for (wxWindow* child : parent->GetChildren())
        if (auto* w = dynamic_cast<W*>(child)) found.push_back(w);
    return found;
}
template <class W>
W* children_of_type(wxWindow* parent)
{
    const std::vector<W*> found = children_of<W>(parent);
    return found.empty() ? nullptr : found.front();
}

// Sends a mouse event of `type` at the client point, as the user's hand would.
void send_mouse(wxWindow* window, wxEventType type, const wxPoint& at, bool left_down = false, bool ctrl = false,
                bool shift = false);

} // namespace pelarn::test
