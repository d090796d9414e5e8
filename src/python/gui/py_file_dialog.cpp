/*
 * Gives scripts the platform's file and folder choosers. A Python object holds an `owned_dialog`,
 * and each access goes through `file_dialog_of` or `directory_dialog_of`, which check the thread
 * and that the dialog still exists. File names cross as paths and other texts as toolkit text. An
 * open dialog passes assignments straight to the toolkit; a save dialog collects folder and name
 * until `ShowModal` hands them over. Scripts therefore set properties first, then call
 * `show_modal`, then read the choice.
 */
#include "python/gui/py_file_dialog.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include <wx/filename.h>

#include "commands/command_targets.h"
#include "controls/typed_path_answer.h"
#include "python/gui/gui_module_order.h"
#include "python/gui/py_window.h"
#include "python/gui/toolkit_values.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/script_path.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

namespace py_file_dialog_detail {

// `multiple` counts only together with `open`: asking for a save dialog with several files gives a
// plain save dialog, and `multiple()` is then false. The overwrite question belongs to saving
// alone.
long file_dialog_style(bool open, bool multiple)
{
    long style = wxFD_CHANGE_DIR | (open ? wxFD_OPEN : wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (open && multiple) style |= wxFD_MULTIPLE;
    return style;
}

// Null when no main window services are installed; the dialog is then created without a parent of
// its own.
wxWindow* main_window_or_none()
{
    main_window_services* main = main_window_services::installed();
    return main ? main->window() : nullptr;
}

} // namespace py_file_dialog_detail

py_file_dialog::py_file_dialog(bool open, bool multiple)
    : wxFileDialog(py_file_dialog_detail::main_window_or_none(), wxT("Choose a file"), wxEmptyString, wxEmptyString,
                   wxT("*.*"), py_file_dialog_detail::file_dialog_style(open, multiple), wxDefaultPosition,
                   wxDefaultSize, wxT("filedlg"))
{
    answer_typed_path_at_once(*this);
}

wxString py_file_dialog::first_path() const
{
    if (!multiple()) return GetPath();
    wxArrayString paths;
    GetPaths(paths);
    // Nothing chosen gives an empty array, whose first element must not be read.
    return paths.empty() ? wxString() : paths[0];
}

void py_file_dialog::SetPath(const wxString& path)
{
    if (!keeps_presets()) return wxFileDialog::SetPath(path);
    // The base class only records the path for the getters and does not touch the chooser.
    wxFileDialogBase::SetPath(path);
    // As the toolkit's own SetPath: an empty path leaves the chooser as it is, and a
    // relative one is taken from the working directory now.
    if (path.empty()) return;
    // From the working directory /home/work, "img/a.png" gives the folder /home/work/img and the
    // name a.png. Resolving it here matters because the working directory may be another one by
    // the time the dialog is shown.
    wxFileName name(path);
    name.MakeAbsolute();
    folder_ = name.GetPath();
    name_ = name.GetFullName();
}

void py_file_dialog::SetDirectory(const wxString& dir)
{
    if (!keeps_presets()) return wxFileDialog::SetDirectory(dir);
    wxFileDialogBase::SetDirectory(dir);
    // Replaces the folder only. After `SetPath("/a/b.txt")`, `SetDirectory("/c")` leaves the name
    // b.txt, so the dialog opens in /c with that name.
    folder_ = dir;
}

void py_file_dialog::SetFilename(const wxString& name)
{
    if (!keeps_presets()) return wxFileDialog::SetFilename(name);
    wxFileDialogBase::SetFilename(name);
    // The counterpart of `SetDirectory`: a folder preset earlier stays.
    name_ = name;
}

int py_file_dialog::ShowModal()
{
    // The toolkit's setters also store what they are given, which the script's
    // presets already say.
    const wxString dir = m_dir, name = m_fileName, path = m_path;
    // The calls name `wxFileDialog` on purpose: through the overrides of this class a save dialog
    // would only store the values again and the chooser would never get them. A preset that was
    // not made is not passed on, and an open dialog has none.
    if (folder_) wxFileDialog::SetDirectory(*folder_);
    if (name_) wxFileDialog::SetFilename(*name_);
    m_dir = dir;
    m_fileName = name;
    m_path = path;
    // Each preset is used once. Without the reset, showing the same dialog again would force the
    // old folder and name over what the user chose the first time.
    folder_.reset();
    name_.reset();
    return wxFileDialog::ShowModal();
}

// Passes no parent itself; `owned_dialog` asks the finished dialog for its parent and watches that
// one, if there is any.
py_directory_dialog::py_directory_dialog()
    : wxDirDialog(nullptr, wxT("Select a directory"), wxEmptyString, wxDD_DEFAULT_STYLE, wxDefaultPosition,
                  wxDefaultSize, wxT("wxDirCtrl"))
{
}

// A plain function, so that the `owned_dialog` template in the header can throw without needing
// the error macro there.
void throw_dialog_deleted() { PELARN_THROW(std::logic_error, "the dialog has been deleted!"); }

namespace py_file_dialog_detail {

namespace pb = pybind11;

using file_dialog_object = owned_dialog<py_file_dialog>;
using directory_dialog_object = owned_dialog<py_directory_dialog>;

// The thread is checked before the weak reference is read, and `get` throws once the dialog is
// gone. The reference is good for the current call only and must not be stored.
py_file_dialog& file_dialog_of(const file_dialog_object& self)
{
    require_script_thread();
    return self.get();
}

py_directory_dialog& directory_dialog_of(const directory_dialog_object& self)
{
    require_script_thread();
    return self.get();
}

// The number of filters of a wildcard: one bare pattern, or description|pattern
// pairs; -1 for an odd number of parts, which the toolkit asserts on.
int wildcard_filter_count(const std::string& wildcard)
{
    if (wildcard.empty()) return 0;
    const auto bars = static_cast<int>(std::count(wildcard.begin(), wildcard.end(), '|'));
    if (bars == 0) return 1;
    // "Text|*.txt|All|*" has three bars and so two filters; "Text|*.txt|All" has two bars, an
    // incomplete pair, and gives -1. A single pattern such as "*.txt" has no bar and counts as one
    // filter.
    return bars % 2 == 1 ? (bars + 1) / 2 : -1;
}

void set_wildcard(const file_dialog_object& self, const script_text& wildcard)
{
    py_file_dialog& dialog = file_dialog_of(self);
    // An empty wildcard counts 0 filters and passes, but then no filter index can be set.
    if (wildcard_filter_count(wildcard.bytes) < 0)
        PELARN_THROW(std::invalid_argument, "a wildcard is one pattern or pairs of description|pattern");
    dialog.SetWildcard(to_toolkit_text(wildcard));
}

// The toolkit asserts on an index past its filters.
void set_filter_index(const file_dialog_object& self, int index)
{
    py_file_dialog& dialog = file_dialog_of(self);
    // Measured against the wildcard the dialog has now, so a script assigns `wildcard` before
    // `filter_index`: with two filters, 0 and 1 pass and 2 throws. A count of 0 or -1 refuses
    // every index.
    if (index < 0 || index >= wildcard_filter_count(to_std_string(dialog.GetWildcard())))
        PELARN_THROW(std::invalid_argument, "the filter index is out of the wildcard's range");
    dialog.SetFilterIndex(index);
}

// File and folder names cross as every other file name a script gives or gets
// (python/script_path.h): a name whose bytes are not UTF-8 reads as a str with
// surrogate escapes and goes back as the same bytes.
script_path path_of(const wxString& name) { return script_path{to_std_string(name)}; }
wxString toolkit_path(const script_path& name) { return to_toolkit_text(name.bytes); }

// The toolkit reports one empty name before anything was chosen: no file.
pb::list path_list(const wxArrayString& names)
{
    pb::list list;
    for (const wxString& name : names)
        if (!name.empty()) list.append(path_to_python(to_std_string(name)));
    return list;
}

// A file name property of a file dialog through its getter and setter.
template <class Get, class Set>
void add_path_property(script_class<file_dialog_object>& c, const char* name, Get get, Set set, const char* doc)
{
    // The lambdas copy the member pointers, since they run long after this function has returned.
    c.def_property(
        name, [get](const file_dialog_object& self) { return path_of((file_dialog_of(self).*get)()); },
        [set](const file_dialog_object& self, const script_path& path) {
            (file_dialog_of(self).*set)(toolkit_path(path));
        },
        doc);
}

// A text property of a file dialog through its getter and setter.
template <class Get, class Set>
void add_text_property(script_class<file_dialog_object>& c, const char* name, Get get, Set set, const char* doc)
{
    c.def_property(
        name, [get](const file_dialog_object& self) { return from_toolkit_text((file_dialog_of(self).*get)()); },
        [set](const file_dialog_object& self, const script_text& text) {
            (file_dialog_of(self).*set)(to_toolkit_text(text));
        },
        doc);
}

void export_file_dialog(pb::module_& m)
{
    script_class<file_dialog_object> c(m, "file_dialog");
    c.def_static(
        "new",
        [](bool open, bool multiple) {
            require_script_thread();
            // The `unique_ptr` passes to the Python object, whose release ends the `owned_dialog`
            // and with it the dialog.
            return std::make_unique<file_dialog_object>(new py_file_dialog(open, multiple));
        },
        pb::arg("open") = true, pb::arg("multiple") = false,
        "Create a file dialog. If 'open' is True an open file dialog is created, otherwise a save file dialog is "
        "created. If 'multiple' is True multiple files can be selected in open file dialog.");
    c.def_property(
        "filename",
        [](const file_dialog_object& self) {
            const py_file_dialog& dialog = file_dialog_of(self);
            if (!dialog.multiple()) return path_of(dialog.GetFilename());
            return path_of(wxFileName(dialog.first_path()).GetFullName());
        },
        [](const file_dialog_object& self, const script_path& name) {
            py_file_dialog& dialog = file_dialog_of(self);
            // The toolkit asserts on a name with a folder in it, at once or when a save
            // dialog is shown with it.
            if (name.bytes.find('/') != std::string::npos)
                PELARN_THROW(std::invalid_argument, "a file name holds no folder separator");
            dialog.SetFilename(toolkit_path(name));
        },
        "Selected filename. (Directory is not included.");
    c.def_property_readonly(
        "filenames",
        [](const file_dialog_object& self) {
            wxArrayString names;
            file_dialog_of(self).GetFilenames(names);
            return path_list(names);
        },
        "Selected filenames of multiple selection open file dialog. (Directory is not included.");
    // Assigning a path on a save dialog presets both folder and name, replacing what `directory`
    // and `filename` set earlier.
    c.def_property(
        "path", [](const file_dialog_object& self) { return path_of(file_dialog_of(self).first_path()); },
        [](const file_dialog_object& self, const script_path& path) { file_dialog_of(self).SetPath(toolkit_path(path)); },
        "Full path of selected file.");
    c.def_property_readonly(
        "paths",
        [](const file_dialog_object& self) {
            wxArrayString paths;
            file_dialog_of(self).GetPaths(paths);
            return path_list(paths);
        },
        "Full paths of selected files of multiple selection open file dialog.");
    // Although the pointer names `wxFileDialog::SetDirectory`, the call is virtual and ends in the
    // override of `py_file_dialog`, so a save dialog keeps this folder as a preset too.
    add_path_property(c, "directory", &wxFileDialog::GetDirectory, &wxFileDialog::SetDirectory,
                      "Selected directory.");
    add_text_property(c, "title", &wxFileDialog::GetMessage, &wxFileDialog::SetMessage, "Dialog title.");
    c.def_property(
        "wildcard", [](const file_dialog_object& self) { return from_toolkit_text(file_dialog_of(self).GetWildcard()); },
        &set_wildcard,
        "Wildcard for filename selection filter such as 'BMP files (*.bmp)|*.bmp|JPEG files "
        "(*.jpeg;*.jpg)|*.jpeg;*.jpg");
    c.def_property(
        "filter_index", [](const file_dialog_object& self) { return file_dialog_of(self).GetFilterIndex(); },
        &set_filter_index, "Selected wildcard index.");
    c.def(
        "show_modal",
        [](const file_dialog_object& self) {
            return run_script_modal(file_dialog_of(self));
        },
        "Show modal dialog and returns a pressed button's id such as 'gui_id.ok', 'gui_id.cancel'.");
}

void export_directory_dialog(pb::module_& m)
{
    script_class<directory_dialog_object>(m, "directory_dialog")
        .def_static(
            "new",
            [] {
                // Checked before the window is made, as in `file_dialog`.
                require_script_thread();
                return std::make_unique<directory_dialog_object>(new py_directory_dialog);
            },
            "Create a directory dialog.")
        .def_property(
            "message",
            [](const directory_dialog_object& self) { return from_toolkit_text(directory_dialog_of(self).GetMessage()); },
            [](const directory_dialog_object& self, const script_text& text) {
                directory_dialog_of(self).SetMessage(to_toolkit_text(text));
            },
            "Message show in the dialog box.")
        .def_property(
            "path",
            [](const directory_dialog_object& self) { return path_of(directory_dialog_of(self).GetPath()); },
            [](const directory_dialog_object& self, const script_path& path) {
                // Goes straight to the toolkit's dialog; `py_directory_dialog` overrides nothing
                // and keeps no presets.
                directory_dialog_of(self).SetPath(toolkit_path(path));
            },
            "Selected directory path")
        .def(
            "show_modal",
            [](const directory_dialog_object& self) {
                return run_script_modal(directory_dialog_of(self));
            },
            "Show odal dialog and returns a pressed button's id.");
}

void export_file_dialogs(pb::module_& m)
{
    export_file_dialog(m);
    export_directory_dialog(m);
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::file_dialogs, export_file_dialogs)

} // namespace py_file_dialog_detail

} // namespace pelarn::py::gui
