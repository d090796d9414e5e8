/*
 * Draws the uv layout of the selected models in a GL canvas and turns mouse and key input into uv
 * selection, panning, zooming and calls on the current uv editor. A left press picks through GL
 * selection records or software hit tests; the resulting click entries decide whether the press
 * starts a rubber band or permits an editor drag, and motion and release follow that choice. paint
 * serves both the visible frame and the picking pass, so what can be picked by GL is what is
 * drawn. While a rubber band is out, a kept copy of the frame is redrawn under it instead of the
 * whole scene, until Refresh marks that copy stale. Listeners on the document, the editor manager
 * and the texture list ask for repaints.
 */
#include "models/view/ui/uv_view_window.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <GL/gl.h>
#include <wx/dcclient.h>

#include "core/document.h"
#include "core/pelarn_config.h"
#include "materials/gl_texture.h"
#include "materials/material_lists.h"
#include "models/model.h"
#include "models/uv_editable.h"
#include "models/view/rect_region.h"
#include "models/view/ui/gl_bitmap.h"
#include "models/view/ui/gl_uv_view_drawing.h"
#include "uv_editors/uv_editor.h"
#include "uv_editors/uv_editor_manager.h"
#include "uv_editors/uv_operations.h"

// The framebuffer entry point, to draw into the window again whatever an offscreen
// pass left bound.
extern "C" void glBindFramebuffer(GLenum target, GLuint framebuffer);

namespace pelarn {

namespace {

// One buffer serves the picks of all uv windows. A pick that overflows enlarges it for good, so
// later picks start at the larger size. Since a resize can move the memory, paint hands its
// address to GL anew in each picking pass.
std::vector<GLuint>& uv_window_select_buffer()
{
    static std::vector<GLuint> buffer(uv_view_window::initial_select_buffer_size);
    return buffer;
}

// The lower bound of 1 keeps a configured 0 or negative range from making the pick area empty.
int uv_window_click_range() { return std::max(1, pelarn_config::instance().get_int("view.click_select_range", 8)); }

color_t<float> uv_window_color(const char* key, const color_t<float>& fallback)
{
    return pelarn_config::instance().get_color(key, fallback);
}

// Looked up anew at each use because the current tool can change between events. It can be null,
// so callers test it.
uv_editor* uv_window_editor() { return uv_editor_manager::instance().current(); }

// Built afresh on each call from the current model selection, descendants included. Models that
// are not uv_editable drop out through the cast, so drawing, picking and region selection here all
// work on the same set.
std::vector<uv_editable*> uv_window_editables()
{
    std::vector<uv_editable*> list;
    for (model* m : model::selections_with_descendants())
        if (auto* e = dynamic_cast<uv_editable*>(m)) list.push_back(e);
    return list;
}

// 255 is the highest value an 8-bit stencil holds. paint sets GL_REPLACE as the stencil operation
// for fragments that pass, so drawing writes its reference values over this start value.
void uv_window_clear()
{
    const color_t<float> back = uv_window_color("color.back_ground", color_t<float>(0.6f, 0.6f, 0.6f));
    glClearColor(back.r, back.g, back.b, 1.0f);
    glClearStencil(255);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The multiples k * s strictly between lo and hi, by integer index; none when they
// would lie closer than a pixel (`pixels_per_step` below 1).
template <class F>
void uv_window_grid_lines(double lo, double hi, double s, double pixels_per_step, F line)
{
    // The negated comparisons also reject NaN, for which a plain "s <= 0" would be false and let
    // the loop run. The one-pixel minimum bounds the number of lines by the pixels the range
    // covers.
    if (!(s > 0.0) || !(pixels_per_step >= 1.0) || !std::isfinite(lo) || !std::isfinite(hi)) return;
    // For lo = -0.3, hi = 1.2 and s = 0.5, floor(-0.6) gives k = -1. Since -0.5 is not above lo, k
    // moves to 0, and the lines fall at 0, 0.5 and 1.0; 1.5 ends the loop. Multiplying k by s each
    // time avoids the rounding error that repeated adding would build up.
    long long k = static_cast<long long>(std::floor(lo / s));
    while (k * s <= lo) ++k;
    for (; k * s < hi; ++k) line(k * s);
}

} // namespace

// Connects the window to its input events and to the sources whose changes it shows. The
// connections capture this, so they are kept in connections_ and cut first in the destructor.
uv_view_window::uv_view_window(wxWindow* parent) : shared_gl_window(parent)
{
    Bind(wxEVT_PAINT, &uv_view_window::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &uv_view_window::on_mouse_down, this);
    Bind(wxEVT_RIGHT_DOWN, &uv_view_window::on_mouse_down, this);
    Bind(wxEVT_MIDDLE_DOWN, &uv_view_window::on_mouse_down, this);
    Bind(wxEVT_LEFT_UP, &uv_view_window::on_mouse_up, this);
    Bind(wxEVT_RIGHT_UP, &uv_view_window::on_mouse_up, this);
    Bind(wxEVT_MIDDLE_UP, &uv_view_window::on_mouse_up, this);
    Bind(wxEVT_MOTION, &uv_view_window::on_motion, this);
    Bind(wxEVT_MOUSEWHEEL, &uv_view_window::on_mouse_wheel, this);
    // wx expects a window that captures the mouse to handle the loss of the capture; here it also
    // ends whatever drag was under way.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &uv_view_window::on_capture_lost, this);
    Bind(wxEVT_KEY_DOWN, &uv_view_window::on_key_down, this);
    Bind(wxEVT_LEFT_DCLICK, &uv_view_window::on_left_double_click, this);
    connections_.add(property_changed.connect([this](const property_event_args& e) { on_own_property(e); }));
    connections_.add(
        document::instance().data_list_changed.connect([this](const collection_changed_args<document_data*>&) {
            Refresh(true);
        }));
    connections_.add(document::instance().data_property_changed.connect([this](const property_event_args& e) {
        if (e.matches("uv_position") || e.matches("uv_selection") || e.matches("select") ||
            e.matches("element_selection"))
            Refresh(true);
    }));
    connections_.add(uv_editor_manager::instance().property_changed.connect(
        [this](const property_event_args& e) { on_manager_property(e); }));
    // The texture list may be absent, in which case the view gets no texture listeners. The lookup
    // is made once, here.
    if (texture_source_list* textures = find_texture_source_list()) {
        connections_.add(textures->collection_changed.connect(
            [this](const collection_changed_args<texture_source*>& e) { on_texture_list_changed(e); }));
        connections_.add(textures->element_property_changed.connect(
            [this](const property_event_args& e) { on_texture_property(e); }));
    }
}

// Listeners go first, so that ending the drag below cannot call back into a window being
// destroyed. The band texture is freed while this canvas is still registered, since the base
// destructor runs later; texture 0, when no band was ever drawn, is ignored. Exceptions from the
// tool are swallowed because one leaving a destructor would terminate the program.
uv_view_window::~uv_view_window()
{
    connections_.disconnect_all();
    shared_gl_window::delete_shared_texture(band_base_texture_);
    // A drag cut short by the window's end still closes its tool's transaction.
    if (drag_editor_) {
        uv_editor* e = drag_editor_;
        drag_editor_ = nullptr;
        try {
            e->on_drag_end(*this);
        } catch (...) {
        }
    }
}

int uv_view_window::client_width() const { return GetClientSize().x; }
int uv_view_window::client_height() const { return GetClientSize().y; }

int uv_view_window::select_buffer_size() { return static_cast<int>(uv_window_select_buffer().size()); }

// With now set, the frame is drawn before the call returns. Otherwise a paint event is requested,
// and the overridden Refresh also drops the frame kept for the rubber band.
void uv_view_window::refresh(bool now)
{
    if (now)
        paint_now();
    else
        Refresh(true);
}

// --- listeners ---

void uv_view_window::on_own_property(const property_event_args& e)
{
    // A moved center is painted at once, while the settings below wait for the next paint event,
    // where several changes merge into one frame. With a rubber band out, this full paint also
    // renews the kept frame.
    if (e.matches("center")) {
        paint_now();
        return;
    }
    for (const char* name : {"uv_per_pixel", "handle_shown", "grid_shown", "back_texture_shown", "back_texture",
                             "hide_unselected_faces"}) {
        if (e.name() == name) {
            Refresh(true);
            return;
        }
    }
}

// The manager already names the new tool when this runs, so the drag is ended through
// drag_editor_, which still holds the tool that began it. Further motion of the same press then
// does nothing, because end_editor_drag withdraws the permission to drag.
void uv_view_window::on_manager_property(const property_event_args& e)
{
    // A tool switched in the middle of a drag (a start key) ends that drag first.
    if (e.matches("current") && drag_editor_) end_editor_drag();
    Refresh(true);
}

// Stops showing a texture that leaves the list, so the view does not go on using it as its
// background. An item that is not a gl_texture casts to null and cannot match, since a null
// back_texture was skipped just before.
void uv_view_window::on_texture_list_changed(const collection_changed_args<texture_source*>& e)
{
    for (const auto& change : e.changes()) {
        if (!change.is_removal() || !back_texture()) continue;
        if (dynamic_cast<gl_texture*>(change.item) == back_texture()) set_back_texture(nullptr);
    }
}

void uv_view_window::on_texture_property(const property_event_args& e)
{
    if (e.matches("select")) {
        // The first selected texture in list order becomes the background. It stays null, which
        // clears the background, when nothing is selected, when there is no list, or when that
        // first one is not a gl_texture.
        gl_texture* shown = nullptr;
        if (texture_source_list* textures = find_texture_source_list()) {
            for (int i = 0; i < textures->size(); ++i) {
                if (!textures->at(i)->select()) continue;
                shown = dynamic_cast<gl_texture*>(textures->at(i));
                break;
            }
        }
        set_back_texture(shown);
    }
    Refresh(true);
}

// --- drawing ---

void uv_view_window::on_paint(wxPaintEvent&)
{
    // wx needs a wxPaintDC made in the paint handler even though GL does the drawing; without it
    // the damaged area is not marked as repainted and paint events can keep coming.
    wxPaintDC dc(this);
    paint_now();
}

void uv_view_window::paint_now()
{
    gl_uv_view_drawing d(*this);
    paint(d);
}

// Draws one pass through d. A picking pass returns the number of hit records, negative when they
// overflowed the buffer; a visible frame returns 0, as does a hidden or empty window or one whose
// context cannot be made current.
int uv_view_window::paint(gl_uv_view_drawing& d)
{
    if (!IsShown() || !GetParent() || !GetParent()->IsShown()) return 0;
    const int w = client_width(), h = client_height();
    if (w <= 0 || h <= 0) return 0;
    // A texture made on first use makes the context current on some canvas: before
    // this view takes it, so the frame is drawn here.
    const unsigned int background = back_texture_shown() && back_texture() ? back_texture()->gl_texture_id() : 0;
    if (!make_current()) return 0;
    glBindFramebuffer(0x8D40 /* GL_FRAMEBUFFER */, 0);
    const bool picking = d.is_picking();

    glEnable(GL_NORMALIZE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, w, h);
    d.apply_projection();
    auto& buffer = uv_window_select_buffer();
    // GL demands this order: the buffer must be set before GL_SELECT is entered, and glInitNames
    // is ignored outside that mode. In select mode no pixels change, so the drawing below leaves
    // the shown picture alone.
    if (picking) {
        glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
        glRenderMode(GL_SELECT);
        glInitNames();
    }
    uv_window_clear();
    if (background != 0) {
        d.reset();
        draw_background(d, background);
    }
    d.reset();
    draw_grid(d);
    if (uv_editor* editor = uv_window_editor()) {
        d.reset();
        editor->draw(d);
        // A tool may leave its last primitive open. It is closed here, because most GL calls are
        // invalid between glBegin and glEnd.
        if (d.in_primitive()) d.end();
    }
    draw_meshes(d);
    if (rubber_band_active_) {
        // Copied after everything else is drawn but before the band, so the kept frame holds no
        // old band that a later move would leave behind.
        if (!picking) keep_band_base(w, h);
        d.reset();
        draw_rubber_band(d);
    }
    if (d.in_primitive()) d.end();
    // Leaving select mode is what yields the record count. A picking pass returns before
    // SwapBuffers, as it has drawn nothing to show.
    if (picking) return glRenderMode(GL_RENDER);
    SwapBuffers();
    return 0;
}

// Overrides the window's Refresh so that a request for a repaint also invalidates the kept frame.
// Otherwise paint_band_move would go on showing the scene as it was before the change.
void uv_view_window::Refresh(bool erase_background, const wxRect* rect)
{
    band_base_valid_ = false;
    shared_gl_window::Refresh(erase_background, rect);
}

// Copies the finished back buffer into a texture. This has to happen before SwapBuffers, after
// which the back buffer's content is undefined. Storage is made anew when the size changes and
// otherwise reused; the sizes zeroed for a new texture force the first allocation, as w and h are
// above 0 here.
void uv_view_window::keep_band_base(int w, int h)
{
    if (band_base_texture_ == 0) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        band_base_texture_ = texture;
        band_base_width_ = band_base_height_ = 0;
    }
    glBindTexture(GL_TEXTURE_2D, band_base_texture_);
    glReadBuffer(GL_BACK);
    if (w != band_base_width_ || h != band_base_height_) {
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 0, 0, w, h, 0);
        // One texel per pixel, read back exactly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Needed for more than sharpness: GL's default minifying filter wants mipmaps, and without
        // them the texture counts as incomplete and would not be drawn.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        band_base_width_ = w;
        band_base_height_ = h;
    } else {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    band_base_valid_ = true;
}

// Redraws just the kept frame and the band at its new place, so the cost of a move does not grow
// with the meshes. If the frame is stale, the window has another size or no band is active, it
// falls back to paint_now, which keeps a new frame when the band is active.
void uv_view_window::paint_band_move()
{
    const int w = client_width(), h = client_height();
    if (!band_base_valid_ || !rubber_band_active_ || w != band_base_width_ || h != band_base_height_ ||
        !IsShown() || !GetParent() || !GetParent()->IsShown()) {
        paint_now();
        return;
    }
    if (!make_current()) return;
    glBindFramebuffer(0x8D40 /* GL_FRAMEBUFFER */, 0);
    gl_uv_view_drawing d(*this);
    glViewport(0, 0, w, h);
    // The kept frame, texel for pixel, with nothing blended or tested.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with the origin at the lower left, matching the copy taken from the back
    // buffer, so each texel lands on the pixel it came from.
    glOrtho(0.0, w, 0.0, h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, band_base_texture_);
    // GL_REPLACE takes the texel colour alone; the default GL_MODULATE, put back after the quad,
    // would tint the picture with whatever colour was last set.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(static_cast<float>(w), 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(static_cast<float>(w), static_cast<float>(h));
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, static_cast<float>(h));
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    // The band's state as a whole frame gives it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glClearStencil(255);
    glClear(GL_STENCIL_BUFFER_BIT);
    d.apply_projection();
    d.reset();
    draw_rubber_band(d);
    if (d.in_primitive()) d.end();
    SwapBuffers();
}

// Each corner's uv is also its texture coordinate, so the image spans 0 to 1 in both directions
// and lines up with the uvs drawn over it. White leaves the texel colours unchanged under
// GL_MODULATE. The coordinate is set before the vertex because GL attaches the current one when
// the vertex arrives.
void uv_view_window::draw_background(gl_uv_view_drawing& d, unsigned int texture)
{
    d.enable_texture(true);
    d.bind_texture(texture);
    d.set_layer(uv_view_drawing::default_layer);
    d.set_color(color_t<float>(1.0f, 1.0f, 1.0f));
    const uv lo = visible_min(), hi = visible_max();
    d.begin(uv_view_drawing::quads);
    for (const uv& corner : {lo, uv(hi.u, lo.v), hi, uv(lo.u, hi.v)}) {
        glTexCoord2f(corner.u, corner.v);
        d.vertex(corner);
    }
    d.end();
    d.enable_texture(false);
}

void uv_view_window::draw_grid(gl_uv_view_drawing& d)
{
    d.set_color(uv_window_color("color.grid", color_t<float>(0.7f, 0.7f, 0.7f)));
    d.set_layer(uv_view_drawing::default_layer);
    const uv lo = visible_min(), hi = visible_max();
    const double pixel = uv_per_pixel();
    d.begin(uv_view_drawing::lines);
    // Pass 0 draws the fine grid at alpha 0.4 and is skipped when the grid is hidden. Pass 1 draws
    // the whole-number lines at full alpha either way, marking the borders of the texture tiles.
    // With a spacing of 0.1 and 0.002 uv per pixel, fine lines are 50 pixels apart; below one
    // pixel they are left out.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0 && !grid_shown()) continue;
        const double s = pass == 0 ? grid_spacing() : 1.0;
        d.set_alpha(pass == 0 ? 0.4f : 1.0f);
        uv_window_grid_lines(lo.u, hi.u, s, s / pixel, [&](double u) {
            d.vertex(uv(static_cast<float>(u), lo.v));
            d.vertex(uv(static_cast<float>(u), hi.v));
        });
        uv_window_grid_lines(lo.v, hi.v, s, s / pixel, [&](double v) {
            d.vertex(uv(lo.u, static_cast<float>(v)));
            d.vertex(uv(hi.u, static_cast<float>(v)));
        });
    }
    d.set_alpha(1.0f);
    d.set_color(color_t<float>(1.0f, 0.0f, 0.0f));
    // The axes come after both passes: v = 0 in red, then u = 0 in green.
    d.vertex(uv(lo.u, 0.0f));
    d.vertex(uv(hi.u, 0.0f));
    d.set_color(color_t<float>(0.0f, 1.0f, 0.0f));
    d.vertex(uv(0.0f, lo.v));
    d.vertex(uv(0.0f, hi.v));
    d.end();
}

void uv_view_window::draw_meshes(gl_uv_view_drawing& d)
{
    for (uv_editable* e : uv_window_editables()) {
        d.reset();
        e->draw_uvs(d);
        if (d.in_primitive()) d.end();
    }
}

// Works in window pixels, so the band keeps to the mouse whatever the zoom. The added 0.5 puts the
// lines on pixel centres, where rasterizing does not waver between neighbouring pixels.
void uv_view_window::draw_rubber_band(gl_uv_view_drawing& d)
{
    d.set_pixel_mode(true);
    d.set_layer(uv_view_drawing::handle_layer);
    d.set_color(uv_window_color("color.editor_drawing", color_t<float>(0.0f, 1.0f, 1.0f)));
    const screen_point a = tracker().start, b = tracker().current;
    d.begin(uv_view_drawing::line_loop);
    for (const screen_point& p : {a, screen_point(a.x, b.y), b, screen_point(b.x, a.y)})
        d.vertex(uv(p.x + 0.5f, p.y + 0.5f));
    d.end();
    d.set_pixel_mode(false);
}

// Draws the selected models' uvs, without background, grid or tool, into the bitmap instead of the
// window. The bitmap is bound first and released last, and glFlush hands the drawing to GL before
// the release.
void uv_view_window::render_uv_image(gl_bitmap& bitmap, const uv& lo, const uv& hi)
{
    bitmap.make_current();
    bitmap.set_viewport();
    // The range's ends fall on the centres of the first and the last pixel columns
    // and rows: on the image's edges themselves, a line there would be drawn on one
    // side only or not at all, and a layout that fills the range loses its outline.
    const auto half_pixel = [](float from, float to, int pixels) {
        // For a range 0 to 1 on 101 pixels this gives 1 / 100 / 2 = 0.005. The view then spans
        // -0.005 to 1.005, or 0.01 per pixel, and the first and last pixel centres fall on 0 and
        // 1. A single pixel gets no margin, which also avoids dividing by zero.
        return pixels > 1 ? (to - from) / static_cast<float>(pixels - 1) / 2.0f : 0.0f;
    };
    const float du = half_pixel(lo.u, hi.u, bitmap.width());
    const float dv = half_pixel(lo.v, hi.v, bitmap.height());
    gl_uv_view_drawing d(*this, uv(lo.u - du, lo.v - dv), uv(hi.u + du, hi.v + dv), bitmap.width(), bitmap.height());
    d.apply_projection();
    glDisable(GL_DEPTH_TEST);
    uv_window_clear();
    draw_meshes(d);
    glFlush();
    bitmap.release();
}

// --- picking ---

void uv_view_window::pick(const screen_point& point, bool add)
{
    if (do_hittest_by_opengl())
        pick_by_opengl(point);
    else
        pick_by_software(point);
    apply_click_rules(add);
}

// Fills the click entries from a GL picking pass, one entry per object, with only the hits on the
// lowest layer. An overflow repeats the whole pass with a buffer four times as large; at the size
// limit the pick gives up and leaves no entries.
void uv_view_window::pick_by_opengl(const screen_point& point)
{
    click_entries().clear();
    auto& buffer = uv_window_select_buffer();
    for (;;) {
        gl_uv_view_drawing d(*this, point, uv_window_click_range());
        const int records = paint(d);
        if (records < 0) {
            // The records did not fit (a press on a stack of unified uvs): grow and pick again.
            if (static_cast<int>(buffer.size()) >= max_select_buffer_size) return;
            buffer.resize(buffer.size() * 4);
            continue;
        }
        int lowest = uv_view_click_info::no_layer;
        std::size_t at = 0;
        std::vector<std::size_t> starts;
        for (int r = 0; r < records; ++r) {
            // A record is a name count, two depths and the names. Thus 3, z, z, 2, 17, 5 means
            // layer 2, object 17, element 5, and the next record starts 6 places on. Both checks
            // keep the walk inside the buffer. Records with another count, such as 0 for
            // primitives drawn without names, are stepped over.
            if (at + 3 > buffer.size()) break;
            const GLuint names = buffer[at];
            if (at + 3 + names > buffer.size()) break;
            if (names == 3) {
                starts.push_back(at);
                lowest = std::min(lowest, static_cast<int>(buffer[at + 3]));
            }
            at += 3 + names;
        }
        // Gathers the ids per object, since one object can yield many records. The map orders
        // entries by pointer value, so their order says nothing about drawing order.
        std::map<object*, uv_view_click_info> found;
        for (std::size_t s : starts) {
            if (static_cast<int>(buffer[s + 3]) != lowest) continue;
            object* o = d.object_of_id(static_cast<int>(buffer[s + 4]));
            auto it = found.find(o);
            if (it == found.end()) it = found.emplace(o, uv_view_click_info(o, uv_view_click_info::no_layer)).first;
            it->second.add_id(static_cast<int>(buffer[s + 5]));
        }
        for (auto& entry : found) {
            entry.second.freeze();
            click_entries().push_back(entry.second);
        }
        return;
    }
}

// Fills the same click entries by asking the current tool and each selected uv mesh. Being asked
// first gives the tool's handle no precedence: only the lowest layer counts, and hits sharing it
// are all kept. scratch can be reused because push_back stores a copy.
void uv_view_window::pick_by_software(const screen_point& point)
{
    click_entries().clear();
    const int range = uv_window_click_range();
    std::vector<uv_view_click_info> collected;
    uv_view_click_info scratch;
    if (uv_editor* editor = uv_window_editor())
        if (editor->hit_test_handle(point, range, *this, scratch)) collected.push_back(scratch);
    for (uv_editable* e : uv_window_editables())
        if (e->hit_test_uv(point, range, *this, scratch)) collected.push_back(scratch);
    int lowest = uv_view_click_info::no_layer;
    for (const auto& c : collected) lowest = std::min(lowest, c.layer());
    for (const auto& c : collected)
        if (c.layer() == lowest) click_entries().push_back(c);
}

// Turns the click entries into a new uv selection. An empty hit clears the selection unless add is
// set; with add, each hit uv is toggled; without it, the hits replace the selection unless all the
// uvs hit were already selected.
void uv_view_window::apply_click_rules(bool add)
{
    // The uv ids the rules act on: all of them, or the first alone when separating.
    std::vector<std::pair<uv_editable*, int>> hits;
    for (const uv_view_click_info& e : click_entries()) {
        auto* editable = dynamic_cast<uv_editable*>(e.clicked());
        if (!editable) continue;
        for (int id : e.ids()) {
            hits.emplace_back(editable, id);
            if (select_separating()) break;
        }
        // The inner break leaves only the id loop; this one stops the entries too, so that
        // separating yields a single uv across all objects.
        if (select_separating() && !hits.empty()) break;
    }
    if (click_entries().empty()) {
        if (!add) select_all_uv(false);
        return;
    }
    if (add) {
        for (const auto& h : hits) h.first->select_uv(h.second, !h.first->is_uv_selected(h.second));
        return;
    }
    // A press on the selection keeps it, so that a drag moves all of it; a press on
    // a handle (no uvs among the entries) changes nothing either.
    bool all_selected = true;
    // Looks at all ids, even when separating. If 4 and 9 were hit and only 4 is selected, the
    // selection is cleared and then 4 alone is selected again.
    for (const uv_view_click_info& e : click_entries()) {
        auto* editable = dynamic_cast<uv_editable*>(e.clicked());
        if (!editable) continue;
        for (int id : e.ids())
            if (!editable->is_uv_selected(id)) all_selected = false;
    }
    if (all_selected) return;
    select_all_uv(false);
    for (const auto& h : hits) h.first->select_uv(h.second, true);
}

// Applies state to the uvs inside the region for each selected mesh: true selects them, false
// deselects them.
void uv_view_window::select_in_region(const selection_region& region, bool state)
{
    for (uv_editable* e : uv_window_editables()) e->select_uvs_in_region(region, *this, state);
}

// --- input ---

void uv_view_window::on_mouse_down(wxMouseEvent& e)
{
    SetFocus();
    set_held_modifiers(mouse_drag_tracker::modifiers_of(e));
    mouse_drag_tracker& t = tracker();
    t.on_button_down(this, e);
    // An exact comparison: a left press while another button is held neither picks nor starts a
    // band.
    if (t.buttons == mouse_drag_tracker::left_pressed) {
        const int mods = t.modifiers;
        const bool add = (mods & (mouse_drag_tracker::shift_key | mouse_drag_tracker::ctrl_key)) != 0;
        click_entries().clear();
        // Alt on its own skips the pick and clears the selection, so a rubber band can start even
        // on top of a uv. Alt together with another modifier picks as usual.
        if (mods != mouse_drag_tracker::alt_key) {
            pick(t.start, add);
            if (uv_editor* editor = uv_window_editor()) editor->on_left_down(click_entries(), *this);
        } else {
            select_all_uv(false);
        }
        // A left press leads to either a band or a tool drag, not both. The tool's on_left_down
        // has run by now, so the entries are read as it left them.
        rubber_band_active_ = mods == mouse_drag_tracker::alt_key || click_entries().empty();
        editor_drag_allowed_ = !rubber_band_active_;
    }
    Refresh(true);
}

void uv_view_window::on_motion(wxMouseEvent& e)
{
    set_cursor_pos(pixel_to_uv(screen_point(e.GetX(), e.GetY())));
    set_held_modifiers(mouse_drag_tracker::modifiers_of(e));
    mouse_drag_tracker& t = tracker();
    // Read before the tracker takes the event, since the change into left_dragging is what
    // separates on_drag_begin from on_drag. The motion that starts the drag calls only the former.
    const bool was_left_dragging = (t.buttons & mouse_drag_tracker::left_dragging) != 0;
    if (!t.on_motion(e)) return;
    if (rubber_band_active_) {
        paint_band_move();
        return;
    }
    if (t.buttons & (mouse_drag_tracker::right_dragging | mouse_drag_tracker::middle_dragging)) {
        pan();
        return;
    }
    // Tests for left dragging alone, so the tool gets no moves while a further button is down.
    if (t.buttons != mouse_drag_tracker::left_dragging || !editor_drag_allowed_) return;
    if (!was_left_dragging) {
        drag_editor_ = uv_window_editor();
        if (drag_editor_) drag_editor_->on_drag_begin(*this);
    } else if (drag_editor_) {
        drag_editor_->on_drag(*this);
    }
    paint_now();
}

// Clears both fields before calling the tool, so that a tool change set off by on_drag_end finds
// no drag and cannot end it a second time. Does nothing more when no tool was dragging.
void uv_view_window::end_editor_drag()
{
    editor_drag_allowed_ = false;
    uv_editor* e = drag_editor_;
    drag_editor_ = nullptr;
    if (e) e->on_drag_end(*this);
}

void uv_view_window::on_mouse_up(wxMouseEvent& e)
{
    mouse_drag_tracker& t = tracker();
    const int mods = t.modifiers;
    const bool was_dragging = t.on_button_up(this, e);
    if (!e.LeftUp()) {
        if (!was_dragging && t.buttons == 0)
            if (uv_editor* editor = uv_window_editor()) editor->on_right_click(*this);
        return;
    }
    if (rubber_band_active_) {
        rubber_band_active_ = false;
        // A plain or Alt band selects what it covers, after the press cleared the old selection.
        // With Shift or Ctrl the press on empty space kept the selection, and the band takes its
        // uvs out of it.
        select_in_region(rect_region(t.start, t.current),
                         !(mods & (mouse_drag_tracker::shift_key | mouse_drag_tracker::ctrl_key)));
    } else if (was_dragging && editor_drag_allowed_) {
        end_editor_drag();
    }
    editor_drag_allowed_ = false;
    click_entries().clear();
    Refresh(true);
}

void uv_view_window::on_capture_lost(wxMouseCaptureLostEvent&)
{
    // Another window took the mouse (a dialog, a window manager grab): the drag ends
    // as a release would end it, and the rubber band is dropped without selecting.
    if (drag_editor_) end_editor_drag();
    editor_drag_allowed_ = false;
    rubber_band_active_ = false;
    // Reset only after the tool's on_drag_end, so the tracker still holds the drag while the tool
    // finishes.
    tracker().reset(this);
    click_entries().clear();
    Refresh(true);
}

void uv_view_window::on_mouse_wheel(wxMouseEvent& e)
{
    // GTK3 reports horizontal and fractional (zero) rotations: neither zooms.
    if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelRotation() == 0) return;
    zoom_by_wheel(e.GetWheelRotation());
}

// The event is not skipped here, so whether the key travels on is left to the tool.
void uv_view_window::on_key_down(wxKeyEvent& e)
{
    if (uv_editor* editor = uv_window_editor()) editor->on_key_down(*this, e);
}

// wx sends this event in place of the second left press, so on_mouse_down does not run for it and
// no pick is made.
void uv_view_window::on_left_double_click(wxMouseEvent&)
{
    if (uv_editor* editor = uv_window_editor()) editor->on_double_click(*this);
}

} // namespace pelarn
