// What the topology tool tests (add vertex, extrusion, knife, merge, advanced selector)
// share beside the editor fixture: a square grid mesh that the axis view shows whole,
// a record of a mesh's arrays to tell that an undo put back every bit, and readers of
// selections, drawings and history steps.
//
// The grid of n x n quads lies in z = 0, vertices 10 units apart, centred on the
// origin; vertex (column c, row r) has index r * (n + 1) + c, rows from the lowest y
// up. In the axis view (one unit per pixel) vertex (x, y) sits at window (100 + x,
// 50 - y).
#pragma once
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/recording_model_view_drawing.h"
#include "model_editors/editor_test_fixture.h"

namespace pelarn::test {

// Everything of a mesh's arrays that its undo records keep: positions and skin start
// positions (bit for bit), fixed and hidden flags, edge ends, face corners. Selection
// is no edit and is not kept.
struct mesh_arrays {
    std::vector<vector> positions;  // pos and orgpos of each vertex in turn
    std::vector<int> vertex_flags;
    std::vector<std::array<int, 2>> edges;
    std::vector<std::array<int, 5>> faces;  // angle count, then the corners

    static mesh_arrays of(const polygon_mesh& mesh);
    bool operator==(const mesh_arrays& other) const;
};

// An n x n grid of quads, selected as a model, with no element selected.
polygon_mesh* add_plane_grid(int n);
// An empty mesh in the document under the root, selected as a model.
polygon_mesh* add_empty_mesh();

int edge_between(const polygon_mesh& mesh, int a, int b);

template <class Element>
int count_selected(const std::vector<Element>& elements)
{
    return static_cast<int>(std::count_if(elements.begin(), elements.end(), [](const Element& e) { return e.select; }));
}
// The indices of the selected elements, in order.
template <class Element>
std::vector<int> selected_indices(const std::vector<Element>& elements)
{
    std::vector<int> list;
    for (int i = 0; i < static_cast<int>(elements.size()); ++i)
        if (elements[i].select) list.push_back(i);
    return list;
}

// The points a recorded drawing was given, in order.
std::vector<vector> drawn_vertices(const recording_model_view_drawing& d);

// The path fed to an editor as the view feeds it: the press at the first point, the
// drag begin at the first move, a drag step at each further one, and the release;
// `before_release` runs after the last move.
void drag_along(model_editor& editor, model_view& view, const std::vector<screen_point>& path, int code = 0,
                object* pressed = nullptr, int element = -1, const std::function<void()>& before_release = {});

// A key press handed to the editor as the view hands it on.
void press_key(model_editor& editor, model_view& view, int key_code);

// The history's entry names, oldest first.
std::vector<std::string> step_names();

} // namespace pelarn::test
