/*
 * Checks the Python view of a polygon mesh: reading its vertices, edges and faces, replacing them
 * with edit, and the operations that merge, join or divide meshes. Most scripts begin with
 * two_quads, which leaves an empty history, so the undo_steps they print count only the steps of
 * the test itself. Lists read from a mesh are copies, and a change reaches the mesh only when they
 * are passed back to edit. Refused calls must leave both the mesh and the history as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include "python/script_test.h"

namespace pelarn::test {
namespace {

// Adds nothing to script_test; it is also the base of the fixture with parameters below.
class polygon_mesh_accessor_test : public script_test {};

// A mesh of two quads side by side (six vertices, seven edges) named m, with h the
// history, made in one undo step and the history then cleared.
const std::string two_quads = "import pelarn_api as P\n"
                              "h = P.get_history()\n"
                              "m = P.polygon_mesh.new()\n"
                              "m.edit([P.vertex(x, 0, z) for z in (0, 1) for x in (0, 1, 2)],\n"
                              "       [P.face(0, 3, 4, 1), P.face(1, 4, 5, 2)])\n"
                              "h.clear()\n";

TEST_F(polygon_mesh_accessor_test, new_mesh_is_the_first_child_and_one_undo_step)
{
    // The group is made first and the mesh second, so the mesh becomes the first child and a
    // single undo removes it alone, leaving g in its place. The proxy m survives that undo but
    // raises on access. A new mesh has empty lists, not None, while its bound_skeleton is None.
    const script_result r = run("import pelarn_api as P\n"
                                "g = P.group_model.new()\n"
                                "m = P.polygon_mesh.new()\n"
                                "print(P.model.root.first_child == m, isinstance(m, P.model), m.vertices, m.edges,\n"
                                "      m.faces, m.detached_edges, m.vertex_count, m.edge_count, m.face_count,\n"
                                "      m.skin_weights, m.bound_skeleton)\n"
                                "P.get_history().undo()\n"
                                "try:\n"
                                "    m.vertices\n"
                                "except RuntimeError as e:\n"
                                "    print(str(e).endswith('the real object of the proxy has been deleted!'))\n"
                                "print(P.model.root.first_child == g)\n");
    EXPECT_EQ(r.out, "True True [] [] [] [] 0 0 0 {} None\nTrue\nTrue\n") << r.err;
}

TEST_F(polygon_mesh_accessor_test, edit_replaces_the_lists_in_one_undo_step)
{
    // edit() without arguments records no step, and a list that is left out keeps its old content:
    // the second edit passes no detached edges, and (0, 5) stays. Changing vs[0] does nothing to
    // the mesh until vs is handed back.
    const script_result r = run(two_quads +
                                "m.edit()\n"
                                "print(P.undo_steps(), m.vertex_count, m.edge_count, m.face_count)\n"
                                "m.edit(detached_edges=[P.edge(0, 5)])\n"
                                "print(P.undo_steps(), m.edge_count, m.detached_edges)\n"
                                "vs = m.vertices\n"
                                "vs[0].pos = P.vector(5, 5, 5)\n"
                                "m.edit(vertices=vs + [P.vertex(9, 9, 9)], faces=[P.face(0, 1, 6)])\n"
                                "print(m.vertices[0], m.vertex_count, m.faces, m.edges, m.detached_edges)\n"
                                "print([f.edge_indices for f in m.faces])\n"
                                "h.undo()\n"
                                "print(m.vertices[0], m.vertex_count, m.faces, m.edge_count, m.detached_edges)\n"
                                "h.undo()\n"
                                "print(m.edge_count, m.detached_edges, P.undo_steps())\n");
    // Two quads have 4 + 4 sides and share one, hence 7 edges, and the detached edge makes 8.
    // After the second edit the edges are rebuilt from the new face: its three sides come first,
    // as edge_indices [0, 1, 2] shows, and the detached edge follows. The first undo restores
    // vertices and faces together, since they were changed by one edit.
    EXPECT_EQ(r.out, "0 6 7 2\n"
                     "1 8 [pelarn.edge(0, 5)]\n"
                     "pelarn.vertex(5, 5, 5) 7 [pelarn.face(0, 1, 6)] "
                     "[pelarn.edge(0, 1), pelarn.edge(1, 6), pelarn.edge(0, 6), pelarn.edge(0, 5)] [pelarn.edge(0, 5)]\n"
                     "[[0, 1, 2]]\n"
                     "pelarn.vertex(0, 0, 0) 6 [pelarn.face(0, 3, 4, 1), pelarn.face(1, 4, 5, 2)] 8 "
                     "[pelarn.edge(0, 5)]\n"
                     "7 [] 0\n")
        << r.err;
}

// One call of edit that must fail, and how it fails.
struct refused_edit {
    // Python source, pasted as it stands between the parentheses of m.edit().
    const char* arguments;
    // The exception's type name, a space, and the part of its message after the last ': '.
    const char* error;
};

// A separate class, because TEST_P needs a fixture with a parameter, while the TEST_F tests on the
// base class run without one.
class polygon_mesh_refused_edits : public polygon_mesh_accessor_test,
                                   public ::testing::WithParamInterface<refused_edit> {};

TEST_P(polygon_mesh_refused_edits, change_nothing)
{
    // repr turns the elements into text before the edit, so the comparison afterwards cannot be
    // misled by shared objects. An edit that is wrongly accepted prints no error line, and the
    // output then differs even if the mesh looks the same.
    const script_result r = run(two_quads + "before = (repr(m.vertices), repr(m.faces), repr(m.edges))\n"
                                            "try:\n"
                                            "    m.edit(" +
                                GetParam().arguments +
                                ")\n"
                                "except Exception as e:\n"
                                "    print(type(e).__name__, str(e).split(': ')[-1])\n"
                                "print(before == (repr(m.vertices), repr(m.faces), repr(m.edges)), P.undo_steps())\n");
    // The 0 is the number of undo steps: a refused edit must not leave an empty step behind.
    EXPECT_EQ(r.out, std::string(GetParam().error) + "\nTrue 0\n") << r.err;
}

// Faces and detached edges given alone are checked against the six vertices the mesh already has,
// so index 6 is the first one past the end. Repeated corners, as in (0, 1, 1), and an edge from a
// vertex to itself are refused too. The case with nan passes six vertices, enough for the old
// faces, so the number is its only fault. Item numbers in the type errors start at 0: five good
// vertices put the vector at item 5.
INSTANTIATE_TEST_SUITE_P(
    cases, polygon_mesh_refused_edits,
    ::testing::Values(
        refused_edit{"vertices=[P.vertex(), P.vertex()], faces=[P.face(0, 1, 2)]",
                     "ValueError invalid polygon_mesh element list"},
        refused_edit{"faces=[P.face(0, 1, 1)]", "ValueError invalid polygon_mesh element list"},
        refused_edit{"faces=[P.face(0, 1, 2, 6)]", "ValueError invalid polygon_mesh element list"},
        refused_edit{"faces=[P.face(-1, 1, 2)]", "ValueError invalid polygon_mesh element list"},
        refused_edit{"detached_edges=[P.edge(3, 3)]", "ValueError invalid polygon_mesh element list"},
        refused_edit{"detached_edges=[P.edge(0, 6)]", "ValueError invalid polygon_mesh element list"},
        refused_edit{"vertices=[P.vertex()] * 3"
                     " + [P.vertex(float('nan'), 0, 0)] * 3",
                     "ValueError not a finite number"},
        refused_edit{"vertices=[P.vertex()] * 5 + [P.vector(1, 2, 3)]", "TypeError item 5 is not a vertex"},
        refused_edit{"faces=[P.edge(0, 1)]", "TypeError item 0 is not a face"},
        refused_edit{"faces=5", "TypeError 'int' object is not iterable"}));

TEST_F(polygon_mesh_accessor_test, edit_takes_any_iterable)
{
    // A generator and an iterator can be walked only once and have no length, so edit must collect
    // the items in a single pass before it checks them. Vertices and faces are replaced together,
    // in one step.
    const script_result r = run(two_quads + "m.edit(vertices=(P.vertex(i, 0, 0) for i in range(3)), faces=iter([P.face(0, 1, 2)]))\n"
                                            "print(m.vertex_count, m.face_count, P.undo_steps())\n");
    EXPECT_EQ(r.out, "3 1 1\n") << r.err;
}

TEST_F(polygon_mesh_accessor_test, selections_record_nothing_but_tell_the_views)
{
    // The lists need not match the mesh in length. One value for six vertices sets the first and
    // leaves the others; nine values for six vertices and five for two faces are accepted, and the
    // surplus is ignored. The edges (1, 0) set the first two of seven. Values are taken by their
    // truth, so 0 and 1 serve as well as False and True.
    const script_result r = run(two_quads +
                                "events = []\n"
                                "c = m.connect_property_changed(lambda s, name: events.append(name))\n"
                                "m.set_element_selections()\n"
                                "print(events)\n"
                                "m.set_element_selections(vertex_selections=[True])\n"
                                "print([v.select for v in m.vertices], events, P.undo_steps())\n"
                                "m.set_element_selections([0, 1, 1, 1, 1, 1, 1, 1, 1], [True] * 5, edge_selections=(1, 0))\n"
                                "print([v.select for v in m.vertices], [f.select for f in m.faces],\n"
                                "      [e.select for e in m.edges], P.undo_steps(), len(events))\n"
                                "try:\n"
                                "    m.set_element_selections(face_selections=[False, Exception])\n"
                                "except Exception as e:\n"
                                "    print('raised')\n"
                                "print([f.select for f in m.faces], len(events))\n"
                                "c.disconnect()\n");
    // A call without lists raises no event, and a call with three lists raises one, not three: the
    // count goes from 1 to 2. The undo steps stay at 0 throughout. The class Exception is an
    // object that counts as true, so the last call is accepted, 'raised' is not printed, and the
    // second face stays selected.
    EXPECT_EQ(r.out, "[]\n"
                     "[True, False, False, False, False, False] ['element_selection'] 0\n"
                     "[False, True, True, True, True, True] [True, True] [True, False, False, False, False, False, "
                     "False] 0 2\n"
                     "[False, True] 3\n")
        << r.err;
}

TEST_F(polygon_mesh_accessor_test, element_lists_are_copies)
{
    // Both the positions and the corner indices of the copies are changed, and neither change may
    // show in the mesh. Each read of m.vertices builds a new list, so scripts that change elements
    // must keep the list and pass it to edit.
    const script_result r = run(two_quads + "vs = m.vertices\n"
                                            "vs[0].pos = P.vector(3, 3, 3)\n"
                                            "fs = m.faces\n"
                                            "fs[0].vertex_index(0, 5)\n"
                                            "print(m.vertices[0], m.faces[0], m.vertices is m.vertices)\n");
    EXPECT_EQ(r.out, "pelarn.vertex(0, 0, 0) pelarn.face(0, 3, 4, 1) False\n") << r.err;
}

TEST_F(polygon_mesh_accessor_test, element_values_outlive_their_lists)
{
    // v, e and f are taken from lists that are dropped at once, and the mesh they came from is
    // then replaced. The loop builds and drops further lists so that freed memory is likely to be
    // used again; values that merely pointed into the old lists could then print something else.
    // Vertex 2 is at x = 2, z = 0, and edge 1 is the second side, 3 to 4, of the first face.
    const script_result r = run(two_quads + "v, e, f = m.vertices[2], m.edges[1], m.faces[1]\n"
                                            "m.edit([P.vertex(9, 9, 9), P.vertex(8, 8, 8), P.vertex(7, 7, 7)], [P.face(0, 1, 2)])\n"
                                            "for k in range(3):\n"
                                            "    got = (m.vertices * 2000, m.faces * 2000, m.edges * 2000)\n"
                                            "print(v, e, f, m.vertices[2])\n");
    EXPECT_EQ(r.out, "pelarn.vertex(2, 0, 0) pelarn.edge(3, 4) pelarn.face(1, 4, 5, 2) pelarn.vertex(7, 7, 7)\n")
        << r.err;
}

TEST_F(polygon_mesh_accessor_test, display_settings_are_undoable_and_finite)
{
    // Six settings make six steps. The history was cleared after the mesh was made, so the loop
    // that undoes everything ends with the settings a new mesh has and cannot remove the mesh
    // itself.
    const script_result r = run(two_quads +
                                "m.subdiv_level = 9\n"
                                "m.mirror_dir = P.mesh_mirror_dir.x\n"
                                "m.mirror_pos = 1.5\n"
                                "m.mirror_interpolate = True\n"
                                "m.thickness = 0.25\n"
                                "m.crease_angle = 30\n"
                                "print(m.subdiv_level, m.mirror_dir, m.mirror_pos, m.mirror_interpolate, m.thickness,\n"
                                "      m.crease_angle, P.undo_steps())\n"
                                "for name in ('mirror_pos', 'thickness', 'crease_angle'):\n"
                                "    try:\n"
                                "        setattr(m, name, float('nan'))\n"
                                "    except ValueError:\n"
                                "        print(name, getattr(m, name))\n"
                                "while P.undo_steps(): h.undo()\n"
                                "print(m.subdiv_level, int(m.mirror_dir), m.thickness, m.crease_angle)\n");
    // The subdivision level of 9 is cut to 4 without an error, whereas nan is refused with a
    // ValueError and the earlier value stays. The last line gives the starting values, among them
    // a crease angle of 89 degrees, on which the test of the corner normals depends.
    EXPECT_EQ(r.out, "4 mesh_mirror_dir.x 1.5 True 0.25 30.0 6\n"
                     "mirror_pos 1.5\nthickness 0.25\ncrease_angle 30.0\n"
                     "0 0 0.0 89.0\n")
        << r.err;
}

TEST_F(polygon_mesh_accessor_test, calc_normals_writes_back_normals_only)
{
    // calc_normals is called on the class and needs no mesh: it works on the lists it is given,
    // writes its results into their elements and returns None. The face needs edge_indices that
    // point into es. The three refusals are an edge index of 3 with only three edges, a face and
    // edges that use vertex 2 where two vertices are given, and an edge from a vertex to itself.
    const script_result r = run("import pelarn_api as P\n"
                                "vs = [P.vertex(0, 0, 0), P.vertex(0, 0, 1), P.vertex(1, 0, 0)]\n"
                                "es = [P.edge(0, 1), P.edge(1, 2), P.edge(2, 0)]\n"
                                "f = P.face(0, 1, 2)\n"
                                "f.edge_indices = [0, 1, 2]\n"
                                "print(P.polygon_mesh.calc_normals(vs, es, [f]))\n"
                                "print(f.normal, vs[1].normal, es[2].normal, f.vertex_normals, vs[1].pos)\n"
                                "f.edge_index(2, 3)\n"
                                "for args in ((vs, es, [f]), (vs[:2], es, [P.face(0, 1, 2)]), (vs, [P.edge(1, 1)], [])):\n"
                                "    try:\n"
                                "        P.polygon_mesh.calc_normals(*args, crease_angle=45)\n"
                                "    except ValueError as e:\n"
                                "        print(str(e).split(': ')[-1])\n");
    // The corners run from the origin along z and then to x, and the cross product of (0, 0, 1)
    // and (1, 0, 0) is (0, 1, 0), so the normal points up the y axis. The face's vertex_normals
    // stay zero and the positions are untouched.
    EXPECT_EQ(r.out, "None\n(0, 1, 0) (0, 1, 0) (0, 1, 0) [pelarn.vector(0, 0, 0), pelarn.vector(0, 0, 0), "
                     "pelarn.vector(0, 0, 0)] (0, 0, 1)\n"
                     "invalid polygon_mesh element list\ninvalid polygon_mesh element list\n"
                     "invalid polygon_mesh element list\n")
        << r.err;
}

// A mesh's faces give scripts the corner normals its normals make (the mesh keeps them
// nowhere); a value set on a face of the script's own stays on that value only.
TEST_F(polygon_mesh_accessor_test, faces_carry_the_corner_normals_of_the_mesh)
{
    // Moving vertices 2 and 5 to x = 1, y = -1 folds the second quad down, so the faces meet at 90
    // degrees along the edge from 1 to 4. The starting crease angle of 89 keeps that edge sharp,
    // and 100 makes it smooth. The undo takes back only the crease angle.
    const script_result r = run(two_quads +
                                "vs = m.vertices\n"
                                "vs[2].pos = P.vector(1, -1, 0)\n"
                                "vs[5].pos = P.vector(1, -1, 1)\n"
                                "m.edit(vertices=vs)\n"
                                "print(*m.faces[0].vertex_normals)\n"
                                "m.crease_angle = 100\n"
                                "print(*m.faces[0].vertex_normals)\n"
                                "h.undo()\n"
                                "print(*m.faces[0].vertex_normals)\n"
                                "f = m.faces[0]\n"
                                "f.vertex_normal(0, P.vector(0, 0, 1))\n"
                                "m.edit(faces=[f, m.faces[1]])\n"
                                "print(f.vertex_normal(0), m.faces[0].vertex_normal(0), m.faces[1].vertex_normal(0))\n");
    // The first face's corners are 0, 3, 4, 1, so its last two lie on the fold. When smooth, they
    // get the sum of (0, 1, 0) and (1, 0, 0) brought to length 1, which is 0.707107 in x and y. In
    // the last line the script's own f keeps (0, 0, 1), while the mesh, given that same f, still
    // reports its computed (0, 1, 0).
    EXPECT_EQ(r.out, "(0, 1, 0) (0, 1, 0) (0, 1, 0) (0, 1, 0)\n"
                     "(0, 1, 0) (0, 1, 0) (0.707107, 0.707107, 0) (0.707107, 0.707107, 0)\n"
                     "(0, 1, 0) (0, 1, 0) (0, 1, 0) (0, 1, 0)\n"
                     "(0, 0, 1) (0, 1, 0) (1, 0, 0)\n")
        << r.err;
}

TEST_F(polygon_mesh_accessor_test, compose_and_divide)
{
    // compose moves the other mesh's elements into m and removes the other mesh, so composing m
    // with itself must do nothing: it would otherwise delete its own target. The face that came
    // from o is placed after the two of m, which is why the third selection flag picks it for
    // divide_selections.
    const script_result r = run(two_quads +
                                "o = P.polygon_mesh.new()\n"
                                "o.edit([P.vertex(5, 0, 0), P.vertex(6, 0, 0), P.vertex(5, 0, 1)], [P.face(0, 2, 1)])\n"
                                "h.clear()\n"
                                "for bad in (None, 3):\n"
                                "    try:\n"
                                "        m.compose(bad)\n"
                                "    except (ValueError, TypeError) as e:\n"
                                "        print(type(e).__name__, str(e).split(': ')[-1])\n"
                                "m.compose(m)\n"
                                "print(m.vertex_count, m.is_alive, P.undo_steps())\n"
                                "m.compose(o)\n"
                                "print(m.vertex_count, m.face_count, o.is_alive)\n"
                                "m.set_element_selections(face_selections=[False, False, True])\n"
                                "d = m.divide_selections()\n"
                                "print(type(d).__name__, d.face_count, m.face_count, m.next_sibling == d)\n");
    // 6 + 3 vertices make the 9, and o is no longer alive. Dividing takes the selected face out of
    // m, leaving 2, and puts it in a new mesh that becomes m's next sibling.
    EXPECT_EQ(r.out, "ValueError null other\nTypeError a polygon_mesh accessor is expected\n"
                     "6 True 0\n"
                     "9 3 False\n"
                     "polygon_mesh 1 2 True\n")
        << r.err;
}

TEST_F(polygon_mesh_accessor_test, near_vertices_merge_in_one_undo_step)
{
    // The added vertex 6 lies 0.05 from vertex 0, within the threshold of 0.1, while the other
    // vertices are 1 apart. The first call is limited to the selection, and nothing is selected,
    // so it changes nothing and records no step.
    const script_result r = run(two_quads +
                                "m.edit(vertices=m.vertices + [P.vertex(0.05, 0, 0)], faces=m.faces + [P.face(6, 4, 3)])\n"
                                "h.clear()\n"
                                "m.merge_near_vertices(0.1, True)\n"
                                "print(m.vertex_count, P.undo_steps())\n"
                                "m.merge_near_vertices(threshold=0.1, select_only=False)\n"
                                "print(m.vertex_count, m.faces[-1], P.undo_steps())\n"
                                "h.undo()\n"
                                "print(m.vertex_count)\n"
                                "m.apply_displacement(False)\n"
                                "print(m.vertex_count, P.undo_steps())\n");
    // In the merge the lower index stays and the faces follow: (6, 4, 3) becomes (0, 4, 3). After
    // the undo, apply_displacement has no displacement to apply and must leave both the 7 vertices
    // and the history alone.
    EXPECT_EQ(r.out, "7 0\n6 pelarn.face(0, 4, 3) 1\n7\n7 0\n") << r.err;
}

} // namespace
} // namespace pelarn::test

namespace pelarn::test {
namespace {

// Uses another base fixture than the tests above. two_quads can still be used, because unnamed
// namespaces in one translation unit are the same namespace when reopened.
class polygon_mesh_material_test : public script_document_test {};

TEST_F(polygon_mesh_material_test, face_values_never_show_or_restore_a_deleted_material)
{
    // A face value keeps its link to a material that was deleted, but shows it as None; the link
    // is why edit refuses f although f.material reads None. Setting the dead proxy mat on a fresh
    // face fails earlier, at the assignment. The refused edit records nothing, so the single undo
    // takes back the deletion.
    const script_result r = run(two_quads +
                                "mat = P.normal_material.new()\n"
                                "f = P.face(0, 1, 2)\n"
                                "f.material = mat\n"
                                "m.edit(faces=[f])\n"
                                "print(m.faces[0].material == mat, f.material == mat)\n"
                                "mat.delete()\n"
                                "print(f.material, m.faces[0].material)\n"
                                "try:\n"
                                "    m.edit(faces=[f])\n"
                                "except ValueError as e:\n"
                                "    print(str(e).split(': ')[-1], m.faces[0].material)\n"
                                "try:\n"
                                "    P.face().material = mat\n"
                                "except RuntimeError as e:\n"
                                "    print(str(e).split(': ')[-1])\n"
                                "h.undo()\n"
                                "print(type(f.material).__name__, f.material.is_alive, mat.is_alive)\n"
                                "h.clear()\n"
                                "g = m.faces[0]\n"
                                "g.material = None\n"
                                "print(g.material, f.material is None or f.material.is_alive)\n");
    // After the undo f finds the restored material through a new, live proxy, while the old proxy
    // mat stays dead. The last line allows f.material to be None or alive, so the one result it
    // rules out is a proxy of a deleted material.
    EXPECT_EQ(r.out, "True True\n"
                     "None None\n"
                     "unknown face material None\n"
                     "the real object of the proxy has been deleted!\n"
                     "normal_material True False\n"
                     "None True\n")
        << r.err;
}

} // namespace
} // namespace pelarn::test
