// The face of the models that the extrusion editor extrudes in three steps, between
// the opening and the closing of its history group.
#pragma once

namespace pelarn {

class extrusion_editor;

class extrudable {
public:
    virtual ~extrudable() = default;

    virtual void begin_extrude(const extrusion_editor& editor) = 0;
    virtual void move_extrusion(const extrusion_editor& editor) = 0;
    virtual void end_extrude(const extrusion_editor& editor) = 0;
};

} // namespace pelarn
