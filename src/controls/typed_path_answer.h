// A file dialog that opens answers a file path typed into its location entry the
// moment Enter is pressed.
//
// Left to the toolkit, Enter in the location entry activates the dialog's Open
// button, which GTK shows pressed for a fixed 250 ms before it clicks; the file
// chooser then checks the typed name in the background and, finding a file, asks
// for the answer by pressing the same button again: half a second between the key
// and the answer, of which the lookup takes about a millisecond. Here the dialog's
// key handler, which runs before the key reaches the entry, looks the name up at
// once: an existing regular file that the chosen type filter shows is the answer,
// and the key is used up, so no press of the button and no second answer follows.
// Everything else (a folder, a name that does not exist, a pattern, a save dialog,
// a dialog choosing several files, a filter that needs the file's content type)
// goes to the toolkit as before.
//
// The name is the one the dialog itself reads from the entry (relative names
// against the folder shown, "~" as the chooser expands it), and the dialog keeps
// reading it from there after it closed: `GetPath()` returns that file.
//
// Header only, so the code lives where the dialogs are made; GTK is reached
// through the symbols the toolkit already loaded.
#pragma once
#include <filesystem>
#include <string>

#include <wx/filedlg.h>

#include "util/toolkit_symbol.h"

namespace pelarn {

namespace typed_path_answer_detail {

// GTK's values (gdkkeysyms.h, gtkdialog.h, gtkfilechooser.h, gtkfilefilter.h, gsignal.h).
constexpr unsigned key_return = 0xff0d;
constexpr unsigned key_keypad_enter = 0xff8d;
constexpr int response_accept = -3;
constexpr int action_open = 0;
constexpr int filter_needs_filename = 1 << 0;
constexpr int filter_needs_uri = 1 << 1;
constexpr int filter_needs_display_name = 1 << 2;
constexpr int filter_needs_mime_type = 1 << 3;
constexpr int match_signal_id = 1 << 0;
constexpr int match_data = 1 << 4;

struct file_filter_info {
    int contains;
    const char* filename;
    const char* uri;
    const char* display_name;
    const char* mime_type;
};

// The typed text names a file: no pattern for the chooser to match, and the
// name's last part is the file's (the entry's text, not a selection in the list).
inline bool names_the_file(const std::string& typed, const std::string& file)
{
    if (typed.empty() || typed.find_first_of("*?[") != std::string::npos) return false;
    const std::string last_part = typed.substr(typed.find_last_of('/') + 1);
    return !last_part.empty() && std::filesystem::path(file).filename().string() == last_part;
}

// The regular file the focused location entry of an open dialog names, or empty.
inline std::string typed_file(void* dialog)
{
    static const auto get_focus = toolkit_symbol<void* (*)(void*)>("gtk_window_get_focus");
    static const auto type_from_name = toolkit_symbol<unsigned long (*)(const char*)>("g_type_from_name");
    static const auto instance_is_a = toolkit_symbol<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    static const auto entry_text = toolkit_symbol<const char* (*)(void*)>("gtk_entry_get_text");
    static const auto get_action = toolkit_symbol<int (*)(void*)>("gtk_file_chooser_get_action");
    static const auto get_multiple = toolkit_symbol<int (*)(void*)>("gtk_file_chooser_get_select_multiple");
    static const auto get_filename = toolkit_symbol<char* (*)(void*)>("gtk_file_chooser_get_filename");
    static const auto free_string = toolkit_symbol<void (*)(void*)>("g_free");
    if (!get_focus || !type_from_name || !instance_is_a || !entry_text || !get_action || !get_multiple ||
        !get_filename || !free_string)
        return {};
    if (get_action(dialog) != action_open || get_multiple(dialog)) return {};
    // The chooser's own entry type: the search entry's Enter searches.
    const unsigned long location_entry = type_from_name("GtkFileChooserEntry");
    void* focus = get_focus(dialog);
    if (!location_entry || !focus || !instance_is_a(focus, location_entry)) return {};
    const char* typed = entry_text(focus);
    // With the location entry focused, the chooser's file is the entry's name resolved.
    char* chosen = get_filename(dialog);
    if (!typed || !chosen) {
        free_string(chosen);
        return {};
    }
    std::string file(chosen);
    free_string(chosen);
    std::error_code error;
    if (!names_the_file(typed, file) || !std::filesystem::is_regular_file(file, error)) return {};
    return file;
}

// The dialog's chosen type filter shows the file (true without a filter); false
// when the filter needs more than the name to decide.
inline bool filter_shows(void* dialog, const std::string& file)
{
    static const auto get_filter = toolkit_symbol<void* (*)(void*)>("gtk_file_chooser_get_filter");
    static const auto get_needed = toolkit_symbol<int (*)(void*)>("gtk_file_filter_get_needed");
    static const auto filter = toolkit_symbol<int (*)(void*, const file_filter_info*)>("gtk_file_filter_filter");
    static const auto display_basename = toolkit_symbol<char* (*)(const char*)>("g_filename_display_basename");
    static const auto free_string = toolkit_symbol<void (*)(void*)>("g_free");
    if (!get_filter || !get_needed || !filter || !display_basename || !free_string) return false;
    void* chosen = get_filter(dialog);
    if (!chosen) return true;
    if (get_needed(chosen) & (filter_needs_uri | filter_needs_mime_type)) return false;
    char* display_name = display_basename(file.c_str());
    const file_filter_info info{filter_needs_filename | filter_needs_display_name, file.c_str(), nullptr,
                                display_name, nullptr};
    const bool shown = filter(chosen, &info) != 0;
    free_string(display_name);
    return shown;
}

// Answers the dialog with the file. The file chooser dialog's own response check
// would look the entry's name up again in the background and answer through the
// button's timed press: it is held back for this answer, which the file was
// checked for. wx's response handler reads the file from the chooser.
inline bool answer_with(void* dialog, const std::string& file)
{
    static const auto dialog_type = toolkit_symbol<unsigned long (*)()>("gtk_dialog_get_type");
    static const auto lookup = toolkit_symbol<unsigned (*)(const char*, unsigned long)>("g_signal_lookup");
    using match_call = unsigned (*)(void*, int, unsigned, unsigned, void*, void*, void*);
    static const auto block = toolkit_symbol<match_call>("g_signal_handlers_block_matched");
    static const auto unblock = toolkit_symbol<match_call>("g_signal_handlers_unblock_matched");
    static const auto respond = toolkit_symbol<void (*)(void*, int)>("gtk_dialog_response");
    static const auto recent_manager = toolkit_symbol<void* (*)()>("gtk_recent_manager_get_default");
    static const auto add_recent = toolkit_symbol<int (*)(void*, const char*)>("gtk_recent_manager_add_item");
    static const auto to_uri = toolkit_symbol<char* (*)(const char*, const char*, void**)>("g_filename_to_uri");
    static const auto free_string = toolkit_symbol<void (*)(void*)>("g_free");
    if (!dialog_type || !lookup || !block || !unblock || !respond) return false;
    const unsigned response = lookup("response", dialog_type());
    // The chooser dialog's template handlers are connected with the dialog as their data.
    if (!response || block(dialog, match_signal_id | match_data, response, 0, nullptr, nullptr, dialog) == 0) {
        return false;
    }
    respond(dialog, response_accept);
    unblock(dialog, match_signal_id | match_data, response, 0, nullptr, nullptr, dialog);
    // The chooser lists what was opened under "Recent", as it does for a file it answered.
    if (recent_manager && add_recent && to_uri && free_string) {
        if (char* uri = to_uri(file.c_str(), nullptr, nullptr)) {
            add_recent(recent_manager(), uri);
            free_string(uri);
        }
    }
    return true;
}

// The dialog's "key-press-event" handler: true when the key was used.
inline int on_key_press(void* dialog, void* event, void*)
{
    static const auto get_keyval = toolkit_symbol<int (*)(const void*, unsigned*)>("gdk_event_get_keyval");
    static const auto get_state = toolkit_symbol<int (*)(const void*, unsigned*)>("gdk_event_get_state");
    static const auto modifier_mask = toolkit_symbol<unsigned (*)()>("gtk_accelerator_get_default_mod_mask");
    unsigned key = 0;
    unsigned state = 0;
    if (!get_keyval || !get_state || !modifier_mask || !get_keyval(event, &key) || !get_state(event, &state))
        return 0;
    if ((key != key_return && key != key_keypad_enter) || (state & modifier_mask()) != 0) return 0;
    const std::string file = typed_file(dialog);
    if (file.empty() || !filter_shows(dialog, file)) return 0;
    return answer_with(dialog, file) ? 1 : 0;
}

} // namespace typed_path_answer_detail

// Makes the dialog answer a typed file path at once (see above). Harmless on a save
// dialog or one choosing several files: they keep the toolkit's behaviour.
inline void answer_typed_path_at_once(wxFileDialog& dialog)
{
    using connect_call = unsigned long (*)(void*, const char*, void*, void*, void*, int);
    static const auto connect = toolkit_symbol<connect_call>("g_signal_connect_data");
    if (!connect || !dialog.GetHandle()) return;
    connect(dialog.GetHandle(), "key-press-event", reinterpret_cast<void*>(&typed_path_answer_detail::on_key_press),
            nullptr, nullptr, 0);
}

} // namespace pelarn
