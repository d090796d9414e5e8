#include "commands/file_commands.h"

#include <exception>
#include <stdexcept>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "commands/command_error_box.h"
#include "commands/command_targets.h"
#include "core/document.h"
#include "core/ui/shortcut_dialog.h"
#include "io/file_handler.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

const char* const file_commands_native_type = "pelarn";

external_file_options& installed_external_file_options()
{
    static external_file_options options;
    return options;
}

config_dialog_factory& installed_config_dialog_factory()
{
    static config_dialog_factory factory;
    return factory;
}

// The path chosen in a file dialog of the given kind; false when it was closed
// without OK.
bool ask_document_path(const wxString& message, bool for_saving, std::string& path)
{
    const long style = for_saving ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR : wxFD_OPEN | wxFD_CHANGE_DIR;
    wxFileDialog dialog(command_top_window(), message, wxEmptyString, wxEmptyString, file_dialog_wildcard(for_saving),
                        style, wxDefaultPosition, wxDefaultSize, wxT("filedlg"));
    if (dialog.ShowModal() != wxID_OK) return false;
    path = to_std_string(dialog.GetPath());
    return true;
}

// The save question before the document is replaced; false when the user stopped,
// or asked to save and the save did not happen.
bool may_discard_document()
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

bool save_document_as(bool always_ask)
{
    try {
        std::string name = document::instance().filename();
        if (name.empty() || always_ask) {
            if (!ask_document_path(_("Save as"), true, name)) return false;
        }
        document::instance().save(name);
        return true;
    } catch (const std::exception& e) {
        show_command_error(_("Error") + wxT("\n") + to_wx_string(e.what()));
        return false;
    }
}

wxString file_dialog_wildcard(bool for_saving)
{
    std::string text;
    for (file_handler* h : document::instance().file_handlers()) {
        if (!(for_saving ? h->save_supported() : h->load_supported())) continue;
        if (!text.empty()) text += "|";
        text += h->file_type_for_user() + " (*." + h->file_type() + ")|*." + h->file_type();
    }
    // With no handler left the list starts with "All files": a leading "|" would
    // offer an entry without a name.
    if (!text.empty()) text += "|";
    text += "All files (*.*)|*.*";
    return to_wx_string(text);
}

void open_document_file(const std::string& path)
{
    try {
        document& d = document::instance();
        d.load(path);
        // The handler the load used, not the one the extension names: a file without
        // an extension is read as a native document and needs no options.
        const file_handler* used = d.loading_handler_for(path);
        const file_handler* native = d.find_file_handler(file_commands_native_type, true, true);
        if (used != native && installed_external_file_options())
            installed_external_file_options()(command_top_window());
    } catch (const std::exception& e) {
        show_command_exception(e);
    }
}

void set_external_file_options(external_file_options options)
{
    installed_external_file_options() = std::move(options);
}

void new_document_command()
{
    if (!may_discard_document()) return;
    document::instance().init();
}

void open_command()
{
    if (!may_discard_document()) return;
    std::string path;
    if (ask_document_path(_("Open"), false, path)) open_document_file(path);
}

void save_command() { save_document_as(false); }

void save_as_command() { save_document_as(true); }

void import_command()
{
    std::string path;
    if (!ask_document_path(_("Import"), false, path)) return;
    try {
        document::instance().import_other_file(path);
    } catch (const std::exception& e) {
        show_command_exception(e);
    }
}

void set_config_dialog_factory(config_dialog_factory factory)
{
    installed_config_dialog_factory() = std::move(factory);
}

void config_setting_command()
{
    static wxWeakRef<wxDialog> kept;
    if (!kept && !installed_config_dialog_factory())
        PELARN_THROW(std::logic_error, "the configuration dialog is not available");
    show_kept_dialog(kept, installed_config_dialog_factory());
}

void shortcut_setting_command()
{
    static wxWeakRef<wxDialog> kept;
    show_kept_dialog(kept, [](wxWindow* parent) { return new shortcut_dialog(parent); });
}

} // namespace pelarn
