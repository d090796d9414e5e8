/*
 * Runs the toolkit's file dialog and, for a save, adds steps after it: ShowModal completes the
 * typed name from the chosen filter, asks before replacing a file that only the completed name
 * hits, and asks for a quality when the result is a JPEG name. A refusal at either question turns
 * the result into wxID_CANCEL. An open dialog returns straight after the toolkit's part.
 */
#include "controls/image_file_dialog.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/tokenzr.h>

#include "controls/jpeg_quality_dialog.h"
#include "controls/typed_path_answer.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

// The extensions under which an image is written as JPEG.
bool is_jpeg_extension(const wxString& path)
{
    const wxString extension = extension_of(path);
    return extension == wxT("jpg") || extension == wxT("jpeg") || extension == wxT("jpe");
}

// The extensions of a filter's patterns ("*.jpg;*.jpeg" gives jpg and jpeg); none
// for patterns that match any name.
wxArrayString pattern_extensions(const wxString& patterns)
{
    wxArrayString extensions;
    for (const wxString& pattern : wxStringTokenize(patterns, wxT(";"))) {
        const wxString trimmed = wxString(pattern).Trim().Trim(false);
        // Only the "*.ext" form names an extension: "*.jpg; *.PNG" gives jpg and png, while "*.*"
        // and "scan*" add nothing.
        if (!trimmed.StartsWith(wxT("*.")) || trimmed == wxT("*.*")) continue;
        extensions.Add(trimmed.Mid(2).Lower());
    }
    return extensions;
}

} // namespace

wxString save_name_for_chosen_filter(const wxString& path, const wxString& wildcard, int filter_index)
{
    // A typed extension, known or not, is what the user asked for.
    if (!extension_of(path).empty()) return path;
    // Descriptions and patterns alternate.
    const wxArrayString parts = wxStringTokenize(wildcard, wxT("|"), wxTOKEN_RET_EMPTY_ALL);
    // Entry 1 has its description at 2 and its patterns at 3. This holds only because the
    // tokenizer keeps empty parts; a dropped empty description would shift the entries after it. A
    // negative index wraps around in the cast and is turned away by the next line.
    const std::size_t chosen = 2 * static_cast<std::size_t>(filter_index) + 1;
    if (filter_index < 0 || chosen >= parts.size()) return path;
    const wxArrayString offered = pattern_extensions(parts[chosen]);
    return offered.empty() ? path : path + wxT(".") + offered[0];
}

bool may_replace_completed_name(const wxString& typed, const wxString& completed, wxWindow* parent)
{
    // For an unchanged name the toolkit has already put the question, so asking again would show
    // it twice.
    if (completed == typed || !wxFileExists(completed)) return true;
    return wxMessageBox(wxString::Format(_("The file '%s' already exists.\nDo you want to replace it?"), completed),
                        _("Confirmation"), wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

wxString picture_open_wildcard()
{
    return _("Image files") +
           wxT(" (*.bmp;*.jpg;*.png;*.pcx;*.tif)|*.bmp;*.jpg;*.jpeg;*.jpe;*.png;*.pcx;*.tif;*.tiff|"
               "BITMAP (*.bmp)|*.bmp|JEPG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|PNG (*.png)|*.png|"
               "PCX (*.pcx)|*.pcx|TIFF (*.tif;*.tiff)|*.tif;*.tiff") +
           wxT("|") + _("All files (*.*)|*.*");
}

image_file_dialog::image_file_dialog(wxWindow* parent, const wxString& message,
                                     const wxString& default_dir, const wxString& default_file,
                                     const wxString& wildcard, long style, const wxPoint& pos,
                                     const wxSize& size, const wxString& name)
    : wxFileDialog(parent, message, default_dir, default_file, wildcard, style, pos, size, name)
{
    answer_typed_path_at_once(*this);
}

int image_file_dialog::ShowModal()
{
    // GetPath prefers this name when it is set, so one left from an earlier run would hide the new
    // choice.
    completed_path_.clear();
    const int result = wxFileDialog::ShowModal();
    if (result != wxID_OK || !HasFdFlag(wxFD_SAVE)) return result;
    const wxString typed = wxFileDialog::GetPath();
    const wxString completed = save_name_for_chosen_filter(typed, GetWildcard(), GetFilterIndex());
    if (HasFdFlag(wxFD_OVERWRITE_PROMPT) && !may_replace_completed_name(typed, completed, GetParent()))
        return wxID_CANCEL;
    // Set before the JPEG test, which goes through GetPath: "photo" saved under a JPEG filter has
    // to be seen as "photo.jpg" there.
    completed_path_ = completed;
    if (!is_jpeg_extension(GetPath())) return result;

    jpeg_quality_dialog quality(GetParent());
    if (quality.ShowModal() != wxID_OK) return wxID_CANCEL;
    jpeg_quality_ = quality.quality();
    has_jpeg_quality_ = true;
    return result;
}

wxString image_file_dialog::GetPath() const
{
    return completed_path_.empty() ? wxFileDialog::GetPath() : completed_path_;
}

} // namespace pelarn
