// The meshes of the UV tool tests, built the same way by the headless tests and the
// tests through the real UV view: in the document, under the root, selected.
//
// `add_uv_test_mesh`: two unit quads side by side; face 0 has the uvs (0, 0), (0.5, 0),
// (0.5, 0.5), (0, 0.5), all selected, and face 1 the uvs (0.5, 0.5), (1, 0.5), (1, 1),
// (0.5, 1), none selected.
// `add_stacked_uv_mesh`: `faces` quads whose corners all carry one uv, the first
// `corners_selected` corners of each selected.
#pragma once
#include "core/document.h"
#include "core/uv.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"

namespace pelarn::test {

inline polygon_mesh* adopt_uv_test_mesh(polygon_mesh* mesh)
{
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    mesh->set_select(true);
    return mesh;
}

inline polygon_mesh* add_uv_test_mesh()
{
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        for (int y = 0; y <= 1; ++y)
            for (int x = 0; x <= 2; ++x)
                e.vertices().emplace_back(vector(static_cast<float>(x), static_cast<float>(y), 0));
        e.faces().emplace_back(0, 1, 4, 3, nullptr, false);
        e.faces().emplace_back(1, 2, 5, 4, nullptr, false);
        const uv face_uvs[2][4] = {{uv(0, 0), uv(0.5f, 0), uv(0.5f, 0.5f), uv(0, 0.5f)},
                                   {uv(0.5f, 0.5f), uv(1, 0.5f), uv(1, 1), uv(0.5f, 1)}};
        for (int f = 0; f < 2; ++f)
            for (int k = 0; k < 4; ++k) {
                e.faces()[f].uv_list[k] = face_uvs[f][k];
                e.faces()[f].set_uv_selected(k, f == 0);
            }
        mesh->build_edges({});
    }
    return adopt_uv_test_mesh(mesh);
}

inline polygon_mesh* add_stacked_uv_mesh(const uv& at, int faces, int corners_selected)
{
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        for (int i = 0; i < 4; ++i)
            e.vertices().emplace_back(vector(static_cast<float>(i % 2), static_cast<float>(i / 2), 0));
        for (int f = 0; f < faces; ++f) {
            e.faces().emplace_back(0, 1, 3, 2, nullptr, false);
            for (int k = 0; k < 4; ++k) {
                e.faces().back().uv_list[k] = at;
                e.faces().back().set_uv_selected(k, k < corners_selected);
            }
        }
        mesh->build_edges({});
    }
    return adopt_uv_test_mesh(mesh);
}

} // namespace pelarn::test
