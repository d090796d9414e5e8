/*
 * Puts the material commands behind a tool bar and carries them out on the document's material
 * list. The constructor builds the tools and the list box, then ties both the box and the property
 * container to the list; tool bar events go to run_command, which looks the list up afresh.
 * Creating and applying open a history group of their own here, while copying and deleting are
 * left to the list.
 */
#include "materials/ui/material_list_panel.h"

#include <memory>
#include <stdexcept>

#include <wx/intl.h>

#include "controls/tool_bar.h"
#include "core/consecutive_name.h"
#include "core/document.h"
#include "core/history.h"
#include "materials/normal_material.h"
#include "models/material_attachable.h"
#include "models/model.h"
#include "models/ui/model_ui_support.h"

namespace pelarn {

material_list_panel::material_list_panel(wxWindow* parent) : item_list_splitter(parent, split_pos_key)
{
    add_tool(new_id, _("New"), _("Create material"), "create_material.png");
    add_tool(copy_id, _("Copy"), _("Copy material"), "copy_material.png");
    add_tool(delete_id, _("Delete"), _("Delete material"), "delete.png");
    tools()->add_separator();
    add_tool(apply_id, _("Apply"), _("Apply the selected material to the selected faces"), "attach_material.png");
    add_tool(release_id, _("Release"), _("Release materials from the selected faces"), "detach_material.png");
    list_box_ = new thumbnail_list_box<material_list>(upper_pane(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                      wxVSCROLL | wxHSCROLL | wxSUNKEN_BORDER,
                                                      wxT("thumbnail_list_box"));
    // Has to come before follow_selection, which at once shows a panel in the container that
    // finish_layout creates.
    finish_layout(list_box_);
    if (material_list* list = find_material_list()) {
        list_box_->set_list(list);
        follow_selection(*list);
    }
    // One handler serves the id range 0 to 4, so new_id must stay the lowest id and release_id the
    // highest; a command numbered outside them would not arrive here.
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { run_command(e.GetId()); }, new_id, release_id);
}

// Does nothing without a material list, which is also why create_material may dereference the list
// unchecked. Ids other than the five commands are ignored.
void material_list_panel::run_command(int id)
{
    material_list* list = find_material_list();
    if (!list) return;
    try {
        switch (id) {
        case new_id:
            create_material();
            break;
        case copy_id:
            list->copy_selected();
            break;
        case delete_id:
            list->delete_selected();
            break;
        case apply_id:
            attach_to_selected_faces(list->first_selected(), false);
            break;
        case release_id:
            attach_to_selected_faces(nullptr, true);
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

void material_list_panel::create_material()
{
    material_list& list = *find_material_list();
    auto made = std::make_unique<normal_material>();
    // Named before it is in the document, so the name is no step of its own.
    made->set_name(make_consecutive_name("mat", list));
    // The group lasts to the end of the function, so entering the document, joining the list and
    // becoming the only selected material are undone together.
    const history_grouping_scope group("create material");
    // The unique_ptr lets go only after add_data has returned: if that call throws, the material
    // is still freed here.
    document::instance().add_data(made.get());
    normal_material* m = made.release();
    list.push_back(m);
    list.select_only(m);
}

void material_list_panel::attach_to_selected_faces(material* m, bool release)
{
    const history_grouping_scope group(release ? "release material" : "apply material");
    // Descendants count too, so faces selected in a child of a selected model are reached. Models
    // that cannot carry materials fail the cast and are skipped.
    for (model* target : model::selections_with_descendants()) {
        auto* faces = dynamic_cast<material_attachable*>(target);
        if (!faces) continue;
        if (release)
            faces->release_material();
        else
            faces->attach_material(m);
    }
}

} // namespace pelarn
