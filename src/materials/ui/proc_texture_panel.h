// The property panel shared by the seven procedural texture kinds: the large
// thumbnail, the placement (center, size), the two colours and the projection that
// every procedural texture has, then the slider rows of the kind's own parameters.
// Every row is bound to the texture's undoable setter, so each edit is one undo
// step, and the rows (the thumbnail too) follow every change, whoever makes it.
//
// The projection choice is made first of the panel's controls, so it comes first in
// keyboard traversal although it stands in the sixth row.
#pragma once
#include <initializer_list>

#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/choice_property_box.h"
#include "controls/color_property_box.h"
#include "controls/image_property_box.h"
#include "controls/property_panel.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "controls/vector_property_box.h"
#include "materials/proc_textures/proc_texture.h"
#include "materials/ui/thumbnail_bitmap.h"

namespace pelarn {

// One parameter of a texture kind, shown as a slider from 0 to 1.
template <class T>
struct proc_texture_row {
    const char* label;
    const char* property;
    float (T::*get)() const;
    void (T::*set)(const float&);
};

template <class T>
class proc_texture_panel : public property_panel<T> {
public:
    static constexpr int thumbnail_box_size = 100;

    proc_texture_panel(wxWindow* parent, const char* title, std::initializer_list<proc_texture_row<T>> own_rows)
        : property_panel<T>(parent)
    {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation(title));
        auto* rows = new property_sizer(this, 2);
        auto* projection = new choice_property_box<T, proc_texture_project_type>(
            this, &proc_texture::project_type, &proc_texture::set_project_type, "project_type", 0);
        for (const char* item : {wxTRANSLATE("XY plane"), wxTRANSLATE("YZ plane"), wxTRANSLATE("ZX plane"),
                                 wxTRANSLATE("XYZ space"), wxTRANSLATE("UV plane")})
            projection->Append(wxGetTranslation(item));
        auto* thumbnail = new image_property_box<T>(
            this, [](T* t) { return thumbnail_bitmap(t->large_thumbnail()); }, "large_thumbnail");
        thumbnail->SetMinSize(wxSize(thumbnail_box_size, thumbnail_box_size));
        rows->add_single(thumbnail, false);
        rows->add(_("Center:"), new vector_property_box<T>(this, &proc_texture::center, &proc_texture::set_center, "center"));
        rows->add(_("Size:"), new vector_property_box<T>(this, &proc_texture::size, &proc_texture::set_size, "size"));
        rows->add(_("Color1:"), new color_property_box<T, color_t<float>>(this, &proc_texture::color1,
                                                                         &proc_texture::set_color1, "color1"));
        rows->add(_("Color2:"), new color_property_box<T, color_t<float>>(this, &proc_texture::color2,
                                                                         &proc_texture::set_color2, "color2"));
        rows->add(_("Type:"), projection);
        for (const proc_texture_row<T>& row : own_rows)
            rows->add(wxGetTranslation(row.label),
                      new slider_number_property_box<T, float>(this, row.get, row.set, row.property, 0.0f, 1.0f));
        box->Add(rows, 0, 0, 0);
        this->SetSizerAndFit(box);
    }
};

} // namespace pelarn
