/*
 * Draws a model view with OpenGL, picks what lies under the mouse and turns mouse input into
 * selection, editor drags and camera moves. Paint events, direct redraws and GL picking go through
 * render, told apart by the drawing object passed in. All views share one state: the list of
 * views, the current one, the handler flag, the drawing hold and the select buffer. Handlers that
 * select, drag or zoom work inside a view_handler_scope, in which render refuses frames but still
 * picks, and refresh every view once the scope has ended.
 */
#include "models/view/ui/model_view_window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include <GL/gl.h>
#include <wx/dcclient.h>

#include "core/document.h"
#include "core/document_data.h"
#include "core/pelarn_config.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/region_selection.h"
#include "models/ancestor_visibility.h"
#include "models/default_model_view_light.h"
#include "models/model.h"
#include "models/model_selection_operations.h"
#include "models/root_model.h"
#include "models/model_view_camera.h"
#include "models/model_view_light.h"
#include "models/view/model_view_click_info.h"
#include "models/view/rect_region.h"
#include "models/view/ui/gl_model_view_drawing.h"
#include "models/view/ui/model_view_gl.h"

// The framebuffer entry point, to draw into the window again whatever an offscreen
// pass left bound.
extern "C" void glBindFramebuffer(GLenum target, GLuint framebuffer);

namespace pelarn {

namespace {

// The pointers do not own the views: a view enters itself in its constructor and takes itself out
// of both lists in its destructor.
struct model_view_window_state {
    std::vector<model_view_window*> views;
    model_view_window* current = nullptr;
    // While set, render returns at once unless it is picking, so the property changes a handler
    // makes do not each draw a frame.
    bool in_handler = false;
    // While true the views draw nothing; the ones asked to draw are kept to be
    // repainted once at the release.
    bool drawing_held = false;
    std::vector<model_view_window*> missed;
    // Holds GL's selection records. hit_test_by_opengl enlarges it when they do not fit, and it
    // keeps the new size for later picks.
    std::vector<GLuint> select_buffer = std::vector<GLuint>(model_view_window::initial_select_buffer_size);
};

model_view_window_state& view_windows()
{
    static model_view_window_state s;
    return s;
}

// Sets the class-wide handler flag for its lifetime.
struct view_handler_scope {
    view_handler_scope() { view_windows().in_handler = true; }
    ~view_handler_scope() { view_windows().in_handler = false; }
    view_handler_scope(const view_handler_scope&) = delete;
    view_handler_scope& operator=(const view_handler_scope&) = delete;
};

// Both hit tests take their range from here, so a click reaches equally far whichever one is in
// use.
int view_click_range() { return model_view::effective_range(pelarn_config::instance().get_int("view.click_select_range", 8)); }

color_t<float> view_config_color(const char* key, const color_t<float>& fallback)
{
    return pelarn_config::instance().get_color(key, fallback);
}

// Null when there is no current editor, so callers test the result before use.
model_editor* view_current_editor() { return model_editor_manager::instance().current(); }

// Whether an item's property shows in the views: a name and a branch's expand state
// show only in lists, and a frame of a large scene costs far more than a rename.
bool drawn_property(const property_event_args& e)
{
    return e.is_all() || (e.name() != "name" && e.name() != "expand");
}

} // namespace

// Changes to the view or to the class-wide settings redraw at once, while changes to the document,
// the model tree or the editor manager only queue a repaint, so a burst of them can end in one
// frame. The newest view becomes the current one.
model_view_window::model_view_window(wxWindow* parent) : shared_gl_window(parent)
{
    Bind(wxEVT_PAINT, &model_view_window::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &model_view_window::on_mouse_down, this);
    Bind(wxEVT_RIGHT_DOWN, &model_view_window::on_mouse_down, this);
    Bind(wxEVT_MIDDLE_DOWN, &model_view_window::on_mouse_down, this);
    Bind(wxEVT_LEFT_UP, &model_view_window::on_mouse_up, this);
    Bind(wxEVT_RIGHT_UP, &model_view_window::on_mouse_up, this);
    Bind(wxEVT_MIDDLE_UP, &model_view_window::on_mouse_up, this);
    Bind(wxEVT_MOTION, &model_view_window::on_motion, this);
    Bind(wxEVT_MOUSEWHEEL, &model_view_window::on_mouse_wheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &model_view_window::on_capture_lost, this);
    Bind(wxEVT_KEY_DOWN, &model_view_window::on_key_down, this);
    Bind(wxEVT_LEFT_DCLICK, &model_view_window::on_left_double_click, this);
    Bind(wxEVT_MENU, &model_view_window::on_menu, this);
    Bind(wxEVT_SET_FOCUS, &model_view_window::on_set_focus, this);
    connections_.add(property_changed.connect([this](const property_event_args& e) { on_property_changed(e); }));
    connections_.add(
        class_property_changed.connect([this](const property_event_args& e) { on_property_changed(e); }));
    connections_.add(document::instance().data_list_changed.connect(
        [this](const collection_changed_args<document_data*>& e) { on_data_list_changed(e); }));
    connections_.add(document::instance().data_property_changed.connect([this](const property_event_args& e) {
        if (drawn_property(e)) on_scene_changed();
    }));
    connections_.add(model::root()->property_changed.connect([this](const property_event_args& e) {
        if (drawn_property(e)) on_scene_changed();
    }));
    connections_.add(model_editor_manager::instance().property_changed.connect(
        [this](const property_event_args& e) { on_editor_manager_changed(e); }));
    view_windows().views.push_back(this);
    view_windows().current = this;
}

model_view_window::~model_view_window()
{
    // Disconnected first, so that no signal reaches a view that is partly destroyed.
    connections_.disconnect_all();
    auto& s = view_windows();
    s.views.erase(std::remove(s.views.begin(), s.views.end(), this), s.views.end());
    // Without this, the release in hold_drawing would call Refresh on a destroyed view.
    s.missed.erase(std::remove(s.missed.begin(), s.missed.end(), this), s.missed.end());
    // current() is then null until another view is made, clicked or focused.
    if (s.current == this) s.current = nullptr;
}

int model_view_window::client_width() const { return GetClientSize().x; }
int model_view_window::client_height() const { return GetClientSize().y; }

const std::vector<model_view_window*>& model_view_window::views() { return view_windows().views; }
model_view_window* model_view_window::current() { return view_windows().current; }
bool model_view_window::in_handler() { return view_windows().in_handler; }
int model_view_window::select_buffer_size() { return static_cast<int>(view_windows().select_buffer.size()); }

// Asking for the state already in force does nothing, so holds do not add up: one release ends the
// hold however often it was requested.
void model_view_window::hold_drawing(bool hold)
{
    auto& s = view_windows();
    if (hold == s.drawing_held) return;
    s.drawing_held = hold;
    if (hold) return;
    std::vector<model_view_window*> missed;
    // The flag is cleared before this point, so the repaints asked for below are drawn and not
    // recorded again, and the swap leaves the shared list empty for the next hold.
    missed.swap(s.missed);
    for (model_view_window* v : missed) v->Refresh(true);
}

bool model_view_window::drawing_held() { return view_windows().drawing_held; }

// With `now` each view draws before the call returns, which render refuses inside a handler scope;
// otherwise the views are only marked for a later paint event.
void model_view_window::refresh_model_views(bool now)
{
    for (model_view_window* v : view_windows().views) {
        if (now)
            v->redraw_now();
        else
            v->Refresh(true);
    }
}

// --- listeners ---

void model_view_window::on_property_changed(const property_event_args& e)
{
    // The mouse positions change on every move; the frame does not show them.
    if (e.matches("current_pos") || e.matches("cursor_pos")) return;
    // Inside a handler scope this draws nothing; the refresh after the scope shows the change.
    redraw_now();
}

void model_view_window::on_data_list_changed(const collection_changed_args<document_data*>& e)
{
    for (const auto& change : e.changes()) {
        if (!change.is_removal()) continue;
        // A Camera view must not keep drawing through a camera the document dropped.
        auto* shown = dynamic_cast<document_data*>(camera_view_camera());
        if (shown && shown == change.item) set_camera_view_camera(nullptr);
    }
    on_scene_changed();
}

void model_view_window::on_scene_changed() { Refresh(true); }

void model_view_window::on_editor_manager_changed(const property_event_args& e)
{
    if (e.matches("current") || e.matches("edit_mode")) on_scene_changed();
}

// --- drawing ---

void model_view_window::on_paint(wxPaintEvent&)
{
    // wxWidgets needs a paint DC in every paint handler, even when render returns without drawing;
    // on Windows the area would otherwise stay invalid and paint events would keep coming.
    wxPaintDC dc(this);
    gl_model_view_drawing d(*this, drawing_kept_);
    render(d);
}

int model_view_window::redraw_now()
{
    gl_model_view_drawing d(*this, drawing_kept_);
    return render(d);
}

// Draws one frame or, with a picking drawing, runs the same scene in GL's selection mode. Returns
// the number of selection records, negative when they overflowed the buffer, and 0 for a frame or
// when drawing was not possible.
int model_view_window::render(gl_model_view_drawing& d)
{
    const bool picking = d.is_picking();
    // Picks must get past this line: on_mouse_down calls click_select inside a handler scope, and
    // GL picking ends up here.
    if (in_handler() && !picking) return 0;
    if (!IsShown() || !GetParent() || !GetParent()->IsShown()) return 0;
    const int w = client_width(), h = client_height();
    // Either side 0 would divide by zero in the projection.
    if (w <= 0 || h <= 0) return 0;
    // A pick goes on during a hold, as it shows nothing. A view enters the list once however often
    // it is asked to draw, so the release queues one repaint for it.
    if (!picking && view_windows().drawing_held) {
        auto& missed = view_windows().missed;
        if (std::find(missed.begin(), missed.end(), this) == missed.end()) missed.push_back(this);
        return 0;
    }
    if (!make_current()) return 0;
    glBindFramebuffer(0x8D40 /* GL_FRAMEBUFFER */, 0);

    // Scaling in a model matrix would change the length of the normals and falsify the lighting;
    // GL brings them back to unit length.
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so an edge or point drawn after a face at the same depth is not
    // rejected.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, w, h);
    d.apply_projection();
    auto& buffer = view_windows().select_buffer;
    if (picking) {
        // GL wants the buffer before it enters selection mode, and glInitNames has an effect only
        // once it is in that mode. The pointer is given anew for each pick because a resize may
        // have moved the buffer.
        glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
        glRenderMode(GL_SELECT);
        glInitNames();
    }
    clear(picking);
    d.frame_cleared();
    setup_lights();
    d.reset();
    draw_grid(d);
    if (model_editor* editor = view_current_editor()) {
        d.reset();
        editor->draw(d);
    }
    draw_models(d);
    // A press alone shows no band; it appears once the tracker reports a drag.
    if (rubber_band_ && (tracker().buttons & (mouse_drag_tracker::left_dragging | mouse_drag_tracker::right_dragging |
                                              mouse_drag_tracker::middle_dragging))) {
        d.reset();
        draw_rubber_band(d);
    }
    if (d.in_primitive()) d.end();
    d.finish();
    // Leaving selection mode is what yields the record count, with overflow reported as a negative
    // number. Returning here also keeps a pick from swapping buffers.
    if (picking) return glRenderMode(GL_RENDER);
    if (d.depth_was_needed()) {
        // Something read the depth under points that came before their faces: the
        // frame again in the usual order, every face drawn.
        gl_model_view_drawing usual(*this, drawing_kept_);
        usual.keep_every_face();
        // The first try returns here without a swap of its own, so it does not reach the window.
        return render(usual);
    }
    SwapBuffers();
    return 0;
}

void model_view_window::clear(bool picking)
{
    const color_t<float> back = view_config_color("color.back_ground", color_t<float>(0.6f, 0.6f, 0.6f));
    glClearColor(back.r, back.g, back.b, 1.0f);
    glClearStencil(255);
    // A pick leaves the colour buffer alone, since it makes no picture, but still starts from
    // fresh depth and stencil values.
    glClear((picking ? 0 : GL_COLOR_BUFFER_BIT) | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Gives GL slots 0 to 7 to the first eight lights of the model tree that are not disabled; further
// ones are left out. If there are none, the default light takes slot 0, so the scene is still lit.
void model_view_window::setup_lights()
{
    // GL transforms light positions and spot directions by the modelview current when they are
    // set. With an identity model matrix only the view matrix applies, so both are taken as world
    // coordinates.
    apply_model_matrix(*this, matrix());
    int n = 0;
    for (model* m = model::root(); m && n < 8; m = m->next()) {
        model_view_light* light = m->view_light();
        if (!light) continue;
        glEnable(GL_LIGHT0 + n);
        model_view_light_setting setting(n, this);
        light->setup_light(setting);
        // A disabled light does not advance n, so its slot goes to the next light. With lights
        // that are on, disabled and on, slots 0 and 1 are used and the last loop switches off 2 to
        // 7.
        if (setting.disabled()) continue;
        setting.apply();
        ++n;
    }
    if (n == 0) {
        glEnable(GL_LIGHT0);
        model_view_light_setting setting(0, this);
        default_model_view_light::instance()->setup_light(setting);
        setting.apply();
        n = 1;
    }
    // This also switches off a slot that was enabled above for a light that then turned out to be
    // disabled.
    for (int i = n; i < 8; ++i) glDisable(GL_LIGHT0 + i);
}

// Returns the smallest of 1, 2, 10, 20, 100, 200 and so on times min_grid_spacing that keeps the
// lines at least grid_interval_pixels() apart. For b at 15 times the minimum the loop tries 2, 10
// and 20, and returns 20 times the minimum.
float model_view_window::grid_spacing() const
{
    const float unit = is_perspective() ? pixels_to_world(1.0f, vector()) : mm_per_pixel();
    const float b = unit * grid_interval_pixels();
    // Without the finite test a NaN or infinite b would fail every comparison below and come out
    // as the huge last step.
    if (!std::isfinite(b) || b <= min_grid_spacing) return min_grid_spacing;
    float s = min_grid_spacing;
    // Each round multiplies by 10; 40 rounds pass every finite float.
    for (int i = 0; i < 40; ++i) {
        s *= 2.0f;
        if (b <= s) return s;
        s *= 5.0f;
        if (b <= s) return s;
    }
    return s;
}

void model_view_window::draw_grid(gl_model_view_drawing& d)
{
    d.set_layer(model_view_drawing::default_layer);
    d.enable_depth_test(false);
    d.set_line_width(1.0f);
    d.set_matrix(matrix());
    d.enable_lighting(false);
    d.begin(model_view_drawing::lines);
    if (grid_shown()) {
        d.set_color(view_config_color("color.grid", color_t<float>(0.7f, 0.7f, 0.7f)));
        if (is_perspective()) {
            // This gives 21 lines each way on the plane y = 0, 500 apart: i = 0 stands at -5000
            // and i = 20 at 5000.
            for (int i = 0; i <= 20; ++i) {
                const float v = -5000.0f + 500.0f * i;
                d.vertex(vector(v, 0, -5000));
                d.vertex(vector(v, 0, 5000));
                d.vertex(vector(-5000, 0, v));
                d.vertex(vector(5000, 0, v));
            }
        } else {
            const double s = grid_spacing();
            const vector c = center();
            // The window's horizontal (u) and vertical (v) world axes of the type.
            int ua = 0, va = 1;
            switch (type()) {
            case model_view_type::left:
            case model_view_type::right: ua = 2; va = 1; break;
            case model_view_type::bottom:
            case model_view_type::top: ua = 0; va = 2; break;
            default: ua = 0; va = 1; break;
            }
            const auto coord = [](const vector& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
            // Starts from the view's centre, so the coordinate along the line of sight stays that
            // of the centre and only the two window axes vary.
            const auto point = [&](double u, double v) {
                vector p = c;
                float* f[3] = {&p.x, &p.y, &p.z};
                *f[ua] = static_cast<float>(u);
                *f[va] = static_cast<float>(v);
                return p;
            };
            const double hu = client_width() / 2.0 * mm_per_pixel(), hv = client_height() / 2.0 * mm_per_pixel();
            const double umin = coord(c, ua) - hu, umax = coord(c, ua) + hu;
            const double vmin = coord(c, va) - hv, vmax = coord(c, va) + hv;
            // Rounded down, so the first line lies at or before the window's edge.
            const double ustart = s * std::floor(umin / s), vstart = s * std::floor(vmin / s);
            // Lines counted by index: a float step stops advancing far from the origin.
            for (int i = 0; i < max_grid_lines; ++i) {
                // With s = 10 and umin = -37, ustart is 10 * floor(-3.7) = -40, and the lines
                // stand at -40, -30 and so on below umax.
                const double u = ustart + i * s;
                // Written as a negation so that a NaN ends the loop too.
                if (!(u < umax)) break;
                d.vertex(point(u, vstart));
                d.vertex(point(u, vmax));
            }
            for (int i = 0; i < max_grid_lines; ++i) {
                const double v = vstart + i * s;
                if (!(v < vmax)) break;
                d.vertex(point(ustart, v));
                d.vertex(point(umax, v));
            }
        }
    }
    // The axes are drawn even when the grid is hidden: x in red, y in green and z in blue, each
    // reaching 10000 to both sides of the origin.
    d.set_color(color_t<float>(1.0f, 0.25f, 0.25f));
    d.vertex(vector(-10000, 0, 0));
    d.vertex(vector(10000, 0, 0));
    d.set_color(color_t<float>(0.25f, 1.0f, 0.25f));
    d.vertex(vector(0, -10000, 0));
    d.vertex(vector(0, 10000, 0));
    d.set_color(color_t<float>(0.25f, 0.25f, 1.0f));
    d.vertex(vector(0, 0, -10000));
    d.vertex(vector(0, 0, 10000));
    d.end();
}

// Each model draws from a reset state, and a primitive it leaves open is closed, so that it cannot
// run on into the next model.
void model_view_window::draw_models(gl_model_view_drawing& d)
{
    // While elements are edited, a GL pick draws only models for which ancestor_select() holds,
    // much as the software test then takes its candidates from the selections and their
    // descendants.
    const bool only_selected = d.is_picking() && model_editor_manager::instance().edit_mode() == edit_mode::elements;
    model* root = model::root();
    if (!root) return;
    for (model* m = root; m;) {
        if (!m->visible()) {
            // Skips the whole branch, so a hidden model hides its descendants too.
            m = m->next_except_descendants();
            continue;
        }
        if (!only_selected || m->ancestor_select()) {
            d.reset();
            m->draw(d);
            if (d.in_primitive()) d.end();
        }
        m = m->next();
    }
}

// Screen mode takes window pixels, so the corners come straight from the tracker's start and
// current points, moved by 0.5 to the pixel centres. The mode is left again at the end.
void model_view_window::draw_rubber_band(gl_model_view_drawing& d)
{
    d.set_screen_mode(true);
    d.enable_depth_test(false);
    d.set_layer(model_view_drawing::handle_layer);
    d.set_color(view_config_color("color.editor_drawing", color_t<float>(0.0f, 1.0f, 1.0f)));
    const screen_point a = tracker().start, b = tracker().current;
    d.begin(model_view_drawing::line_loop);
    d.vertex(vector(a.x + 0.5f, a.y + 0.5f, 0));
    d.vertex(vector(a.x + 0.5f, b.y + 0.5f, 0));
    d.vertex(vector(b.x + 0.5f, b.y + 0.5f, 0));
    d.vertex(vector(b.x + 0.5f, a.y + 0.5f, 0));
    d.end();
    d.set_screen_mode(false);
}

// --- picking ---

bool model_view_window::hit_test_by_opengl(const screen_point& point, object*& hit, int& element)
{
    hit = nullptr;
    element = -1;
    auto& buffer = view_windows().select_buffer;
    const int kinds = model_editor_manager::instance().selectable_element();
    // Repeats only while the buffer is too small. Each turn uses a new drawing object, and the ids
    // in the records are looked up in the object that drew them.
    for (;;) {
        gl_model_view_drawing d(*this, point, view_click_range());
        const int records = render(d);
        if (records < 0) {
            // The records did not fit: a dense mesh under the pick box. Grow and pick again.
            if (static_cast<int>(buffer.size()) >= max_select_buffer_size) return false;
            // GL still holds the old pointer after the resize; the next render hands it the new
            // one before entering selection mode. Once the buffer has reached
            // max_select_buffer_size, the pick gives up with no hit instead.
            buffer.resize(buffer.size() * 4);
            continue;
        }
        // The lowest layer wins, and within a layer the nearest record, so an element on a lower
        // layer is picked even when it lies behind another.
        int best_layer = 255;
        GLuint best_z = std::numeric_limits<GLuint>::max();
        object* best = nullptr;
        int best_element = -1;
        std::size_t at = 0;
        for (int r = 0; r < records; ++r) {
            if (at + 3 > buffer.size()) break;
            // A record holds the number of names, the least depth, the greatest depth and then the
            // names. One with three names fills 6 entries: starting at 0, it has the layer at 3,
            // the object id at 4 and the element at 5, and the next record starts at 6.
            const GLuint names = buffer[at], zmin = buffer[at + 1];
            if (at + 3 + names > buffer.size()) break;
            if (names == 3) {
                const int layer = static_cast<int>(buffer[at + 3]);
                const int id = static_cast<int>(buffer[at + 4]);
                const int el = static_cast<int>(buffer[at + 5]);
                // Drops points, lines and planes whose kind is not selectable; a record on another
                // layer passes whatever the kinds are.
                const bool filtered = (layer == model_view_drawing::point_layer && !(kinds & point_element)) ||
                                      (layer == model_view_drawing::line_layer && !(kinds & line_element)) ||
                                      (layer == model_view_drawing::plane_layer && !(kinds & plane_element));
                if (!filtered && (layer < best_layer || (layer == best_layer && zmin < best_z))) {
                    best_layer = layer;
                    best_z = zmin;
                    best = d.object_of_id(id);
                    best_element = el;
                }
            }
            at += 3 + names;
        }
        hit = best;
        element = best ? best_element : -1;
        return best != nullptr;
    }
}

// Asks the current editor's handles first and then the models. The comparison is strict, so of two
// equal hits the earlier stays: against a handle on layer 1 at depth 0.5, a model on layer 1 at
// 0.5 loses and one at 0.4 wins.
bool model_view_window::hit_test_by_software(const screen_point& point, object*& hit, int& element)
{
    hit = nullptr;
    element = -1;
    const int range = view_click_range();
    float best_depth = std::numeric_limits<float>::max();
    int best_layer = 255;
    bool found = false;
    if (model_editor* editor = view_current_editor()) {
        object* h = nullptr;
        int part = -1, layer = 255;
        float depth = 0.0f;
        if (editor->hit_test_handle(point.x, point.y, range, *this, h, part, layer, depth)) {
            hit = h;
            element = part;
            best_layer = layer;
            best_depth = depth;
            found = true;
        }
    }
    const model_editor_manager& manager = model_editor_manager::instance();
    const bool elements = manager.edit_mode() != edit_mode::models;
    // In models mode any kind of element on any shown model counts as a hit; otherwise only
    // selectable kinds do, and only on the selections and their descendants.
    const int kinds = elements ? manager.selectable_element() : all_elements;
    const std::vector<model*> candidates = elements ? model::selections_with_descendants() : model::all();
    ancestor_visibility shown;
    for (model* m : candidates) {
        if (!shown(m)) continue;
        int el = -1, layer = 255;
        float depth = 0.0f;
        if (!m->hit_test(point, range, kinds, *this, &el, &layer, &depth)) continue;
        if (layer < best_layer || (layer == best_layer && depth < best_depth)) {
            hit = m;
            element = el;
            best_layer = layer;
            best_depth = depth;
            found = true;
        }
    }
    return found;
}

// Finds what is under the point, then updates the selection. The hit is handed back even when the
// manager keeps the selection as it is, so an editor can still act on it.
void model_view_window::click_select(const screen_point& point, bool add, object*& hit, int& element,
                                     bool& already_selected)
{
    hit = nullptr;
    element = -1;
    already_selected = false;
    if (do_hittest_by_opengl())
        hit_test_by_opengl(point, hit, element);
    else
        hit_test_by_software(point, hit, element);
    const model_editor_manager& manager = model_editor_manager::instance();
    if (manager.keeps_selection()) return;
    if (!hit) {
        if (!add)
            for (model* m : model::all()) m->select_all_elements(false, all_elements);
        return;
    }
    auto* m = dynamic_cast<model*>(hit);
    // A hit that is not a model, as an editor's handle may be, leaves the selection alone.
    if (!m) return;
    if (manager.edit_mode() == edit_mode::models) {
        if (add)
            m->set_select(!m->select());
        else
            select_only_model(m);
        return;
    }
    if (add) {
        m->select_element(element, !m->is_element_selected(element));
    } else if (m->is_element_selected(element)) {
        // The other selected elements stay selected, so a drag that starts on one of them can act
        // on all; on_mouse_down passes the flag to the editor.
        already_selected = true;
    } else {
        for (model* other : model::all()) other->select_all_elements(false, all_elements);
        m->select_element(element, true);
    }
}

void model_view_window::select_in_region(const selection_region& region, bool value)
{
    // The namespace is needed: inside the class the plain name finds this member and hides the
    // free function.
    pelarn::select_in_region(*this, region, value);
}

// --- input ---

void model_view_window::on_mouse_down(wxMouseEvent& e)
{
    SetFocus();
    view_windows().current = this;
    set_held_modifiers(mouse_drag_tracker::modifiers_of(e));
    {
        // The scope must close before the refresh at the end of the handler, because render would
        // refuse those frames inside it.
        view_handler_scope handling;
        mouse_drag_tracker& t = tracker();
        // While the left button is held, another button's press is not passed to the tracker. A
        // left press that joins a held right button is passed, and on_motion takes dragging both
        // as a dolly.
        if (!(t.buttons & (mouse_drag_tracker::left_pressed | mouse_drag_tracker::left_dragging)))
            t.on_button_down(this, e);
        // The comparison is exact, so a left press together with another button neither selects
        // nor starts a band.
        if (t.buttons == mouse_drag_tracker::left_pressed) {
            model_editor* editor = view_current_editor();
            const bool empty_clicks = editor && editor->takes_empty_clicks();
            const int mods = t.modifiers;
            const bool add = (mods & (mouse_drag_tracker::shift_key | mouse_drag_tracker::ctrl_key)) != 0;
            bool band = true;
            // With alt alone no hit test is made and the press goes straight to a band, even over
            // a model.
            if (mods != mouse_drag_tracker::alt_key) {
                object* hit = nullptr;
                int element = -1;
                bool already = false;
                click_select(t.start, add, hit, element, already);
                // on_motion unprojects the cursor against current_pos, so it moves to the element
                // that was hit; with no model hit it becomes the click unprojected against its old
                // value.
                if (auto* m = dynamic_cast<model*>(hit))
                    set_current_pos(m->element_position(element));
                else
                    set_current_pos(unproject(t.start, current_pos()));
                // The editor is told even when nothing was hit, and by now the selection is up to
                // date.
                if (editor) {
                    model_view_click_info info{this, hit, element, already};
                    editor->on_left_down(info);
                }
                set_pressed(hit, element);
                // A band starts only over empty space, and not when the editor takes such clicks
                // itself.
                band = !(hit || empty_clicks);
            }
            if (band) {
                // A band without shift or ctrl replaces the selection, so the selectable kinds are
                // cleared at the press, unless the manager keeps the selection.
                if (!add && !model_editor_manager::instance().keeps_selection())
                    select_all_elements_of_selections(false, model_editor_manager::instance().selectable_element());
                rubber_band_ = true;
            }
            // The drag belongs either to the band or to the editor, not to both.
            editor_drag_ = !rubber_band_;
        }
    }
    refresh_model_views(true);
}

void model_view_window::on_motion(wxMouseEvent& e)
{
    vector cursor = unproject(screen_point(e.GetX(), e.GetY()), current_pos());
    if (model_editor_manager::instance().snapping()) cursor = model_editor_manager::instance().snap_to_grid(cursor);
    set_cursor_pos(cursor);
    set_held_modifiers(mouse_drag_tracker::modifiers_of(e));
    mouse_drag_tracker& t = tracker();
    // Read before t.on_motion updates the buttons, so the motion that starts a drag calls
    // on_drag_begin and the later ones on_drag.
    const bool was_dragging = (t.buttons & (mouse_drag_tracker::left_dragging | mouse_drag_tracker::right_dragging |
                                            mouse_drag_tracker::middle_dragging)) != 0;
    if (t.on_motion(e)) {
        {
            view_handler_scope handling;
            // A band needs no work here: the redraw below reads its corner from the tracker.
            if (!rubber_band_) {
                // The cases match the whole button mask, so left and right together dolly and are
                // not taken for either button alone.
                switch (t.buttons) {
                case mouse_drag_tracker::left_dragging | mouse_drag_tracker::right_dragging: dolly_camera(); break;
                case mouse_drag_tracker::left_dragging:
                    if (editor_drag_) {
                        if (model_editor* editor = view_current_editor()) {
                            if (!was_dragging)
                                editor->on_drag_begin(*this);
                            else
                                editor->on_drag(*this);
                        }
                    }
                    break;
                case mouse_drag_tracker::right_dragging:
                    if (e.ControlDown())
                        turn_light();
                    else if (is_perspective())
                        turn_camera();
                    else
                        pan();
                    break;
                case mouse_drag_tracker::middle_dragging:
                    if (is_perspective())
                        turn_focus();
                    else
                        pan();
                    break;
                default: break;
                }
            }
        }
        refresh_model_views(true);
        return;
    }
    // Without a drag, a move redraws the views only for an editor that follows the mouse.
    if (model_editor* editor = view_current_editor())
        if (editor->tracks_mouse()) refresh_model_views(true);
}

// Shared by release and capture loss, so that neither the band nor the editor's drag survives into
// the next press.
void model_view_window::end_left_drag()
{
    set_pressed(nullptr, 0);
    editor_drag_ = false;
    rubber_band_ = false;
}

void model_view_window::on_mouse_up(wxMouseEvent& e)
{
    mouse_drag_tracker& t = tracker();
    const int modifiers = t.modifiers;
    const bool was_dragging = t.on_button_up(this, e);
    if (e.LeftUp()) {
        {
            view_handler_scope handling;
            if (rubber_band_) {
                // Ctrl turns the band into a deselection of what it covers; otherwise the region
                // is selected.
                select_in_region(rect_region(t.start, t.current), !(modifiers & mouse_drag_tracker::ctrl_key));
            } else if (was_dragging && editor_drag_) {
                // A click without a drag had no on_drag_begin, so it gets no on_drag_end.
                if (model_editor* editor = view_current_editor()) editor->on_drag_end(*this);
                t.reset(this);
            }
            end_left_drag();
        }
    } else {
        // Only a right click that did not drag, with no other button still down, goes on. The end
        // of a camera drag needs nothing, as its last motion has already refreshed the views.
        if (!(e.RightUp() && !was_dragging && t.buttons == 0)) return;
        // Called outside a handler scope, so changes the editor makes here can be drawn at once.
        if (model_editor* editor = view_current_editor()) editor->on_right_click(*this);
    }
    refresh_model_views(false);
}

void model_view_window::on_capture_lost(wxMouseCaptureLostEvent&)
{
    // Another window took the mouse (a modal dialog, a window manager grab): end what
    // the left button began as its release would, so the editor closes its action and
    // the history is not left suspended.
    {
        view_handler_scope handling;
        // Only a drag under way is closed; after a bare press the editor has had no on_drag_begin.
        if (editor_drag_ && (tracker().buttons & mouse_drag_tracker::left_dragging))
            if (model_editor* editor = view_current_editor()) editor->on_drag_end(*this);
        tracker().reset(nullptr);
        end_left_drag();
    }
    refresh_model_views(false);
}

void model_view_window::on_mouse_wheel(wxMouseEvent& e)
{
    // GTK3 reports horizontal and fractional (zero) rotations: neither zooms.
    if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelRotation() == 0) return;
    {
        view_handler_scope handling;
        // Property changes made by the zoom draw nothing inside the scope; the single refresh
        // after it shows the result in every view.
        zoom_by_wheel(e.GetWheelRotation());
    }
    refresh_model_views(true);
}

void model_view_window::on_key_down(wxKeyEvent& e)
{
    // Shortcut keys never get here: the application's event filter gives them to the
    // managers of the focus chain first (the container's table for a view), and it
    // holds them back while a render runs.
    if (model_editor* editor = view_current_editor()) editor->on_key_down(*this, e);
}

void model_view_window::on_left_double_click(wxMouseEvent&)
{
    if (model_editor* editor = view_current_editor()) editor->on_double_click(*this);
}

void model_view_window::on_menu(wxCommandEvent& e)
{
    // The event is not skipped, so it ends here even without an editor and does not travel up to
    // the pane, whose on_tool accepts every id.
    if (model_editor* editor = view_current_editor()) editor->on_handle_menu(*this, e.GetId());
}

void model_view_window::on_set_focus(wxFocusEvent& e)
{
    view_windows().current = this;
    // Lets wxWidgets go on with its own focus handling.
    e.Skip();
}

} // namespace pelarn
