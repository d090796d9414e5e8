// The face of the models that the material list panel assigns a material to.
#pragma once

namespace pelarn {

class material;

class material_attachable {
public:
    virtual ~material_attachable() = default;

    // Gives the selected faces the material; null (no material chosen) takes their
    // material away, as `release_material` does.
    virtual void attach_material(material* m) = 0;
    virtual void release_material() = 0;
};

} // namespace pelarn
