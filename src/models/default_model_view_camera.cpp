#include "models/default_model_view_camera.h"

#include "core/document_data.h"
#include "io/document_serializer.h"
#include "models/camera_view_camera.h"

namespace pelarn {

default_model_view_camera* default_model_view_camera::instance()
{
    static default_model_view_camera* const the_camera = new default_model_view_camera();
    return the_camera;
}

void default_model_view_camera::serialize(document_serializer& s)
{
    // An import keeps the view the user has.
    if (s.is_importing()) return;
    vector p = pos();
    vector f = focus();
    float z = zoom();
    bool o = orthogonal();
    s.property("pos", p, p);
    s.property("focus", f, f);
    s.property("zoom", z, z);
    s.property("orthogonal", o, o);
    if (s.is_serializing()) {
        // A camera model is named by reference; the default camera itself is null.
        s.write_reference("camera_view_camera", dynamic_cast<const document_data*>(camera_view_camera::get()));
        return;
    }
    set_pos(p);
    set_focus(f);
    set_zoom(z);
    set_orthogonal(o);
    camera_view_camera::set(dynamic_cast<model_view_camera*>(s.read_reference<document_data>("camera_view_camera")));
}

} // namespace pelarn
