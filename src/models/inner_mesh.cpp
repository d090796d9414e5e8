#include "models/inner_mesh.h"

#include <stdexcept>

#include "models/mesh_mirror.h"
#include "models/mesh_normals.h"
#include "models/mesh_thickness.h"
#include "models/polygon_mesh.h"
#include "util/error.h"

namespace pelarn {

inner_mesh::~inner_mesh() { mesh_subdivision::keep_spare_records(vertices_, edges_, faces_); }

void inner_mesh::copy_from(const polygon_mesh* mesh)
{
    if (!mesh) {
        mesh_subdivision::keep_spare_records(vertices_, edges_, faces_);
        subdivision_.release_kept();
        return;
    }
    // The last display mesh's records go to the subdivision, which refills them in
    // place if this one is subdivided too; the copy goes into the last copy's storage.
    subdivision_.keep_for_reuse(vertices_, edges_, faces_);
    vertices_ = mesh->vertices();
    edges_ = mesh->edges();
    faces_ = mesh->faces();
    // The back state belongs to the last view that asked and the face selection to the
    // editable mesh; the display mesh shows every face the user has not hidden.
    for (vertex& v : vertices_) {
        if (v.visibility == visibility::back) v.visibility = visibility::shown;
    }
    for (face& f : faces_) f.select = false;
}

void inner_mesh::mirror(int direction, float position, float tolerance, bool interpolate)
{
    if (direction < static_cast<int>(mesh_mirror_dir::x) || direction > static_cast<int>(mesh_mirror_dir::z)) {
        PELARN_THROW(std::invalid_argument, "invalid mesh_mirror_dir");
    }
    const int axis = direction - static_cast<int>(mesh_mirror_dir::x);
    mirror_mesh_elements(vertices_, edges_, faces_, axis, position, tolerance, interpolate);
}

void inner_mesh::make_thickness(float thickness)
{
    thicken_mesh_elements(vertices_, edges_, faces_, thickness, crease_angle_);
}

void inner_mesh::subdivide(int passes)
{
    subdivision_.subdivide(vertices_, edges_, faces_, passes);
}

void inner_mesh::subdivide_and_calc_normals(int passes)
{
    subdivision_.subdivide_with_normals(vertices_, edges_, faces_, passes, crease_angle_);
}

void inner_mesh::subdivide_and_calc_normals_from(const polygon_mesh& mesh, int passes)
{
    subdivision_.subdivide_with_normals_from(mesh.vertices(), mesh.edges(), mesh.faces(), vertices_, edges_, faces_,
                                             passes, crease_angle_);
}

void inner_mesh::calc_normals()
{
    // Called when no subdivision follows the copy: nothing will reuse the kept records.
    subdivision_.release_kept();
    pelarn::calc_normals(vertices_, edges_, faces_, crease_angle_);
}

void inner_mesh::get_elements(std::vector<vertex>& vertices_out, std::vector<edge>& edges_out,
                              std::vector<face>& faces_out) const
{
    vertices_out = vertices_;
    edges_out = edges_;
    faces_out = faces_;
}

} // namespace pelarn
