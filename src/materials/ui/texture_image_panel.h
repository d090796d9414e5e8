// The panel of an image texture source: the absolute path of its file and its
// large thumbnail. It edits nothing; both rows follow a reload of the image.
#pragma once
#include "controls/property_panel.h"
#include "materials/texture_image.h"

namespace pelarn {

class texture_image_panel : public property_panel<texture_image> {
public:
    explicit texture_image_panel(wxWindow* parent);
};

} // namespace pelarn
