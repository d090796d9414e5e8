/*
 * Shows a model's name and a matrix button, both working on the panel's current target. The button
 * opens a modal dialog loaded with the target's global matrix, which is written back only after
 * OK.
 */
#include "models/ui/model_panel.h"

#include <stdexcept>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/text_property_box.h"
#include "models/ui/matrix_setting_dialog.h"
#include "models/ui/model_ui_support.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(model_panel, wxPanel)
    EVT_BUTTON(model_panel::matrix_id, model_panel::on_matrix)
wxEND_EVENT_TABLE()

model_panel::model_panel(wxWindow* parent) : property_panel<model>(parent)
{
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Model property"));
    box->Add(new wxStaticText(this, wxID_ANY, _("Name:"), wxDefaultPosition, wxDefaultSize, 0, wxT("staticText")),
             0, wxALL, 2);
    auto* name = new text_property_box<model>(
        this, false, [](model* m) { return m->name(); }, [](model* m, std::string n) { m->set_name(n); }, "name");
    name->set_target(nullptr); // disabled until a model is shown
    box->Add(name, 0, wxALL, 2);
    box->Add(new wxButton(this, matrix_id, _("Transformation matrix"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, wxT("button")),
             0, wxALL, 2);
    SetSizerAndFit(box);
}

void model_panel::on_matrix(wxCommandEvent&) { edit_matrix(); }

void model_panel::edit_matrix()
{
    model* m = target();
    // The panel may have no target, and then there is no matrix to load into the dialog.
    if (!m) return;
    matrix_setting_dialog dialog(wxGetTopLevelParent(this));
    dialog.set_matrix(m->globalization_matrix());
    if (dialog.ShowModal() != wxID_OK) return;
    // The matrix setter can throw. The exception is turned into a message here, so it does not
    // escape through on_matrix into the wxWidgets event loop.
    try {
        m->set_globalization_matrix(dialog.matrix());
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

} // namespace pelarn
