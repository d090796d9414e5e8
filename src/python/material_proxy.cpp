// Script classes `material`, `normal_material` and `texture`, and the enumeration
// `texture_type`: the document's material list, every colour and amount of a material
// and its texture layers.
//
// Rule: indices of texture layers are checked before anything is read or changed
// (IndexError "invalid texture index"), and a layer's source is resolved before the
// layer is made, so a dead source leaves no orphan layer in the document. Values
// written into the document must be finite. Every change of the lists (new, copy,
// move, delete of materials, adding and deleting layers) is one history group.

#include <stdexcept>
#include <string>

#include "core/document.h"
#include "core/history.h"
#include "core/uv.h"
#include "core/vector.h"
#include "materials/material_lists.h"
#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_source.h"
#include "python/document_data_conversion.h"
#include "python/document_data_proxy.h"
#include "python/document_list_operations.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "util/error.h"

namespace pelarn::py {

namespace material_proxy_detail {

namespace pb = pybind11;

// The element classes of the two lists, as the names of their undo steps say them.
const char* const material_class_name = "material";
const char* const texture_class_name = "texture";
// A new material or texture layer is added to the document and to its list as one
// undo step: one undo leaves no item in the document that no list shows.
const char* const new_material_group_name = "python material new";
const char* const add_texture_group_name = "python texture add";

// The list is looked up at each call and not kept, so no reference to it survives from one script
// call to the next.
material_list& materials() { return registered_list(&find_material_list, "the material list"); }

// What every material accessor can do, whatever the kind of material: copy, move and delete work
// on the material list only and need nothing of `normal_material`.
class material_proxy : public document_data_proxy {
public:
    explicit material_proxy(material* m) : document_data_proxy(m) {}
    // The unchecked cast holds because the constructor accepts only a `material`. Derived
    // accessors narrow the same pointer further.
    material* real_material() const { return static_cast<material*>(real_object()); }

    pb::object copy() const
    {
        // Resolved in a statement of its own, since C++ leaves the order of argument evaluation
        // open. If the object can no longer be reached, that error comes before the list is looked
        // up; `move` and `delete_material` do the same.
        material* const m = real_material();
        return object_to_python(copy_list_element(materials(), m, material_class_name));
    }
    // The index is passed on as given; `move_list_element` decides what to do with one outside the
    // list.
    void move(int index) const
    {
        material* const m = real_material();
        move_list_element(materials(), m, index, material_class_name);
    }
    // Scripts see this as `delete`, which C++ reserves as a keyword.
    void delete_material() const
    {
        material* const m = real_material();
        delete_list_element(materials(), m, material_class_name);
    }
};

// Names the layer itself and not its place in a material: the accessor stores no index, so moving
// the layer within its list does not make it refer to another one.
class texture_proxy : public document_data_proxy {
public:
    explicit texture_proxy(texture* t) : document_data_proxy(t) {}
    texture& tex() const { return *static_cast<texture*>(real_object()); }
};

// Adds the texture layers to the material accessor. Each layer method fetches the list from the
// material anew, checks the index against its present size and only then reads or changes it, so
// an index is judged by the state at the time of the call.
class normal_material_proxy : public material_proxy {
public:
    explicit normal_material_proxy(normal_material* m) : material_proxy(m) {}
    normal_material& mat() const { return *static_cast<normal_material*>(real_object()); }

    // 0 <= index < count (or <= count where a layer may be appended).
    static int checked_index(const normal_material::texture_list& list, int index, bool may_append)
    {
        // With three layers, 0 to 2 are valid for reading and 0 to 3 for inserting. With none, the
        // limit is -1 for reading, so every index is refused, and 0 for inserting, so only 0 is
        // accepted. Negative indices do not count from the end as they do in Python lists.
        const int limit = may_append ? list.size() : list.size() - 1;
        if (index < 0 || index > limit) PELARN_THROW(std::out_of_range, "invalid texture index");
        return index;
    }

    // The result is a snapshot: layers added or removed later do not show in it, and changing the
    // Python list does not change the material.
    pb::list textures() const
    {
        pb::list result;
        const normal_material::texture_list& list = mat().textures();
        for (int i = 0; i < list.size(); ++i) result.append(object_to_python(list.at(i)));
        return result;
    }
    // The check runs before `at` is called, so the list is never asked for a position it does not
    // have.
    pb::object get_texture(int index) const
    {
        const normal_material::texture_list& list = mat().textures();
        return object_to_python(list.at(checked_index(list, index, false)));
    }
    // Works in two halves: first everything that can be refused, the index and the source, then
    // the changes inside one history group. Keep new checks in the first half, or a refused call
    // may leave a layer behind.
    pb::object insert_texture(int index, const document_data_proxy& src) const
    {
        normal_material::texture_list& list = mat().textures();
        // Called for the check alone. An index equal to the size is allowed and appends the layer.
        checked_index(list, index, true);
        // Scripts may pass an accessor of any document data. The dynamic cast gives null for an
        // object that is not a texture source, and this becomes a ValueError in Python.
        auto* source = dynamic_cast<texture_source*>(src.real_object());
        if (!source) PELARN_THROW(std::invalid_argument, "not a texture source");
        // Opened after the checks, so a refused call opens no group. It stays open until the
        // function returns and so covers the document change, the source, the name and the
        // insertion.
        const history_grouping_scope group(add_texture_group_name);
        auto* layer = new texture;
        // The layer joins the document before its source is set and before the list refers to it,
        // so the list never shows a layer the document does not have. Nothing here deletes the
        // layer.
        document::instance().add_data(layer);
        layer->set_source(source);
        // The name is taken once, from the source as it is now. Assigning another source later
        // through the `source` property does not rename the layer.
        layer->set_name(source->name());
        // The iterator is built from the list and the checked index. With layers A and B and index
        // 1 the order becomes A, new, B.
        list.insert(observable_list<texture>::iterator(&list, index), layer);
        return object_to_python(layer);
    }
    // The current size is the one index that means "after the last layer": with two layers it
    // passes 2, which `checked_index` accepts because `insert_texture` allows appending.
    pb::object add_texture(const document_data_proxy& src) const
    {
        return insert_texture(mat().textures().size(), src);
    }
    // `from` must name an existing layer, because it is used to fetch the pointer that is moved.
    // `to` goes to `move_list_element` as given, like the index in `material_proxy::move`.
    void move_texture(int from, int to) const
    {
        normal_material::texture_list& list = mat().textures();
        move_list_element(list, list.at(checked_index(list, from, false)), to, texture_class_name);
    }
    // The index is turned into a layer pointer first, because the shared list operation deletes by
    // element and not by position.
    void delete_texture(int index) const
    {
        normal_material::texture_list& list = mat().textures();
        delete_list_element(list, list.at(checked_index(list, index, false)), texture_class_name);
    }
};

// Shared by the material amounts and the alpha of a texture. Only finiteness is asked for:
// negative values and values above 1 pass on to the setter.
float finite_amount(float v) { return require_finite(v); }

// Getter and setter are template arguments, so the lambdas need no captures. The setter takes a
// const reference; the temporary returned by `finite_amount` lives until that call is over.
template <float (normal_material::*Get)() const, void (normal_material::*Set)(const float&)>
void add_amount(script_class<normal_material_proxy, material_proxy>& c, const char* name, const char* doc)
{
    c.def_property(
        name, [](const normal_material_proxy& p) { return (p.mat().*Get)(); },
        [](const normal_material_proxy& p, float v) { (p.mat().*Set)(finite_amount(v)); }, doc);
}

// The colour counterpart of `add_amount`. The check is finished before the setter runs, so a
// refused colour leaves the material as it was.
template <color (normal_material::*Get)() const, void (normal_material::*Set)(const color&)>
void add_color(script_class<normal_material_proxy, material_proxy>& c, const char* name, const char* doc)
{
    c.def_property(
        name, [](const normal_material_proxy& p) { return (p.mat().*Get)(); },
        [](const normal_material_proxy& p, const color& v) { (p.mat().*Set)(require_finite(v)); }, doc);
}

// Registers base classes before derived ones, as pybind11 requires: `material` comes before
// `normal_material`, and `document_data_proxy` must be known before this function runs.
void export_material(pb::module_& m)
{
    // The script names are what scripts depend on and differ from the C++ ones in places:
    // `transparency` stands for `Transmission` and `radiance` for `Radiation`. `pb::arithmetic`
    // lets scripts use the values in integer arithmetic and comparisons.
    script_enum<texture_type>(m, "texture_type", pb::arithmetic())
        .value("diffuse", texture_type::Diffuse)
        .value("specular", texture_type::Specular)
        .value("reflection", texture_type::Reflection)
        .value("transparency", texture_type::Transmission)
        .value("bump", texture_type::Bump)
        .value("trim", texture_type::Trim)
        .value("radiance", texture_type::Radiation)
        .value("backlight", texture_type::Backlight)
        .value("displacement", texture_type::Displacement);

    // This class offers no `new`; scripts create materials through `normal_material`. The three
    // list properties are static, so their getters receive the class object, which they ignore,
    // and read the list afresh at each access.
    script_class<material_proxy, document_data_proxy>(m, "material")
        .def("copy", &material_proxy::copy, "Creates a copy of this material and returns an accessor for it.")
        .def("move", &material_proxy::move, pb::arg("index"), "Move this material at index of the material list.")
        .def("delete", &material_proxy::delete_material, "Delete this material.")
        .def_property_readonly_static(
            "all", [](const pb::object&) { return list_accessors(materials(), false); }, "List of all materails")
        .def_property_readonly_static(
            "selections", [](const pb::object&) { return list_accessors(materials(), true); }, "List of selected materials")
        .def_property_readonly_static(
            "first_selection", [](const pb::object&) { return first_selected_accessor(materials()); },
            "Returns a selected material or None.");

    script_class<normal_material_proxy, material_proxy> c(m, "normal_material");
    c.def_static(
        "new",
        [] {
            // Looked up before the group is opened and the material allocated, so a lookup that
            // raises leaves neither behind.
            material_list& list = materials();
            const history_grouping_scope group(new_material_group_name);
            auto* created = new normal_material;
            // The same order as for a layer: first into the document, then into the list that
            // shows it, both within the group. `push_back` puts the new material last.
            document::instance().add_data(created);
            list.push_back(created);
            return object_to_python(created);
        },
        "Creates a new normal material and returns an accessor for it.");
    // From here on, each amount is followed by its colour where it has one; `specular_sharpness`
    // and `refraction` have none. The two pointers of a call must belong to the same quantity: a
    // mismatched pair of the same type would still compile.
    add_amount<&normal_material::diffuse, &normal_material::set_diffuse>(c, "diffuse", "Diffuse intensity.");
    add_color<&normal_material::diffuse_color, &normal_material::set_diffuse_color>(c, "diffuse_color", "Diffuse color.");
    add_amount<&normal_material::specular, &normal_material::set_specular>(c, "specular", "Specular intensity.");
    add_color<&normal_material::specular_color, &normal_material::set_specular_color>(c, "specular_color",
                                                                                      "Specular color.");
    add_amount<&normal_material::specular_sharpness, &normal_material::set_specular_sharpness>(
        c, "specular_sharpness", "Specular sharpness.");
    add_amount<&normal_material::reflection, &normal_material::set_reflection>(c, "reflection", "Reflection intensity.");
    add_color<&normal_material::reflection_color, &normal_material::set_reflection_color>(c, "reflection_color",
                                                                                          "Reflection color.");
    add_amount<&normal_material::transparency, &normal_material::set_transparency>(c, "transparency",
                                                                                   "Transparency intensity.");
    add_color<&normal_material::transparency_color, &normal_material::set_transparency_color>(
        c, "transparency_color", "Transparency color.");
    add_amount<&normal_material::refraction, &normal_material::set_refraction>(c, "refraction", "Refraction.");
    add_amount<&normal_material::radiance, &normal_material::set_radiance>(c, "radiance", "Radiance intensity.");
    add_color<&normal_material::radiance_color, &normal_material::set_radiance_color>(c, "radiance_color",
                                                                                      "Radiance color.");
    add_amount<&normal_material::backlight, &normal_material::set_backlight>(c, "backlight",
                                                                             "Diffuse intensity of light from back face.");
    add_color<&normal_material::backlight_color, &normal_material::set_backlight_color>(
        c, "backlight_color", "Diffuse color of light from back face.");
    // Valid indices for `get_texture` run from 0 to this count less one; the count itself is valid
    // only as an index for `insert_texture`.
    c.def_property_readonly(
         "texture_count", [](const normal_material_proxy& p) { return p.mat().textures().size(); }, "Texture count.")
        .def_property_readonly("textures", &normal_material_proxy::textures,
                               "Get a new list containing all textures in this material.")
        .def("get_texture", &normal_material_proxy::get_texture, pb::arg("index"),
             "Returns the texture of the given index.")
        .def("add_texture", &normal_material_proxy::add_texture, pb::arg("src"),
             "Creates a new texture using the given texture_source 'src', adds it to the texture list of this "
             "material, and returns it.")
        .def("insert_texture", &normal_material_proxy::insert_texture, pb::arg("index"), pb::arg("src"),
             "Creates a new texture using the given texture_source 'src', inserts it to the texture list of this "
             "material at th given index, and returns it.")
        .def("move_texture", &normal_material_proxy::move_texture, pb::arg("from"), pb::arg("to"),
             "Moves the texture at index 'from' to the index 'to'in the texture list of this material.")
        .def("delete_texture", &normal_material_proxy::delete_texture, pb::arg("index"),
             "Deletes the texture at the given index in the texture list of this material.")
        .def(
            "displacement",
            [](const normal_material_proxy& p, const uv& tex, const vector& pos) {
                // Only computes a value from the material, so the coordinates skip the finiteness
                // check made for values that are stored.
                return p.mat().displacement(tex, pos);
            },
            pb::arg("tex"), pb::arg("pos"),
            "Get displacement value at 'tex' in UV coordinate andat 'pos' in 3D coordinate.");

    script_class<texture_proxy, document_data_proxy>(m, "texture")
        .def_property(
            "source", [](const texture_proxy& p) { return object_to_python(p.tex().source()); },
            [](const texture_proxy& p, const document_data_proxy& src) {
                // The source is resolved and tested before the layer is touched, so a wrong object
                // leaves the old source in place. The parameter is a reference, so pybind11
                // refuses None with a TypeError and a script cannot clear the source this way.
                auto* source = dynamic_cast<texture_source*>(src.real_object());
                if (!source) PELARN_THROW(std::invalid_argument, "not a texture source");
                p.tex().set_source(source);
            },
            "Texture source of this texture.")
        .def_property(
            "texture_type", [](const texture_proxy& p) { return p.tex().texture_type(); },
            [](const texture_proxy& p, texture_type t) { p.tex().set_texture_type(t); }, "Texture type of this texture.")
        .def_property(
            "alpha", [](const texture_proxy& p) { return p.tex().alpha(); },
            [](const texture_proxy& p, float a) { p.tex().set_alpha(finite_amount(a)); }, "Alpha value.");
}

// The order value has to place this export after the registration of `document_data_proxy`, the
// base of `material` and `texture`.
PELARN_SCRIPT_REGISTRAR(api, api_order::material, export_material)
[[maybe_unused]] const bool normal_material_converter_added =
    add_object_converter("normal_material", &to_python_as<normal_material_proxy, normal_material>);
// Run for its effect during static initialisation, like the entry above. There is none for the
// plain `material` class: a new concrete kind of material needs its own entry, pairing its class
// name with its own accessor class.
[[maybe_unused]] const bool texture_converter_added =
    add_object_converter("texture", &to_python_as<texture_proxy, texture>);

} // namespace material_proxy_detail

} // namespace pelarn::py
