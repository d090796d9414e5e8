/*
 * Carries out the UV commands. Three of them just forward to the UV operations; saving takes a
 * path from a file dialog, then a size and range from a second dialog, draws the UV view into a
 * bitmap and writes it out. Cancelling either dialog ends the save before anything is drawn.
 */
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
#include "models/view/ui/gl_bitmap.h"
#include "util/error.h"
#include "util/string_functions.h"
#include "uv_editors/uv_operations.h"

namespace pelarn {

namespace {

const char* const uv_image_wildcard =
    "BITMAP (*.bmp)|*.bmp|GIF (*.gif)|*.gif|JEPG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|PNG (*.png)|*.png|"
    "PCX (*.pcx)|*.pcx|TIFF (*.tif;*.tiff)|*.tif;*.tiff";

} // namespace

void select_all_uv_command() { select_all_uv(true); }

void unify_uv_command() { unify_uv(); }

void detach_uv_command() { detach_uv(); }

void save_uv_image_command()
{
    image_file_dialog files(command_dialog_parent(), _("Save UV image"), wxEmptyString, wxEmptyString,
                            wxString::FromUTF8(uv_image_wildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR,
                            wxDefaultPosition, wxDefaultSize, wxT("image_file_dialog"));
    if (files.ShowModal() != wxID_OK) return;
    const std::string path = to_std_string(files.GetPath());
    // Without a quality from the file dialog, -1 goes to the bitmap's save instead.
    const int quality = files.has_jpeg_quality() ? files.jpeg_quality() : -1;

    // The dialog is kept between calls and shown again. The weak reference turns null when the
    // dialog is destroyed, for instance along with its parent, and the next call then makes a new
    // one.
    static wxWeakRef<save_uv_size_dialog> kept;
    if (!kept) kept = new save_uv_size_dialog(command_dialog_parent());
    if (kept->ShowModal() != wxID_OK) return;

    try {
        uv_view_operations* view = nullptr;
        if (main_window_services* main = main_window_services::installed())
            view = dynamic_cast<uv_view_operations*>(main->find_window("uv_view_panel"));
        // A missing main window, a missing panel and a panel of another type all leave view null
        // and end here, inside the try, so each is shown in the error box.
        if (!view) PELARN_THROW(std::runtime_error, "failed to find uv_view_panel");
        gl_bitmap bitmap(kept->width(), kept->height());
        view->render_uv_image(bitmap, kept->uv_min(), kept->uv_max());
        bitmap.save(path, quality);
    } catch (const std::exception& e) {
        show_command_exception(e);
    }
}

} // namespace pelarn
