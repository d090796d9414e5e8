// The commands of the "File" category: start, open, save, save as and import a
// document through the file dialogs, and show the configuration and shortcut dialogs.
//
// The rule they keep: nothing the user has is lost without a yes. A save question
// answered Yes goes on only when the save happened (a cancelled dialog or a failed
// save stops the new document or the open); a file that cannot be read leaves the
// open document as it was (the document restores itself); a failed save leaves the
// old file and the document's name; nothing is opened or imported while a render
// reads the document. Errors of reading and writing are shown in a box
// titled "Error" and end the command; nothing is raised to the caller.
//
// The file-type filter is built from the registered file handlers every time a
// dialog opens, so a handler a script adds shows at once. The format of a saved
// name follows its extension; a name without the extension of a format that saves
// gets the extension of the type chosen in the save dialog's list.
#pragma once
#include <string>

#include <wx/string.h>

namespace pelarn {

// The save question: wxYES, wxNO or wxCANCEL.
int confirm_save_changes();
// Saves the document under its name, asking for one when `always_ask` or when it has
// none. True only when the document was written.
bool save_document_as(bool always_ask);
// Description and pattern of every handler that saves (or loads), then "All files".
wxString file_dialog_wildcard(bool for_saving);
// The name a save writes when the save dialog gave `path` with the entry
// `filter_index` of `file_dialog_wildcard(true)` chosen: unchanged when it ends in
// the extension of a format that saves or the entry is "All files", else with the
// chosen format's extension added.
std::string save_name_for_chosen_type(const std::string& path, int filter_index);
// The save question of a modified document before it is replaced: false when the
// user cancelled, or answered Yes and the save did not happen.
bool may_replace_document();
// Loads a file as the document; a file that another format than the native one
// loaded is offered the "External file setting" dialog. Refused while a render runs
// (its threads read the document). Errors are shown, not raised.
void open_document_file(const std::string& path);

// Whether a step of the file command of that name ("open", "import"), run by a
// window without the command (a drop, a recent file) or after the command's file
// dialog, is refused now, as the command manager decides for the command (the
// renderer's threads read the document: it must not change under them). True after
// telling the user.
bool refused_while_rendering(const std::string& command);

// The command functions.
void new_document_command();
void open_command();
void save_command();
void save_as_command();
void import_command();
void config_setting_command();
void shortcut_setting_command();

} // namespace pelarn
