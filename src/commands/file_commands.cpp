#include "commands/file_commands.h"

#include <exception>
#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "app/ui/config_dialog.h"
#include "commands/command_error_box.h"
#include "commands/command_manager.h"
#include "commands/command_targets.h"
#include "controls/image_file_dialog.h"
#include "controls/typed_path_answer.h"
#include "core/document.h"
#include "core/ui/shortcut_dialog.h"
#include "io/external/ui/external_file_dialog.h"
#include "io/file_handler.h"
#include "util/string_functions.h"
#include "util/error.h"

namespace pelarn {

bool refused_while_rendering(const std::string& command)
{
    if (command_manager::instance().may_run(command)) return false;
    show_command_error(_("A file cannot be opened while rendering."));
    return true;
}

namespace {

// The handlers a file dialog's type list offers, in its order ("All files" follows them).
std::vector<file_handler*> listed_handlers(bool for_saving)
{
    std::vector<file_handler*> listed;
    for (file_handler* h : document::instance().file_handlers())
        if (for_saving ? h->save_supported() : h->load_supported()) listed.push_back(h);
    return listed;
}

// The path chosen in a file dialog of the given kind; false when it was closed
// without OK. `filter_index` gets the entry of the type list chosen.
bool ask_document_path(const wxString& message, bool for_saving, std::string& path, int* filter_index = nullptr)
{
    const long style = for_saving ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR : wxFD_OPEN | wxFD_CHANGE_DIR;
    wxFileDialog dialog(command_top_window(), message, wxEmptyString, wxEmptyString, file_dialog_wildcard(for_saving),
                        style, wxDefaultPosition, wxDefaultSize, wxT("filedlg"));
    answer_typed_path_at_once(dialog);
    if (dialog.ShowModal() != wxID_OK) return false;
    path = to_std_string(dialog.GetPath());
    if (filter_index) *filter_index = dialog.GetFilterIndex();
    return true;
}

bool file_commands_may_replace()
{
    if (!document::instance().is_modified()) return true;
    switch (confirm_save_changes()) {
    case wxYES: return save_document_as(false);
    case wxNO: return true;
    default: return false;
    }
}

// A dialog a command creates on its first run and shows on every run. The weak
// reference forgets a dialog its parent took with it.
void show_kept_dialog(wxWeakRef<wxDialog>& kept, const std::function<wxDialog*(wxWindow*)>& make)
{
    if (!kept) kept = make(command_dialog_parent());
    kept->ShowModal();
}

} // namespace

int confirm_save_changes()
{
    return wxMessageBox(_("Do you want to save your change to this document?"), _("Confirmation"),
                        wxYES_NO | wxCANCEL | wxICON_QUESTION, command_top_window());
}

std::string save_name_for_chosen_type(const std::string& path, int filter_index)
{
    const std::vector<file_handler*> listed = listed_handlers(true);
    if (filter_index < 0 || filter_index >= static_cast<int>(listed.size())) return path;
    // A name that already names a format that saves keeps it: the extension typed
    // is what the user asked for.
    const std::string typed = extension_of(path);
    for (const file_handler* h : listed)
        if (!typed.empty() && h->file_type() == typed) return path;
    return path + "." + listed[static_cast<std::size_t>(filter_index)]->file_type();
}

bool save_document_as(bool always_ask)
{
    try {
        std::string name = document::instance().filename();
        if (name.empty() || always_ask) {
            int filter_index = -1;
            std::string typed;
            if (!ask_document_path(_("Save as"), true, typed, &filter_index)) return false;
            // The type list adds no extension to a typed name: without one, the
            // file would be written as a native document whatever type was chosen.
            name = save_name_for_chosen_type(typed, filter_index);
            if (!may_replace_completed_name(to_wx_string(typed), to_wx_string(name), command_top_window()))
                return false;
        }
        document::instance().save(name);
        return true;
    } catch (const std::exception& e) {
        show_command_error(_("Error") + wxT("\n") + window_text(text_for_user(e)));
        return false;
    }
}

wxString file_dialog_wildcard(bool for_saving)
{
    wxString text;
    for (file_handler* h : listed_handlers(for_saving)) {
        if (!text.empty()) text += "|";
        // The description is shown in the user's language; the patterns stay as they are.
        const wxString type = to_wx_string(h->file_type());
        text += wxGetTranslation(to_wx_string(h->file_type_for_user())) + " (*." + type + ")|*." + type;
    }
    // With no handler left the list starts with "All files": a leading "|" would
    // offer an entry without a name.
    if (!text.empty()) text += "|";
    text += _("All files (*.*)|*.*");
    return text;
}

bool may_replace_document() { return file_commands_may_replace(); }

void open_document_file(const std::string& path)
{
    if (refused_while_rendering("open")) return;
    try {
        document::instance().load(path);
        if (is_external_file(path)) {
            external_file_dialog options(command_top_window());
            if (options.ShowModal() == wxID_OK) options.apply_to_document();
        }
    } catch (const std::exception& e) {
        show_command_exception(e);
    }
}

void new_document_command()
{
    if (!file_commands_may_replace()) return;
    document::instance().init();
}

void open_command()
{
    if (!file_commands_may_replace()) return;
    std::string path;
    if (ask_document_path(_("Open"), false, path)) open_document_file(path);
}

void save_command() { save_document_as(false); }

void save_as_command() { save_document_as(true); }

void import_command()
{
    std::string path;
    if (!ask_document_path(_("Import"), false, path)) return;
    if (refused_while_rendering("import")) return;
    try {
        document::instance().import_other_file(path);
    } catch (const std::exception& e) {
        show_command_exception(e);
    }
}

void config_setting_command()
{
    static wxWeakRef<wxDialog> kept;
    show_kept_dialog(kept, [](wxWindow* parent) { return new config_dialog(parent); });
}

void shortcut_setting_command()
{
    static wxWeakRef<wxDialog> kept;
    show_kept_dialog(kept, [](wxWindow* parent) { return new shortcut_dialog(parent); });
}

} // namespace pelarn
