// An OpenGL drawing surface in memory: a width x height RGB picture with depth and
// stencil, drawn with the views' shared context and saved as an image file.
//
// It is a framebuffer object of the shared context, not a context of its own: a
// second context (OSMesa) beside the on-screen canvases loses its drawing or takes
// over theirs. `make_current` binds it; `save` and the destructor bind the window's
// framebuffer back, so the views draw to the screen after an offscreen pass. It needs
// a shown GL view to make the context current.
#pragma once
#include <string>

namespace pelarn {

class gl_bitmap {
public:
    static constexpr int max_size = 2048;

    // Each side clamped to 0..2048; std::runtime_error when no GL view can make the
    // context current or the framebuffer is incomplete.
    gl_bitmap(int width, int height);
    gl_bitmap(const gl_bitmap&) = delete;
    gl_bitmap& operator=(const gl_bitmap&) = delete;
    virtual ~gl_bitmap();

    int width() const { return width_; }
    int height() const { return height_; }
    bool has_image() const { return framebuffer_ != 0; }

    // Makes the shared context current and directs drawing into the bitmap.
    void make_current();
    void set_viewport();
    // Drawing goes to the window again.
    void release();
    // The picture, top row first, to a file whose extension names its format;
    // a quality >= 0 is passed to the JPEG writer. std::runtime_error "no image" for
    // a bitmap of no pixels, "failed to save gl_bitmap '<name>'" when writing fails.
    void save(const std::string& file_name, int quality);

private:
    void resize(int width, int height);
    void free_buffers();

    int width_ = 0;
    int height_ = 0;
    unsigned int framebuffer_ = 0;
    unsigned int color_buffer_ = 0;
    unsigned int depth_stencil_buffer_ = 0;
};

} // namespace pelarn
