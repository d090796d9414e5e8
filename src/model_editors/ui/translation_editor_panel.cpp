/*
 * Lays out the translation editor's option panel and turns its two buttons into moves. Each vector
 * box gets a getter, a setter and a property name of the editor, so a typed vector is kept by the
 * editor and not by the panel. The handlers therefore pass no value on: they fetch the current
 * target, open a transform_scope on it and call the editor, which works from what it holds.
 */
#include "model_editors/ui/translation_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/vector_property_box.h"

namespace pelarn {

// Both buttons show the same label, so the id alone tells the absolute move from the relative one.
wxBEGIN_EVENT_TABLE(translation_editor_panel, wxPanel)
    EVT_BUTTON(translation_editor_panel::translate_to_pos_id, translation_editor_panel::on_translate_to_pos)
    EVT_BUTTON(translation_editor_panel::translate_id, translation_editor_panel::on_translate)
wxEND_EVENT_TABLE()

translation_editor_panel::translation_editor_panel(wxWindow* parent) : property_panel<translation_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Translation"));
    auto* relative = new wxStaticBoxSizer(wxVERTICAL, this, _("Relative translation"));
    relative->Add(new vector_property_box<translation_editor>(this, &translation_editor::move,
                                                              &translation_editor::set_move, "move"),
                  0, wxALL, 2);
    relative->Add(new wxButton(this, translate_id, _("Translate"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, wxT("button")),
                  0, wxALL, 2);
    auto* absolute = new wxStaticBoxSizer(wxVERTICAL, this, _("Absolute translation"));
    absolute->Add(new vector_property_box<translation_editor>(this, &translation_editor::pos,
                                                              &translation_editor::set_pos, "pos"),
                  0, wxALL, 2);
    absolute->Add(new wxButton(this, translate_to_pos_id, _("Translate"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, wxT("button")),
                  0, wxALL, 2);
    box->Add(relative, 0, 0, 0);
    box->Add(absolute, 0, 0, 0);
    // Comes last because the fit measures what has been added by then; it also hands box, with the
    // sizers nested in it, to the panel.
    SetSizerAndFit(box);
}

void translation_editor_panel::on_translate(wxCommandEvent&)
{
    translation_editor* editor = target();
    if (!editor) return;
    // Declared before the move so that its destructor runs after it, on a return as well as on an
    // exception.
    transform_scope scope(*editor);
    editor->translate();
}

void translation_editor_panel::on_translate_to_pos(wxCommandEvent&)
{
    translation_editor* editor = target();
    if (!editor) return;
    transform_scope scope(*editor);
    editor->translate_to_pos();
}

} // namespace pelarn
