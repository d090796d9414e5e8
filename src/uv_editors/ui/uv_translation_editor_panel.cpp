/*
 * Offers two ways to move UVs, each in a box of its own: by the tool's move value or to its pos
 * value. Both buttons act on the same target tool, and each handler opens a transform scope around
 * a single call to it.
 */
#include "uv_editors/ui/uv_translation_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/uv_property_box.h"

namespace pelarn {

// Both buttons are labelled "Move", so their ids alone decide which handler runs; they have to
// differ within this panel.
wxBEGIN_EVENT_TABLE(uv_translation_editor_panel, wxPanel)
    EVT_BUTTON(uv_translation_editor_panel::absolute_move_id, uv_translation_editor_panel::on_absolute_move)
    EVT_BUTTON(uv_translation_editor_panel::relative_move_id, uv_translation_editor_panel::on_relative_move)
wxEND_EVENT_TABLE()

uv_translation_editor_panel::uv_translation_editor_panel(wxWindow* parent)
    : property_panel<uv_translation_editor>(parent)
{
    using e = uv_translation_editor;
    auto* outer = new wxStaticBoxSizer(wxVERTICAL, this, _("Translate UV"));
    auto* relative = new wxStaticBoxSizer(wxVERTICAL, this, _("Relative translation"));
    relative->Add(new uv_property_box<e>(this, &e::move, &e::set_move, "move"), 0, wxALL, 2);
    relative->Add(new wxButton(this, relative_move_id, _("Move"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, wxT("button")),
                  0, wxALL, 2);
    auto* absolute = new wxStaticBoxSizer(wxVERTICAL, this, _("Absolute translation"));
    absolute->Add(new uv_property_box<e>(this, &e::pos, &e::set_pos, "pos"), 0, wxALL, 2);
    absolute->Add(new wxButton(this, absolute_move_id, _("Move"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, wxT("button")),
                  0, wxALL, 2);
    // The order of these two calls sets the order on screen, with the relative box on top. The
    // inner sizers then belong to the outer one.
    outer->Add(relative, 0, 0, 0);
    outer->Add(absolute, 0, 0, 0);
    SetSizerAndFit(outer);
}

void uv_translation_editor_panel::on_absolute_move(wxCommandEvent&)
{
    uv_translation_editor* editor = target();
    if (!editor) return;
    uv_transform_scope scope(*editor);
    // Uses pos, the value edited in the absolute box, where the other handler goes through
    // translate_uvs.
    editor->translate_to_pos();
}

void uv_translation_editor_panel::on_relative_move(wxCommandEvent&)
{
    uv_translation_editor* editor = target();
    // With no tool as target there is nothing to move, and the scope below could not be given one.
    if (!editor) return;
    uv_transform_scope scope(*editor);
    editor->translate_uvs();
}

} // namespace pelarn
