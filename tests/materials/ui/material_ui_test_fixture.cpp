/*
 * Builds the surroundings of a panel test before it runs and takes them down afterwards. SetUp
 * puts the registry entry, the lists and the thumbnail renderer in place before it resets the
 * document and history and creates the frame. TearDown destroys the frame first and resets the
 * document after it. The add helpers suspend the history while they work, so step counts in a test
 * start from its own actions.
 */
#include "materials/ui/material_ui_test_fixture.h"

#include <cstdlib>

#include <wx/sizer.h>

#include "core/static_object_registry.h"
#include "materials/material_thumbnail.h"
#include "models/model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"

namespace pelarn::test {

void material_ui_test::SetUp()
{
    fail_on_wx_asserts();
    static_object_registry& registry = static_object_registry::instance();
    // The registry is one shared instance that outlives a test, so a later SetUp finds the root
    // already there and must not add it twice.
    if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
    register_material_lists();
    // A new wxImage is black and stays so for a material that is not a normal_material. Components
    // must lie in 0 to 1: 0.5 * 255 = 127.5 is cut to 127.
    set_material_thumbnail_renderer([](const rendering_material& m, int w, int h) {
        wxImage picture(w, h);
        if (const auto* normal = dynamic_cast<const normal_material*>(&m)) {
            const color_t<float> c = normal->diffuse_color();
            picture.SetRGB(wxRect(0, 0, w, h), static_cast<unsigned char>(c.r * 255),
                           static_cast<unsigned char>(c.g * 255), static_cast<unsigned char>(c.b * 255));
        }
        return picture;
    });
    document::instance().init();
    hist().clear();
    hist().set_capacity(100);
    frame = new wxFrame(nullptr, wxID_ANY, "Materials", wxDefaultPosition, wxSize(420, 700));
}

void material_ui_test::TearDown()
{
    // Destroy only queues a top-level window for deletion; the pump lets that happen before the
    // document is reset under its panels.
    frame->Destroy();
    pump_events();
    hist().end_all_groupings();
    document::instance().init();
    hist().clear();
    set_material_thumbnail_renderer({});
}

normal_material* material_ui_test::add_material(const std::string& name)
{
    const history_suspend_scope quiet;
    auto* m = new normal_material();
    m->set_name(name);
    document::instance().add_data(m);
    materials().push_back(m);
    return m;
}

void material_ui_test::add_source_item(texture_source* s, const std::string& name)
{
    const history_suspend_scope quiet;
    s->set_name(name);
    document::instance().add_data(s);
    sources().push_back(s);
}

polygon_mesh* material_ui_test::add_quad_mesh(const std::string& name, bool face_selected)
{
    const history_suspend_scope quiet;
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        // Corners go in first because the face names them by index 0 to 3, and edges are built
        // once the face exists.
        for (const vector& p : {vector(0, 0, 0), vector(1, 0, 0), vector(1, 1, 0), vector(0, 1, 0)})
            e.vertices().emplace_back(p);
        e.faces().emplace_back(0, 1, 2, 3, nullptr, face_selected);
        mesh->build_edges({});
    }
    mesh->set_name(name);
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    mesh->set_select(true);
    return mesh;
}

void material_ui_test::show_in_frame(wxWindow* window)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    pump_events();
}

void material_ui_test::screenshot(const std::string& name)
{
    const char* dir = std::getenv("PELARN_SHOT_DIR");
    if (!dir) return;
    pump_events(10);
    const std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "screenshot failed: " << command;
}

void send_mouse(wxWindow* window, wxEventType type, const wxPoint& at, bool left_down, bool ctrl, bool shift)
{
    wxMouseEvent e(type);
    e.SetEventObject(window);
    e.SetId(window->GetId());
    e.SetPosition(at);
    // A press counts its own button as down, so callers pass left_down for events such as drags.
    // ProcessEvent runs the handlers before returning, so results can be checked at once.
    e.m_leftDown = left_down || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
    e.SetControlDown(ctrl);
    e.SetShiftDown(shift);
    window->GetEventHandler()->ProcessEvent(e);
}

} // namespace pelarn::test
