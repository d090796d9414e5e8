// The property panel of a camera: position, focus, zoom and the three angles, and
// the two buttons that choose which camera the Camera-type model views look
// through. Position, focus, pitch and yaw are global values: they follow an
// ancestor's move as well as the camera's own.
#pragma once
#include "models/camera.h"
#include "models/ui/model_property_panel.h"

namespace pelarn {

class camera_panel : public model_property_panel<camera> {
public:
    enum : int { use_this_camera_id = 0, use_default_camera_id = 1 };

    explicit camera_panel(wxWindow* parent);

    void on_use_this_camera(wxCommandEvent& e);
    void on_use_default_camera(wxCommandEvent& e);

private:
    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
