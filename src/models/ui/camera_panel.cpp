/*
 * Fills a property panel with rows bound to a camera and routes two button clicks to the camera
 * the model views share. Each row pairs a getter with a setter, so the base panel can read and
 * write the value of its target without knowing the property. The constructor adds rows in display
 * order and ends with the layout call; the click handlers act on camera_view_camera and change no
 * camera value.
 */
#include "models/ui/camera_panel.h"

#include <wx/button.h>
#include <wx/intl.h>

#include "models/camera_view_camera.h"
#include "models/default_model_view_camera.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(camera_panel, wxPanel)
    EVT_BUTTON(camera_panel::use_this_camera_id, camera_panel::on_use_this_camera)
    EVT_BUTTON(camera_panel::use_default_camera_id, camera_panel::on_use_default_camera)
wxEND_EVENT_TABLE()

camera_panel::camera_panel(wxWindow* parent) : model_property_panel(parent, _("Camera"))
{
    using C = camera;
    add_vector(_("Position:"), [](C* c) { return c->pos(); }, [](C* c, vector p) { c->set_pos(p); }, "pos", true);
    add_vector(_("Focus:"), [](C* c) { return c->focus(); }, [](C* c, vector p) { c->set_focus(p); }, "focus",
               true);
    add_slider(_("Zoom:"), [](C* c) { return c->zoom(); }, [](C* c, float z) { c->set_zoom(z); }, "zoom", 9.0f,
               720.0f);
    // The closing true goes to the rows whose values are global; zoom and roll go without it.
    add_slider(_("Pitch:"), &C::pitch, &C::set_pitch, "pitch", -89.0f, 89.9f, true);
    add_slider(_("Yaw:"), &C::yaw, &C::set_yaw, "yaw", -180.0f, 180.0f, true);
    add_slider(_("Roll:"), &C::roll, &C::set_roll, "roll", -180.0f, 180.0f);
    rows_->add_single(new wxButton(this, use_this_camera_id, _("Use this camera"), wxDefaultPosition, wxDefaultSize,
                                   0, wxDefaultValidator, wxT("button")),
                      false);
    rows_->add_single(new wxButton(this, use_default_camera_id, _("Use default camera"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, wxT("button")),
                      false);
    finish_layout();
}

void camera_panel::on_use_this_camera(wxCommandEvent&)
{
    if (camera* c = target()) camera_view_camera::set(c);
}

void camera_panel::on_use_default_camera(wxCommandEvent&)
{
    // Needs no target, so it works even while the panel shows no camera.
    camera_view_camera::set(default_model_view_camera::instance());
}

} // namespace pelarn
