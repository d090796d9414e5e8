// Script class `camera`: position, focus, directions, zoom, projection, angles and
// view matrices of one camera model, and its static `new`.
//
// The class has no Python base (scripts see only the members below), so the removal
// hooks cannot reach its accessor through `document_data`: it registers its own
// finder. Values written into the document must be finite.

#include "models/camera.h"
#include "python/document_data_conversion.h"
#include "python/model_creation.h"
#include "python/model_proxy.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"

namespace pelarn::py {

namespace camera_proxy_detail {

namespace pb = pybind11;

// Each getter and setter asks cam() for the camera anew, so nothing is cached here and a script
// reads the model's present state. The setters are const because they change the camera, not the
// accessor.
class camera_proxy : public model_proxy {
public:
    explicit camera_proxy(camera* c) : model_proxy(c) {}

    // real_object throws for a dead accessor, so the dereference is not reached with null. The
    // static_cast checks nothing at run time: it holds because the constructor accepts only a
    // camera. Use the reference within the one call, since the item may leave the document
    // afterwards.
    camera& cam() const { return *static_cast<camera*>(real_object()); }

    // Vectors are handed out by value: changing a component of the vector read from a property
    // alters only the script's copy, and the camera moves only when a whole vector is assigned
    // back.
    vector pos_local() const { return cam().pos_local(); }
    // In C++17 cam() is evaluated before the argument, so a dead accessor is reported ahead of a
    // non-finite value. Either error is thrown before the camera's own setter runs, which leaves
    // the document unchanged.
    void set_pos_local(const vector& v) const { cam().set_pos_local(require_finite(v)); }
    vector pos() const { return cam().pos(); }
    void set_pos(const vector& v) const { cam().set_pos(require_finite(v)); }
    vector focus_local() const { return cam().focus_local(); }
    void set_focus_local(const vector& v) const { cam().set_focus_local(require_finite(v)); }
    vector focus() const { return cam().focus(); }
    void set_focus(const vector& v) const { cam().set_focus(require_finite(v)); }
    vector up_dir_local() const { return cam().up_dir_local(); }
    vector up_dir() const { return cam().up_dir(); }
    vector eye_dir_local() const { return cam().eye_dir_local(); }
    vector eye_dir() const { return cam().eye_dir(); }
    bool pos_select() const { return cam().pos_select(); }
    void set_pos_select(bool v) const { cam().set_pos_select(v); }
    bool focus_select() const { return cam().focus_select(); }
    void set_focus_select(bool v) const { cam().set_focus_select(v); }
    float zoom() const { return cam().zoom(); }
    // The value is already a float when it is checked: a script's 1e39 is finite as a double but
    // beyond the float maximum of about 3.4e38, so it arrives as infinity and is refused too.
    void set_zoom(float v) const { cam().set_zoom(require_finite(v)); }
    bool orthogonal() const { return cam().orthogonal(); }
    void set_orthogonal(bool v) const { cam().set_orthogonal(v); }
    float roll() const { return cam().roll(); }
    void set_roll(float v) const { cam().set_roll(require_finite(v)); }
    float yaw() const { return cam().yaw(); }
    void set_yaw(float v) const { cam().set_yaw(require_finite(v)); }
    float pitch() const { return cam().pitch(); }
    void set_pitch(float v) const { cam().set_pitch(require_finite(v)); }
    // Both matrices are copies taken at the time of the call; one that a script keeps does not
    // follow later changes of the camera.
    matrix global_to_camera() const { return cam().view_matrix(); }
    matrix camera_to_global() const { return cam().inverse_view_matrix(); }
};

// The directions and matrices are bound with a getter only, so assigning to them from a script
// raises AttributeError.
void export_camera(pb::module_& m)
{
    script_class<camera_proxy>(m, "camera")
        .def_static("new", &new_model<camera>, "Creates a new camera model and returns an accessor for it.")
        .def_property("pos_local", &camera_proxy::pos_local, &camera_proxy::set_pos_local,
                      "Camera position in local coordinate.")
        .def_property("pos", &camera_proxy::pos, &camera_proxy::set_pos, "Camera position in global coordinate.")
        .def_property("focus_local", &camera_proxy::focus_local, &camera_proxy::set_focus_local,
                      "Focus position in local coordinate.")
        .def_property("focus", &camera_proxy::focus, &camera_proxy::set_focus, "Focus position in global coordinate.")
        .def_property_readonly("up_dir_local", &camera_proxy::up_dir_local, "Up direction in local coordinate.")
        .def_property_readonly("up_dir", &camera_proxy::up_dir, "Up direction in global coordinate.")
        .def_property_readonly("eye_dir_local", &camera_proxy::eye_dir_local, "Eye direction in local coordinate.")
        .def_property_readonly("eye_dir", &camera_proxy::eye_dir, "Eye direction in global coordinate.")
        .def_property("pos_select", &camera_proxy::pos_select, &camera_proxy::set_pos_select, "Selection of position.")
        .def_property("focus_select", &camera_proxy::focus_select, &camera_proxy::set_focus_select,
                      "Selection of foucs.")
        .def_property("zoom", &camera_proxy::zoom, &camera_proxy::set_zoom, "Zoom value.")
        .def_property("orthogonal", &camera_proxy::orthogonal, &camera_proxy::set_orthogonal,
                      "Whether orthogonal camera or not.")
        .def_property("roll", &camera_proxy::roll, &camera_proxy::set_roll, "Roll angle.")
        .def_property("yaw", &camera_proxy::yaw, &camera_proxy::set_yaw, "Yaw angle.")
        .def_property("pitch", &camera_proxy::pitch, &camera_proxy::set_pitch, "Pitch angle.")
        .def_property_readonly("matrix_global_to_camera", &camera_proxy::global_to_camera,
                               "Matrix to transform from global to camera coordinate.")
        .def_property_readonly("matrix_camera_to_global", &camera_proxy::camera_to_global,
                               "Matrix to transform from camera to global coordinate.");
}

PELARN_SCRIPT_REGISTRAR(api, api_order::camera, export_camera)
[[maybe_unused]] const bool camera_converter_added =
    add_object_converter("camera", &to_python_as<camera_proxy, camera>);
// The variable exists for its initializer, which adds the finder when the namespace-scope
// variables are set up. The finder returns null for a Python object of another class, and
// otherwise a pointer into that Python object, which must outlive its use.
[[maybe_unused]] const bool camera_finder_added = add_accessor_finder(&find_accessor_as<camera_proxy>);

} // namespace camera_proxy_detail

} // namespace pelarn::py
