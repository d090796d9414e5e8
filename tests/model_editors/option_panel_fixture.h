// The ground of the option panel tests: the "Model editor" pane with every option
// panel registered, in a frame on the X server, and what a test does to a panel as a
// user would: find its controls by kind, type into a number field and commit it,
// click a button by id, pick a radio item, and take a picture of the frame for a
// person to look at (written only when PELARN_SCREENSHOT_DIR names a folder).
#pragma once
#include <vector>

#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/window.h>

#include "controls/number_box.h"
#include "controls/vector_box.h"
#include "model_editors/editor_test_fixture.h"
#include "model_editors/ui/model_editor_property_panel.h"

namespace pelarn::test {

class option_panel_test : public editor_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds an editor to the manager without making it current; the fixture deletes it.
    template <class Editor>
    Editor* add()
    {
        auto* e = new Editor();
        model_editor_manager::instance().add_editor(e);
        return e;
    }

    // Every descendant window of the kind, depth first.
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

    // The three number fields of the vector box at `index` in the panel.
    static std::vector<number_box*> vector_fields(wxWindow* panel, std::size_t index);
    static void type_into(number_box* field, const char* text);
    static void click(wxWindow* panel, int id);
    // Selects the item as a click on it would, with the selection event.
    static void pick_radio_item(wxRadioBox* box, int item);

    // The frame as the X server shows it, as <dir>/panel_<name>.png.
    void screenshot(const char* name);

    wxFrame* frame = nullptr;
    model_editor_property_panel* pane = nullptr;
};

} // namespace pelarn::test
