/*
 * Runs the commands of the texture source window on the document's source list. Tool bar buttons
 * and the popup menu of procedural kinds send their ids to one handler, run_command, which looks
 * the list up afresh, wraps copies and deletes in an undo group and shows a failure as an error
 * box. Loading and creating both end in add_source, which puts the new source into the document
 * and the list and selects it. The loading and reloading methods throw instead of showing errors,
 * so a direct caller has to catch them.
 */
#include "materials/ui/texture_source_list_panel.h"

#include <stdexcept>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "controls/image_file_dialog.h"
#include "core/consecutive_name.h"
#include "core/document.h"
#include "core/history.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/proc_textures/dot_texture.h"
#include "materials/proc_textures/lattice_texture.h"
#include "materials/proc_textures/marble_texture.h"
#include "materials/proc_textures/noise_texture.h"
#include "materials/proc_textures/windy_texture.h"
#include "materials/proc_textures/wrinkled_texture.h"
#include "materials/texture_image.h"
#include "models/ui/model_ui_support.h"
#include "util/string_functions.h"

namespace pelarn {

namespace texture_source_list_detail {

// One entry of the popup menu: the command id, the untranslated label and a function that makes a
// source of that kind. The caller of make owns the result.
struct proc_kind {
    int id;
    const char* label;
    texture_source* (*make)();
};

// Both the menu and create_proc_texture read this table, so a new kind needs one entry here and an
// id inside the range bound in the constructor.
const proc_kind proc_kinds[] = {
    {texture_source_list_panel::check_id, wxTRANSLATE("Check"),
     []() -> texture_source* { return new check_texture(); }},
    {texture_source_list_panel::dot_id, wxTRANSLATE("Dot"), []() -> texture_source* { return new dot_texture(); }},
    {texture_source_list_panel::lattice_id, wxTRANSLATE("Lattice"),
     []() -> texture_source* { return new lattice_texture(); }},
    {texture_source_list_panel::marble_id, wxTRANSLATE("Marble"),
     []() -> texture_source* { return new marble_texture(); }},
    {texture_source_list_panel::noise_id, wxTRANSLATE("Noise"),
     []() -> texture_source* { return new noise_texture(); }},
    {texture_source_list_panel::windy_id, wxTRANSLATE("Wind"), []() -> texture_source* { return new windy_texture(); }},
    {texture_source_list_panel::wrinkled_id, wxTRANSLATE("Wrinkle"),
     []() -> texture_source* { return new wrinkled_texture(); }},
};

// Adds the source to the document and the list and selects only it.
void add_source(texture_source_list& list, std::unique_ptr<texture_source> source)
{
    // The unique_ptr lets go only after add_data has returned: if that call throws, the source is
    // still freed. The document comes before the list, so the list does not get a source the
    // document has not yet taken.
    document::instance().add_data(source.get());
    texture_source* added = source.release();
    list.push_back(added);
    list.select_only(added);
}

// One error naming every failure, one per line. Each line is already a complete
// error text with its own source and line, so no second prefix is put in front.
void throw_failures(const std::vector<std::string>& failures)
{
    if (failures.empty()) return;
    std::string text;
    // The line break goes between texts, not after the last: failures "a" and "b" give "a", a
    // break, "b".
    for (const std::string& f : failures) text += (text.empty() ? "" : "\n") + f;
    throw std::runtime_error(text);
}

} // namespace texture_source_list_detail

// The list box is a child of the upper pane and is handed to finish_layout only after the tools
// have been added.
texture_source_list_panel::texture_source_list_panel(wxWindow* parent)
    : item_list_splitter(parent, split_pos_key), source_menu_(std::make_unique<wxMenu>())
{
    add_tool(load_image_id, _("Load image"), _("Load texture image"), "load_texture.png");
    add_tool(new_proc_texture_id, _("New procedual texture"), _("Create procedual texture"), "proc_texture.png");
    add_tool(copy_id, _("Copy"), _("Copy texture"), "copy_texture.png");
    add_tool(delete_id, _("Delete"), _("Delete texture"), "delete.png");
    add_tool(reload_id, _("Reload"), _("Reload texture"), "reload.png");
    list_box_ = new thumbnail_list_box<texture_source_list>(upper_pane(), wxID_ANY, wxDefaultPosition,
                                                            wxDefaultSize, wxVSCROLL | wxHSCROLL | wxSIMPLE_BORDER,
                                                            wxT("thumbnail_list_box"));
    finish_layout(list_box_);
    // Without a source list the box stays empty and follows nothing; the commands then return
    // without doing anything.
    if (texture_source_list* list = find_texture_source_list()) {
        list_box_->set_list(list);
        follow_selection(*list);
    }
    source_menu_->AppendSeparator();
    for (const auto& kind : texture_source_list_detail::proc_kinds)
        source_menu_->Append(kind.id, wxGetTranslation(kind.label), wxEmptyString);
    // The ids 0 to 12 cover the tool bar and the popup menu alike, as both send wxEVT_MENU. The
    // unused id 5 would reach create_proc_texture, match no kind and do nothing.
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { run_command(e.GetId()); }, load_image_id, wrinkled_id);
}

void texture_source_list_panel::run_command(int id)
{
    texture_source_list* list = find_texture_source_list();
    if (!list) return;
    // Event handlers end here, so an exception is turned into an error box instead of escaping
    // into the toolkit's event loop.
    try {
        switch (id) {
        case load_image_id:
            choose_images();
            break;
        case new_proc_texture_id:
            // Only opens the menu at the mouse pointer. The chosen kind arrives as a menu event of
            // its own and runs through the default branch below.
            PopupMenu(source_menu_.get(), ScreenToClient(wxGetMousePosition()));
            break;
        case copy_id: {
            // The scope lasts to the end of the block, so all the copies become one undo step; its
            // destructor also runs when a copy throws halfway.
            const history_grouping_scope group("copy texture");
            list->copy_selected();
            break;
        }
        case delete_id: {
            const history_grouping_scope group("delete texture");
            list->delete_selected();
            break;
        }
        case reload_id:
            reload_selected();
            break;
        default:
            create_proc_texture(id);
            break;
        }
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

void texture_source_list_panel::choose_images()
{
    // Parented to the top-level window, so the dialog is centred on that and not on the small
    // pane. Cancelling returns before any file is read.
    wxFileDialog dialog(wxGetTopLevelParent(this), _("Load texture image"), wxEmptyString, wxEmptyString,
                        picture_open_wildcard(), wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, wxDefaultPosition, wxDefaultSize,
                        wxT("filedlg"));
    dialog.CentreOnParent();
    if (dialog.ShowModal() != wxID_OK) return;
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    std::vector<std::string> paths;
    for (const wxString& p : chosen) paths.push_back(to_std_string(p));
    load_images(paths);
}

void texture_source_list_panel::load_images(const std::vector<std::string>& paths)
{
    namespace d = texture_source_list_detail;
    texture_source_list* list = find_texture_source_list();
    if (!list) return;
    // Every file is read first: one that fails adds nothing, not even the others.
    std::vector<std::unique_ptr<texture_image>> images;
    std::vector<std::string> failures;
    // A failed file is noted and the loop goes on, so that the final error can name all the bad
    // files at once.
    for (const std::string& path : paths) {
        auto image = std::make_unique<texture_image>();
        try {
            image->load(path);
        } catch (const std::exception& error) {
            failures.push_back(error.what());
            continue;
        }
        // The name keeps the extension but not the folder: "maps/wood.png" becomes "wood.png".
        image->set_name(to_std_string(wxFileName(to_wx_string(path)).GetFullName()));
        images.push_back(std::move(image));
    }
    // Has to come before the group and the adding. When it throws, the images that did load are
    // still owned by the vector and are freed with it.
    d::throw_failures(failures);
    const history_grouping_scope group("load texture image");
    // add_source selects only what it adds, so after several files the last one is the selection.
    for (auto& image : images) d::add_source(*list, std::move(image));
}

void texture_source_list_panel::create_proc_texture(int id)
{
    namespace d = texture_source_list_detail;
    texture_source_list* list = find_texture_source_list();
    if (!list) return;
    // An id that is not in the table falls out of the loop and changes nothing.
    for (const auto& kind : d::proc_kinds) {
        if (kind.id != id) continue;
        std::unique_ptr<texture_source> source(kind.make());
        // The name is made from the list as it stands before the new source joins it.
        source->set_name(make_consecutive_name("tex", *list));
        // One step: an undo takes the source out of the list and the document together.
        const history_grouping_scope group("create procedural texture");
        d::add_source(*list, std::move(source));
        return;
    }
}

void texture_source_list_panel::reload_selected()
{
    texture_source_list* list = find_texture_source_list();
    if (!list) return;
    std::vector<std::string> failures;
    // Procedural sources in the selection have no file, so the cast skips them.
    for (texture_source* source : list->selected()) {
        auto* image = dynamic_cast<texture_image*>(source);
        if (!image) continue;
        // Caught per image, so one missing file does not keep the later ones from being read
        // again.
        try {
            image->reload();
        } catch (const std::exception& error) {
            failures.push_back(error.what());
        }
    }
    texture_source_list_detail::throw_failures(failures);
}

} // namespace pelarn
