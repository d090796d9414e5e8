// A script builds a scene from nothing (meshes from a generator and from element
// lists, a skeleton bound to a mesh, a template plane, a light, a camera and a
// material on faces), takes it back step by step with undo, redoes it, saves it and
// opens it again: every value read back matches.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "io/pelarn_file_handler.h"
#include "python/script_test.h"

namespace pelarn::test {
namespace {

// Builds a small scene from a Python script, undoes and redoes it, then saves and opens it through
// a file handler the test adds to the document itself. The script compares tuples of model values
// taken before and after, and the test checks the few lines it prints. The handler must stay
// registered while the script runs.
class scene_script_round_trip_test : public script_document_test {};

// The material is made before h.clear(), so it lies outside the undo range and is still there for
// the faces when the mesh edit is redone. Everything recorded afterwards goes through step, which
// asserts one undo step per call; the 16 calls set how often the loops undo and redo.
const char* const build_and_compare = R"(
import os, pelarn_api as P, pelarn_mesh_util_api as U
d, h = P.get_document(), P.get_history()

def snapshot():
    out = []
    for m in P.model.all:
        k = type(m).__name__
        if k == 'polygon_mesh':
            out.append((k, m.name, repr(m.vertices), repr(m.faces), repr(m.edges), m.subdiv_level, int(m.mirror_dir),
                        m.thickness, sorted((j, [round(w, 4) for w in ws]) for j, ws in m.skin_weights.items()),
                        m.bound_skeleton.name if m.bound_skeleton else None,
                        [f.material.name if f.material else None for f in m.faces]))
        elif k == 'skeleton':
            t = m.make_joint_tree()
            out.append((k, m.name, [(j.id, j.name, repr(j.pos), j.parent.id if j.parent else None) for j in t.all]))
        elif k == 'template_plane':
            out.append((k, m.ok, os.path.normpath(m.filename)))
        elif k == 'camera':
            out.append((k, repr(m.pos)))
        else:
            out.append((k, m.name))
    return out

steps = 0
def step(f):
    global steps
    before = P.undo_steps()
    r = f()
    steps += 1
    assert P.undo_steps() == before + 1, (f, P.undo_steps(), before)
    return r

mat = P.normal_material.new()
mat.name = 'red'
h.clear()
ball = step(P.polygon_mesh.new)
step(lambda: setattr(ball, 'name', 'ball'))
vs, fs = U.sphere_mesh(P.vector(0, 5, 0), P.vector(2, 2, 2), 8, 4)
for f in fs[:5]:
    f.material = mat
step(lambda: ball.edit(vs, fs))
step(lambda: setattr(ball, 'subdiv_level', 1))
leg = step(P.polygon_mesh.new)
step(lambda: setattr(leg, 'name', 'leg'))
step(lambda: leg.edit([P.vertex(x, y, 0) for y in (0, 1, 2) for x in (0, 1)],
                      [P.face(0, 2, 3, 1), P.face(2, 4, 5, 3)]))
skl = step(P.skeleton.new)
step(lambda: setattr(skl, 'name', 'bones'))
t = skl.make_joint_tree()
hip = t.new_root(); hip.name = 'hip'
knee = hip.new_child(); knee.name = 'knee'
knee.set_pos(P.vector(0, 2, 0), P.joint_pos_setting_type.translate)
step(lambda: skl.edit(t))
step(lambda: leg.bind_skeleton(skl, 2, 4.0))
plane = step(P.template_plane.new)
plane.load(IMAGE)  # loading records no undo step
lamp = step(P.point_light.new)
step(lambda: setattr(lamp, 'name', 'lamp'))
cam = step(P.camera.new)
step(lambda: setattr(cam, 'pos', P.vector(1, 2, 30)))

built = snapshot()
for _ in range(steps):
    h.undo()
print('after undo', [type(m).__name__ for m in P.model.all])
for _ in range(steps):
    h.redo()
print('redone', snapshot() == built)
d.save(PATH)
d.load(PATH)
again = snapshot()
print('loaded', again == built, len(built))
for a, b in zip(built, again):
    if a != b: print(a, b)
)";

TEST_F(scene_script_round_trip_test, a_built_scene_undoes_redoes_and_reads_back_after_save_and_open)
{
    // The test owns the handler and lends it to the document, so it has to take it back before
    // deleting it.
    auto* native = new pelarn_file_handler;
    doc().add_file_handler(native);
    const std::string path = ::testing::TempDir() + "scene_script_round_trip_test.pelarn";
    std::string script = build_and_compare;
    script.replace(script.find("IMAGE"), 5, "'" + std::string(PELARN_TEST_DATA_DIR) + "/materials/rgb_4x2.png'");
    // One call replaces one occurrence, and the script has two, in d.save and d.load. The second
    // search starts from the beginning again, so neither inserted path may contain the uppercase
    // word PATH.
    script.replace(script.find("PATH"), 4, "'" + path + "'");
    script.replace(script.find("PATH"), 4, "'" + path + "'");
    const script_result r = run(script);
    // Undo leaves the root alone. The 7 entries are the root, two meshes, the skeleton, the
    // template plane, the light and the camera; entries that differ would be printed after that
    // line and break the match.
    EXPECT_EQ(r.out, "after undo ['root_model']\nredone True\nloaded True 7\n") << r.err;
    // Must come before the delete, or the document would keep a pointer to a destroyed handler.
    doc().remove_file_handler(native);
    delete native;
    std::remove(path.c_str());
}

} // namespace
} // namespace pelarn::test
