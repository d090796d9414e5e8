// The one way a program object reaches a script: `object_to_python` builds a new
// Python object of the accessor class that matches the object's registered class
// name, or None for a null pointer and for a class scripts do not see.
//
// Each accessor family adds the class names it serves from its own source file
// (`add_object_converter`, at static initialisation); the match is by the most-derived
// registered class name only, so an unlisted subclass of a listed class gives None.
// Document items that are not in the document come out as dead accessors.
#pragma once
#include <boost/any.hpp>

#include "python/scripting_modules.h"

namespace pybind11 {
class object;
}

namespace pelarn {
class object;
}

namespace pelarn::py {

using object_converter = pybind11::object (*)(pelarn::object* source);

// Returns true so that it can initialise a static. A name added twice keeps its
// first converter.
PELARN_SCRIPT_EXPORT bool add_object_converter(const char* class_name, object_converter converter);

// Needs the interpreter's thread and a running interpreter.
PELARN_SCRIPT_EXPORT pybind11::object object_to_python(pelarn::object* source);

// The sender of a change event: `object_to_python` of the document item it holds,
// None for a sender of any other type.
PELARN_SCRIPT_EXPORT pybind11::object sender_to_python(const boost::any& sender);

// The converter of an accessor class built from a pointer to its item class, for
// `add_object_converter` (defined in document_data_conversion.h, which names
// pybind11).
template <class Proxy, class Item>
pybind11::object to_python_as(pelarn::object* source);

} // namespace pelarn::py
