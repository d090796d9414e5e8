// Script classes `skeleton`, `joint_tree` and `joint_proxy`, and the enumeration
// `joint_pos_setting_type`: a skeleton's settings and skins, and the editing of its
// joints through a detached joint tree that `skeleton.edit` writes back in one undo
// step.
//
// Rule: a joint tree is a working copy (see py_joint_tree.h); the skeleton changes
// only in `edit`, which checks the whole tree (finite transforms and flexibilities)
// before it opens its history group. Trees and joint accessors refuse changes of the
// hierarchy while the skeleton is bound to skins.

#include <memory>
#include <stdexcept>
#include <vector>

#include "core/history.h"
#include "models/polygon_mesh.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "python/document_data_conversion.h"
#include "python/joint_proxy.h"
#include "python/model_creation.h"
#include "python/model_proxy.h"
#include "python/py_joint_tree.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/script_name.h"
#include "util/error.h"

namespace pelarn::py {

namespace skeleton_proxy_detail {

namespace pb = pybind11;

// Wraps each joint in a fresh accessor tied to `tree`, keeping the order. The list is new on each
// call, so a script that sorts or empties it changes nothing in the tree. No joints give an empty
// list.
pb::list joints_to_python(const std::vector<joint*>& joints, py_joint_tree* tree)
{
    pb::list result;
    for (joint* j : joints) result.append(joint_proxy(j, tree));
    return result;
}

// Compares two root lists position by position, so the order of the roots matters. Two empty lists
// count as the same shape.
bool same_shape(const std::vector<joint*>& a, const std::vector<joint*>& b)
{
    // Must come before the loop, which indexes `b` with the positions of `a`: three roots against
    // two would read past the end.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i]->same_structure(*b[i])) return false;
    return true;
}

// The accessor adds no state to its base: each call reaches the living skeleton through `skel()`.
// The methods are const because the accessor stays the same, even where they change the skeleton.
class skeleton_proxy : public model_proxy {
public:
    explicit skeleton_proxy(skeleton* s) : model_proxy(s) {}

    // The unchecked downcast holds because the constructor takes nothing but a skeleton. A new
    // constructor has to keep that rule.
    skeleton& skel() const { return *static_cast<skeleton*>(real_object()); }

    // Every call builds an independent tree, so two trees of one skeleton do not see each other's
    // changes. Returning a `unique_ptr` hands the tree to its Python object, which then owns it.
    std::unique_ptr<py_joint_tree> make_joint_tree() const { return std::make_unique<py_joint_tree>(skel()); }

    pb::list bound_skins() const
    {
        pb::list result;
        // The pointer form of `dynamic_cast` gives null, not an exception, for a skin that is no
        // model; that null is then what `object_to_python` receives.
        for (skin_model* skin : skel().bound_skins()) result.append(object_to_python(dynamic_cast<model*>(skin)));
        return result;
    }

    // Works in two phases: every check runs first, then the skeleton is changed, either by copying
    // transforms onto its present joints or by replacing all its roots. The skeleton receives
    // copies, so the tree keeps its own joints and can be edited and applied again.
    void edit(const pb::object& tree_object) const
    {
        // None is told apart from other wrong arguments: it reaches the script as ValueError,
        // while an object of another type raises TypeError on the next line.
        if (tree_object.is_none()) PELARN_THROW(std::invalid_argument, "null tree");
        // Tested before the cast, because a failing pybind11 cast would raise RuntimeError instead
        // of TypeError.
        if (!pb::isinstance<py_joint_tree>(tree_object)) throw pb::type_error("a joint_tree is expected");
        const py_joint_tree& tree = tree_object.cast<const py_joint_tree&>();
        skeleton& s = skel();
        // Compares addresses, not contents: a tree made from a different skeleton is refused even
        // if its joints look the same.
        if (tree.owner() != &s) PELARN_THROW(std::invalid_argument, "a joint_tree of another skeleton is given");
        // Joint transforms become the skeleton's and its skins' matrices.
        for (const joint* j : tree.all()) {
            // The property setters of `joint_proxy` pass transforms and flexibilities on without
            // this test, so it has to cover all joints and not only the roots. One bad value in a
            // deep joint refuses the whole edit while the skeleton is still untouched.
            require_finite(j->transform());
            require_finite(j->flexibility());
        }
        // Has to be a named local: it lives until the function is left, the early return included,
        // so both ways of editing lie inside the group.
        const history_grouping_scope group("python edit skeleton");
        skeleton_elements elements(s);
        // Held by value on purpose: the removal loop below takes roots out of the skeleton while
        // it walks this list, and a reference to the live list would change under it.
        const std::vector<joint*> current = elements.roots();
        // With an equal shape the skeleton keeps its joint objects and takes over only the
        // transforms, root 0 from root 0, root 1 from root 1. The pairing by index relies on the
        // equal sizes that `same_shape` has established.
        if (same_shape(current, tree.roots())) {
            for (std::size_t i = 0; i < current.size(); ++i) current[i]->copy_tree_transforms(*tree.roots()[i], false);
            return;
        }
        // A different shape replaces everything, with no attempt to match single joints. With
        // three present roots and two in the tree, three removals come first and then two
        // additions, so no old root is left among the new ones.
        for (joint* root : current) elements.remove_root(root);
        for (const joint* root : tree.roots()) {
            // The copy stays owned here until `add_root` has returned, so an exception there frees
            // it. Releasing earlier would leak it, and not releasing would destroy a joint the
            // skeleton now holds.
            std::unique_ptr<joint> copy(new joint(*root));
            elements.add_root(copy.get());
            copy.release();
        }
    }
};

// The binding check of the hierarchy changes a joint accessor makes.
joint& unbound_joint(const joint_proxy& self)
{
    // The gate for hierarchy changes that start from a joint accessor: new child, reparent and
    // delete all get their joint here. The tree's own root methods use `checked_owner` instead.
    joint& j = self.real_joint();
    // The owner is tested for null first, so a joint without one passes. The `logic_error` reaches
    // the script as RuntimeError.
    if (j.owner() && j.owner()->is_bound()) PELARN_THROW(std::logic_error, "the owner skeleton is binded to skins");
    return j;
}

// The new joint gets the same owner skeleton as its parent, and its accessor the same tree, so it
// can be used at once like the tree's other joints.
joint_proxy new_child(const joint_proxy& self)
{
    joint& j = unbound_joint(self);
    std::unique_ptr<joint> child(new joint(*j.owner()));
    // The second argument is the one `reparent` fills with `fix_position`. Only after this call
    // does the parent hold the child, so `release` comes after it.
    j.add_child(child.get(), true);
    return joint_proxy(child.release(), &self.tree());
}

joint_proxy new_child_by_copy(const joint_proxy& self, const joint_proxy& src)
{
    // The source is only read, so it may come from another tree, and its skeleton may be bound to
    // skins: only `self` passes the binding check.
    const joint& source = src.real_joint();
    joint& j = unbound_joint(self);
    // The copy is complete before it is attached, so a joint can be given as the source for its
    // own new child.
    std::unique_ptr<joint> child(new joint(*j.owner(), source, true));
    j.add_child(child.get(), true);
    return joint_proxy(child.release(), &self.tree());
}

// Moves a joint by detaching it and attaching it again; None as parent makes it a root. All
// refusals come before the detaching, so a refused call leaves the tree as it was.
void reparent(const joint_proxy& self, const pb::object& parent_object, bool fix_position)
{
    joint* parent = nullptr;
    const joint_proxy* parent_proxy = nullptr;
    if (!parent_object.is_none()) {
        if (!pb::isinstance<joint_proxy>(parent_object)) throw pb::type_error("a joint_proxy or None is expected");
        parent_proxy = &parent_object.cast<const joint_proxy&>();
        parent = &parent_proxy->real_joint();
    }
    joint& j = unbound_joint(self);
    py_joint_tree& tree = self.tree();
    // Trees are compared by address: two trees made from the same skeleton still count as
    // different, and a joint cannot move between them. `new_child_by_copy` does accept a joint of
    // another tree.
    if (parent_proxy && &parent_proxy->tree() != &tree)
        PELARN_THROW(std::invalid_argument, "a joint of different joint_tree is given as a parent");
    // Keeps the hierarchy free of cycles. In a chain A > B > C, putting A under C would make A its
    // own ancestor and cut all three off from the roots.
    if (parent && (parent == &j || parent->is_descendant_of(&j)))
        PELARN_THROW(std::invalid_argument, "cannot set a descendant joint as parent");
    // Called for its check alone, since the joint is about to become a root. It stands before the
    // detaching so that an exception cannot leave the joint outside the tree.
    if (!parent) tree.checked_owner();
    // A joint hangs either under a parent or in the root list, and must leave the right one. For a
    // root made a root again `fix_position` plays no part: it is just detached and appended.
    if (j.parent())
        j.parent()->remove_child(&j, fix_position);
    else
        tree.detach_root(&j);
    if (parent)
        parent->add_child(&j, fix_position);
    else
        tree.append_root(&j);
}

void delete_joint(const joint_proxy& self)
{
    // The tree does the deleting, not a plain `delete` here, so that its own records can follow.
    // `j` must not be used after that call.
    joint& j = unbound_joint(self);
    self.tree().delete_joint(&j);
}

joint_proxy new_root(py_joint_tree& tree)
{
    // There is no parent joint to take the owner from, so the tree supplies it, and refuses here
    // before anything is created.
    skeleton& owner = tree.checked_owner();
    std::unique_ptr<joint> root(new joint(owner));
    tree.append_root(root.get());
    return joint_proxy(root.release(), &tree);
}

joint_proxy new_root_by_copy(py_joint_tree& tree, const joint_proxy& src)
{
    skeleton& owner = tree.checked_owner();
    // As with a copied child, the source may belong to another tree; the copy takes this tree's
    // owner, not the owner of the source.
    std::unique_ptr<joint> root(new joint(owner, src.real_joint(), true));
    tree.append_root(root.get());
    return joint_proxy(root.release(), &tree);
}

// Takes an accessor of one of the tree's roots; None and other joints are unknown.
void delete_root(py_joint_tree& tree, const pb::object& j)
{
    // Comes before the argument is looked at, so its error wins over a wrong argument.
    tree.checked_owner();
    const joint* root = nullptr;
    // None leaves `root` null and ends as "unknown joint" below, a ValueError; an object of any
    // other type is a TypeError.
    if (pb::isinstance<joint_proxy>(j)) root = &j.cast<const joint_proxy&>().real_joint();
    else if (!j.is_none()) throw pb::type_error("a joint_proxy is expected");
    // A child joint is refused too, although `delete_joint` of its own accessor can remove it. The
    // null test must stay first.
    if (!root || !tree.contains_root(root)) PELARN_THROW(std::invalid_argument, "unknown joint");
    // The cast only takes off the const added by the local pointer: `real_joint` gives a mutable
    // joint.
    tree.delete_joint(const_cast<joint*>(root));
}

// For arguments where None has no meaning: unlike in `reparent`, it raises TypeError here.
joint_proxy required(const pb::object& proxy)
{
    if (!pb::isinstance<joint_proxy>(proxy)) throw pb::type_error("a joint_proxy is expected");
    return proxy.cast<joint_proxy>();
}

void export_skeleton(pb::module_& m)
{
    using S = skeleton_proxy;
    // pybind11 needs the base class registered first: `model_proxy` has to be in place when this
    // runs, which the registration order has to ensure.
    script_class<S, model_proxy>(m, "skeleton")
        .def_static("new", &new_model<skeleton>, "Create a new skeleton and returns an accessor for it.")
        .def_property(
            "draw_joint_size", [](const S& self) { return self.skel().draw_joint_size(); },
            [](const S& self, float size) { self.skel().set_draw_joint_size(require_finite(size)); },
            "Joint drawing size on model view.")
        .def_property(
            "rotate_joints_in_moving", [](const S& self) { return self.skel().rotate_joints_in_moving(); },
            [](const S& self, bool v) { self.skel().set_rotate_joints_in_moving(v); },
            "Whether move joints by rotating their parents or not.")
        .def_property(
            "fix_child_joints", [](const S& self) { return self.skel().fix_child_joints(); },
            [](const S& self, bool v) { self.skel().set_fix_child_joints(v); },
            "Whether fix positions of child joints or not when their parents move.")
        .def_property(
            "fix_bone_length", [](const S& self) { return self.skel().fix_bone_length(); },
            [](const S& self, bool v) { self.skel().set_fix_bone_length(v); },
            "Whether fix bone length or not when joints move.")
        .def("make_joint_tree", &S::make_joint_tree, "Return a new copy of the joint tree of the skeleton.")
        .def_property_readonly("bound_skins", &S::bound_skins, "Get a new list of polygon_mesh bound to the skeleton.")
        .def("unbind_all_skins", [](const S& self) { self.skel().unbind_all_skins(); },
             "Unbind all skin polygon_mesh from the skeleton.")
        .def("edit", &S::edit, pb::arg("tree"), "Replace the joint tree of the skeleton with the given joint_tree.");

    // No constructor is bound, so scripts get a tree from `skeleton.make_joint_tree`.
    script_class<py_joint_tree>(m, "joint_tree")
        .def_property_readonly(
            "roots", [](py_joint_tree& t) { return joints_to_python(t.roots(), &t); }, "Get a new list of root joints.")
        .def_property_readonly(
            "all", [](py_joint_tree& t) { return joints_to_python(t.all(), &t); }, "Get a new list of all joints.")
        .def_property_readonly(
            "owner",
            [](const py_joint_tree& t) {
                require_script_thread();
                return object_to_python(t.owner());
            },
            "Get the owner skeleton of the joint_tree.")
        .def("new_root", &new_root, "Adds a new root joint and returns it.")
        .def("new_root_by_copy", &new_root_by_copy, pb::arg("src"),
             "Add a new root by copying the given joint 'src' and return it.")
        .def("delete_root", &delete_root, pb::arg("j"), "Delete the given joint 'j' from the joint tree.");

    using J = joint_proxy;
    // Accessors are made anew on each access, so `j.parent is j.parent` is false in Python; the
    // equality and hash bound at the end are what scripts compare joints with. Changes made here
    // touch the tree's copy and reach the skeleton only through `edit`.
    script_class<J>(m, "joint_proxy")
        .def("new_child", &new_child, "Adds a new child joint and returns it.")
        .def("new_child_by_copy", &new_child_by_copy, pb::arg("src"),
             "Adds a new child by copying the given joint 'src'.")
        .def("reparent", &reparent, pb::arg("parent_joint"), pb::arg("fix_position"),
             "Change the parental joint into 'parent_joint'.If 'fix_position' is True the joint's position isn't "
             "moved.")
        .def("delete", &delete_joint, "Delete the C++ joint object connected with this python object.")
        .def_property(
            "select", [](const J& self) { return self.real_joint().select(); },
            [](const J& self, bool v) { self.real_joint().set_select(v); }, "Joint selection.")
        .def_property(
            "name", [](const J& self) { return script_name{self.real_joint().name()}; },
            [](const J& self, const script_name& v) { self.real_joint().set_name(v.bytes); }, "Joint name.")
        .def_property(
            "flexibility", [](const J& self) { return self.real_joint().flexibility(); },
            [](const J& self, float v) { self.real_joint().set_flexibility(v); },
            "Flexibiliy used in inverse kinimatics moving.")
        .def_property(
            "transform", [](const J& self) { return self.real_joint().transform(); },
            [](const J& self, const trs_transform& t) {
                joint& j = self.real_joint();
                // Assigning an equal transform, as `j.transform = j.transform` does, leaves the
                // joint alone.
                if (!(j.transform() == t)) j.set_transform(t);
            },
            "Joint transform.")
        .def_property_readonly(
            "total_transform", [](const J& self) { return self.real_joint().total_transform(); },
            "Total joint transform considering all of the ancestor joint transforms.")
        .def_property_readonly("id", [](const J& self) { return self.real_joint().id(); }, "Joint id.")
        .def_property_readonly(
            "child_count", [](const J& self) { return self.real_joint().child_count(); }, "Child joint count.")
        .def_property_readonly(
            "pos", [](const J& self) { return self.real_joint().pos(); }, "Joint position in global coordinate.")
        .def_property_readonly(
            "owner", [](const J& self) { return object_to_python(self.real_joint().owner()); }, "Owner skeleton.")
        .def_property_readonly(
            "parent",
            [](const J& self) -> pb::object {
                // A root has no parent and gives None, the same value that `reparent` takes to
                // make a root.
                joint* parent = self.real_joint().parent();
                return parent ? pb::cast(joint_proxy(parent, &self.tree())) : pb::none();
            },
            "Parent joint.")
        .def_property_readonly(
            "children",
            [](const J& self) { return joints_to_python(self.real_joint().children(), &self.tree()); },
            "Get a new list of child joints.")
        .def_property_readonly(
            "descendants",
            [](const J& self) { return joints_to_python(self.real_joint().descendants(), &self.tree()); },
            "Get a new list of all descendant joints.")
        .def_property_readonly(
            "ancestors", [](const J& self) { return joints_to_python(self.real_joint().ancestors(), &self.tree()); },
            "Get a new list of all ancestor joints.")
        .def(
            "is_descendant_of",
            [](const J& self, const pb::object& other) {
                // The temporary accessor dies at the end of this statement; `o` stays usable
                // because it refers to the joint itself.
                const joint& o = required(other).real_joint();
                return self.real_joint().is_descendant_of(&o);
            },
            pb::arg("other"), "Whether 'self' is a descendant of the given joint 'other' or not.")
        .def(
            "is_ancestor_of",
            [](const J& self, const pb::object& other) {
                const joint& o = required(other).real_joint();
                return self.real_joint().is_ancestor_of(&o);
            },
            pb::arg("other"), "Whether 'self' is a ancestor of the given joint 'other' or not.")
        .def(
            "set_pos",
            [](const J& self, const vector& pos, joint::pos_setting_type type) {
                // Refused before the joint moves, so a bad position does not end up in the tree
                // and make a later `edit` fail as a whole.
                self.real_joint().set_pos(require_finite(pos), type);
            },
            pb::arg("pos"), pb::arg("setting_type"), "Set the joint position to 'pos' by 'setting_type'.")
        .def(
            "move_by_ik",
            [](const J& self, const vector& pos, int depth) { self.real_joint().move_by_ik(require_finite(pos), depth); },
            pb::arg("pos"), pb::arg("depth"),
            "Move the joint to 'pos' by inverse kinematics of 'depth' count ancestor joints.")
        .def(
            "distance_from", [](const J& self, const vector& pos) { return self.real_joint().distance_from(pos); },
            pb::arg("pos"), "Returns minimum distance from the bones of the joint to 'pos'.")
        .def(
            "face_child",
            [](const J& self, int child_index) {
                joint& j = self.real_joint();
                // A negative index would turn to all children: it is refused like any other.
                if (child_index < 0) PELARN_THROW(std::out_of_range, "invalid child index");
                j.face_child(child_index);
            },
            pb::arg("child_index"), "Face the joint to the 'index'th child joint.")
        .def(
            "face_children", [](const J& self) { self.real_joint().face_children(); },
            "Face the joint to the center direction of all child joints.")
        .def_property_readonly("is_alive", &J::is_alive, "Whether the C++ joint object is alived or not.")
        .def("__eq__", [](const J& a, const J& b) { return a == b; }, pb::is_operator())
        .def("__ne__", [](const J& a, const J& b) { return a != b; }, pb::is_operator())
        .def("__hash__", &J::hash);

    // `set_pos` names this type before it is registered here. That works because pybind11 looks
    // argument types up when a call is made, and no default value of the type is given.
    script_enum<joint::pos_setting_type>(m, "joint_pos_setting_type", pb::arithmetic())
        .value("translate", joint::translate)
        .value("rotate_scale", joint::rotate_scale)
        .value("rotate_translate", joint::rotate_translate);
}

// The macro builds a variable name from the function's name, here `export_skeleton_is_registered`,
// so the name must be unqualified and the line must stand in this namespace.
PELARN_SCRIPT_REGISTRAR(api, api_order::skeleton, export_skeleton)
[[maybe_unused]] const bool skeleton_converter_added =
    add_object_converter("skeleton", &to_python_as<skeleton_proxy, skeleton>);

} // namespace skeleton_proxy_detail

} // namespace pelarn::py
