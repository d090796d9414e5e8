// The face of the models that the extrusion editor extrudes in three steps, between
// the opening and the closing of its history group.
#pragma once

namespace pelarn {

class extrusion_settings;

class extrudable {
public:
    virtual ~extrudable() = default;

    // False when the model refuses to extrude (a mesh bound to a skeleton): it then
    // holds no extrusion, and the editor neither moves nor ends one on it.
    virtual bool begin_extrude(const extrusion_settings& settings) = 0;
    virtual void move_extrusion(const extrusion_settings& settings) = 0;
    virtual void end_extrude(const extrusion_settings& settings) = 0;
};

} // namespace pelarn
