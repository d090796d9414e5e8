/*
 * Builds a settings dialog for a scene that has been loaded, and turns its settings into a change
 * of the open document. Opening it measures the box around the models and shows the longest edge,
 * from which the auto scaling button works out a scale. The controls are the only store of the
 * settings, so apply_to_document acts on whatever they hold when it is called. No handler here
 * makes that call: it is a separate step for the code that shows the dialog. A free function tells
 * from a path whether its format is a foreign one.
 */
#include "io/external/ui/external_file_dialog.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/number_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_box.h"
#include "core/document.h"
#include "core/history.h"
#include "models/bounding_box.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

constexpr int external_dialog_border = 4;
// The largest extent, in scene units, that automatic scaling brings the shown size to.
constexpr float automatic_extent = 2000.0f;

vector scene_box_center(const bounding_box& b)
{
    return vector((b.min_x + b.max_x) / 2.0f, (b.min_y + b.max_y) / 2.0f, (b.min_z + b.max_z) / 2.0f);
}

// The longest of the three edges, not the diagonal: a box of 10 by 40 by 25 gives 40.
float scene_box_largest_extent(const bounding_box& b)
{
    return std::max({b.max_x - b.min_x, b.max_y - b.min_y, b.max_z - b.min_z});
}

} // namespace

wxBEGIN_EVENT_TABLE(external_file_dialog, wxDialog)
    EVT_INIT_DIALOG(external_file_dialog::on_init_dialog)
    EVT_BUTTON(external_file_dialog::auto_scaling_button_id, external_file_dialog::on_auto_scaling)
wxEND_EVENT_TABLE()

external_file_dialog::external_file_dialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("External file setting"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxT("dialog"))
{
    // The dialog is the parent of each control and destroys them with itself, so the member
    // pointers are never deleted here.
    size_box_ = new number_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("text"));
    size_box_->SetEditable(false);
    scale_box_ = new slider_number_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                       wxT("slider_number_box"));
    scale_box_->set_slider_min(0.0f);
    scale_box_->set_slider_max(10.0f);
    scale_box_->set_value(1.0f);
    move_to_center_box_ = new wxCheckBox(this, wxID_ANY, _("Move to center"), wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, wxT("check"));
    reverse_faces_box_ = new wxCheckBox(this, wxID_ANY, _("Reverse faces"), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, wxT("check"));

    auto* rows = new property_sizer(this, external_dialog_border);
    rows->add(_("Size:"), size_box_);
    rows->add(_("Scale:"), scale_box_);
    rows->add_single(new wxButton(this, auto_scaling_button_id, _("Auto scaling"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, wxT("button")),
                     false);
    rows->add_single(move_to_center_box_, false);
    rows->add_single(reverse_faces_box_, false);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(rows, 0, wxEXPAND);
    auto* ok_row = new wxBoxSizer(wxVERTICAL);
    auto* ok = new wxButton(this, wxID_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            wxT("button"));
    // Enter presses it, from any field.
    ok->SetDefault();
    ok_row->Add(ok, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, external_dialog_border);
    sizer->Add(ok_row, 0, wxEXPAND);
    SetSizerAndFit(sizer);
}

float external_file_dialog::size() const { return size_box_->value(); }
void external_file_dialog::set_size(float value) { size_box_->set_value(value); }
float external_file_dialog::scale() const { return scale_box_->value(); }
void external_file_dialog::set_scale(float value) { scale_box_->set_value(value); }
bool external_file_dialog::move_to_center() const { return move_to_center_box_->GetValue(); }
void external_file_dialog::set_move_to_center(bool value) { move_to_center_box_->SetValue(value); }
bool external_file_dialog::reverse_faces() const { return reverse_faces_box_->GetValue(); }
void external_file_dialog::set_reverse_faces(bool value) { reverse_faces_box_->SetValue(value); }

void external_file_dialog::show_scene_size()
{
    set_size(scene_box_largest_extent(bounding_box_of_models()));
}

void external_file_dialog::scale_automatically()
{
    // The size as shown (two decimals), so what the user reads is what scales.
    const float shown = size();
    // A shown size of 50 gives 2000 / 50 = 40. An empty or flat result of 0 would divide by zero,
    // so it falls back to 1, which leaves the scene's scale alone. The size box is not changed, so
    // pressing the button again gives the same scale.
    set_scale(shown == 0.0f || !std::isfinite(shown) ? 1.0f : automatic_extent / shown);
}

void external_file_dialog::on_init_dialog(wxInitDialogEvent& event)
{
    show_scene_size();
    // Lets wxDialog's own handling of the event run as well.
    event.Skip();
}

void external_file_dialog::on_auto_scaling(wxCommandEvent&) { scale_automatically(); }

void external_file_dialog::apply_to_document()
{
    root_model* root = model::root();
    // A copy: the root model keeps its old transform until the finished matrix is set below.
    matrix m = root->globalization_matrix();
    if (move_to_center()) {
        // The box is measured under the old transform, at the unscaled size, so the move goes into
        // the matrix ahead of the scale.
        const vector c = scene_box_center(bounding_box_of_models());
        m.translate(vector(-c.x, -c.y, -c.z));
    }
    const float s = scale();
    if (s != 1.0f) m.equally_scale(s);
    // Refuses a transform that is not regular: nothing below runs then.
    root->set_globalization_matrix(m);
    if (reverse_faces()) {
        // Models of other kinds have no faces to turn and are passed over.
        for (model* each : model::all()) {
            auto* mesh = dynamic_cast<polygon_mesh*>(each);
            if (!mesh) continue;
            polygon_mesh_elements edit(mesh);
            for (face& f : edit.faces()) f.reverse();
        }
    }
    // Done last, so that whatever the steps above recorded or marked is dropped too; the user
    // cannot undo past this point.
    history::instance().clear();
    document::instance().set_modified(false);
}

// Compares the handler objects themselves, not their extensions: the path is native only when both
// lookups return the same registered handler.
bool is_external_file(const std::string& path)
{
    const document& doc = document::instance();
    // The handler the load uses: a path without an extension is read as a native
    // document and needs no settings.
    return doc.loading_handler_for(path) != doc.find_file_handler("pelarn", true, false);
}

} // namespace pelarn
