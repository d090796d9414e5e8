/*
 * The constructor builds all rows once, each box bound to a getter, mostly with a setter and a
 * property name, and only at the end hands the boxes the background of the registered renderer as
 * their target. The two picture buttons work outside the boxes: their handlers fetch the
 * background again on each click and call it directly. They set no control themselves; the
 * thumbnail is a property box like the others, with a getter but no setter.
 */
#include "rendering/ui/rendering_back_setting_panel.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "controls/check_property_box.h"
#include "controls/choice_property_box.h"
#include "controls/color_property_box.h"
#include "controls/image_file_dialog.h"
#include "controls/image_property_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_ui_renderer.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

// The width of the picture's buttons where their labels are short.
constexpr int back_button_width = 44;
// Room on either side of a button's label: a button that fits its label exactly
// draws it from edge to edge, where a longer label (the Japanese ones) reads as cut.
constexpr int button_label_margin = 6;

} // namespace

// Button clicks travel from the child up to this panel, so entries are matched by id alone. The
// ids are 0 and 1, so another child with one of these ids would run the same handler.
wxBEGIN_EVENT_TABLE(rendering_back_setting_panel, property_panel<rendering_back>)
    EVT_BUTTON(rendering_back_setting_panel::load_image_id, rendering_back_setting_panel::on_load_image)
    EVT_BUTTON(rendering_back_setting_panel::delete_image_id, rendering_back_setting_panel::on_delete_image)
wxEND_EVENT_TABLE()

rendering_back_setting_panel::rendering_back_setting_panel(wxWindow* parent)
    : property_panel<rendering_back>(parent)
{
    using back = rendering_back;
    using color = color_t<float>;
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Upper hemisphere:"),
              new color_property_box<back, color>(this, &back::above_color, &back::set_above_color, "above_color"));
    rows->add(_("Lower hemisphere:"),
              new color_property_box<back, color>(this, &back::below_color, &back::set_below_color, "below_color"));
    rows->add(_("Intensity:"), new slider_number_property_box<back, float>(this, &back::intensity,
                                                                          &back::set_intensity, "intensity", 0, 1));
    rows->add(_("Sampling:"),
              new slider_number_property_box<back, int>(
                  this, [](back* b) { return b->sampling_count(); }, &back::set_sampling_count, "sampling_count", 1,
                  255));
    // The check box has no text of its own because the row's label names it.
    rows->add(_("Use IBL:"), new check_property_box<back>(this, wxEmptyString, &back::use_ibl, &back::set_use_ibl,
                                                          "use_ibl"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Both pairs must have the same type, here int and wxString, or the braced list has no single
    // element type.
    for (const auto& b :
         {std::make_pair(int(load_image_id), _("Load")), std::make_pair(int(delete_image_id), _("Delete"))}) {
        // The exact-fit style drops the toolkit's usual minimum button width, which would
        // otherwise hide the narrow width chosen below.
        auto* button = new wxButton(this, b.first, b.second, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                    wxDefaultValidator, wxT("button"));
        // Narrow, but never narrower than the toolkit draws the label in the user's
        // language (squeezed below that, the label is cut), and with room beside it.
        const int label_width = button->GetTextExtent(button->GetLabel()).x + 2 * button_label_margin;
        // The widest of three needs wins. With a best width of 40, a label 30 wide needs 30 + 12 =
        // 42, so the button gets 44; a label 70 wide with a best width of 76 gets 82. The -1
        // leaves the height to the toolkit.
        button->SetMinSize(wxSize(std::max({back_button_width, button->GetBestSize().x, label_width}), -1));
        buttons->Add(button);
    }
    // A background without a valid picture yields an empty bitmap, since a wxBitmap must not be
    // made from an invalid wxImage.
    auto* thumbnail = new image_property_box<back>(
        this,
        [](back* b) { return b->thumbnail().IsOk() ? wxBitmap(b->thumbnail()) : wxBitmap(); },
        "thumbnail");
    auto* image_group = new wxBoxSizer(wxVERTICAL);
    image_group->Add(thumbnail);
    image_group->Add(buttons);
    // The minimum size is what the sizer obeys, so the layout keeps this room whether or not there
    // is a picture.
    thumbnail->SetMinSize(wxSize(88, 88));
    thumbnail->SetSize(wxSize(88, 88));
    auto* map_type = new choice_property_box<back, rendering_back_map_type>(this, &back::map_type, &back::set_map_type,
                                                                            "map_type", 0);
    rows->add(_("Mappng type:"), map_type);
    rows->add_sizer(_("Background image:"), image_group);
    // The entries are in place before the fit measures the rows and before set_target supplies the
    // map type to show.
    map_type->Append(_("Spherical map"));
    map_type->Append(_("Light probe"));
    SetSizerAndFit(rows);
    // The boxes get the address of the live background, not a copy, so it has to stay valid while
    // they use it.
    set_target(&registered_renderer().back());
}

wxString rendering_back_setting_panel::image_wildcard()
{
    // The filter alternates descriptions and patterns, parted by "|". The last translated text
    // holds both halves, so a translation must keep its "|". The first pattern also accepts
    // endings its description leaves out, such as *.jpeg and *.tiff.
    return _("Image files") +
           " (*.bmp;*.jpg;*.png;*.pcx;*.tif;*.hdr;*.exr)|*.bmp;*.jpg;*.jpeg;*.jpe;*.png;*.pcx;*.tif;*.tiff;*.hdr;*.exr|"
           "BITMAP (*.bmp)|*.bmp|JEPG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|PNG (*.png)|*.png|PCX (*.pcx)|*.pcx|"
           "TIFF (*.tif;*.tiff)|*.tif;*.tiff" +
           "|" + "Radiance .hdr (*.hdr)|*.hdr|ILM OpenEXR (*.exr)|*.exr" + "|" + _("All files (*.*)|*.*");
}

void rendering_back_setting_panel::on_load_image(wxCommandEvent&)
{
    // wxFD_CHANGE_DIR moves the working directory of the whole process to the chosen folder, which
    // affects relative paths used later.
    image_file_dialog dialog(wxGetTopLevelParent(this), _("Load rendering background"), wxEmptyString,
                             wxEmptyString, image_wildcard(), wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR,
                             wxDefaultPosition, wxDefaultSize, wxT("image_file_dialog"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    // An exception must not escape into the event loop. The box shows a fixed text, not the
    // exception's own.
    try {
        registered_renderer().back().load_image(to_std_string(dialog.GetPath()));
    } catch (const std::exception&) {
        wxMessageBox(_("Failed to load rendering background"), _("Error"), wxOK | wxICON_ERROR,
                     wxTheApp->GetTopWindow());
    }
}

void rendering_back_setting_panel::on_delete_image(wxCommandEvent&) { registered_renderer().back().delete_image(); }

} // namespace pelarn
