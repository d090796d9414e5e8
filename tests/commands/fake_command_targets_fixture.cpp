/*
 * Draws a two-colour test picture for the UV view panel and builds a main window that installs
 * itself as the commands' target once its panels and shown flags are ready.
 */
#include "commands/fake_command_targets.h"

#include <GL/gl.h>

#include "models/view/ui/gl_bitmap.h"

namespace pelarn::test {

// Paints the lower half red and the upper half blue, as a picture whose rows the
// saved file must keep the right way up.
void fake_uv_view_panel::render_uv_image(gl_bitmap& bitmap, const uv& uv_min, const uv& uv_max)
{
    ++rendered;
    last_min = uv_min;
    last_max = uv_max;
    bitmap.make_current();
    bitmap.set_viewport();
    // State left on by earlier drawing could hide or recolour the red quad, so it is switched off
    // first.
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps 0 to 1 across the picture with y pointing up, so a quad reaching y = 0.5 fills the
    // bottom 32 rows of a 64-row bitmap.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 0.5f);
    glVertex2f(0, 0.5f);
    glEnd();
    glFlush();
}

fake_main_window::fake_main_window() : wxFrame(nullptr, wxID_ANY, wxT("main"))
{
    script_panel = new fake_script_panel(this);
    uv_panel = new fake_uv_view_panel(this);
    container = new fake_model_view_container(this);
    for (const char* name : {"model_view_container", "uv_view_panel", "model_list_panel", "material_list_panel",
                             "texture_source_list_panel", "model_editor_property_panel", "uv_editor_property_panel",
                             "rendering_panel", "python_panel"})
        shown[name] = true;
    install(this);
}

fake_main_window::~fake_main_window()
{
    // Another window may have been installed since, and that one must stay.
    if (installed() == this) install(nullptr);
}

wxWindow* fake_main_window::find_window(const std::string& name) const
{
    for (wxWindow* child : GetChildren())
        if (child->GetName() == wxString::FromUTF8(name.c_str())) return child;
    // Names that exist only as flags, such as "model_list_panel", have no child window and end
    // here.
    return nullptr;
}

} // namespace pelarn::test
