// The OpenGL canvas every 3D model view and the UV view derive from. All canvases
// share the GL objects of one shared context, so a texture or buffer made once
// (material images, template-plane images, the UV background, kept vertex records)
// binds in every view.
//
// The shared context is made with the first canvas and freed with the last one, before
// wx shuts down. Each canvas draws with a context of its own in the shared context's
// share group (its state, framebuffer objects and selection buffer are its own) and
// makes it current on itself with `make_current`, which fails on a canvas that is not
// shown yet; texture calls use the first shown canvas and throw when there is none to
// make current, rather than loading into no context.
// Pixel format: RGBA, double buffered, depth 24, stencil 8 (what Mesa offers; the
// model view's layers need the stencil).
#pragma once
#include <vector>

#include <wx/glcanvas.h>

namespace pelarn {

class shared_gl_window : public wxGLCanvas {
public:
    explicit shared_gl_window(wxWindow* parent);
    shared_gl_window(const shared_gl_window&) = delete;
    shared_gl_window& operator=(const shared_gl_window&) = delete;
    ~shared_gl_window() override;

    // Makes this canvas's own context current on it; false when it cannot be (the
    // canvas is not shown).
    bool make_current();
    // Makes the shared context itself current on the first shown canvas, for objects
    // that are not shared between contexts (the offscreen bitmap's framebuffer); false
    // when no canvas is shown.
    static bool make_shared_context_current();

    static const std::vector<shared_gl_window*>& instances();
    // The first canvas that is shown with a shown parent; else the first; else null.
    static shared_gl_window* current_shared_gl_window();
    static wxGLContext* shared_context();
    // Counts the contexts made: GL objects of an earlier count died with their context.
    static unsigned long context_generation();

    // Loads tightly packed 8-bit RGB rows as a new texture; std::logic_error when no
    // canvas exists or none can make the context current.
    static unsigned int create_shared_texture(int width, int height, const unsigned char* rgb);
    static void set_texture_nearest_filter(unsigned int texture);
    // glEnable or glDisable of a GL capability.
    static void set_enabled(unsigned int capability, bool on);
    // Texture 0, and any texture after the last canvas is gone, is ignored.
    static void delete_shared_texture(unsigned int texture);
    // The power of two nearest to size (a tie gives the smaller); std::logic_error
    // "negative texture size" for size <= 0.
    static int nearest_power_of_two(int size);

private:
    void on_erase_background(wxEraseEvent&) {}

    wxGLContext* context_ = nullptr;
};

} // namespace pelarn
