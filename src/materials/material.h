// The abstract material: a document item that says how a surface looks, with one
// face for the OpenGL views and one for the renderer.
#pragma once
#include <wx/image.h>

#include "core/document_data.h"
#include "materials/model_view_material.h"
#include "materials/rendering_material.h"

namespace pelarn {

class material : public document_data, public model_view_material, public rendering_material {
public:
    material() = default;
    material(const material&) = default;
    material& operator=(const material&) = delete;
    ~material() override = default;

    material* clone() const override = 0;
    // A small picture of the material, held as an image so no display is needed.
    virtual wxImage thumbnail() const = 0;
    // The size `thumbnail` has, where a material knows it without making the
    // picture: a list lays out thousands of materials and renders only those in sight.
    virtual wxSize thumbnail_size() const
    {
        const wxImage picture = thumbnail();
        return picture.IsOk() ? picture.GetSize() : wxSize(0, 0);
    }
};

} // namespace pelarn
