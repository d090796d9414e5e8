// The face of a material that the OpenGL model view draws faces with.
#pragma once
#include "core/color.h"

namespace pelarn {

class model_view_drawing;

// What a material asks of OpenGL for the faces that follow.
struct gl_material_settings {
    color_t<float> specular;
    float shininess = 0.0f;
    color_t<float> emission;
    color_t<float> ambient_diffuse;
    // The shared texture to draw with; 0 draws untextured.
    unsigned int texture_id = 0;
};

class model_view_material {
public:
    virtual ~model_view_material() = default;

    // Sets up the context for the faces that follow; textured is the view's option
    // to show textures.
    virtual void set_gl_material(model_view_drawing& drawing, bool textured) const = 0;
};

} // namespace pelarn
