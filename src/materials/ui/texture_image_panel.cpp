/*
 * Builds a two-row, display-only panel for an image texture source: the file name in a text field
 * and the large thumbnail below it. Both rows read through small lambdas that are given the shown
 * texture, so the panel itself keeps no pointer to it.
 */
#include "materials/ui/texture_image_panel.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/image_property_box.h"
#include "controls/property_sizer.h"
#include "controls/text_property_box.h"
#include "materials/ui/thumbnail_bitmap.h"

namespace pelarn {

namespace texture_image_panel_detail {
constexpr int filename_min_width = 180;
constexpr int thumbnail_box_size = 104;
} // namespace texture_image_panel_detail

texture_image_panel::texture_image_panel(wxWindow* parent) : property_panel<texture_image>(parent)
{
    namespace d = texture_image_panel_detail;
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Texture image"));
    auto* rows = new property_sizer(this, 2);
    // Read-only and without a setter: Enter or leaving the field changes nothing.
    auto* filename = new text_property_box<texture_image>(
        this, true, [](texture_image* t) { return t->filename(); }, {}, "filename");
    // The -1 leaves the height to the control; only the width gets a lower limit, so that a long
    // path has room.
    filename->SetMinSize(wxSize(d::filename_min_width, -1));
    rows->add(_("Filename:"), filename);
    auto* thumbnail = new image_property_box<texture_image>(
        this, [](texture_image* t) { return thumbnail_bitmap(t->large_thumbnail()); }, "large_thumbnail");
    thumbnail->SetMinSize(wxSize(d::thumbnail_box_size, d::thumbnail_box_size));
    rows->add_single(thumbnail, false);
    box->Add(rows, 0, wxALL, 2);
    // Also makes the fitted size the window's minimum, so both rows stay visible.
    SetSizerAndFit(box);
}

} // namespace pelarn
