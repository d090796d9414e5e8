// The commands of the "File" category: start, open, save, save as and import a
// document through the file dialogs, and show the configuration and shortcut dialogs.
//
// The rule they keep: nothing the user has is lost without a yes. A save question
// answered Yes goes on only when the save happened (a cancelled dialog or a failed
// save stops the new document or the open); a file that cannot be read leaves the
// open document as it was (the document restores itself); a failed save leaves the
// old file and the document's name. Errors of reading and writing are shown in a box
// titled "Error" and end the command; nothing is raised to the caller.
//
// The file-type filter is built from the registered file handlers every time a
// dialog opens, so a handler a script adds shows at once. The format of a chosen
// name follows its extension, never the filter index.
#pragma once
#include <functional>
#include <string>

#include <wx/string.h>

class wxDialog;
class wxWindow;

namespace pelarn {

// The save question: wxYES, wxNO or wxCANCEL.
int confirm_save_changes();
// Saves the document under its name, asking for one when `always_ask` or when it has
// none. True only when the document was written.
bool save_document_as(bool always_ask);
// Description and pattern of every handler that saves (or loads), then "All files".
wxString file_dialog_wildcard(bool for_saving);
// Loads a file as the document; a file that another format than the native one
// loaded is offered the external-file options. Errors are shown, not raised.
void open_document_file(const std::string& path);

// Shows the options of a file just loaded in a non-native format and applies them
// (the "External file setting" dialog). Installed by the exchange formats; without
// one a non-native file is loaded as it is.
using external_file_options = std::function<void(wxWindow* parent)>;
void set_external_file_options(external_file_options options);

// The command functions.
void new_document_command();
void open_command();
void save_command();
void save_as_command();
void import_command();
void config_setting_command();
void shortcut_setting_command();

// Makes the configuration dialog that "config_setting" keeps; installed with the
// main window. Without it the command raises "the configuration dialog is not
// available".
using config_dialog_factory = std::function<wxDialog*(wxWindow* parent)>;
void set_config_dialog_factory(config_dialog_factory factory);

} // namespace pelarn
