// Shared pieces of the polygon mesh tests: small meshes built through an edit, test
// materials, an exact text of a mesh's arrays and an event recorder.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "materials/displacement_material.h"
#include "materials/material.h"
#include "models/model_test_fixture.h"
#include "models/polygon_mesh.h"

namespace pelarn::test {

// A material that only names itself: no displacement.
class plain_test_material : public material {
public:
    PELARN_DECLARE_TYPE();

    plain_test_material* clone() const override { return new plain_test_material(*this); }
    wxImage thumbnail() const override;
    void set_gl_material(model_view_drawing&, bool) const override {}
    color_t<float> shade(ray_hit&, rendering_scene&) const override { return color_t<float>(); }
    bsdf* make_bsdf(const ray_hit&, rendering_scene&) const override { return nullptr; }
    bool is_trimmed(const ray_hit&) const override { return false; }
};

// A displacement material whose height at a corner is the corner's u coordinate.
class u_displacement_material : public plain_test_material, public displacement_material {
public:
    PELARN_DECLARE_TYPE();

    u_displacement_material* clone() const override { return new u_displacement_material(*this); }
    float displacement(const uv& coord, const vector&) const override { return coord.u; }
};

// A mesh outside the document, filled through one edit and with its edges built.
polygon_mesh* make_mesh(const std::vector<vector>& positions, const std::vector<face>& faces,
                        const std::vector<edge>& extra_edges = {});
// The same, then added to the document (the addition's own record is cleared).
polygon_mesh* add_mesh(const std::vector<vector>& positions, const std::vector<face>& faces,
                       const std::vector<edge>& extra_edges = {});
// Unit cube [0,1]^3: eight vertices, six outward quads.
std::vector<vector> cube_positions();
std::vector<face> cube_faces();
// An n x n grid of quads in the xy plane (outward normal +z), corners at integers.
std::vector<vector> grid_positions(int n);
std::vector<face> grid_faces(int n);

// Every test starts from an empty document and history (see model_test). The
// builders above are reachable as members too.
class mesh_test : public model_test {
public:
    static polygon_mesh* make_mesh(const std::vector<vector>& positions, const std::vector<face>& faces,
                                   const std::vector<edge>& extra_edges = {})
    {
        return test::make_mesh(positions, faces, extra_edges);
    }
    static polygon_mesh* add_mesh(const std::vector<vector>& positions, const std::vector<face>& faces,
                                  const std::vector<edge>& extra_edges = {})
    {
        return test::add_mesh(positions, faces, extra_edges);
    }
};

// Every field of every record, floats as exact hexadecimal, entries past a face's
// corner count left out: two equal texts mean bit-equal arrays.
std::string mesh_dump(const polygon_mesh& mesh);
// The same of three arrays.
std::string mesh_dump(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                      const std::vector<face>& faces);

// A display mesh of each aid, for tests that a display mesh reads as its arrays given as
// a mesh's own do: every case has creases beside smooth edges.
struct display_case {
    const char* name;
    bool uvs;
    mesh_mirror_dir mirror;
    float thickness;
    int subdiv_level;
    float crease_angle;
};
const std::vector<display_case>& display_cases();
// A 2 x 2 grid folded up 45 degrees along x = 1, with a triangle below its first quad;
// with the case's aids (the mirror plane at x = -0.7), crease angle and (unless !c.uvs)
// corner uvs, material `m` on every other face. Outside the document.
polygon_mesh* display_case_mesh(const display_case& c, material* m);
// A mesh outside the document whose own arrays are the frozen display mesh of `mesh`,
// with its crease angle.
polygon_mesh* mesh_of_display(const polygon_mesh& mesh);

// The names of the property events a mesh fires, in order.
class event_log {
public:
    explicit event_log(polygon_mesh& mesh);
    ~event_log() { connection_.disconnect(); }
    const std::vector<std::string>& names() const { return names_; }
    void clear() { names_.clear(); }

private:
    boost::signals2::connection connection_;
    std::vector<std::string> names_;
};

// The eight events of the end of an edit and of every undo or redo of one.
const std::vector<std::string>& element_events();

} // namespace pelarn::test
