/*
 * Drives the Python skeleton API through scripts and compares what they print with an exact text,
 * so wording, order and number format all count. Each test passes one script to run and matches
 * r.out, with r.err shown if the match fails. Apart from the first, the scripts start with
 * two_joints, which leaves s, its tree t, the history h and joints_of in scope, with ids 0 and 1
 * for 'hip' and 'knee' and no undo steps. A joint tree is a working copy: scripts change it
 * freely, and the skeleton follows when s.edit takes it.
 */
#include <gtest/gtest.h>

#include <string>

#include "python/script_test.h"

namespace pelarn::test {
namespace {

class skeleton_accessor_test : public script_test {};

// A skeleton s with a root r at the origin and its child c at (0, 2, 0), written with
// one edit, and the history cleared.
const std::string two_joints = "import pelarn_api as P\n"
                               "h = P.get_history()\n"
                               "s = P.skeleton.new()\n"
                               "t = s.make_joint_tree()\n"
                               "r = t.new_root()\n"
                               "r.name = 'hip'\n"
                               "c = r.new_child()\n"
                               "c.name = 'knee'\n"
                               "c.set_pos(P.vector(0, 2, 0), P.joint_pos_setting_type.translate)\n"
                               "s.edit(t)\n"
                               "h.clear()\n"
                               "def joints_of(s, field):\n"
                               "    tree = s.make_joint_tree()  # the joints live as long as their tree\n"
                               "    return [getattr(j, field) for j in tree.all]\n";

// With no joints, the tree and the skin list have to answer with empty lists and not with None, so
// that scripts can loop over them without a check.
TEST_F(skeleton_accessor_test, an_empty_skeleton_gives_an_empty_tree)
{
    // draw_joint_size is set with the integer 3 and reads back as 3.0, so it is held as a
    // floating-point value. The last two flags are printed without having been set, which pins
    // their defaults: rotate_joints_in_moving on, fix_child_joints off.
    const script_result r = run("import pelarn_api as P\n"
                                "s = P.skeleton.new()\n"
                                "t = s.make_joint_tree()\n"
                                "print(t.roots, t.all, t.owner == s, s.bound_skins, P.model.root.first_child == s)\n"
                                "s.draw_joint_size = 3\n"
                                "s.fix_bone_length = True\n"
                                "print(s.draw_joint_size, s.fix_bone_length, s.rotate_joints_in_moving, s.fix_child_joints)\n");
    EXPECT_EQ(r.out, "[] [] True [] True\n3.0 True True False\n") << r.err;
}

// The same t2 goes through edit twice, which holds only as long as edit reads the tree and neither
// uses it up nor makes it stale.
TEST_F(skeleton_accessor_test, edit_with_the_same_shape_keeps_the_joints_and_undoes_in_one_step)
{
    // The undo brings 'knee' back in the skeleton but not in t2, which still says 'ankle'. That is
    // why the second edit, with a root added, carries 'ankle' along with the new joint. The count
    // is 1 after both edits, because the second comes after an undo and takes the place of the
    // undone step.
    const script_result r = run(two_joints +
                                "t2 = s.make_joint_tree()\n"
                                "print([(j.name, j.id) for j in t2.all], t2.all[1].pos, t2.all[1].parent == t2.all[0])\n"
                                "t2.roots[0].children[0].name = 'ankle'\n"
                                "s.edit(t2)\n"
                                "print(joints_of(s, 'name'), P.undo_steps())\n"
                                "h.undo()\n"
                                "print(joints_of(s, 'name'))\n"
                                "t2.new_root()\n"
                                "s.edit(t2)\n"
                                "print(list(zip(joints_of(s, 'name'), joints_of(s, 'id'))), P.undo_steps())\n"
                                "h.undo()\n"
                                "print(len(joints_of(s, 'id')))\n");
    // 'joint id2' is the name a joint has when the script sets none, built from its id 2. The
    // closing 2 shows that undoing an edit that changed the shape takes the added joint out again.
    EXPECT_EQ(r.out, "[('hip', 0), ('knee', 1)] (0, 2, 0) True\n"
                     "['hip', 'ankle'] 1\n"
                     "['hip', 'knee']\n"
                     "[('hip', 0), ('ankle', 1), ('joint id2', 2)] 1\n"
                     "2\n")
        << r.err;
}

// A refused edit has to leave both the joints and the history as they were, so the tree must be
// checked before anything is written.
TEST_F(skeleton_accessor_test, edit_checks_its_tree_first)
{
    // The pairs cover no tree, a tree of other given to s, the tree t of s given to other, and a
    // tree of s itself holding a NaN. The NaN may be stored in the working tree; it is edit that
    // turns it down. The second h.clear() drops the step made by creating other, so that a final
    // count of 0 can only mean that no refused edit was recorded.
    const script_result r = run(two_joints +
                                "other = P.skeleton.new()\n"
                                "h.clear()\n"
                                "bad = s.make_joint_tree()\n"
                                "bad.roots[0].transform = P.joint_transform(P.vector(float('nan'), 0, 0), P.quaternion(1, 0, 0, 0), P.vector(1, 1, 1))\n"
                                "for tree, target in ((None, s), (other.make_joint_tree(), s), (t, other), (bad, s)):\n"
                                "    try:\n"
                                "        target.edit(tree)\n"
                                "    except ValueError as e:\n"
                                "        print(str(e).split(': ')[-1])\n"
                                "print(P.undo_steps(), joints_of(s, 'pos')[0])\n");
    EXPECT_EQ(r.out, "null tree\na joint_tree of another skeleton is given\n"
                     "a joint_tree of another skeleton is given\nnot a finite number\n0 (0, 0, 0)\n")
        << r.err;
}

// Two lifetimes meet here: trees of one skeleton share no joints with each other, but all of them
// depend on that skeleton being alive.
TEST_F(skeleton_accessor_test, trees_are_independent_and_die_with_their_owner)
{
    // held keeps the joint accessors of b in a Python list, which must not keep the joints
    // themselves alive once s is deleted. Reading b.owner and b.roots on the orphaned tree gives
    // None and an empty list, while changing the tree or touching a joint raises. The undo at the
    // end reverts the deletion, yet accessors taken before it stay dead, so a script has to fetch
    // the skeleton anew.
    const script_result r = run(two_joints +
                                "a = s.make_joint_tree()\n"
                                "b = s.make_joint_tree()\n"
                                "held = b.all\n"
                                "a.delete_root(a.roots[0])\n"
                                "print(len(a.all), len(b.all), joints_of(s, 'name')[1])\n"
                                "s.delete()\n"
                                "print(b.owner, [j.is_alive for j in held], b.roots)\n"
                                "for call in (b.new_root, lambda: held[0].name, lambda: held[1].new_child()):\n"
                                "    try:\n"
                                "        call()\n"
                                "    except RuntimeError as e:\n"
                                "        print(str(e).split(': ')[-1])\n"
                                "h.undo()\n"
                                "print(b.owner, s.is_alive)\n");
    // Deleting the root of a took its child too, hence 0 joints there, while b still has 2 and the
    // skeleton still has 'knee'. The new_root call on b names the lost skeleton in its message;
    // the two calls on held joints name the lost joint.
    EXPECT_EQ(r.out, "0 2 knee\n"
                     "None [False, False] []\n"
                     "the owner skeleton of this joint_tree has been deleted\n"
                     "the real joint of the proxy has been deleted\n"
                     "the real joint of the proxy has been deleted\n"
                     "None False\n")
        << r.err;
}

// Equality and hash follow the joint behind an accessor and not the Python object, so two
// accessors fetched by different routes can stand for each other in a dict or set.
TEST_F(skeleton_accessor_test, joint_accessors_die_with_their_joint_or_tree)
{
    // foot is created just before the deletion to show that a joint added later also dies with its
    // ancestor. Once dead, accessors no longer differ: knee == foot is True and the hash is 0, so
    // a dict or set keyed by joints can't be relied on after a deletion. The second half drops the
    // last reference to t2 with del; j does not keep its tree alive, so it is dead at once.
    const script_result r = run(two_joints +
                                "t = s.make_joint_tree()\n"
                                "root, knee = t.roots[0], t.all[1]\n"
                                "knee2 = root.children[0]\n"
                                "print(knee == knee2, hash(knee) == hash(knee2), knee != root, knee.id)\n"
                                "foot = knee.new_child()\n"
                                "root.delete()\n"
                                "print([j.is_alive for j in (root, knee, knee2, foot)], t.roots, knee == foot,\n"
                                "      hash(knee))\n"
                                "t2 = s.make_joint_tree()\n"
                                "j = t2.all[1]\n"
                                "del t2\n"
                                "print(j.is_alive)\n"
                                "try:\n"
                                "    j.pos\n"
                                "except RuntimeError as e:\n"
                                "    print(str(e).split(': ')[-1])\n");
    EXPECT_EQ(r.out, "True True True 1\n[False, False, False, False] [] True 0\nFalse\n"
                     "the real joint of the proxy has been deleted\n")
        << r.err;
}

// Besides the moves themselves, this pins the numbering: ids are handed out in order of creation,
// while tree.all lists joints depth first, parents before children.
TEST_F(skeleton_accessor_test, reparent_and_its_refusals)
{
    // The hip is at the origin, so the knee reads (0, 2, 0) both as a root and as a child; these
    // prints check the links and leave the effect of the boolean open. The three bad parents are a
    // descendant, which would close a loop, a joint of another tree of the same skeleton, and a
    // value that is no joint at all. delete_root(knee) fails because the knee has a parent again
    // by then.
    const script_result r = run(two_joints +
                                "t = s.make_joint_tree()\n"
                                "root, knee = t.all\n"
                                "knee.reparent(None, True)\n"
                                "print(len(t.roots), t.roots[1] == knee, knee.parent, knee.pos)\n"
                                "knee.reparent(root, False)\n"
                                "print(len(t.roots), knee.parent == root, knee.pos)\n"
                                "other = s.make_joint_tree()\n"
                                "for parent in (knee, other.roots[0], 'x'):\n"
                                "    try:\n"
                                "        root.reparent(parent, True)\n"
                                "    except (ValueError, TypeError) as e:\n"
                                "        print(type(e).__name__, str(e).split(': ')[-1])\n"
                                "try:\n"
                                "    t.delete_root(knee)\n"
                                "except ValueError as e:\n"
                                "    print(str(e).split(': ')[-1])\n"
                                "copy = t.new_root_by_copy(root)\n"
                                "print([j.id for j in copy.descendants], copy.child_count, len(t.roots))\n"
                                "knee.new_child_by_copy(copy)\n"
                                "print([j.id for j in t.all], [j.id for j in t.all[-1].ancestors])\n");
    // The copied root takes ids 2 and 3, so its descendants are [3]. Copying that pair under the
    // knee makes 4 and 5, which come right after 1 in depth-first order although 2 and 3 are
    // older: [0, 1, 4, 5, 2, 3]. The last joint is therefore 3, whose one ancestor is 2.
    EXPECT_EQ(r.out, "2 True None (0, 2, 0)\n"
                     "1 True (0, 2, 0)\n"
                     "ValueError cannot set a descendant joint as parent\n"
                     "ValueError a joint of different joint_tree is given as a parent\n"
                     "TypeError a joint_proxy or None is expected\n"
                     "unknown joint\n"
                     "[3] 1 2\n"
                     "[0, 1, 4, 5, 2, 3] [2]\n")
        << r.err;
}

// No script line here calls edit, so whatever the joints are told must stay in t: no undo step,
// and the skeleton keeps its flexibility of 1.0.
TEST_F(skeleton_accessor_test, joint_operations_store_in_the_tree_only)
{
    // distance_from measures to the bone and not to the joint's own point. The hip bone runs from
    // (0, 0, 0) to (0, 2, 0), so (1, 1, 0) is 1.0 away from it, where the distance to the hip
    // itself would be about 1.4142. The hip has one child, so 0 is the valid index for face_child;
    // 1 is past the end, and -1 is refused too, as negative numbers don't count from the end here.
    const script_result r = run(two_joints +
                                "t = s.make_joint_tree()\n"
                                "root, knee = t.all\n"
                                "root.flexibility = 0.5\n"
                                "root.select = True\n"
                                "print(root.flexibility, root.select, knee.total_transform.translation, knee.owner == s,\n"
                                "      knee.is_descendant_of(root), root.is_ancestor_of(knee), round(root.distance_from(P.vector(1, 1, 0)), 4))\n"
                                "knee.move_by_ik(P.vector(2, 0, 0), 1)\n"
                                "root.face_children()\n"
                                "root.face_child(0)\n"
                                "for i in (1, -1):\n"
                                "    try:\n"
                                "        root.face_child(i)\n"
                                "    except IndexError as e:\n"
                                "        print(str(e).split(': ')[-1])\n"
                                "print(P.undo_steps(), joints_of(s, 'flexibility')[0])\n");
    EXPECT_EQ(r.out, "0.5 True (0, 2, 0) True True True 1.0\n"
                     "invalid child index\ninvalid child index\n"
                     "0 1.0\n")
        << r.err;
}

// While a skin is bound, the set of joints and their parent links are frozen, since the skin keeps
// its weights by joint id. Values of single joints, such as the name, may still change and be
// written back with edit.
TEST_F(skeleton_accessor_test, a_bound_skeleton_refuses_hierarchy_changes)
{
    // The refusal comes from the tree call itself, before any edit. Calls that could fail at
    // attribute lookup or need arguments are wrapped in lambdas so that they run inside the try.
    // After the rename the binding is read from both ends, s.bound_skins and m.bound_skeleton, and
    // unbind_all_skins has to clear both.
    const script_result r = run(two_joints +
                                "m = P.polygon_mesh.new()\n"
                                "m.edit([P.vertex(0, 0, 0), P.vertex(1, 0, 0), P.vertex(0, 0, 1)], [P.face(0, 2, 1)])\n"
                                "m.bind_skeleton(s)\n"
                                "t = s.make_joint_tree()\n"
                                "root, knee = t.all\n"
                                "for call in (t.new_root, root.new_child, knee.delete, lambda: knee.reparent(None, True),\n"
                                "             lambda: t.delete_root(root)):\n"
                                "    try:\n"
                                "        call()\n"
                                "    except RuntimeError as e:\n"
                                "        print(str(e).split(': ')[-1])\n"
                                "knee.name = 'calf'\n"
                                "s.edit(t)\n"
                                "print(joints_of(s, 'name')[1], s.bound_skins == [m], m.bound_skeleton == s)\n"
                                "s.unbind_all_skins()\n"
                                "print(s.bound_skins, m.bound_skeleton)\n");
    // The texts are compared letter by letter and differ by caller: new_root and delete_root on
    // the tree say 'bound', the three calls on joints say 'binded'. Changing either message means
    // changing this list.
    EXPECT_EQ(r.out, "the owner skeleton is bound to skins\n"
                     "the owner skeleton is binded to skins\n"
                     "the owner skeleton is binded to skins\n"
                     "the owner skeleton is binded to skins\n"
                     "the owner skeleton is bound to skins\n"
                     "calf True True\n"
                     "[] None\n")
        << r.err;
}

// Weights and initial transforms are dicts keyed by joint id, and each weight list has one entry
// per vertex. Scripts read a dict, change it and assign it back; the assignment checks the whole
// dict first and then counts as one undo step.
TEST_F(skeleton_accessor_test, skin_weights_and_transforms_of_a_bound_mesh)
{
    // The six bad dicts miss joint 1, give 2 weights for 3 vertices, hold a NaN, hold a negative
    // weight, leave vertex 1 with no weight from either joint, and hold a string. The fifth must
    // be refused because weights are divided by their sum per vertex, and that sum would be zero.
    // The comparison with before and the unchanged step count show that none of them was stored in
    // part.
    const script_result r = run(two_joints +
                                "m = P.polygon_mesh.new()\n"
                                "m.edit([P.vertex(0, 0, 0), P.vertex(0, 2, 0), P.vertex(1, 0, 0)], [P.face(0, 1, 2)])\n"
                                "h.clear()\n"
                                "m.bind_skeleton(s, 2, 1.0)\n"
                                "print(P.undo_steps(), sorted(m.skin_weights), [len(w) for w in m.skin_weights.values()])\n"
                                "print(sorted(m.joint_initial_transforms), m.joint_initial_transforms[1].translation)\n"
                                "m.skin_weights = {0: [1, 0, 1], 1: [1, 1, 0], 7: []}\n"
                                "print(P.undo_steps(), m.skin_weights)\n"
                                "h.undo()\n"
                                "print(P.undo_steps(), m.skin_weights[0][0] != 0.5)\n"
                                "bad = ({0: [1, 0, 1]}, {0: [1, 0], 1: [1, 1, 0]}, {0: [1, float('nan'), 1], 1: [1, 1, 0]},\n"
                                "       {0: [1, -1, 1], 1: [1, 1, 0]}, {0: [1, 0, 0], 1: [1, 0, 0]}, {0: [1, 'x', 1], 1: [0, 1, 0]})\n"
                                "before = m.skin_weights\n"
                                "for weights in bad:\n"
                                "    try:\n"
                                "        m.skin_weights = weights\n"
                                "    except (ValueError, TypeError) as e:\n"
                                "        print(type(e).__name__, str(e).split(': ')[-1])\n"
                                "print(m.skin_weights == before, P.undo_steps())\n"
                                "tr = m.joint_initial_transforms\n"
                                "try:\n"
                                "    m.joint_initial_transforms = {0: tr[0]}\n"
                                "except KeyError as e:\n"
                                "    print('KeyError', e)\n"
                                "tr[1].translation = P.vector(0, 3, 0)\n"
                                "m.joint_initial_transforms = tr\n"
                                "print(m.joint_initial_transforms[1].translation, P.undo_steps())\n"
                                "h.undo()\n"
                                "print(m.joint_initial_transforms[1].translation)\n"
                                "m.unbind_skeleton()\n"
                                "print(m.bound_skeleton, m.skin_weights)\n");
    // Assigned weights are scaled to a sum of 1 per vertex: vertex 0 gets 1 and 1, so 0.5 each;
    // vertex 1 gets 0 and 1, and vertex 2 gets 1 and 0, which stay as they are. The entry for id
    // 7, which no joint has, is dropped without an error. A missing id is an error for both dicts,
    // but a ValueError for weights and a KeyError for initial transforms.
    EXPECT_EQ(r.out, "1 [0, 1] [3, 3]\n"
                     "[0, 1] (0, 2, 0)\n"
                     "2 {0: [0.5, 0.0, 1.0], 1: [0.5, 1.0, 0.0]}\n"
                     "1 True\n"
                     "ValueError no weight list given for joint id 1\n"
                     "ValueError invalid weight list length for joint id 0\n"
                     "ValueError invalid weight for joint id 0\n"
                     "ValueError invalid weight for joint id 0\n"
                     "ValueError all weights of vertex 1 are zero\n"
                     "TypeError weight 1 of joint id 0 is not a number\n"
                     "True 1\n"
                     "KeyError 1\n"
                     "(0, 3, 0) 2\n"
                     "(0, 2, 0)\n"
                     "None {}\n")
        << r.err;
}

// Bad arguments must be refused before the mesh is touched, so that it ends up neither half bound
// nor with a new undo step.
TEST_F(skeleton_accessor_test, bind_skeleton_checks_its_arguments_first)
{
    // The mesh m passed as a skeleton raises TypeError, while None raises ValueError, with or
    // without the other arguments. The later bind uses keywords, which makes skl, max_joint and
    // falloff_rate part of the API. divide_selections is called with the skin in place and adds no
    // step to the one from binding; the three freeze calls are refused outright on a skin.
    const script_result r = run(two_joints +
                                "m = P.polygon_mesh.new()\n"
                                "m.edit([P.vertex(0, 0, 0), P.vertex(0, 3, 0), P.vertex(1, 0, 0)], [P.face(0, 1, 2)])\n"
                                "h.clear()\n"
                                "for args in ((None,), (None, 2, 1.0), (s, 0, 1.0), (s, 2, float('nan')), (s, 2, float('inf')), (m, 1, 1.0)):\n"
                                "    try:\n"
                                "        m.bind_skeleton(*args)\n"
                                "    except (ValueError, TypeError) as e:\n"
                                "        print(type(e).__name__, str(e).split(': ')[-1])\n"
                                "print(P.undo_steps(), m.bound_skeleton, m.skin_weights)\n"
                                "m.bind_skeleton(skl=s, max_joint=1, falloff_rate=2.0)\n"
                                "print(m.skin_weights)\n"
                                "print(m.divide_selections(), P.undo_steps())\n"
                                "for name in ('freeze_subdiv', 'freeze_mirror', 'freeze_thickness'):\n"
                                "    try:\n"
                                "        getattr(m, name)()\n"
                                "    except RuntimeError as e:\n"
                                "        print(str(e).split(': ')[-1])\n");
    // Vertex 1 at (0, 3, 0) is 1 away from the knee at (0, 2, 0) and equally 1 from the hip bone,
    // which ends there. With max_joint 1 just one joint may hold a vertex, so the knee gets 0.0
    // throughout.
    EXPECT_EQ(r.out, "ValueError null skl\nValueError null skl\nValueError max_joint must be 1 or more\n"
                     "ValueError falloff_rate must be finite\nValueError falloff_rate must be finite\n"
                     "TypeError a skeleton accessor is expected\n"
                     "0 None {}\n"
                     // Beyond its end the hip bone is as near as the knee: one joint, the first wins.
                     "{0: [1.0, 1.0, 1.0], 1: [0.0, 0.0, 0.0]}\n"
                     "None 1\n"
                     "skin mesh cannnot freeze subdivision\nskin mesh cannnot freeze mirror\n"
                     "skin mesh cannnot freeze thickness\n")
        << r.err;
}

} // namespace
} // namespace pelarn::test
