// The face of a texture source that the OpenGL views draw with: sources that have
// a picture give the name of its shared OpenGL texture.
#pragma once

namespace pelarn {

class gl_texture {
public:
    virtual ~gl_texture() = default;

    // The shared OpenGL texture name; 0 when there is none. Asked only while an
    // OpenGL view exists, on the GUI thread.
    virtual unsigned int gl_texture_id() const = 0;
};

} // namespace pelarn
