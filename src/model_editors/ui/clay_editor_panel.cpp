/*
 * Builds the clay brush's settings as one column of controls in a titled box. Each control gets a
 * getter, a setter and a property name, so the panel keeps no values itself and needs no handlers.
 * The rows are built once and stay in place whichever move type is chosen.
 */
#include "model_editors/ui/clay_editor_panel.h"

#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/check_property_box.h"
#include "controls/property_sizer.h"
#include "controls/radio_property_buttons.h"
#include "controls/slider_number_property_box.h"
#include "controls/vector_property_box.h"

namespace pelarn {

clay_editor_panel::clay_editor_panel(wxWindow* parent) : property_panel<clay_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Claying"));
    auto* rows = new property_sizer(this, 2);
    // Labels are matched to clay_type by position alone; a new type needs its label at the same
    // place in this list.
    wxArrayString types;
    types.Add(_("Move along normal"));
    types.Add(_("Move along eye dir"));
    types.Add(_("Move along given dir"));
    types.Add(_("Smoothing"));
    rows->add_single(new radio_property_buttons<clay_editor, pelarn::clay_type>(
                         this, true, _("Move type"), types, &clay_editor::clay_type, &clay_editor::set_clay_type,
                         "clay_type"),
                     false);
    // The range is symmetric about 0, so the slider also reaches negative moves, while the
    // smoothing intensity below runs only from 0 to 1.
    rows->add(_("Move:"), new slider_number_property_box<clay_editor, float>(
                              this, &clay_editor::move, &clay_editor::set_move, "move", -100.0f, 100.0f));
    rows->add(_("Smoothing intensity:"), new slider_number_property_box<clay_editor, float>(
                                             this, &clay_editor::smooth, &clay_editor::set_smooth, "smooth", 0.0f,
                                             1.0f));
    rows->add(_("Given dir:"),
              new vector_property_box<clay_editor>(this, &clay_editor::dir, &clay_editor::set_dir, "dir"));
    // The brush size is a whole number of pixels, hence the int property, though the slider's
    // limits are given as floats.
    rows->add(_("Moved area:"), new slider_number_property_box<clay_editor, int>(
                                    this, &clay_editor::brush_size, &clay_editor::set_brush_size, "brush_size", 0.0f,
                                    300.0f));
    rows->add_single(new check_property_box<clay_editor>(this, _("Move selections only"), &clay_editor::select_only,
                                                         &clay_editor::set_select_only, "select_only"),
                     false);
    rows->add_single(new check_property_box<clay_editor>(this, _("Stack coating"), &clay_editor::accumulate,
                                                         &clay_editor::set_accumulate, "accumulate"),
                     false);
    box->Add(rows, 0, 0, 0);
    // Comes after the last row, because the fit measures what the sizer holds at this moment; the
    // panel owns the sizer from here on.
    SetSizerAndFit(box);
}

} // namespace pelarn
