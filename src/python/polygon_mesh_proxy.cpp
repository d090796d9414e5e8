// Script class `polygon_mesh` and the enumeration `mesh_mirror_dir`: the element
// lists of one mesh, their replacement in one undo step, selections, the skin data,
// binding to a skeleton, the display settings and the whole-mesh operations.
//
// Rule: every member checks all its arguments before the mesh changes: element lists
// whole (`mesh_element_lists.h`), values written into the document finite, weights
// finite, not negative and not all zero at a vertex (they are divided by their sum).
// Selection flags are view state: setting them records nothing but fires the mesh's
// "element_selection" event so that the views follow.

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/history.h"
#include "core/trs_transform.h"
#include "models/model_tree_operations.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/skeleton/skeleton.h"
#include "models/skin/skin_table.h"
#include "models/skin/smooth_skin_binder.h"
#include "python/document_data_conversion.h"
#include "python/mesh_element_lists.h"
#include "python/model_creation.h"
#include "python/model_proxy.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "util/error.h"

namespace pelarn::py {

namespace polygon_mesh_proxy_detail {

namespace pb = pybind11;

// Vertex records cross unchecked; the document gets finite positions only.
void require_finite_positions(const std::vector<vertex>& vertices)
{
    for (const vertex& v : vertices) require_finite(v.pos);
}

// The face lists' edge indices must name edges of the given list: the normals are
// gathered through them.
void require_edge_indices_inside(const std::vector<face>& faces, const std::vector<edge>& edges)
{
    // Only the first angle_count slots of a face are read. With 4 edges, the indices 0 to 3 pass
    // while -1 and 4 throw; an empty edge list refuses every face that has an angle.
    for (const face& f : faces)
        for (int k = 0; k < f.angle_count; ++k)
            if (f.edge_indices[k] < 0 || f.edge_indices[k] >= static_cast<int>(edges.size()))
                PELARN_THROW(std::invalid_argument, "invalid polygon_mesh element list");
}

// Sets the select flag of the first items of `flags` elements: `set(i, bool)`.
template <class Setter>
void apply_selections(const pb::handle& flags, int count, Setter set)
{
    // The shorter side decides. With 3 elements and 5 flags, elements 0 to 2 are set and the other
    // flags are ignored; with 2 flags, element 2 keeps the selection it had.
    int i = 0;
    for (pb::handle item : pb::iter(flags)) {
        if (i >= count) break;
        // An item counts by its Python truth value, so 0, None and an empty list mean false. The
        // result is -1 when the object's own truth test fails; the Python error is then already
        // set and goes back to the script.
        const int truth = PyObject_IsTrue(item.ptr());
        if (truth < 0) throw pb::error_already_set();
        set(i++, truth != 0);
    }
}

skeleton* skeleton_of(const pb::object& accessor)
{
    document_data_proxy* found = accessor_of(accessor);
    // The dynamic_cast gives null for an object of another kind, so a value that is no accessor
    // and an accessor of something else end in the same TypeError.
    auto* s = found ? dynamic_cast<skeleton*>(found->real_object()) : nullptr;
    if (!s) throw pb::type_error("a skeleton accessor is expected");
    return s;
}

// Script accessor of one polygon mesh. Methods are const even where they change the mesh, because
// the accessor itself stays as it is. Elements, weights and joint transforms are changed by one
// pattern: build the new data in locals, check it, then put it in through a polygon_mesh_elements.
class polygon_mesh_proxy : public model_proxy {
public:
    explicit polygon_mesh_proxy(polygon_mesh* m) : model_proxy(m) {}

    polygon_mesh& mesh() const { return *static_cast<polygon_mesh*>(real_object()); }

    pb::list vertices() const { return elements_to_list(mesh().vertices()); }
    pb::list edges() const { return elements_to_list(mesh().edges()); }
    pb::list faces() const { return faces_to_list(mesh().vertices(), mesh().edges(), mesh().faces()); }
    pb::list detached_edges() const
    {
        std::vector<edge> edges;
        mesh().detached_edges(edges);
        return elements_to_list(std::move(edges));
    }

    // Replaces vertices, faces and detached edges; None keeps the mesh's present list. Kept lists
    // are checked together with new ones, because the mix can be invalid: an old face that uses
    // vertex 7 does not fit a new list of 5 vertices.
    void edit(const pb::object& vertex_list, const pb::object& face_list, const pb::object& detached_list) const
    {
        if (vertex_list.is_none() && face_list.is_none() && detached_list.is_none()) return;
        polygon_mesh& m = mesh();
        // All three lists are locals, so a failed conversion or check below leaves the mesh as it
        // was.
        std::vector<vertex> vertices =
            vertex_list.is_none() ? m.vertices() : sequence_to_elements<vertex>(vertex_list, "vertex");
        std::vector<face> faces = face_list.is_none() ? m.faces() : sequence_to_elements<script_face, face>(face_list, "face");
        std::vector<edge> detached;
        // The present detached edges are fetched when none are given because build_edges() takes
        // them as its argument; an empty list would not pass them on.
        if (detached_list.is_none())
            m.detached_edges(detached);
        else
            detached = sequence_to_elements<edge>(detached_list, "edge");
        require_valid_element_list(vertices, faces, detached);
        require_finite_positions(vertices);
        require_listed_materials(faces);

        polygon_mesh_elements elements(&m);
        elements.vertices().swap(vertices);
        elements.faces().swap(faces);
        // This comes after the swaps because the edges have to match the new vertices and faces.
        // The script supplies only the detached ones, never the full edge list.
        m.build_edges(detached);
    }

    void set_element_selections(const pb::object& vertex_flags, const pb::object& face_flags,
                                const pb::object& edge_flags) const
    {
        if (vertex_flags.is_none() && face_flags.is_none() && edge_flags.is_none()) return;
        polygon_mesh& m = mesh();
        // The views follow also when an item fails part-way: what was set stays set.
        struct announce {
            polygon_mesh& m;
            // Runs at every exit from here on, by return or by exception, and once per call
            // however many flags were set. A call with no flags returns earlier and fires nothing.
            ~announce() { m.raise_property_changed("element_selection"); }
        } const after{m};
        if (!vertex_flags.is_none())
            apply_selections(vertex_flags, m.vertex_count(), [&m](int i, bool v) { m.set_vertex_select(i, v); });
        // Edges come second although they are the last argument. If an edge flag fails, the vertex
        // flags are already set and the face flags are untouched.
        if (!edge_flags.is_none())
            apply_selections(edge_flags, m.edge_count(), [&m](int i, bool v) { m.set_edge_select(i, v); });
        if (!face_flags.is_none())
            apply_selections(face_flags, m.face_count(), [&m](int i, bool v) { m.set_face_select(i, v); });
    }

    // Builds new lists of Python floats, one weight per vertex under each joint id. Changing a
    // returned list does nothing to the mesh; the script has to assign a dictionary back, which
    // goes through set_skin_weights().
    pb::dict skin_weights() const
    {
        const skin_table& table = mesh().skin_table();
        pb::dict result;
        for (int id : table.joint_ids()) {
            pb::list weights;
            for (float w : table.weights(id)) weights.append(w);
            result[pb::int_(id)] = weights;
        }
        return result;
    }

    void set_skin_weights(const pb::object& weights_by_id) const
    {
        polygon_mesh& m = mesh();
        // Every change goes into this copy, so a bad value for the last joint leaves the mesh's
        // weights untouched.
        skin_table working = m.skin_table();
        const std::vector<int> ids = working.joint_ids();
        // The table's own joint ids drive the loop: each of them needs a list, and keys that the
        // table does not know are ignored.
        for (int id : ids) {
            const pb::object given = weights_by_id.attr("get")(id);
            if (given.is_none())
                PELARN_THROW(std::invalid_argument, "no weight list given for joint id " + std::to_string(id));
            skin_table::weight_list& weights = working.weights(id);
            // The list must fit exactly: where the table holds 8 weights for a joint, 7 or 9 are
            // refused rather than filled up or cut.
            if (pb::len(given) != weights.size())
                PELARN_THROW(std::invalid_argument, "invalid weight list length for joint id " + std::to_string(id));
            std::size_t i = 0;
            for (pb::handle item : pb::iter(given)) {
                const float w = cast_or_type_error<float>(
                    item, "weight " + std::to_string(i) + " of joint id " + std::to_string(id), "number");
                // Weights are divided by their sum at each vertex: NaN, infinite and
                // negative ones would spread NaN or flip vertices.
                if (!std::isfinite(w) || w < 0.0f)
                    PELARN_THROW(std::invalid_argument, "invalid weight for joint id " + std::to_string(id));
                // The checked at() makes an object whose iterator yields more items than its len()
                // promised throw instead of writing past the end.
                weights.at(i++) = w;
            }
        }
        // A vertex's sum is known only once the lists of all joints are in, hence a second pass.
        // Without joints every sum would be 0 and the first vertex would be refused, so an empty
        // id list skips the loop.
        for (int v = 0; !ids.empty() && v < working.vertex_count(); ++v) {
            float sum = 0.0f;
            for (int id : ids) sum += working.weights(id)[v];
            // No weight is negative here, so a sum of 0 means that all are 0 and normalizing would
            // divide 0 by 0.
            if (sum <= 0.0f)
                PELARN_THROW(std::invalid_argument, "all weights of vertex " + std::to_string(v) + " are zero");
        }
        // For example, weights 1 and 3 at a vertex become 0.25 and 0.75.
        working.normalize_weights();
        // Compared after normalizing, so giving 2 and 6 where the table holds 0.25 and 0.75 counts
        // as no change and opens no history group.
        if (working == m.skin_table()) return;
        const history_grouping_scope group("polygon_mesh skin weights setting from python");
        // Declared after the group, so it is destroyed first, while the group is still open. Keep
        // this order, or work done in its destructor would fall outside the undo step.
        polygon_mesh_elements elements(&m);
        elements.skin_table().swap(working);
    }

    pb::dict joint_initial_transforms() const
    {
        const skin_table& table = mesh().skin_table();
        pb::dict result;
        for (int id : table.joint_ids()) result[pb::int_(id)] = table.initial_transform(id);
        return result;
    }

    void set_joint_initial_transforms(const pb::object& transforms_by_id) const
    {
        polygon_mesh& m = mesh();
        // All transforms are collected and checked here first, so a bad one for the last joint
        // cannot leave the earlier joints already changed. Ids that only the script's dictionary
        // has are ignored.
        std::map<int, trs_transform> transforms;
        // A missing key raises KeyError here, before anything changes.
        for (int id : m.skin_table().joint_ids()) {
            const pb::object given = transforms_by_id[pb::int_(id)];
            transforms[id] = require_finite(
                cast_or_type_error<trs_transform>(given, "transform of joint id " + std::to_string(id), "joint_transform"));
        }
        // Recomputing the original positions from the new transforms is a record of
        // its own; both are one step for the script.
        const history_grouping_scope group("polygon_mesh joint initial transforms setting from python");
        polygon_mesh_elements elements(&m);
        for (const auto& [id, t] : transforms) elements.skin_table().set_initial_transform(id, t);
    }

    pb::object bound_skeleton() const { return object_to_python(mesh().bound_skeleton()); }

    void bind_skeleton(const pb::object& skl, int max_joint, float falloff_rate) const
    {
        if (skl.is_none()) PELARN_THROW(std::invalid_argument, "null skl");
        // The binder divides by powers of distances: these would give NaN weights.
        if (max_joint < 1) PELARN_THROW(std::invalid_argument, "max_joint must be 1 or more");
        if (!std::isfinite(falloff_rate)) PELARN_THROW(std::invalid_argument, "falloff_rate must be finite");
        // Resolved before the history group opens, so a wrong object is refused without touching
        // the mesh or its history.
        skeleton* const s = skeleton_of(skl);
        polygon_mesh& m = mesh();
        smooth_skin_binder binder;
        binder.set_max_joint(max_joint);
        binder.set_falloff_rate(falloff_rate);
        const history_grouping_scope group("polygon_mesh_proxy::bind_skeleton");
        // The binder carries only the joint limit and the falloff rate, so the skeleton must be
        // set on the mesh before bind_skeleton() is called. The group makes both calls one undo
        // step.
        m.set_bound_skeleton(s);
        m.bind_skeleton(binder);
    }

    void unbind_skeleton() const { mesh().set_bound_skeleton(nullptr); }

    int subdiv_level() const { return mesh().subdiv_level(); }
    void set_subdiv_level(int level) const { mesh().set_subdiv_level(level); }
    mesh_mirror_dir mirror_dir() const { return mesh().mirror_dir(); }
    void set_mirror_dir(mesh_mirror_dir dir) const { mesh().set_mirror_dir(dir); }
    float mirror_pos() const { return mesh().mirror_pos(); }
    // The check returns the value it has passed, so the setter is not reached with NaN or an
    // infinity. Thickness, crease angle and the merge threshold are guarded in the same way.
    void set_mirror_pos(float pos) const { mesh().set_mirror_pos(require_finite(pos)); }
    bool mirror_interpolate() const { return mesh().mirror_interpolate(); }
    void set_mirror_interpolate(bool value) const { mesh().set_mirror_interpolate(value); }
    float thickness() const { return mesh().thickness(); }
    void set_thickness(float value) const { mesh().set_thickness(require_finite(value)); }
    float crease_angle() const { return mesh().crease_angle(); }
    void set_crease_angle(float degrees) const { mesh().set_crease_angle(require_finite(degrees)); }

    void merge_near_vertices(float threshold, bool select_only) const
    {
        mesh().merge_near_vertices(require_finite(threshold), select_only);
    }

    // Nothing happens for the mesh itself; None is refused before anything changes.
    void compose(const pb::object& other) const
    {
        if (other.is_none()) PELARN_THROW(std::invalid_argument, "null other");
        if (!pb::isinstance<polygon_mesh_proxy>(other)) throw pb::type_error("a polygon_mesh accessor is expected");
        // Two accessors can stand for the same mesh, so the meshes are compared by address and not
        // the Python objects.
        polygon_mesh* const partner = &other.cast<const polygon_mesh_proxy&>().mesh();
        polygon_mesh* const self = &mesh();
        if (partner == self) return;
        compose_models({self, partner});
    }

    pb::object divide_selections() const { return object_to_python(divide_model(&mesh())); }
};

// A static member: the normals of free-standing element lists, written back into the
// given Python values.
void calc_normals(const pb::object& vertex_list, const pb::object& edge_list, const pb::object& face_list,
                  float crease_angle)
{
    // The Python objects are kept next to their C++ copies because the results go back into them.
    // Index k means the same element in both vectors, so neither may be sorted or filtered in
    // between.
    const std::vector<pb::object> vertex_objects = element_objects<vertex>(vertex_list, "vertex");
    const std::vector<pb::object> edge_objects = element_objects<edge>(edge_list, "edge");
    const std::vector<pb::object> face_objects = element_objects<script_face>(face_list, "face");
    std::vector<vertex> vertices = objects_to_elements<vertex>(vertex_objects);
    std::vector<edge> edges = objects_to_elements<edge>(edge_objects);
    std::vector<face> faces = objects_to_elements<script_face, face>(face_objects);
    require_valid_element_list(vertices, faces, edges);
    require_edge_indices_inside(faces, edges);
    // The pelarn:: prefix is needed: the bare name would find this wrapper instead.
    pelarn::calc_normals(vertices, edges, faces, crease_angle);
    // Only normals are written, and only once the calculation is done. The cast to a reference
    // reaches the value inside the Python object, so the script sees the change without a return
    // value. An object listed twice, say at 0 and 3, ends with the normal of position 3.
    for (std::size_t k = 0; k < vertices.size(); ++k) vertex_objects[k].cast<vertex&>().normal = vertices[k].normal;
    for (std::size_t k = 0; k < edges.size(); ++k) edge_objects[k].cast<edge&>().normal = edges[k].normal;
    for (std::size_t k = 0; k < faces.size(); ++k) face_objects[k].cast<script_face&>().normal = faces[k].normal;
}

// Both bind_skeleton overloads lead to one method: the short form passes max_joint 1 and
// falloff_rate 1.0. pybind11 picks the overload by the arguments given, so a script gives
// max_joint and falloff_rate together or not at all.
void export_polygon_mesh(pb::module_& m)
{
    using P = polygon_mesh_proxy;
    script_class<P, model_proxy>(m, "polygon_mesh")
        .def_static("new", &new_model<polygon_mesh>, "Creates a new polygon mesh and returns an accessor for it.")
        .def_property_readonly("vertices", &P::vertices, "Get a new list containing all vertices.")
        .def_property_readonly("edges", &P::edges, "Get a new list containing all edges.")
        .def_property_readonly("faces", &P::faces, "Get a new list containing all faces.")
        .def_property_readonly("detached_edges", &P::detached_edges, "Get a new list containing all detached edges.")
        .def("edit", &P::edit, pb::arg("vertices") = pb::none(), pb::arg("faces") = pb::none(),
             pb::arg("detached_edges") = pb::none(), "Set the vertex list and face list to this polygon_mesh.")
        .def("set_element_selections", &P::set_element_selections, pb::arg("vertex_selections") = pb::none(),
             pb::arg("face_selections") = pb::none(), pb::arg("edge_selections") = pb::none(),
             "Set all element selections by bool list.")
        .def_property("skin_weights", &P::skin_weights, &P::set_skin_weights,
                      "Get or set skin weights by a dictionary from joint id to skin weight list.")
        .def_property("joint_initial_transforms", &P::joint_initial_transforms, &P::set_joint_initial_transforms,
                      "Get or set initial joint transforms by a dictionary from joint id to transform.")
        .def_property_readonly("bound_skeleton", &P::bound_skeleton, "Bound skeleton.")
        .def(
            "bind_skeleton", [](const P& self, const pb::object& skl) { self.bind_skeleton(skl, 1, 1.0f); },
            pb::arg("skl"), "Bind a skeleton 'skl'. Each vertex is influenced only by the nearest joint.")
        .def("bind_skeleton", &P::bind_skeleton, pb::arg("skl"), pb::arg("max_joint"), pb::arg("falloff_rate"),
             "Bind a skeleton 'skl'. Each vertex is influenced by 'max_joint' joints with weight calculated by "
             "controlled by falloff_rate.")
        .def("unbind_skeleton", &P::unbind_skeleton, "Unbind the bound skeleton.")
        .def_property_readonly("vertex_count", [](const P& self) { return self.mesh().vertex_count(); }, "Vertex count.")
        .def_property_readonly("edge_count", [](const P& self) { return self.mesh().edge_count(); }, "Edge count.")
        .def_property_readonly("face_count", [](const P& self) { return self.mesh().face_count(); }, "Face count.")
        .def_property("subdiv_level", &P::subdiv_level, &P::set_subdiv_level, "Subdivision surface resolution.")
        .def_property("mirror_dir", &P::mirror_dir, &P::set_mirror_dir, "Mirror direction.")
        .def_property("mirror_pos", &P::mirror_pos, &P::set_mirror_pos, "Mirror position.")
        .def_property("mirror_interpolate", &P::mirror_interpolate, &P::set_mirror_interpolate,
                      "Interpolate between the original and mirror meshes?")
        .def_property("thickness", &P::thickness, &P::set_thickness, "Mesh thickness.")
        .def_property("crease_angle", &P::crease_angle, &P::set_crease_angle, "Crease threshold angle.")
        .def("freeze_subdiv", [](const P& self) { self.mesh().freeze_subdiv(); }, "Freeze subdivision surface.")
        .def("freeze_mirror", [](const P& self) { self.mesh().freeze_mirror(); }, "Freeze mirror mesh.")
        .def("freeze_thickness", [](const P& self) { self.mesh().freeze_thickness(); }, "Freeze thickened mesh.")
        .def("apply_displacement", [](const P& self, bool selected_only) { self.mesh().apply_displacement(selected_only); },
             "Apply displacement map for each vertex.")
        .def("merge_near_vertices", &P::merge_near_vertices, pb::arg("threshold"), pb::arg("select_only"),
             "Merge near vertices in 'threshold' distance. If select_only is True only selected vertices are merged.")
        .def_static("calc_normals", &calc_normals, pb::arg("vertices"), pb::arg("edges"), pb::arg("faces"),
                    pb::arg("crease_angle") = 180.0f, "Calculate normals of given polygon mesh elements.")
        .def("compose", &P::compose, pb::arg("other"), "Compose self and other.")
        .def("divide_selections", &P::divide_selections,
             "Divide selected elements into another model and return the model.");
}

void export_mesh_mirror_dir(pb::module_& m)
{
    // The arithmetic tag lets scripts compare and combine the values with integers. pybind11 looks
    // the enumeration up when mirror_dir is read or set, not when the property is defined, so the
    // class may be registered before it.
    script_enum<mesh_mirror_dir>(m, "mesh_mirror_dir", pb::arithmetic())
        .value("none", mesh_mirror_dir::none)
        .value("x", mesh_mirror_dir::x)
        .value("y", mesh_mirror_dir::y)
        .value("z", mesh_mirror_dir::z);
}

PELARN_SCRIPT_REGISTRAR(api, api_order::polygon_mesh, export_polygon_mesh)
PELARN_SCRIPT_REGISTRAR(api, api_order::polygon_mesh + 2, export_mesh_mirror_dir)
[[maybe_unused]] const bool polygon_mesh_converter_added =
    add_object_converter("polygon_mesh", &to_python_as<polygon_mesh_proxy, polygon_mesh>);

} // namespace polygon_mesh_proxy_detail

} // namespace pelarn::py
