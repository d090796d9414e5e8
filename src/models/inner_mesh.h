// The display mesh of a polygon mesh: a derived copy of its element arrays with the
// modelling aids applied in a fixed order (mirror image, thickness shell, subdivision
// passes). The editable arrays are never changed by it. Empty when no aid is active;
// the views and the renderer then use the mesh's own arrays.
//
// Every step keeps each vertex and edge at its index and appends new elements behind
// the old ones; the mirror and the thickness keep the faces too, while a subdivision
// pass replaces every face by its quads.
//
// Nothing edits the display mesh, so it keeps display records (display_mesh_records.h):
// a face without its corner uvs, an edge without its normal. The mirror and the
// thickness work on editable records: they take a staged copy, which the last step of a
// rebuild (calc_normals or a subdivision) turns into display records and frees.
#pragma once
#include <vector>

#include "models/display_mesh_records.h"
#include "models/mesh_records.h"
#include "models/mesh_subdivision.h"

namespace pelarn {

class polygon_mesh;

class inner_mesh {
public:
    // The crease angle (degrees) before the first rebuild sets the mesh's own.
    static constexpr float initial_crease_angle = 180.0f;

    inner_mesh() = default;
    // Hands its records' storage to the next display mesh that is subdivided.
    ~inner_mesh();
    inner_mesh(const inner_mesh&) = delete;
    inner_mesh& operator=(const inner_mesh&) = delete;

    // The steps below up to the thickness work on editable records staged for them, and
    // each leaves the display records showing those; with `show` false they leave the
    // display records for a later step to make (a rebuild that goes on to the normals or
    // a subdivision, which make them from the staged records at once).
    //
    // Empties the arrays; with a mesh, copies its vertices, edges and faces, turning
    // back vertices into shown ones and clearing the face selection (both are view
    // state of the editable mesh).
    void copy_from(const polygon_mesh* mesh, bool show = true);
    void clear() { copy_from(nullptr); }

    // Appends the mirror image about the plane where the coordinate on the axis of
    // `direction` (mesh_mirror_dir 1..3) equals `position`. Vertices within `tolerance`
    // of the plane are snapped onto it and shared by both halves; `interpolate` bridges
    // the open borders to their mirror images. Any other direction raises
    // std::invalid_argument "invalid mesh_mirror_dir" before anything changes.
    void mirror(int direction, float position, float tolerance, bool interpolate, bool show = true);
    // Turns the arrays into a shell `thickness` thick around the surface, closing open
    // borders with side faces.
    void make_thickness(float thickness, bool show = true);
    // One subdivision pass: every face becomes one quad per corner.
    void subdivide() { subdivide(1); }
    // `passes` passes in one go: the same arrays as that many single passes.
    void subdivide(int passes);
    // subdivide(passes), then calc_normals(), in fewer sweeps over the records.
    void subdivide_and_calc_normals(int passes);
    // copy_from(mesh), then subdivide_and_calc_normals(passes), without the copy: the
    // passes read the mesh's arrays and refill this one's storage.
    void subdivide_and_calc_normals_from(const polygon_mesh& mesh, int passes);
    // Normals and crease flags of the arrays with crease_angle().
    void calc_normals();

    // The three arrays as editable records (the freeze of an aid): every field as the
    // steps left it. After calc_normals or a subdivision with normals every edge normal
    // is there too (those the display records do not keep derived again by
    // calc_normals from the same positions: the same bits); after a subdivision without
    // normals no edge has one.
    void get_elements(std::vector<vertex>& vertices_out, std::vector<edge>& edges_out,
                      std::vector<face>& faces_out) const;
    bool has_elements() const { return !display_.empty(); }

    const std::vector<vertex>& vertices() const { return display_.vertices; }
    const uninitialized_vector<display_edge>& edges() const { return display_.edges; }
    const uninitialized_vector<display_face>& faces() const { return display_.faces; }
    const display_elements& elements() const { return display_; }

    // Degrees.
    float crease_angle() const { return crease_angle_; }
    void set_crease_angle(float degrees) { crease_angle_ = degrees; }

private:
    // The editable records of the display mesh, from the display records unless a copy
    // is staged already.
    void stage();
    // The display records of the staged copy; with `last`, the staged copy is freed.
    void show_staged(bool last);
    // Frees the staged copy: the display records are all there is.
    void drop_staged();

    display_elements display_;
    // Between copy_from and the last step of a rebuild: the editable records the mirror
    // and the thickness work on. display_ always shows them.
    std::vector<vertex> staged_vertices_;
    std::vector<edge> staged_edges_;
    std::vector<face> staged_faces_;
    bool staged_ = false;
    // The normals and crease flags are those calc_normals derives with normals_angle_.
    bool normals_derived_ = false;
    float normals_angle_ = initial_crease_angle;
    float crease_angle_ = initial_crease_angle;
    // Keeps its level arrays from one rebuild to the next.
    mesh_subdivision subdivision_;
};

} // namespace pelarn
