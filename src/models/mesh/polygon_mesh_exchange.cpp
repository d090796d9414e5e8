// A polygon mesh written into the exchange formats. Every writer puts the vertices
// where they stand in the scene (the global matrix applied), so that a mesh deep in
// a moved group lands where the user sees it; OBJ normals are turned with the same
// matrix (its inverse transpose, so a scaled mesh keeps normals at right angles to
// its faces).
#include <ostream>

#include "io/external/mqo_file_info.h"
#include "io/external/obj_file_info.h"
#include "models/mesh_normals.h"
#include "models/polygon_mesh.h"

namespace pelarn {

namespace exchange_detail {

// The matrix that turns normals along with the positions M moves, without its
// translation; M's own linear part when M cannot be inverted.
matrix normal_matrix_of(const matrix& m)
{
    const matrix linear = m.linear_component();
    if (!linear.is_regular()) return linear;
    return linear.get_inverted().get_transposed();
}

// Where a vertex stands in the scene, by the mesh's globalization matrix `g`. A
// point transform adds the matrix's zero terms to each coordinate, which turns a -0
// into 0: under the identity (every imported mesh, most meshes) the position is
// written as it is, so that a -0 the file held goes back out as -0.
class scene_positions {
public:
    explicit scene_positions(const matrix& g) : g_(g), identity_(g == matrix::identity()) {}
    vector operator()(const vector& p) const { return identity_ ? p : g_ * p; }

private:
    matrix g_;
    bool identity_;
};

constexpr const char* obj_line_end = "\r\n";
constexpr const char* mqo_line_end = "\r\n";

} // namespace exchange_detail

void polygon_mesh::write_obj(std::ostream& out, obj_file_info& info)
{
    const char* const eol = exchange_detail::obj_line_end;
    const matrix g = globalization_matrix();
    const exchange_detail::scene_positions scene(g);
    const matrix turn = exchange_detail::normal_matrix_of(g);
    out.precision(6);
    out << "g " << info.group_name(name()) << eol;
    for (const vertex& v : vertices_) {
        const vector p = scene(v.pos);
        out << "v " << p.x << " " << p.y << " " << p.z << eol;
    }
    const int base = info.next_vertex_index;
    for (const face& f : faces_) {
        const int n = f.angle_count;
        for (int k = 0; k < n; ++k) out << "vt " << f.uv_list[k].u << " " << f.uv_list[k].v << eol;
        for (int k = 0; k < n; ++k) {
            vector normal = turn.linear_transform(corner_normal(vertices_, edges_, f, k));
            if (normal.length2() > 0.0f) normal.normalize();
            out << "vn " << normal.x << " " << normal.y << " " << normal.z << eol;
        }
        out << "f ";
        for (int k = 0; k < n; ++k) out << f.vertex_indices[k] + base << "/" << k - n << "/" << k - n << " ";
        out << eol;
    }
    info.next_vertex_index += vertex_count();
}

void polygon_mesh::write_mqo(std::ostream& out, mqo_file_info& info)
{
    const char* const eol = exchange_detail::mqo_line_end;
    const std::string object_name = info.unique_object_name(info.object_name(name()));
    out.precision(1);
    out << "Object \"" << object_name << "\" {" << eol;
    out << "\tpatch " << (subdiv_level_ != 0 ? 3 : 0) << eol;
    // The segment count the import reads back as this level (1, 2, 4, 8, ...): the
    // level plus one would come back one level lower from level 2 on.
    out << "\tsegment " << (1 << subdiv_level_) << eol;
    out << "\tfacet " << crease_angle_ << eol;
    out << "\tmirror " << (mirror_dir_ != mesh_mirror_dir::none ? 2 : 0) << eol;
    int axis = 0;
    switch (mirror_dir_) {
    case mesh_mirror_dir::x: axis = 1; break;
    case mesh_mirror_dir::y: axis = 2; break;
    case mesh_mirror_dir::z: axis = 4; break;
    default: break;
    }
    out << "\tmirror_axis " << axis << eol;

    const exchange_detail::scene_positions scene(globalization_matrix());
    out.precision(4);
    out << "\tvertex " << vertex_count() << " {" << eol;
    for (const vertex& v : vertices_) {
        const vector p = scene(v.pos);
        out << "\t\t" << p.x << " " << p.y << " " << p.z << eol;
    }
    out << "\t}" << eol;

    out.precision(5);
    out << "\tface " << face_count() << " {" << eol;
    for (const face& f : faces_) {
        const int n = f.angle_count;
        out << "\t\t" << n << " V(";
        for (int k = n - 1; k >= 0; --k) out << f.vertex_indices[k] << (k > 0 ? " " : "");
        out << ") M(" << info.material_index(f.material) << ") UV(";
        for (int k = n - 1; k >= 0; --k)
            out << f.uv_list[k].u << " " << 1.0f - f.uv_list[k].v << (k > 0 ? " " : "");
        out << ")" << eol;
    }
    out << "\t}" << eol;
    out << "}" << eol;
}

void polygon_mesh::write_dxf(std::ostream& out)
{
    const exchange_detail::scene_positions scene(globalization_matrix());
    out.precision(6);
    for (const face& f : faces_) {
        out << "0\n3DFACE\n8\nlayer1\n";
        for (int k = 0; k < f.angle_count; ++k) {
            const vector p = scene(vertices_[f.vertex_indices[k]].pos);
            out << 10 + k << "\n" << p.x << "\n" << 20 + k << "\n" << p.y << "\n" << 30 + k << "\n" << p.z << "\n";
        }
    }
}

} // namespace pelarn
