// Script classes of the document's texture sources: the base `texture_source` with
// the list operations and the class-level lists, the image source `texture_image`,
// the procedural base `proc_texture`, the seven procedural textures, and the
// enumeration `proc_texture_project_type`.
//
// Rule: every member reaches its source through the checked access of its accessor,
// so a removed source raises instead of being touched. Values written into the
// document must be finite. A static `new` adds the source to the document and to
// the list in one history group, so one undo takes it away whole (two separate
// steps would leave, after one undo, a source in the document that no list shows
// and that the file still stores). Loading or dropping a picture while a render
// runs is refused: the rendering threads read the pixels.

#include <memory>
#include <stdexcept>
#include <string>

#include "core/color.h"
#include "core/document.h"
#include "core/history.h"
#include "core/vector.h"
#include "materials/material_lists.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/proc_textures/dot_texture.h"
#include "materials/proc_textures/lattice_texture.h"
#include "materials/proc_textures/marble_texture.h"
#include "materials/proc_textures/noise_texture.h"
#include "materials/proc_textures/proc_texture.h"
#include "materials/proc_textures/windy_texture.h"
#include "materials/proc_textures/wrinkled_texture.h"
#include "materials/texture_image.h"
#include "python/document_data_conversion.h"
#include "python/document_data_proxy.h"
#include "python/document_list_operations.h"
#include "python/script_image.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/script_path.h"
#include "util/error.h"

namespace pelarn::py {

namespace texture_source_proxies_detail {

namespace pb = pybind11;

// The list's element class, as the names of the list operations' undo steps say it.
const char* const source_class_name = "texture_source";

// No reference to the list is kept in this file: each operation asks for it again, and the caller
// gets a reference, so changes go straight into the document's list.
texture_source_list& sources() { return registered_list(&find_texture_source_list, "the texture source list"); }

// The base of the accessors below. Derived classes add no pointer of their own: each casts the
// object that real_object() returns to its own class. Since static_cast checks nothing at run
// time, an accessor must only be built around an object of its class, which the typed constructors
// see to.
class texture_source_proxy : public document_data_proxy {
public:
    explicit texture_source_proxy(texture_source* source) : document_data_proxy(source) {}
    texture_source* source() const { return static_cast<texture_source*>(real_object()); }

    pb::object copy() const
    {
        // Taken into a local before the list is looked up. Arguments of one call are evaluated in
        // no fixed order, so with both calls inline a removed source might not be the first thing
        // reported.
        texture_source* const s = source();
        // The result is a plain Python object made by object_to_python, so this method, bound once
        // on the base, does not tie the copy of a derived texture to the base accessor class.
        return object_to_python(copy_list_element(sources(), s, source_class_name));
    }
    // The index is handed on as the script gave it; no range check is made at this level.
    void move(int index) const
    {
        texture_source* const s = source();
        move_list_element(sources(), s, index, source_class_name);
    }
    // Bound to scripts as "delete", which C++ reserves as a keyword. The Python accessor outlives
    // the call, and any later use of it goes through real_object() again and raises.
    void delete_source() const
    {
        texture_source* const s = source();
        delete_list_element(sources(), s, source_class_name);
    }
};

class texture_image_proxy : public texture_source_proxy {
public:
    explicit texture_image_proxy(texture_image* image) : texture_source_proxy(image) {}
    texture_image& target() const { return *static_cast<texture_image*>(real_object()); }

    // The picture as the file shows it: the texture keeps it upside down.
    script_image picture() const
    {
        // Without a loaded image the result is an empty script_image, not an error. Otherwise
        // Mirror(false) swaps top and bottom in a new image, so in a picture of four rows, row 0
        // becomes row 3. The texture's own pixels stay unchanged, and so does the texture when a
        // script edits the result.
        const texture_image& t = target();
        return t.ok() ? script_image(t.image().Mirror(false)) : script_image();
    }
    void load(const script_path& filename) const
    {
        // The order matters: a removed source raises first, then a running render, and only after
        // both checks is the picture replaced. A refused call therefore leaves the loaded image as
        // it was.
        texture_image& t = target();
        require_renderer_idle();
        t.load(filename.bytes);
    }
    void unload() const
    {
        // Dropping the picture takes pixels away from the rendering threads just as replacing it
        // does, hence the same two checks in the same order.
        texture_image& t = target();
        require_renderer_idle();
        t.unload();
    }
    void reload() const
    {
        // Reading the same file again still replaces the pixels, so the idle check is needed here
        // too, even though the filename does not change.
        texture_image& t = target();
        require_renderer_idle();
        t.reload();
    }
};

// Gives the properties shared by the procedural textures one typed way to their object, so they
// are bound once, on the base script class, and inherited.
class proc_texture_proxy : public texture_source_proxy {
public:
    explicit proc_texture_proxy(proc_texture* texture) : texture_source_proxy(texture) {}
    proc_texture& proc() const { return *static_cast<proc_texture*>(real_object()); }
};

// The accessor of one procedural class; made only from a texture of that class.
template <class T>
class proc_texture_proxy_of : public proc_texture_proxy {
public:
    explicit proc_texture_proxy_of(T* texture) : proc_texture_proxy(texture) {}
    // The cast holds because the constructor takes a T*, and that same object is what
    // real_object() returns when it does not raise.
    T& target() const { return *static_cast<T*>(real_object()); }
};

// The list order stays the one the texture list panel shows.
template <class T>
pb::object new_texture_source()
{
    // Looked up before anything is made, so a failing lookup leaves no new source and opens no
    // history group.
    texture_source_list& list = sources();
    // Stays open until the function returns, so it covers both add_data and push_back below.
    const history_grouping_scope group("python texture source new");
    // The unique_ptr frees the texture if something throws before the handover. release() then
    // leaves it null, which is why the raw pointer is taken first: the list and the returned
    // accessor still need it.
    std::unique_ptr<T> created(new T());
    T* const source = created.get();
    document::instance().add_data(created.release());
    // Listed only once the document has the source, so the list never shows one that the document
    // does not hold. The new source goes to the end.
    list.push_back(source);
    return object_to_python(source);
}

// Naming proc_texture_proxy as the base makes each procedural class inherit the shared properties
// and the list operations in Python.
template <class T>
using proc_class = script_class<proc_texture_proxy_of<T>, proc_texture_proxy>;

// Registers a procedural class with its static `new`.
template <class T>
proc_class<T> export_proc_class(pb::module_& m, const char* name, const char* new_doc)
{
    proc_class<T> c(m, name);
    c.def_static("new", &new_texture_source<T>, new_doc);
    // The returned object is a handle to the Python class already placed in the module, so a
    // caller can add properties to it or drop it.
    return c;
}

// A float property of one procedural class, set through the class's undoable setter.
template <class T>
void add_float(proc_class<T>& c, const char* name, float (T::*get)() const, void (T::*set)(const float&),
               const char* doc)
{
    // The member pointers are captured by value, since the lambdas live as long as the Python
    // class while these parameters end with this call. A NaN or an infinity is stopped by
    // require_finite and never reaches the setter.
    c.def_property(
        name, [get](const proc_texture_proxy_of<T>& p) { return (p.target().*get)(); },
        [set](const proc_texture_proxy_of<T>& p, float v) { (p.target().*set)(require_finite(v)); }, doc);
}

void export_texture_source_base(pb::module_& m)
{
    // pybind11 passes the class itself to the getter of a static property, so those lambdas take
    // an argument they ignore. The flag of list_accessors chooses between the whole list (false)
    // and the selection (true). No constructor is bound, so scripts get accessors from `new`,
    // `copy`, the lists and other conversions.
    script_class<texture_source_proxy, document_data_proxy>(m, "texture_source")
        .def("copy", &texture_source_proxy::copy,
             "Creates a copy of the texture source and returns an accessor for it.")
        .def("move", &texture_source_proxy::move, pb::arg("index"),
             "Move the texture source at 'index' of textrue source list.")
        .def("delete", &texture_source_proxy::delete_source, "Delete the texture source.")
        .def_property_readonly_static(
            "all", [](const pb::object&) { return list_accessors(sources(), false); }, "List of all texture sources")
        .def_property_readonly_static(
            "selections", [](const pb::object&) { return list_accessors(sources(), true); }, "List of selected texture sources")
        .def_property_readonly_static(
            "first_selection", [](const pb::object&) { return first_selected_accessor(sources()); },
            "Returns a selected texture source or None.");

    // The properties are read-only: scripts change the picture through load, unload and reload,
    // which check the renderer. The filename and the dimensions are passed on without asking `ok`
    // first.
    script_class<texture_image_proxy, texture_source_proxy>(m, "texture_image")
        .def_static("new", &new_texture_source<texture_image>, "Creates a texture image and returns an accessor for it.")
        .def_property_readonly(
            "filename", [](const texture_image_proxy& p) { return script_path{p.target().filename()}; },
            "Filename of the loaded texture image.")
        .def_property_readonly(
            "ok", [](const texture_image_proxy& p) { return p.target().ok(); }, "Whether a texture image is loaded or not.")
        .def_property_readonly(
            "width", [](const texture_image_proxy& p) { return p.target().width(); }, "Image width.")
        .def_property_readonly(
            "height", [](const texture_image_proxy& p) { return p.target().height(); }, "Image height.")
        .def_property_readonly(
            "image", [](const texture_image_proxy& p) { return p.picture(); }, "Get image copy.")
        .def("load", &texture_image_proxy::load, pb::arg("filename"), "Load a texture image from 'filename' path.")
        .def("unload", &texture_image_proxy::unload, "Delete the loaded texture image.")
        .def("reload", &texture_image_proxy::reload, "Reload the loadd texture image.");

    // The getters return values, not references. `t.center.x = 5` thus changes a temporary copy
    // and leaves the texture alone; a script has to read the vector, change it and assign it back,
    // which goes through the finite check and the setter.
    script_class<proc_texture_proxy, texture_source_proxy>(m, "proc_texture")
        .def_property(
            "center", [](const proc_texture_proxy& p) { return p.proc().center(); },
            [](const proc_texture_proxy& p, const vector& v) { p.proc().set_center(require_finite(v)); },
            "Center of the procedural texture.")
        .def_property(
            "size", [](const proc_texture_proxy& p) { return p.proc().size(); },
            [](const proc_texture_proxy& p, const vector& v) { p.proc().set_size(require_finite(v)); },
            "Size of the procedural texture.")
        .def_property(
            "color1", [](const proc_texture_proxy& p) { return p.proc().color1(); },
            [](const proc_texture_proxy& p, const color_t<float>& c) { p.proc().set_color1(require_finite(c)); },
            "First color of the procedural texture.")
        .def_property(
            "color2", [](const proc_texture_proxy& p) { return p.proc().color2(); },
            [](const proc_texture_proxy& p, const color_t<float>& c) { p.proc().set_color2(require_finite(c)); },
            "Second color of the procedural texture.")
        .def_property(
            "project_type", [](const proc_texture_proxy& p) { return p.proc().project_type(); },
            [](const proc_texture_proxy& p, proc_texture_project_type t) {
                // Python can build an enumeration object from an integer that has no named member,
                // hence the check. It is given only the two ends, so it relies on xy being the
                // lowest and uv the highest value; an enumerator added beyond uv needs a new bound
                // here.
                p.proc().set_project_type(
                    require_enum_value(t, proc_texture_project_type::xy, proc_texture_project_type::uv));
            },
            "Projection type.");
}

void export_proc_textures(pb::module_& m)
{
    auto dot = export_proc_class<dot_texture>(m, "dot_texture", "Create a new dot_texture.");
    add_float(dot, "shift", &dot_texture::shift, &dot_texture::set_shift, "Dot shift ratio.");
    add_float(dot, "radius", &dot_texture::radius, &dot_texture::set_radius, "Dot radius ratio.");

    // Nothing is added beyond the shared properties and `new`, so the returned handle is dropped;
    // the module keeps the class.
    export_proc_class<check_texture>(m, "check_texture", "Create a new check_texture");

    auto lattice = export_proc_class<lattice_texture>(m, "lattice_texture", "Create a new lattice_texture");
    add_float(lattice, "lattice_width", &lattice_texture::lattice_width, &lattice_texture::set_lattice_width,
              "Lattice width ratio.");

    auto marble = export_proc_class<marble_texture>(m, "marble_texture", "Create a new marble_texture");
    add_float(marble, "roughness", &marble_texture::roughness, &marble_texture::set_roughness, "Marble roughness");
    add_float(marble, "variation", &marble_texture::variation, &marble_texture::set_variation, "Marble variation");

    export_proc_class<noise_texture>(m, "noise_texture", "Create a new noise_texture");

    // The marble, windy and wrinkled textures each bind their own `roughness`, because the shared
    // base class offers none.
    auto windy = export_proc_class<windy_texture>(m, "windy_texture", "Create a new windy_texture");
    add_float(windy, "roughness", &windy_texture::roughness, &windy_texture::set_roughness, "Wind roughness.");

    auto wrinkled = export_proc_class<wrinkled_texture>(m, "wrinkled_texture", "Create a new wrinkled_texture");
    add_float(wrinkled, "roughness", &wrinkled_texture::roughness, &wrinkled_texture::set_roughness,
              "Wrinkle roughness.");

    // Registered after `project_type`, which uses it; that works because pybind11 looks up
    // argument and return types when a call is made. The values are not exported to the module, so
    // scripts write `proc_texture_project_type.xy`.
    script_enum<proc_texture_project_type>(m, "proc_texture_project_type", pb::arithmetic())
        .value("xy", proc_texture_project_type::xy)
        .value("yz", proc_texture_project_type::yz)
        .value("zx", proc_texture_project_type::zx)
        .value("xyz", proc_texture_project_type::xyz)
        .value("uv", proc_texture_project_type::uv);
}

void export_texture_sources(pb::module_& m)
{
    // Must come first: pybind11 refuses a class whose base is not registered yet, and the
    // procedural classes name proc_texture as theirs.
    export_texture_source_base(m);
    export_proc_textures(m);
}

// The same rule holds across files: document_data_proxy, the base of texture_source, has to be
// registered before this position in the order.
PELARN_SCRIPT_REGISTRAR(api, api_order::texture_sources, export_texture_sources)

template <class T>
bool add_proc_converter(const char* class_name)
{
    // One T fills both template arguments, so the accessor class and the class of the object it
    // wraps cannot differ.
    return add_object_converter(class_name, &to_python_as<proc_texture_proxy_of<T>, T>);
}

// Initialised for the side effect of the calls. The && chain stops at the first false, so later
// converters are added only if the earlier ones succeeded. A new procedural class needs an entry
// here as well as in export_proc_textures.
[[maybe_unused]] const bool texture_source_converters_added =
    add_object_converter("texture_image", &to_python_as<texture_image_proxy, texture_image>) &&
    add_proc_converter<dot_texture>("dot_texture") && add_proc_converter<check_texture>("check_texture") &&
    add_proc_converter<lattice_texture>("lattice_texture") && add_proc_converter<marble_texture>("marble_texture") &&
    add_proc_converter<noise_texture>("noise_texture") && add_proc_converter<windy_texture>("windy_texture") &&
    add_proc_converter<wrinkled_texture>("wrinkled_texture");

} // namespace texture_source_proxies_detail

} // namespace pelarn::py
