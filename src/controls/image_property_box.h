// An image box that shows a bitmap property; display only.
#pragma once
#include "controls/image_box.h"
#include "controls/property_ctrl.h"

namespace pelarn {

template <class T>
class image_property_box : public image_box, public property_ctrl<T, wxBitmap> {
public:
    using ctrl = property_ctrl<T, wxBitmap>;

    // ctrl gets an empty setter, since nothing here writes a picture back.
    image_property_box(wxWindow* parent, typename ctrl::getter_type getter, const std::string& name)
        : image_box(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                    wxVSCROLL | wxHSCROLL | wxSIMPLE_BORDER, wxT("image_box")),
          ctrl(std::move(getter), typename ctrl::setter_type(), name)
    {
    }

protected:
    void update_control() override
    {
        // When enable_for_target returns false, the bitmap already shown stays. The null bitmap
        // used as the fallback clears the box to its background.
        if (this->enable_for_target(this)) set_bitmap(this->value_or(wxNullBitmap));
    }
};

} // namespace pelarn
