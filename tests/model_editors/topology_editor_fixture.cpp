/*
 * Builds the meshes the topology tests edit, feeds pointer paths and keys straight to an editor
 * without window events, and reads back mesh arrays, drawn points and history entries as plain
 * values a test can compare. The mesh builders clear the history last, so the steps a test counts
 * begin with its own edits. A typical undo check takes a snapshot, drives the editor, undoes, and
 * compares a second snapshot with the first. The document, the root model and the history are
 * process-wide singletons, shared with whatever else the test does.
 */
#include "model_editors/topology_editor_fixture.h"

#include <cstring>
#include <sstream>

#include <wx/event.h>

#include "core/document.h"
#include "core/history.h"
#include "core/memento.h"
#include "models/model.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"

namespace pelarn::test {

mesh_arrays mesh_arrays::of(const polygon_mesh& mesh)
{
    mesh_arrays a;
    for (const vertex& v : mesh.vertices()) {
        a.positions.push_back(v.pos);
        // Bit 0 is the fixed flag and bit 1 the hidden one, so a vertex that is both gives 3.
        a.vertex_flags.push_back((v.fix ? 1 : 0) | (v.visibility == visibility::hidden ? 2 : 0));
        a.positions.push_back(v.orgpos);
    }
    for (const edge& e : mesh.edges()) a.edges.push_back(e.vertex_indices);
    for (const face& f : mesh.faces())
        a.faces.push_back({f.angle_count, f.vertex_indices[0], f.vertex_indices[1], f.vertex_indices[2],
                           f.angle_count == 4 ? f.vertex_indices[3] : -1});
    return a;
}

bool mesh_arrays::operator==(const mesh_arrays& other) const
{
    // The sizes are compared first because memcmp reads as many bytes from both sides. Comparing
    // bytes rather than floats tells -0.0 from 0.0 and lets a NaN equal itself.
    return positions.size() == other.positions.size() &&
           std::memcmp(positions.data(), other.positions.data(), positions.size() * sizeof(vector)) == 0 &&
           vertex_flags == other.vertex_flags && edges == other.edges && faces == other.faces;
}

polygon_mesh* add_plane_grid(int n)
{
    auto* mesh = new polygon_mesh();
    {
        // The element access lives in its own block, so it is gone before the mesh enters the
        // document.
        polygon_mesh_elements e(mesh);
        const float half = 5.0f * n;
        for (int row = 0; row <= n; ++row)
            for (int column = 0; column <= n; ++column)
                e.vertices().emplace_back(vector(-half + 10.0f * column, -half + 10.0f * row, 0.0f));
        for (int row = 0; row < n; ++row)
            for (int column = 0; column < n; ++column) {
                // The lower left corner of the quad. For n = 2, row 0, column 0 the corners are 0,
                // 1, 4, 3, counterclockwise seen from +z.
                const int v = (n + 1) * row + column;
                e.faces().emplace_back(v, v + 1, v + n + 2, v + n + 1, nullptr, false);
            }
        mesh->build_edges({});
    }
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    mesh->set_select(true);
    history::instance().clear();
    return mesh;
}

polygon_mesh* add_empty_mesh()
{
    auto* mesh = new polygon_mesh();
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    mesh->set_select(true);
    history::instance().clear();
    return mesh;
}

int edge_between(const polygon_mesh& mesh, int a, int b)
{
    // The ends match in either order; -1 means the two vertices share no edge.
    for (int i = 0; i < mesh.edge_count(); ++i) {
        const auto& v = mesh.edges()[i].vertex_indices;
        if ((v[0] == a && v[1] == b) || (v[0] == b && v[1] == a)) return i;
    }
    return -1;
}

std::vector<vector> drawn_vertices(const recording_model_view_drawing& d)
{
    std::vector<vector> list;
    for (const std::string& call : d.calls) {
        // rfind with position 0 is a prefix test; the 7 characters it matches are cut off before
        // the numbers are read.
        if (call.rfind("vertex ", 0) != 0) continue;
        std::istringstream in(call.substr(7));
        vector p;
        in >> p.x >> p.y >> p.z;
        list.push_back(p);
    }
    return list;
}

void drag_along(model_editor& editor, model_view& view, const std::vector<screen_point>& path, int code,
                object* pressed, int element, const std::function<void()>& before_release)
{
    mouse_drag_tracker& t = view.tracker();
    // The path must hold at least one point. With exactly one, the loop is skipped and the editor
    // gets a drag end without a begin.
    t.start = t.current = t.previous = path.front();
    t.modifiers = code;
    view.set_pressed(pressed, element);
    for (std::size_t i = 1; i < path.size(); ++i) {
        t.previous = t.current;
        t.current = path[i];
        // A two-point path gives a begin and an end but no on_drag, so tests of the drag step need
        // three points or more.
        if (i == 1)
            editor.on_drag_begin(view);
        else
            editor.on_drag(view);
    }
    if (before_release) before_release();
    editor.on_drag_end(view);
    t.modifiers = 0;
    view.set_pressed(nullptr, -1);
}

void press_key(model_editor& editor, model_view& view, int key_code)
{
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = key_code;
    editor.on_key_down(view, key);
}

std::vector<std::string> step_names()
{
    std::vector<std::string> names;
    for (int i = 0; i < history::instance().count(); ++i)
        names.push_back(history::instance().memento_at(i)->description());
    return names;
}

} // namespace pelarn::test
