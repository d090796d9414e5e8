// The face of the models that the material list panel assigns a material to.
#pragma once

namespace pelarn {

class material;

class material_attachable {
public:
    virtual ~material_attachable() = default;

    // Gives the selected faces the material; null (no material chosen) changes
    // nothing, so a slip of the Apply button cannot strip materials.
    virtual void attach_material(material* m) = 0;
    // Takes the material away from the selected faces: the one way to clear it.
    virtual void release_material() = 0;
};

} // namespace pelarn
