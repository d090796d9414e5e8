/*
 * Lays out one slider and two display boxes, each bound to a template plane by accessors and a
 * property name, then finishes the layout once the rows are in.
 */
#include "models/ui/template_plane_panel.h"

#include <wx/intl.h>

#include "controls/image_property_box.h"
#include "controls/text_property_box.h"

namespace pelarn {

namespace {

constexpr int template_thumbnail_box_side = 104;
constexpr int template_filename_min_width = 180;

} // namespace

template_plane_panel::template_plane_panel(wxWindow* parent) : model_property_panel(parent, _("Template"))
{
    using P = template_plane;
    add_slider(_("Alpha:"), &P::alpha, &P::set_alpha, "alpha", 0.0f, 1.0f);
    // The empty setter gives the box no way to write a name back.
    auto* filename = new text_property_box<P>(
        this, true, [](P* p) { return p->filename(); }, {}, "filename");
    // The -1 leaves the height at the control's own default.
    filename->SetMinSize(wxSize(template_filename_min_width, -1));
    rows_->add(_("Filename:"), filename);
    auto* thumbnail = new image_property_box<P>(
        this, [](P* p) { return wxBitmap(p->thumbnail()); }, "thumbnail");
    thumbnail->SetMinSize(wxSize(template_thumbnail_box_side, template_thumbnail_box_side));
    thumbnail->SetSize(wxSize(template_thumbnail_box_side, template_thumbnail_box_side));
    rows_->add_single(thumbnail, false);
    finish_layout();
}

} // namespace pelarn
