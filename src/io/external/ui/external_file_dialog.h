// Offered after a document was opened from another program's format: shows the
// scene's size and lets the user scale it (by hand or to a largest extent of 2000),
// move its centre to the origin and reverse every face.
//
// Moving and scaling change only the root model's transform, never a vertex. The
// result is the document's starting point: applying clears the undo history and
// the modified flag. A scale that leaves no regular transform is refused before
// anything changes.
#pragma once
#include <string>

#include <wx/dialog.h>

class wxCheckBox;
class wxCommandEvent;
class wxInitDialogEvent;

namespace pelarn {

class number_box;
class slider_number_box;

class external_file_dialog : public wxDialog {
public:
    enum { auto_scaling_button_id = 0 };

    explicit external_file_dialog(wxWindow* parent);

    float size() const;
    void set_size(float value);
    float scale() const;
    void set_scale(float value);
    bool move_to_center() const;
    void set_move_to_center(bool value);
    bool reverse_faces() const;
    void set_reverse_faces(bool value);

    // Applies the settings to the open document (see the class comment).
    void apply_to_document();

    // Shows the size of the current scene, as the dialog does when it opens.
    void show_scene_size();
    // Sets the scale that makes the shown size 2000 (1 for a size of 0).
    void scale_automatically();

private:
    void on_init_dialog(wxInitDialogEvent& event);
    void on_auto_scaling(wxCommandEvent& event);

    number_box* size_box_ = nullptr;
    slider_number_box* scale_box_ = nullptr;
    wxCheckBox* move_to_center_box_ = nullptr;
    wxCheckBox* reverse_faces_box_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// True when the document reads the path's type with another handler than its own
// format's: the open paths then offer the dialog.
bool is_external_file(const std::string& path);

} // namespace pelarn
