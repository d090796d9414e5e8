/*
 * Keeps the chosen camera in a function-local static that get fills with the default camera while
 * it is null and set replaces. Because set starts with get, either call connects the removal
 * listener before a camera is stored. A removal of the chosen camera runs back through set, so
 * listeners of the signal hear of it like any other change.
 */
#include "models/camera_view_camera.h"

#include "core/document.h"
#include "core/document_data.h"
#include "models/default_model_view_camera.h"

namespace pelarn {

namespace {

model_view_camera*& chosen()
{
    static model_view_camera* camera = nullptr;
    return camera;
}

void on_data_list_changed(const collection_changed_args<document_data*>& e)
{
    for (const auto& change : e.changes()) {
        // An item that is no view camera casts to null, which cannot match: get fills the choice
        // right after connecting this listener.
        if (change.is_removal() && dynamic_cast<model_view_camera*>(change.item) == chosen())
            camera_view_camera::set(nullptr);
    }
}

// Listens once, from the first use on, for removals of the chosen camera.
void watch_document()
{
    static const bool connected = [] {
        document::instance().data_list_changed.connect(&on_data_list_changed);
        return true;
    }();
    (void)connected;
}

} // namespace

model_view_camera* camera_view_camera::get()
{
    watch_document();
    model_view_camera*& c = chosen();
    if (!c) c = default_model_view_camera::instance();
    return c;
}

void camera_view_camera::set(model_view_camera* camera)
{
    model_view_camera* const old_camera = get();
    model_view_camera* const new_camera = camera ? camera : default_model_view_camera::instance();
    if (old_camera == new_camera) return;
    // Stored before the signal fires, so a listener that calls get already sees the new camera.
    chosen() = new_camera;
    changed()(property_event_args(0, "camera_view_camera", old_camera, new_camera));
}

boost::signals2::signal<void(property_event_args)>& camera_view_camera::changed()
{
    static boost::signals2::signal<void(property_event_args)> signal;
    return signal;
}

} // namespace pelarn
