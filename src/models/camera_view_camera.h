// The camera that the Camera-type model views show and that renders look through:
// the document's default view camera, or a camera model of the scene. Kept apart
// from the windows so that a document opened without any window renders through the
// camera it was saved with.
#pragma once
#include <boost/signals2/signal.hpp>

#include "core/event_args.h"

namespace pelarn {

class model_view_camera;

class camera_view_camera {
public:
    // Never null: the default view camera when no other is chosen.
    static model_view_camera* get();
    // Null chooses the default view camera. An unchanged choice does nothing; a
    // change fires `changed` with the sender 0 and the old and new camera. Not
    // recorded in the history.
    static void set(model_view_camera* camera);

    // Fired with the property name "camera_view_camera". Removing the chosen camera
    // from the document chooses the default camera again, so the choice never points
    // to a deleted camera.
    static boost::signals2::signal<void(property_event_args)>& changed();
};

} // namespace pelarn
