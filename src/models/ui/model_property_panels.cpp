/*
 * Fills the property container with one panel per supported model kind, registering each under a
 * class name string. The container is the parent window of the panels, so wxWidgets destroys them
 * with it and the plain new needs no matching delete.
 */
#include "models/ui/model_property_panels.h"

#include "controls/property_panel_container.h"
#include "models/ui/ambient_light_panel.h"
#include "models/ui/camera_panel.h"
#include "models/ui/directional_light_panel.h"
#include "models/ui/line_light_panel.h"
#include "models/ui/plane_light_panel.h"
#include "models/ui/point_light_panel.h"
#include "models/ui/polygon_mesh_panel.h"
#include "models/ui/skeleton_panel.h"
#include "models/ui/template_plane_panel.h"

namespace pelarn {

void add_model_property_panels(property_panel_container& container)
{
    container.add_panel(new polygon_mesh_panel(&container), "polygon_mesh", false, false);
    container.add_panel(new directional_light_panel(&container), "directional_light", false, false);
    container.add_panel(new point_light_panel(&container), "point_light", false, false);
    container.add_panel(new line_light_panel(&container), "line_light", false, false);
    container.add_panel(new plane_light_panel(&container), "plane_light", false, false);
    container.add_panel(new ambient_light_panel(&container), "ambient_light", false, false);
    container.add_panel(new camera_panel(&container), "camera", false, false);
    container.add_panel(new template_plane_panel(&container), "template_plane", false, false);
    // Unlike the panels above, this one passes true for both flags. They are plain bools, so
    // swapping them in a call would still compile.
    container.add_panel(new skeleton_panel(&container), "skeleton", true, true);
}

} // namespace pelarn
