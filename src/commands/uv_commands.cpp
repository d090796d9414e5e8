#include "commands/uv_commands.h"

#include <exception>
#include <stdexcept>
#include <string>

#include <wx/intl.h>
#include <wx/weakref.h>

#include "commands/command_error_box.h"
#include "commands/command_targets.h"
#include "commands/save_uv_size_dialog.h"
#include "controls/image_file_dialog.h"
#include "core/history.h"
#include "models/model.h"
#include "models/tools/uv_mover.h"
#include "models/uv_detachable.h"
#include "models/uv_editable.h"
#include "models/uv_movable.h"
#include "models/view/ui/gl_bitmap.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

const char* const uv_image_wildcard =
    "BITMAP (*.bmp)|*.bmp|GIF (*.gif)|*.gif|JEPG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|PNG (*.png)|*.png|"
    "PCX (*.pcx)|*.pcx|TIFF (*.tif;*.tiff)|*.tif;*.tiff";

class unify_uv_mover : public uv_mover {
public:
    explicit unify_uv_mover(const uv& target) : target_(target) {}
    uv moved(const uv&) const override { return target_; }

private:
    uv target_;
};

} // namespace

void select_all_uv_command()
{
    for (model* m : model::selections_with_descendants())
        if (auto* editable = dynamic_cast<uv_editable*>(m)) editable->select_all_uvs(true);
}

void unify_uv_command()
{
    const std::vector<model*> targets = model::selections_with_descendants();
    float u = 0.0f;
    float v = 0.0f;
    int total = 0;
    for (model* m : targets) {
        auto* editable = dynamic_cast<uv_editable*>(m);
        if (!editable) continue;
        int count = 0;
        const uv center = editable->uv_selection_center(true, count);
        u += center.u * static_cast<float>(count);
        v += center.v * static_cast<float>(count);
        total += count;
    }
    if (total == 0) return;
    const unify_uv_mover mover(uv(u / static_cast<float>(total), v / static_cast<float>(total)));
    history_grouping_scope scope("unify selected uv");
    for (model* m : targets) {
        auto* movable = dynamic_cast<uv_movable*>(m);
        if (!movable || !dynamic_cast<uv_editable*>(m)) continue;
        movable->begin_uv_move();
        try {
            movable->move_uvs(mover, true);
        } catch (...) {
            movable->end_uv_move();
            throw;
        }
        movable->end_uv_move();
    }
}

void detach_uv_command()
{
    history_grouping_scope scope("detach selected uv");
    for (model* m : model::selections_with_descendants())
        if (auto* detachable = dynamic_cast<uv_detachable*>(m)) detachable->detach_uv();
}

void save_uv_image_command()
{
    image_file_dialog files(command_dialog_parent(), _("Save UV image"), wxEmptyString, wxEmptyString,
                            wxString::FromUTF8(uv_image_wildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR,
                            wxDefaultPosition, wxDefaultSize, wxT("image_file_dialog"));
    if (files.ShowModal() != wxID_OK) return;
    const std::string path = to_std_string(files.GetPath());
    const int quality = files.has_jpeg_quality() ? files.jpeg_quality() : -1;

    static wxWeakRef<save_uv_size_dialog> kept;
    if (!kept) kept = new save_uv_size_dialog(command_dialog_parent());
    if (kept->ShowModal() != wxID_OK) return;

    try {
        uv_view_operations* view = nullptr;
        if (main_window_services* main = main_window_services::installed())
            view = dynamic_cast<uv_view_operations*>(main->find_window("uv_view_panel"));
        if (!view) PELARN_THROW(std::runtime_error, "failed to find uv_view_panel");
        gl_bitmap bitmap(kept->width(), kept->height());
        view->render_uv_image(bitmap, kept->uv_min(), kept->uv_max());
        bitmap.save(path, quality);
    } catch (const std::exception& e) {
        show_command_exception(e);
    }
}

} // namespace pelarn
