// The shared OpenGL texture of a picture, made on first use while the views' texture
// functions are installed (shared_texture_hooks) and deleted with its owner. Image
// textures and template planes hold one beside their pixels, so the pictures load
// and serve without a display.
#pragma once

namespace pelarn {

class lazy_shared_texture {
public:
    lazy_shared_texture() = default;
    lazy_shared_texture(const lazy_shared_texture&) = delete;
    lazy_shared_texture& operator=(const lazy_shared_texture&) = delete;
    ~lazy_shared_texture() { release(); }

    // The texture of the width x height RGB pixels (power-of-two sides); 0 without
    // installed hooks or when making it failed. One attempt per picture and view
    // generation, so a failing driver is not asked again at every redraw.
    unsigned int id(int width, int height, const unsigned char* rgb);
    // Deletes the texture; the next `id` makes a new one (for a new picture).
    void release();

private:
    unsigned int id_ = 0;
    unsigned int generation_ = 0;
    bool attempted_ = false;
};

} // namespace pelarn
