// A document item that gives a colour at a point: looked up by texture coordinate
// (image textures, procedural textures projected on uv) or by 3D position
// (procedural textures), with the colour's rate of change for bump mapping and
// two thumbnails for the lists and panels.
#pragma once
#include <wx/image.h>

#include "core/color.h"
#include "core/document_data.h"
#include "core/uv.h"
#include "core/vector.h"

namespace pelarn {

// Not registered by name: only its concrete kinds are made from files.
class texture_source : public document_data {
public:
    texture_source() = default;
    texture_source(const texture_source&) = default;
    texture_source& operator=(const texture_source&) = delete;
    ~texture_source() override = default;

    texture_source* clone() const override = 0;

    // True when callers look colours up by uv (`color_at_uv`, `differential_at_uv`),
    // false when by position (`color_at_position`, `differential_at_position`).
    virtual bool uses_uv() const = 0;

    // Colours have channels nominally 0 to 1. The rendering threads call these four
    // concurrently, so they only read the source.
    virtual color_t<float> color_at_position(const vector& position) const = 0;
    virtual color_t<float> color_at_uv(const uv& coord) const = 0;
    // The colour's rate of change along x, y and z.
    virtual void differential_at_position(const vector& position, color_t<float>& dx, color_t<float>& dy,
                                          color_t<float>& dz) const = 0;
    // The colour's rate of change along u and along v.
    virtual void differential_at_uv(const uv& coord, color_t<float>& du, color_t<float>& dv) const = 0;

    // Held as images, not bitmaps, so that no display is needed; window code makes
    // the bitmaps. 32 x 32 and 96 x 96 pixels.
    virtual wxImage thumbnail() const = 0;
    virtual wxImage large_thumbnail() const = 0;
};

} // namespace pelarn
