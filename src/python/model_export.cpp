// Script classes `model`, `root_model` and `group_model`: navigation of the model
// tree, tree operations, matrices and flags of one model, and the class-wide lists.

#include <vector>

#include "models/group_model.h"
#include "models/model.h"
#include "models/model_tree_operations.h"
#include "models/root_model.h"
#include "python/document_data_conversion.h"
#include "python/model_creation.h"
#include "python/model_proxy.h"
#include "python/model_export.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"

namespace pelarn::py {

// An empty vector gives an empty list, never None. The list has one entry per pointer, so
// positions match the vector: a null pointer, or a model whose class has no converter, becomes
// None and is not skipped. For example {a, null, b} gives three entries, with None at index 1. The
// caller must already be on the interpreter's thread, since nothing here checks it.
pybind11::list model_list_to_python(const std::vector<model*>& models)
{
    pybind11::list result;
    for (model* m : models) result.append(object_to_python(m));
    return result;
}

namespace model_export_detail {

namespace pb = pybind11;

// Adds nothing to model_proxy; it is a type of its own so that pybind11 can map it to a separate
// Python class, which scripts can tell apart with isinstance. Its constructor takes only a
// root_model, which fixes the kind of model behind the accessor.
class root_model_proxy : public model_proxy {
public:
    explicit root_model_proxy(root_model* m) : model_proxy(m) {}
};

class group_model_proxy : public model_proxy {
public:
    explicit group_model_proxy(group_model* m) : model_proxy(m) {}
};

// Members that give one model or a list of models, converted for scripts.
template <model* (model_proxy::*Member)() const>
pb::object one(const model_proxy& self)
{
    // The member resolves the accessor first, so its check comes before any conversion. A null
    // pointer from the member reaches the script as None.
    return object_to_python((self.*Member)());
}

// The list counterpart of `one`. Taking the member as a template argument makes each instantiation
// a plain function that pybind11 can bind directly, without a lambda per property.
template <std::vector<model*> (model_proxy::*Member)() const>
pb::list many(const model_proxy& self)
{
    return model_list_to_python((self.*Member)());
}

// Getter for a static property that yields one model. pybind11 passes the class object to such a
// getter, hence the unused parameter. No accessor is resolved on this path, so the thread has to
// be checked here.
template <model* (*Function)()>
pb::object one_of_all(const pb::object&)
{
    require_script_thread();
    return object_to_python(Function());
}

template <std::vector<model*> (*Function)()>
pb::list all_of(const pb::object&)
{
    // Stands before the call, so that neither Function nor the building of the list starts on a
    // wrong thread; model_list_to_python relies on its callers for this.
    require_script_thread();
    return model_list_to_python(Function());
}

// A function-pointer template argument must match `model* (*)()` exactly; a different return type
// is not converted there, even a pointer to a derived class. The wrapper converts in its return
// statement, so one_of_all can take the root.
model* root_as_model() { return model::root(); }

void export_model(pb::module_& m)
{
    // pybind11 needs a base class registered before a class that names it, so document_data_proxy
    // has to be registered before this runs, and `model` has to come before the two classes below.
    script_class<model_proxy, document_data_proxy>(m, "model")
        .def("copy", [](const model_proxy& self) { return object_to_python(copy_model(self.real_model())); },
             "Creates a copy of this model and returns an accessor for it.")
        .def("delete", &model_proxy::delete_model, "Delete this model.")
        .def("move", &model_proxy::move, pb::arg("parent"), pb::arg("index"),
             "Move this model as the 'index'th child of 'parent' moodel.")
        .def_property_readonly_static("root", &one_of_all<&root_as_model>, "Root model.")
        .def_property_readonly_static("main_selection", &one_of_all<&model::main_selection>, "Main selection model.")
        .def_property_readonly_static("first_selection", &one_of_all<&model::first_selection>,
                                      "First selected model.")
        .def_property_readonly_static(
            "count",
            [](const pb::object&) {
                // The count is a plain number, so neither one_of_all nor all_of fits; the lambda
                // repeats their thread check before reading it.
                require_script_thread();
                return model::count();
            },
            "Model count.")
        .def_property_readonly_static("all", &all_of<&model::all>, "Get a new list containing all models.")
        .def_property_readonly_static("selections", &all_of<&model::selections>,
                                      "Get a new list containing all selected models.")
        .def_property_readonly_static("selections_except_descendants",
                                      &all_of<&model::selections_except_descendants>,
                                      "Get a new list containing all selected models except their descendants.")
        .def_property_readonly_static("selections_with_descendants", &all_of<&model::selections_with_descendants>,
                                      "Get a new list containing all selected models and their descendants.")
        .def_property_readonly("parent", &one<&model_proxy::parent>, "Get the parent of this model.")
        .def_property_readonly("prev_sibling", &one<&model_proxy::prev_sibling>,
                               "Get the previous sibling of this model.")
        .def_property_readonly("next_sibling", &one<&model_proxy::next_sibling>, "Get the next sibling of this model.")
        .def_property_readonly("children", &many<&model_proxy::children>,
                               "Get a new list of the children of this model.")
        .def_property_readonly("first_child", &one<&model_proxy::first_child>, "Get the first child of this model.")
        .def_property_readonly("last_child", &one<&model_proxy::last_child>, "Get the last child of this model.")
        .def("child_index_of", &model_proxy::child_index_of, pb::arg("m"),
             "Returns the child index of the given model 'm' if it is a child of this model.")
        .def_property_readonly("child_count", &model_proxy::child_count, "Child count of this model.")
        .def_property_readonly("next", &one<&model_proxy::next>,
                               "Get the next model in depth first search of the model tree.")
        .def_property_readonly("next_except_descendants", &one<&model_proxy::next_except_descendants>,
                               "Get the next model in depth first search of the model tree except its descendants.")
        .def_property_readonly("next_selection", &one<&model_proxy::next_selection>,
                               "Get the next selected model in depth first search of the model tree.")
        .def_property_readonly(
            "next_selection_except_descendants", &one<&model_proxy::next_selection_except_descendants>,
            "Get the next selected model in depth first search of the model tree except its descendants.")
        .def("next_descendant",
             [](const model_proxy& self, const model_proxy& des) { return object_to_python(self.next_descendant(des)); },
             pb::arg("des"), "Returns the next descendant model of the given model 'des'")
        .def_property_readonly("prev", &one<&model_proxy::prev>,
                               "Get the previous model in depth first search of the model tree.")
        .def_property_readonly("descendants", &many<&model_proxy::descendants>,
                               "Get a new list of all descendants of this model.")
        .def_property_readonly("ancestors", &many<&model_proxy::ancestors>,
                               "Get a new list of all ancestors of this model.")
        .def("is_descendant_of", &model_proxy::is_descendant_of, pb::arg("m"),
             "Is this model is a descendant of the given model 'm'?")
        .def("is_ancestor_of", &model_proxy::is_ancestor_of, pb::arg("m"),
             "Is this model is a ancestor of the given model 'm'?")
        .def_property("globalization_matrix", &model_proxy::globalization_matrix,
                      &model_proxy::set_globalization_matrix,
                      "Matrix of transform from local coordinate of this model to global one.")
        .def_property("localization_matrix", &model_proxy::localization_matrix, &model_proxy::set_localization_matrix,
                      "Matrix of transform from global coordinate to local one of this model.")
        .def_property("transform_matrix", &model_proxy::transform_matrix, &model_proxy::set_transform_matrix,
                      "Transform matrix of this model.")
        .def("reset_matrix", &model_proxy::reset_matrix,
             "Set globalization_matrix identity without moving the elements of this model in global coordinate.")
        .def_property("visible", &model_proxy::visible, &model_proxy::set_visible, "Is this model set visible or not?")
        .def_property("expand", &model_proxy::expand, &model_proxy::set_expand,
                      "Is this model expanded in model tree view?")
        .def_property_readonly("ancestor_visible", &model_proxy::ancestor_visible,
                               "Are this model and all ancestors of it visible?")
        .def_property_readonly("ancestor_select", &model_proxy::ancestor_select,
                               "Is this model or any ancestor of it selected?")
        .def("delete_selected_elements", &model_proxy::delete_selected_elements, "Delete selected elements.");

    // Has no members of its own, but the registration is still needed: without it, casting a
    // root_model_proxy to Python would fail.
    script_class<root_model_proxy, model_proxy>(m, "root_model");

    // `new` returns what object_to_python makes of the new model, so it yields an accessor only
    // because of the group converter added below. Without that entry the group would still be
    // inserted, but the script would get None.
    script_class<group_model_proxy, model_proxy>(m, "group_model")
        .def_static("new", &new_model<group_model>, "Creates a new group model and returns to an accessor for it.");
}

PELARN_SCRIPT_REGISTRAR(api, api_order::model, export_model)
[[maybe_unused]] const bool root_model_converter_added =
    add_object_converter("root_model", &to_python_as<root_model_proxy, root_model>);
// The bool exists only to run the registration at static initialisation, which is why it is marked
// maybe_unused. The key must equal the item's registered class name exactly, as the lookup
// compares whole names and does not try base classes.
[[maybe_unused]] const bool group_model_converter_added =
    add_object_converter("group_model", &to_python_as<group_model_proxy, group_model>);

} // namespace model_export_detail

} // namespace pelarn::py
