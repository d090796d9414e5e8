// Scripts hold accessors of every kind (models, meshes, skeletons with their joint
// trees and joints, template planes, cameras, lights, materials, face values with
// materials) while random steps create, change, delete, undo, redo and clear the
// history, which frees what the removal records owned. Every call must either work
// or raise the documented Python error; run under AddressSanitizer this shows that
// no accessor touches freed memory.
#include <gtest/gtest.h>

#include <string>

#include "python/script_test.h"

namespace pelarn::test {
namespace {

// Plays a long random sequence of editing steps in an embedded Python script and judges the run by
// the one line the script prints. The C++ side only fills in the seed and the number of steps. In
// the script, new objects go into the list held, and steps on them fill the lists trees, joints
// and faces. Later steps draw from all four lists, so an accessor is often used after undo, a
// delete or a history clear has taken its object away. The base classes supply the script runner
// and the seed.
class accessor_lifetime_random_test : public script_document_test, public ::testing::WithParamInterface<int> {};

// Calls under test go through call(), which sorts the outcome: a RuntimeError ending in one of the
// DEAD texts counts as dead, other RuntimeErrors and the four listed error types as refused, and
// any other Exception lands in unexpected. Each step draws r once, and the first branch that
// matches wins: 0.28 is a redo. A branch whose list is empty falls through, so 0.45 with nothing
// held becomes a tree step if there are trees. Dead joints are dropped only half the time per
// step, which keeps some in use, and the caps of 200 joints and 100 faces bound the lists.
const char* const random_steps = R"(
import random, pelarn_api as P, pelarn_mesh_util_api as U
rng = random.Random(SEED)
h = P.get_history()
held, trees, joints, faces = [], [], [], []
stats = {'ok': 0, 'dead': 0, 'refused': 0}
unexpected = []
DEAD = ('the real object of the proxy has been deleted!', 'the real joint of the proxy has been deleted',
        'the owner skeleton of this joint_tree has been deleted')

def call(f, *args):
    try:
        r = f(*args)
        stats['ok'] += 1
        return r
    except RuntimeError as e:
        stats['dead' if str(e).endswith(DEAD) else 'refused'] += 1
    except (ValueError, IndexError, TypeError, KeyError):
        stats['refused'] += 1
    except Exception as e:
        unexpected.append(repr(e))

def pick(kind):
    found = [a for a in held if type(a).__name__ == kind]
    return rng.choice(found) if found else None

def some(seq):
    return rng.choice(seq) if seq else None

def material_or_none():
    m = pick('normal_material')
    return m if m is not None and m.is_alive else None

def mesh_step(m):
    choice = rng.randrange(11)
    if choice == 0:
        vs, fs = U.sphere_mesh(P.vector(rng.random(), 0, 0), P.vector(1, 1, 1), rng.randint(3, 6), rng.randint(2, 4))
        call(setattr, fs[0], 'material', material_or_none())
        call(m.edit, vs, fs)
    elif choice == 1:
        got = call(lambda: m.faces)
        if got: faces.extend(got[:2])
    elif choice == 2:
        call(m.set_element_selections, [rng.random() < 0.5 for _ in range(40)], [rng.random() < 0.5 for _ in range(40)])
    elif choice == 3:
        d = call(m.divide_selections)
        if d is not None: held.append(d)
    elif choice == 4:
        call(m.compose, pick('polygon_mesh'))
    elif choice == 5:
        s = pick('skeleton')
        if s is not None: call(m.bind_skeleton, s, rng.randint(1, 3), 2.0)
    elif choice == 6:
        w = call(lambda: m.skin_weights)
        if w: call(setattr, m, 'skin_weights', w)
    elif choice == 7:
        call(m.delete)
    elif choice == 8:
        call(setattr, m, 'subdiv_level', rng.randint(0, 2))
    elif choice == 9:
        call(lambda: (m.vertices, m.edges, m.detached_edges, m.vertex_count, m.bound_skeleton))
    else:
        call(m.edit, None, [some(faces) or P.face(0, 1, 2)])

def skeleton_step(s):
    choice = rng.randrange(4)
    if choice == 0:
        t = call(s.make_joint_tree)
        if t is not None: trees.append(t)
    elif choice == 1:
        call(s.edit, some(trees))
    elif choice == 2:
        call(s.delete)
    else:
        call(lambda: (s.bound_skins, s.draw_joint_size))
        call(s.unbind_all_skins)

def tree_step(t):
    choice = rng.randrange(4)
    if choice == 0:
        j = call(t.new_root)
        if j is not None: joints.append(j)
    elif choice == 1:
        got = call(lambda: t.all)
        if got: joints.extend(got)
    elif choice == 2:
        call(t.delete_root, some(joints))
    else:
        call(lambda: t.owner)

def joint_step(j):
    choice = rng.randrange(6)
    if choice == 0:
        c = call(j.new_child)
        if c is not None:
            joints.append(c)
            call(c.set_pos, P.vector(rng.random(), rng.random(), 1), P.joint_pos_setting_type.translate)
    elif choice == 1:
        call(j.delete)
    elif choice == 2:
        call(j.reparent, some(joints) if rng.random() < 0.7 else None, rng.random() < 0.5)
    elif choice == 3:
        call(lambda: (j.pos, j.name, j.children, j.ancestors, j.parent, j.owner, hash(j)))
    elif choice == 4:
        c = call(j.new_child_by_copy, some(joints))
        if c is not None: joints.append(c)
    else:
        call(j.move_by_ik, P.vector(1, 1, 1), 2)

def other_step(a):
    kind = type(a).__name__
    if kind == 'template_plane':
        call(lambda: (a.ok, a.filename))
        call(a.unload)
    elif kind == 'camera':
        call(setattr, a, 'pos', P.vector(rng.random(), 1, 1))
    elif kind == 'normal_material':
        call(setattr, a, 'diffuse', rng.random())
        if rng.random() < 0.3: call(a.delete)
        if rng.random() < 0.2:
            c = call(a.copy)
            if c is not None: held.append(c)
    elif hasattr(a, 'delete') and rng.random() < 0.3:
        call(a.delete)
    else:
        call(lambda: a.children)

creators = [P.polygon_mesh.new, P.polygon_mesh.new, P.skeleton.new, P.template_plane.new, P.camera.new,
            P.point_light.new, P.group_model.new, P.normal_material.new]

for step in range(STEPS):
    r = rng.random()
    if r < 0.15:
        held.append(call(rng.choice(creators)))
        held = [a for a in held if a is not None]
    elif r < 0.25:
        call(h.undo)
    elif r < 0.32:
        call(h.redo)
    elif r < 0.34:
        call(h.clear)
    elif r < 0.37 and held:
        held.pop(rng.randrange(len(held)))
    elif r < 0.39 and trees:
        trees.pop(rng.randrange(len(trees)))
    elif r < 0.55 and held:
        a = rng.choice(held)
        kind = type(a).__name__
        if kind == 'polygon_mesh': mesh_step(a)
        elif kind == 'skeleton': skeleton_step(a)
        else: other_step(a)
    elif r < 0.65 and trees:
        tree_step(rng.choice(trees))
    elif r < 0.85 and joints:
        joint_step(rng.choice(joints))
    elif faces:
        f = rng.choice(faces)
        mat = call(lambda: f.material)
        if mat is not None and not mat.is_alive: unexpected.append('a face shows a dead material')
        call(P.polygon_mesh.calc_normals, [P.vertex(), P.vertex(1, 0, 0), P.vertex(0, 0, 1)], [], [f])
    joints = [j for j in joints if j.is_alive or rng.random() < 0.5][-200:]
    faces = faces[-100:]

# Liveness agrees with use.
for a in held:
    if hasattr(a, 'is_alive'):
        try:
            a.name
            if not a.is_alive: unexpected.append('a dead accessor answered')
        except RuntimeError:
            if a.is_alive: unexpected.append('a live accessor refused')
import sys
print(stats, file=sys.stderr)
print(stats['ok'] > 300, stats['dead'] > 50, unexpected)
)";

// The minimum counts printed at the end, over 300 successful and over 50 dead calls, keep a run
// from passing when nearly everything was refused or no accessor outlived its object. The last
// loop also compares is_alive with what reading the name does, for each held accessor that has
// both.
TEST_P(accessor_lifetime_random_test, every_call_works_or_raises_the_documented_error)
{
    // A copy, because the replacements below change the text and random_steps is constant.
    std::string script = random_steps;
    // Only the first match is replaced, so the placeholder must not occur earlier in the script.
    // Seed 3 gives random.Random(3). If the placeholder were missing, find would return npos and
    // replace would throw std::out_of_range.
    script.replace(script.find("SEED"), 4, std::to_string(GetParam()));
    // The 5 is the length of the placeholder and must change with it; the loop becomes
    // range(1500).
    script.replace(script.find("STEPS"), 5, "1500");
    const script_result r = run(script);
    // The stats go to stderr, so they stay out of this exact comparison and still appear in the
    // failure message.
    EXPECT_EQ(r.out, "True True []\n") << r.err;
    // Catches what escapes call(), such as an error while its arguments are being built, since
    // Python evaluates those before call() is entered.
    EXPECT_FALSE(r.raised) << r.err;
}

// Each seed is a test of its own, named by its index and not its value: seed 3 runs under the
// suffix /2. A seed added here must also reach the script's minimum counts.
INSTANTIATE_TEST_SUITE_P(seeds, accessor_lifetime_random_test, ::testing::Values(1, 2, 3, 4));

} // namespace
} // namespace pelarn::test
