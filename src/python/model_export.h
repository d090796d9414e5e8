// The conversion of model lists shared by every script class that returns models.
//
// Rule: each call builds a new Python list of new accessors, in the order of the
// vector; changing the list changes nothing in the tree.
#pragma once
#include <vector>

#include "python/scripting_modules.h"

namespace pybind11 {
class list;
}

namespace pelarn {
class model;
}

namespace pelarn::py {

PELARN_SCRIPT_EXPORT pybind11::list model_list_to_python(const std::vector<model*>& models);

} // namespace pelarn::py
