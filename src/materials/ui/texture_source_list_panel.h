// The "Textures" dock window: the document's texture sources (images and the seven
// procedural kinds) as thumbnails, with a tool bar that loads image files, creates
// procedural sources, copies, deletes and reloads them; below the list the panel of
// the first selected source.
//
// Rules: every change is one undo step (loading several files, creating a
// procedural source, a copy, a delete). A file that cannot be read is reported with
// its name and changes nothing: loading reads every chosen file before anything is
// added, and a reload keeps the old picture. Deleting a source that layers use
// clears those layers' sources in the same step, so none points at a freed source.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "materials/material_lists.h"
#include "materials/ui/item_list_splitter.h"
#include "materials/ui/thumbnail_list_box.h"

namespace pelarn {

class texture_source_list_panel : public item_list_splitter {
public:
    enum : int {
        load_image_id = 0,
        new_proc_texture_id = 1,
        copy_id = 2,
        delete_id = 3,
        reload_id = 4,
        check_id = 6,
        dot_id = 7,
        lattice_id = 8,
        marble_id = 9,
        noise_id = 10,
        windy_id = 11,
        wrinkled_id = 12,
    };
    static constexpr const char* split_pos_key = "texture_source_list_panel.split_pos";

    explicit texture_source_list_panel(wxWindow* parent);

    thumbnail_list_box<texture_source_list>* list_box() const { return list_box_; }
    wxMenu* source_menu() const { return source_menu_.get(); }

    // Runs a tool bar or source menu command by id; failures are shown as an error box.
    void run_command(int id);
    // Adds an image source per file, named after the file, as one undo step; the
    // last becomes the only selected source. Files that cannot be read throw one
    // std::runtime_error naming each of them, and nothing is added.
    void load_images(const std::vector<std::string>& paths);
    // A procedural source of the menu's kind, named "tex<n>", as one undo step.
    void create_proc_texture(int id);
    // Reads every selected image source's file again; failures throw one error
    // naming each file, after every source was tried, each keeping its picture.
    // Not undoable.
    void reload_selected();

private:
    void choose_images();

    thumbnail_list_box<texture_source_list>* list_box_ = nullptr;
    std::unique_ptr<wxMenu> source_menu_;
};

} // namespace pelarn
