// The face of the models that the material list panel assigns a material to.
#pragma once

namespace pelarn {

class material;

class material_attachable {
public:
    virtual ~material_attachable() = default;

    // Null releases the material.
    virtual void attach_material(material* m) = 0;
};

} // namespace pelarn
