// The "Materials" dock window: the document's materials as thumbnails, with a tool
// bar that creates, copies and deletes them and applies the selected one to (or
// releases it from) the faces selected in the selected models; below the list the
// panel of the first selected material.
//
// Every tool bar command is one undo step. Deleting a material that faces still use
// takes it off those faces in the same step (the meshes do that when the document
// lets the material go), so no face is left pointing at a material the history frees.
#pragma once
#include "materials/material_lists.h"
#include "materials/ui/item_list_splitter.h"
#include "materials/ui/thumbnail_list_box.h"

namespace pelarn {

class material_list_panel : public item_list_splitter {
public:
    enum : int { new_id = 0, copy_id = 1, delete_id = 2, apply_id = 3, release_id = 4 };
    static constexpr const char* split_pos_key = "material_list_panel.split_pos";

    explicit material_list_panel(wxWindow* parent);

    thumbnail_list_box<material_list>* list_box() const { return list_box_; }
    // Runs a tool bar command by id; refused operations are shown as an error box.
    void run_command(int id);

private:
    void create_material();
    // The first selected material to the selected faces (nothing when none is
    // selected), or none to release them.
    static void attach_to_selected_faces(material* m, bool release);

    thumbnail_list_box<material_list>* list_box_ = nullptr;
};

} // namespace pelarn
