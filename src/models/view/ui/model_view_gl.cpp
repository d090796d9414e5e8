#include "models/view/ui/model_view_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "models/model_view_camera.h"
#include "models/view/model_view.h"

namespace pelarn {

namespace {

void model_view_gl_pick_matrix(const model_view& view, const screen_point& pick, int range)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The box reaches `range` pixels to each side, as far as the software hit tests
    // reach, so both picks find the same elements. Pixel centres are at +0.5.
    const double r = 2.0 * model_view::effective_range(range) + 1.0;
    gluPickMatrix(pick.x + 0.5, view.client_height() - pick.y - 0.5, r, r, viewport);
}

} // namespace

void apply_projection(const model_view& view, bool picking, const screen_point& pick, int pick_range)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (picking) model_view_gl_pick_matrix(view, pick, pick_range);
    const double w = view.client_width(), h = view.client_height();
    if (view.divides_by_depth()) {
        gluPerspective(view.field_of_view(), w / h, view.camera()->zoom(), model_view::far_limit);
    } else {
        const double s = view.pixels_per_unit();
        glOrtho(-w / (2 * s), w / (2 * s), -h / (2 * s), h / (2 * s), view.near_limit(), model_view::far_limit);
    }
    glMatrixMode(GL_MODELVIEW);
}

void apply_screen_projection(const model_view& view, bool picking, const screen_point& pick, int pick_range)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (picking) model_view_gl_pick_matrix(view, pick, pick_range);
    glOrtho(0, view.client_width(), view.client_height(), 0, -model_view::far_limit, model_view::far_limit);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
}

void apply_model_matrix(const model_view& view, const matrix& model)
{
    glMatrixMode(GL_MODELVIEW);
    // The view matrix is the look-at of the eye, centre and up of the type; loading it
    // directly gives GL the very matrix the software mapping uses.
    glLoadMatrixf(view.view_matrix().get_transposed().data());
    glMultMatrixf(model.get_transposed().data());
}

} // namespace pelarn
