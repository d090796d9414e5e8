// `new_model<T>`: what the static `new` of every model class does for scripts.
//
// Rule: the new model is added to the document and linked as the root's first child
// inside one history group, so one undo takes it away again; the group is closed
// also when a step fails. Included by binding files only: it names pybind11.
#pragma once
#include <memory>

#include "core/document.h"
#include "core/history.h"
#include "models/model.h"
#include "models/root_model.h"
#include "python/object_to_python.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"

namespace pelarn::py {

template <class T>
pybind11::object new_model()
{
    require_script_thread();
    const history_grouping_scope group("python model new");
    std::unique_ptr<T> created(new T());
    T* const m = created.get();
    document::instance().add_data(created.release());
    model::root()->insert_child(0, m);
    return object_to_python(m);
}

} // namespace pelarn::py
