#include "models/view/ui/shared_gl_window.h"

#include <algorithm>
#include <stdexcept>

#include <GL/gl.h>

#include "materials/shared_texture_hooks.h"
#include "util/error.h"

namespace pelarn {

namespace {

std::vector<shared_gl_window*>& shared_gl_windows()
{
    static std::vector<shared_gl_window*> list;
    return list;
}

unsigned long& shared_gl_context_generation()
{
    static unsigned long generation = 0;
    return generation;
}

wxGLContext*& shared_gl_context()
{
    static wxGLContext* context = nullptr;
    return context;
}

// The canvas the context was last made current on. A texture made or freed while that
// canvas draws its frame must not move the context to another canvas, or the rest of
// the frame would land there.
shared_gl_window*& shared_gl_last_current()
{
    static shared_gl_window* window = nullptr;
    return window;
}

wxGLAttributes shared_gl_attributes()
{
    wxGLAttributes a;
    a.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
    return a;
}

// The context made current on a canvas that can take it, for the texture calls.
void shared_gl_make_any_current()
{
    shared_gl_window* last = shared_gl_last_current();
    if (last && last->IsShownOnScreen()) return;
    shared_gl_window* w = shared_gl_window::current_shared_gl_window();
    if (!w) PELARN_THROW(std::logic_error, "no shared_gl_window instance exists");
    if (!w->make_current()) PELARN_THROW(std::logic_error, "no shown shared_gl_window to make current");
}

} // namespace

shared_gl_window::shared_gl_window(wxWindow* parent)
    : wxGLCanvas(parent, shared_gl_attributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE, "shared_gl_window")
{
    if (!shared_gl_context()) {
        shared_gl_context() = new wxGLContext(this);
        ++shared_gl_context_generation();
        // Image textures reach GL through these while a canvas (and so the context) exists.
        shared_texture_hooks::instance().install(&shared_gl_window::create_shared_texture,
                                                 &shared_gl_window::delete_shared_texture);
    }
    // A context of its own, sharing the shared context's objects: Mesa gives every
    // drawable its own buffers, and one context moved from canvas to canvas had them
    // made anew at each move (some 20 ms per 400x400 view, most of a four-view frame).
    context_ = new wxGLContext(this, shared_gl_context());
    shared_gl_windows().push_back(this);
    Bind(wxEVT_ERASE_BACKGROUND, &shared_gl_window::on_erase_background, this);
}

shared_gl_window::~shared_gl_window()
{
    auto& list = shared_gl_windows();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (shared_gl_last_current() == this) shared_gl_last_current() = nullptr;
    delete context_;
    context_ = nullptr;
    if (list.empty()) {
        shared_texture_hooks::instance().uninstall();
        delete shared_gl_context();
        shared_gl_context() = nullptr;
    }
}

bool shared_gl_window::make_current()
{
    if (!(context_ && IsShownOnScreen() && SetCurrent(*context_))) return false;
    shared_gl_last_current() = this;
    return true;
}

bool shared_gl_window::make_shared_context_current()
{
    shared_gl_window* w = current_shared_gl_window();
    if (!(w && shared_gl_context() && w->IsShownOnScreen() && w->SetCurrent(*shared_gl_context()))) return false;
    // A texture made while the shared context draws there keeps it current.
    shared_gl_last_current() = w;
    return true;
}

const std::vector<shared_gl_window*>& shared_gl_window::instances() { return shared_gl_windows(); }

wxGLContext* shared_gl_window::shared_context() { return shared_gl_context(); }
unsigned long shared_gl_window::context_generation() { return shared_gl_context_generation(); }

shared_gl_window* shared_gl_window::current_shared_gl_window()
{
    const auto& list = shared_gl_windows();
    for (shared_gl_window* w : list)
        if (w->IsShown() && w->GetParent() && w->GetParent()->IsShown()) return w;
    return list.empty() ? nullptr : list.front();
}

unsigned int shared_gl_window::create_shared_texture(int width, int height, const unsigned char* rgb)
{
    shared_gl_make_any_current();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are tightly packed: with the default alignment of 4, widths 1 and 2 would
    // read past the end of the pixels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return texture;
}

void shared_gl_window::set_texture_nearest_filter(unsigned int texture)
{
    if (shared_gl_windows().empty()) PELARN_THROW(std::logic_error, "no shared_gl_window instance exists");
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void shared_gl_window::set_enabled(unsigned int capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

void shared_gl_window::delete_shared_texture(unsigned int texture)
{
    if (texture == 0 || shared_gl_windows().empty()) return;
    shared_gl_window* last = shared_gl_last_current();
    if (!(last && last->IsShownOnScreen()) && !current_shared_gl_window()->make_current()) return;
    const GLuint name = texture;
    glDeleteTextures(1, &name);
}

int shared_gl_window::nearest_power_of_two(int size)
{
    if (size <= 0) PELARN_THROW(std::logic_error, "negative texture size");
    long long p = 1;
    while (p < size) p *= 2;
    return static_cast<int>(p - size < size - p / 2 ? p : p / 2);
}

} // namespace pelarn
