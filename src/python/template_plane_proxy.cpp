// Script class `template_plane`: creating template planes and loading and unloading
// their reference images.
//
// The class has no Python base (scripts see only the members below), so the removal
// hooks cannot reach its accessor through `document_data`: it registers its own
// finder, as the camera does.

#include <string>

#include "models/template_plane.h"
#include "python/document_data_conversion.h"
#include "python/model_creation.h"
#include "python/model_proxy.h"
#include "python/script_integer_caster.h"
#include "python/script_path.h"

namespace pelarn::py {

namespace template_plane_proxy_detail {

namespace pb = pybind11;

class template_plane_proxy : public model_proxy {
public:
    explicit template_plane_proxy(template_plane* t) : model_proxy(t) {}

    template_plane& plane() const { return *static_cast<template_plane*>(real_object()); }
};

void export_template_plane(pb::module_& m)
{
    using T = template_plane_proxy;
    script_class<T>(m, "template_plane")
        .def_static("new", &new_model<template_plane>, "Creates a new template plane and returns an accessor for it.")
        .def_property_readonly(
            "filename", [](const T& self) { return script_path{self.plane().filename()}; },
            "Filename of the loaded template image.")
        .def_property_readonly("ok", [](const T& self) { return self.plane().ok(); }, "Whether an image is loaded or not.")
        .def("load", [](const T& self, const script_path& filename) { self.plane().load(filename.bytes); },
             pb::arg("filename"), "Load a template image from 'filename' path.")
        .def("unload", [](const T& self) { self.plane().unload(); }, "Delete the loaded template image.");
}

PELARN_SCRIPT_REGISTRAR(api, api_order::template_plane, export_template_plane)
[[maybe_unused]] const bool template_plane_converter_added =
    add_object_converter("template_plane", &to_python_as<template_plane_proxy, template_plane>);
[[maybe_unused]] const bool template_plane_finder_added =
    add_accessor_finder(&find_accessor_as<template_plane_proxy>);

} // namespace template_plane_proxy_detail

} // namespace pelarn::py
