// The script classes `file_dialog` and `directory_dialog`: the platform's file and
// folder choosers, owned by their Python objects.
//
// Rules:
// - An open dialog allows several files only when the script asks for it
//   (`multiple`); a save dialog never does (the toolkit asserts on the pair). With
//   several files allowed, the toolkit's single-file getters assert, so `path` and
//   `filename` read the first of the chosen files.
// - The toolkit takes down every remaining top-level window at exit (and a parent
//   its children), possibly before Python releases its objects. The Python object
//   therefore holds its dialog through a weak reference: it deletes the dialog when
//   it is released, and raises "the dialog has been deleted!" once the toolkit has
//   done so first.
// - The platform's dialogs point at their parent (the main window, or the top
//   window the toolkit picks for a dialog without one) without being among its
//   children, so the parent's end would leave them pointing at a dead window, and a
//   Python object released later (at the interpreter's end, after the main window)
//   would crash in the dialog's destructor. The Python object therefore watches the
//   parent and deletes its dialog when the parent goes, while the toolkit still runs.
// - A save dialog keeps the folder and name a script presets and hands them to the
//   chooser only when it is shown: GTK answers a preset name with a timer of its own
//   that outlives a chooser released unshown, and then complains on standard error.
//   Until shown, the getters read the presets, as they did when the chooser took them.
// - The dialogs keep the process's working directory following the chosen folder, as
//   scripts expect; the program keeps every path it stores absolute.
#pragma once
#include <optional>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/weakref.h>

#include "python/scripting_modules.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT py_file_dialog : public wxFileDialog {
public:
    py_file_dialog(bool open, bool multiple);
    bool multiple() const { return HasFlag(wxFD_MULTIPLE); }
    // The chosen file: the first one where several are allowed; "" when none.
    wxString first_path() const;

    void SetPath(const wxString& path) override;
    void SetDirectory(const wxString& dir) override;
    void SetFilename(const wxString& name) override;
    int ShowModal() override;

private:
    bool keeps_presets() const { return HasFlag(wxFD_SAVE); }

    // What the chooser is still to be given.
    std::optional<wxString> folder_;
    std::optional<wxString> name_;
};

class PELARN_SCRIPT_EXPORT py_directory_dialog : public wxDirDialog {
public:
    py_directory_dialog();
};

// What a Python dialog object holds.
template <class Dialog>
class owned_dialog {
public:
    explicit owned_dialog(Dialog* dialog) : dialog_(dialog), parent_(dialog->GetParent())
    {
        if (parent_) parent_->Bind(wxEVT_DESTROY, &owned_dialog::on_parent_destroyed, this);
    }
    owned_dialog(const owned_dialog&) = delete;
    owned_dialog& operator=(const owned_dialog&) = delete;
    ~owned_dialog() { release(); }
    // std::logic_error once the toolkit destroyed the dialog.
    Dialog& get() const;

private:
    void on_parent_destroyed(wxWindowDestroyEvent& event)
    {
        event.Skip();
        if (event.GetEventObject() == parent_) release();
    }
    void release()
    {
        if (parent_) {
            parent_->Unbind(wxEVT_DESTROY, &owned_dialog::on_parent_destroyed, this);
            parent_ = nullptr;
        }
        if (Dialog* dialog = dialog_.get()) delete dialog;
    }

    wxWeakRef<Dialog> dialog_;
    wxWindow* parent_;
};

[[noreturn]] PELARN_SCRIPT_EXPORT void throw_dialog_deleted();

template <class Dialog>
Dialog& owned_dialog<Dialog>::get() const
{
    Dialog* dialog = dialog_.get();
    if (!dialog) throw_dialog_deleted();
    return *dialog;
}

} // namespace pelarn::py::gui
