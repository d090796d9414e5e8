// The buffers the rendering effects work on: the colour image, the depth and the
// normal of every pixel, and the area of the image to change. It owns nothing; the
// renderer builds one for each effects run.
#pragma once
#include <wx/gdicmn.h>

#include "core/color.h"
#include "core/vector.h"
#include "rendering/depth_buffer.h"
#include "rendering/hdri.h"
#include "rendering/pixel_buffer.h"

namespace pelarn {

class rendering_image_accessor {
public:
    rendering_image_accessor(hdri* image, depth_buffer* depth, pixel_buffer<vector>* normals, const wxRect& area)
        : image_(image), depth_(depth), normals_(normals), area_(area)
    {
    }
    virtual ~rendering_image_accessor() = default;

    color_t<float>& pixel(int x, int y) { return image_->at(x, y); }
    void set_pixel(int x, int y, const color_t<float>& c) { image_->at(x, y) = c; }
    float depth(int x, int y) const { return depth_->at(x, y); }
    // pixel_buffer::copy_from into the colour image.
    void copy_from(const hdri& source, const wxRect& destination_area, const wxRect& source_area)
    {
        image_->copy_from(source, destination_area, source_area);
    }
    const wxRect& area() const { return area_; }

    // The whole buffers, for effects that read neighbourhoods.
    const hdri& colors() const { return *image_; }
    const depth_buffer& depths() const { return *depth_; }
    const pixel_buffer<vector>& normals() const { return *normals_; }

private:
    hdri* image_;
    depth_buffer* depth_;
    pixel_buffer<vector>* normals_;
    wxRect area_;
};

} // namespace pelarn
