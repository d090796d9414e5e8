#include "app/ui/dock_windows.h"

#include <wx/intl.h>
#include <wx/panel.h>

#include "app/ui/main_window.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"

namespace pelarn {

namespace {

// A dock window whose panel comes later: an empty panel under the window's name,
// so the layout, the View menu and the scripts find every window.
wxWindow* make_empty_dock_window(wxWindow* parent)
{
    return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 150), wxTAB_TRAVERSAL);
}

} // namespace

const std::vector<dock_window_entry>& dock_window_entries()
{
    static const std::vector<dock_window_entry> entries = {
        {"uv_view_panel", "UV view"},
        {"model_view_container", "Model view"},
        {"model_list_panel", "Models"},
        {"material_list_panel", "Materials"},
        {"texture_source_list_panel", "Textures"},
        {"model_editor_property_panel", "Model editor"},
        {"uv_editor_property_panel", "UV editor"},
        {"rendering_panel", "Rendering"},
        {"python_panel", "Python"},
    };
    return entries;
}

main_window* create_main_window()
{
    auto* frame = new main_window();
    for (const dock_window_entry& entry : dock_window_entries())
        frame->add_window(make_empty_dock_window(frame), wxGetTranslation(entry.caption), entry.name);
    frame->load_layout();
    frame->Show();
    return frame;
}

void register_model_editors()
{
    model_editor_manager& editors = model_editor_manager::instance();
    if (!editors.find_editor("default_model_editor")) editors.add_editor(new default_model_editor());
    // The primitive creator starts current; before the creating tools exist, plain selection.
    editors.set_current_by_name(editors.find_editor("primitive_creator") ? "primitive_creator"
                                                                        : "default_model_editor");
}

} // namespace pelarn
