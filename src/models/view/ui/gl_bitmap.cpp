#include "models/view/ui/gl_bitmap.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <GL/gl.h>
#include <wx/image.h>
#include <wx/log.h>

#include "models/view/ui/shared_gl_window.h"
#include "rendering/hdri.h"
#include "util/error.h"

// The framebuffer entry points of GL 3.0, which libGL exports; declared here because
// GL/gl.h declares them only when an earlier header asked for the prototypes.
extern "C" {
void glGenFramebuffers(GLsizei n, GLuint* framebuffers);
void glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers);
void glBindFramebuffer(GLenum target, GLuint framebuffer);
GLenum glCheckFramebufferStatus(GLenum target);
void glGenRenderbuffers(GLsizei n, GLuint* renderbuffers);
void glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers);
void glBindRenderbuffer(GLenum target, GLuint renderbuffer);
void glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height);
void glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer);
}

namespace pelarn {

namespace {

constexpr GLenum gl_bitmap_framebuffer = 0x8D40;       // GL_FRAMEBUFFER
constexpr GLenum gl_bitmap_renderbuffer = 0x8D41;      // GL_RENDERBUFFER
constexpr GLenum gl_bitmap_color_attachment = 0x8CE0;  // GL_COLOR_ATTACHMENT0
constexpr GLenum gl_bitmap_depth_stencil_attachment = 0x821A;
constexpr GLenum gl_bitmap_depth24_stencil8 = 0x88F0;
constexpr GLenum gl_bitmap_complete = 0x8CD5;
constexpr GLenum gl_bitmap_rgb8 = 0x8051;

// The framebuffer lives in the shared context, which no canvas draws its frames with:
// whichever canvas shows first, the bitmap finds its framebuffer there.
void gl_bitmap_make_context_current()
{
    if (!shared_gl_window::make_shared_context_current())
        PELARN_THROW(std::runtime_error, "no shown GL view for the offscreen bitmap");
}

} // namespace

gl_bitmap::gl_bitmap(int width, int height)
{
    gl_bitmap_make_context_current();
    resize(width, height);
}

gl_bitmap::~gl_bitmap()
{
    if (shared_gl_window::make_shared_context_current()) free_buffers();
}

void gl_bitmap::free_buffers()
{
    glBindFramebuffer(gl_bitmap_framebuffer, 0);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (color_buffer_) glDeleteRenderbuffers(1, &color_buffer_);
    if (depth_stencil_buffer_) glDeleteRenderbuffers(1, &depth_stencil_buffer_);
    framebuffer_ = color_buffer_ = depth_stencil_buffer_ = 0;
}

void gl_bitmap::resize(int width, int height)
{
    width = std::clamp(width, 0, max_size);
    height = std::clamp(height, 0, max_size);
    free_buffers();
    width_ = width;
    height_ = height;
    if (width == 0 || height == 0) return;  // no pixels: drawing shows nothing, save says "no image"
    glGenRenderbuffers(1, &color_buffer_);
    glBindRenderbuffer(gl_bitmap_renderbuffer, color_buffer_);
    glRenderbufferStorage(gl_bitmap_renderbuffer, gl_bitmap_rgb8, width, height);
    glGenRenderbuffers(1, &depth_stencil_buffer_);
    glBindRenderbuffer(gl_bitmap_renderbuffer, depth_stencil_buffer_);
    glRenderbufferStorage(gl_bitmap_renderbuffer, gl_bitmap_depth24_stencil8, width, height);
    glBindRenderbuffer(gl_bitmap_renderbuffer, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(gl_bitmap_framebuffer, framebuffer_);
    glFramebufferRenderbuffer(gl_bitmap_framebuffer, gl_bitmap_color_attachment, gl_bitmap_renderbuffer,
                              color_buffer_);
    glFramebufferRenderbuffer(gl_bitmap_framebuffer, gl_bitmap_depth_stencil_attachment, gl_bitmap_renderbuffer,
                              depth_stencil_buffer_);
    const GLenum status = glCheckFramebufferStatus(gl_bitmap_framebuffer);
    glBindFramebuffer(gl_bitmap_framebuffer, 0);
    if (status != gl_bitmap_complete) {
        free_buffers();
        PELARN_THROW(std::runtime_error, "incomplete offscreen framebuffer");
    }
}

void gl_bitmap::make_current()
{
    gl_bitmap_make_context_current();
    glBindFramebuffer(gl_bitmap_framebuffer, framebuffer_);
}

void gl_bitmap::set_viewport() { glViewport(0, 0, width_, height_); }

void gl_bitmap::release()
{
    if (shared_gl_window::shared_context()) glBindFramebuffer(gl_bitmap_framebuffer, 0);
}

void gl_bitmap::save(const std::string& file_name, int quality)
{
    if (!has_image()) PELARN_THROW(std::runtime_error, "no image");
    make_current();
    glFinish();
    std::vector<unsigned char> rows(static_cast<std::size_t>(width_) * height_ * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(gl_bitmap_color_attachment);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    release();
    wxImage image(width_, height_, false);
    unsigned char* out = image.GetData();
    const std::size_t stride = static_cast<std::size_t>(width_) * 3;
    // GL's row 0 is the bottom of the picture; the image's first row is its top.
    for (int y = 0; y < height_; ++y)
        std::copy_n(rows.data() + (height_ - 1 - y) * stride, stride, out + y * stride);
    // Through the program's one picture writer: the format follows the extension, and
    // the file is replaced only once the whole picture is written, so a failed save
    // (a full disk) leaves the file that was there as it was.
    save_picture(image, file_name, quality, "failed to save gl_bitmap '" + path_excerpt(file_name) + "'");
}

} // namespace pelarn
