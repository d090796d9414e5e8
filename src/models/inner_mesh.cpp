#include "models/inner_mesh.h"

#include <stdexcept>
#include <utility>

#include "models/mesh_mirror.h"
#include "models/mesh_normals.h"
#include "models/mesh_thickness.h"
#include "models/polygon_mesh.h"
#include "util/error.h"

namespace pelarn {

namespace {

// Empties a vector and gives its storage back.
template <class T>
void free_storage(T& values)
{
    T().swap(values);
}

} // namespace

inner_mesh::~inner_mesh() { mesh_subdivision::keep_spare_records(display_); }

void inner_mesh::copy_from(const polygon_mesh* mesh, bool show)
{
    normals_derived_ = false;
    if (!mesh) {
        // Its storage goes to the next display mesh that is subdivided.
        mesh_subdivision::keep_spare_records(display_);
        drop_staged();
        return;
    }
    staged_vertices_ = mesh->vertices();
    staged_edges_ = mesh->edges();
    staged_faces_ = mesh->faces();
    staged_ = true;
    // The back state belongs to the last view that asked and the face selection to the
    // editable mesh; the display mesh shows every face the user has not hidden.
    for (vertex& v : staged_vertices_) {
        if (v.visibility == visibility::back) v.visibility = visibility::shown;
    }
    for (face& f : staged_faces_) f.select = false;
    if (show) show_staged(false);
}

void inner_mesh::mirror(int direction, float position, float tolerance, bool interpolate, bool show)
{
    if (direction < static_cast<int>(mesh_mirror_dir::x) || direction > static_cast<int>(mesh_mirror_dir::z)) {
        PELARN_THROW(std::invalid_argument, "invalid mesh_mirror_dir");
    }
    const int axis = direction - static_cast<int>(mesh_mirror_dir::x);
    stage();
    mirror_mesh_elements(staged_vertices_, staged_edges_, staged_faces_, axis, position, tolerance, interpolate);
    normals_derived_ = false;
    if (show) show_staged(false);
}

void inner_mesh::make_thickness(float thickness, bool show)
{
    stage();
    thicken_mesh_elements(staged_vertices_, staged_edges_, staged_faces_, thickness, crease_angle_);
    normals_derived_ = false;
    if (show) show_staged(false);
}

// The passes read the staged editable records and write the display records.
void inner_mesh::subdivide(int passes)
{
    stage();
    subdivision_.subdivide_into(staged_vertices_, staged_edges_, staged_faces_, display_, passes, nullptr);
    normals_derived_ = false;
    drop_staged();
}

void inner_mesh::subdivide_and_calc_normals(int passes)
{
    stage();
    subdivision_.subdivide_into(staged_vertices_, staged_edges_, staged_faces_, display_, passes, &crease_angle_);
    normals_derived_ = true;
    normals_angle_ = crease_angle_;
    drop_staged();
}

void inner_mesh::subdivide_and_calc_normals_from(const polygon_mesh& mesh, int passes)
{
    drop_staged();
    subdivision_.subdivide_into(mesh.vertices(), mesh.edges(), mesh.faces(), display_, passes, &crease_angle_);
    normals_derived_ = true;
    normals_angle_ = crease_angle_;
}

void inner_mesh::drop_staged()
{
    free_storage(staged_vertices_);
    free_storage(staged_edges_);
    free_storage(staged_faces_);
    staged_ = false;
}

void inner_mesh::calc_normals()
{
    // Without a staged copy (a new crease angle for a finished display mesh) the
    // records are expanded for it: a rare step, not worth a second way of deriving.
    // Every normal is derived below, so the expanded ones are not derived first.
    if (!staged_) {
        expand_display_elements(display_, staged_vertices_, staged_edges_, staged_faces_);
        staged_ = true;
    }
    pelarn::calc_normals(staged_vertices_, staged_edges_, staged_faces_, crease_angle_);
    normals_derived_ = true;
    normals_angle_ = crease_angle_;
    show_staged(true);
}

void inner_mesh::get_elements(std::vector<vertex>& vertices_out, std::vector<edge>& edges_out,
                              std::vector<face>& faces_out) const
{
    if (staged_) {
        vertices_out = staged_vertices_;
        edges_out = staged_edges_;
        faces_out = staged_faces_;
        return;
    }
    expand_display_elements(display_, vertices_out, edges_out, faces_out);
    // The display records keep only the edge normals a corner reads; calc_normals
    // derived all of them from these positions and gives the same bits again.
    if (normals_derived_) pelarn::calc_normals(vertices_out, edges_out, faces_out, normals_angle_);
}

void inner_mesh::stage()
{
    if (staged_) return;
    get_elements(staged_vertices_, staged_edges_, staged_faces_);
    staged_ = true;
}

void inner_mesh::show_staged(bool last)
{
    make_display_elements(staged_vertices_, staged_edges_, staged_faces_, display_);
    if (last) drop_staged();
}

} // namespace pelarn
