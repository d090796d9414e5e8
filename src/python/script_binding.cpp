#include "python/script_integer_caster.h"

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "util/error.h"
#include "util/warnings.h"

namespace pelarn::py {

toolkit_check_scope*& toolkit_check_scope::innermost() noexcept
{
    static thread_local toolkit_check_scope* scope = nullptr;
    return scope;
}

void toolkit_check_scope::report(const std::string& report)
{
    toolkit_check_scope* scope = innermost();
    if (scope && !scope->failure_.empty()) {
        ++scope->later_failures_;
        return;
    }
    warn(report);
    if (scope) scope->failure_ = report;
}

void toolkit_check_scope::end_with_failure()
{
    if (later_failures_ > 0)
        warn("toolkit checks failed " + std::to_string(later_failures_) + " more times in the same call");
    if (!raises_ || std::uncaught_exceptions() != exceptions_) return;
    PELARN_THROW(std::runtime_error, failure_);
}

namespace script_binding_detail {

namespace pb = pybind11;

namespace {

// A name whose refusal is still to be put in place.
struct pending_name {
    int definition;
    pb::object scope;
    std::string name;
};

struct pending_names {
    int definitions = 0;
    std::vector<pending_name> names;
    std::set<std::pair<PyObject*, std::string>> index;
};

pending_names& pending()
{
    static pending_names state;
    return state;
}

// How many arguments, and how many keywords, a refusal quotes: the rest it counts, so
// that a call of a million arguments is refused in a few lines, as one of a few is.
constexpr Py_ssize_t quoted_arguments = 8;

// A str as UTF-8, each character that has none (a lone surrogate) escaped.
std::string utf8_text(PyObject* text)
{
    PyObject* bytes = PyUnicode_AsEncodedString(text, "utf-8", "backslashreplace");
    if (!bytes) {
        PyErr_Clear();
        return "?";
    }
    std::string result(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return result;
}

// The repr of a value as a message quotes it. Asked once.
std::string repr_excerpt(pb::handle value)
{
    PyObject* repr = PyObject_Repr(value.ptr());
    if (!repr) {
        PyErr_Clear();
        return "<repr raised Error>";
    }
    std::string excerpt = text_excerpt(utf8_text(repr));
    Py_DECREF(repr);
    return excerpt;
}

// pybind11's function records. Each function pybind11 makes keeps the chain of its
// overloads in a capsule as its self, and pybind11 reads it there to chain a new
// overload; so does the program, here and nowhere else, for the first overload's
// flags (whether it is a method, a constructor, an operator) and the class a method
// was made for, the overloads' signatures, and to mark the first one as an operator's, which makes pybind11 answer
// NotImplemented in place of its own refusal.
pb::detail::function_record* first_record(pb::handle function)
{
    if (!function || !PyCFunction_Check(function.ptr())) return nullptr;
    PyObject* self = PyCFunction_GET_SELF(function.ptr());
    if (!self || !PyCapsule_CheckExact(self)) return nullptr;
    const auto capsule = pb::reinterpret_borrow<pb::capsule>(self);
    if (!pb::detail::is_function_record_capsule(capsule)) return nullptr;
    return capsule.get_pointer<pb::detail::function_record>();
}

// A constructor's signature as pybind11 writes it in a refusal: "(self: module.type,
// args) -> None" as "module.type(args)".
std::string constructor_signature(const std::string& signature)
{
    const std::size_t type_start = signature.find('(') + 7;  // past "(self: "
    if (type_start >= signature.size()) return signature;
    std::size_t type_end = signature.find(", ");
    std::size_t rest = type_end + 2;
    if (type_end >= signature.size()) rest = type_end = signature.find(')');
    const std::size_t result = signature.rfind(" -> ");
    if (type_start >= type_end || rest >= signature.size() || result == std::string::npos || rest > result)
        return signature;
    return signature.substr(type_start, type_end - type_start) + "(" + signature.substr(rest, result - rest);
}

// What the function in front of a bound function keeps: its definition, name and
// docstring, the bound function, and what its first argument must be: for a method an
// instance of its class (the class pybind11 recorded, which outlives it as it outlives
// pybind11's record), for the accessor of a class-level property that class or a
// subclass (held weakly: the class holds the property).
struct refusing_definition {
    PyMethodDef definition{};
    std::string name;
    std::string doc;
    PyObject* function = nullptr;
    PyTypeObject* self_type = nullptr;
    PyObject* owner = nullptr;
};

constexpr const char* refusing_capsule_name = "pelarn.refusing_definition";

// The function in front has as its self a capsule (as pybind11's functions have, so
// that help() shows it as it shows theirs) of its definition, with the definition
// also as the capsule's context: a call reads it without comparing the capsule's name.
const refusing_definition& definition_of(PyObject* self)
{
    return *static_cast<const refusing_definition*>(PyCapsule_GetContext(self));
}
PyObject* bound_function(PyObject* self) { return definition_of(self).function; }

// The TypeError of a call no overload took, in pybind11's form. The program's
// argument conversions leave no error pending when they refuse a value; one left by
// another is replaced, before any repr runs Python code.
PyObject* refuse(PyObject* function, PyObject* args, PyObject* kwargs) noexcept
{
    PyErr_Clear();
    std::string text;
    const pb::detail::function_record* first = first_record(function);
    const std::string name = first && first->name ? first->name : "";
    try {
        const bool constructor = first && first->is_constructor;
        text = name + "(): incompatible " + (constructor ? "constructor" : "function") +
               " arguments. The following argument types are supported:\n";
        int count = 0;
        for (const pb::detail::function_record* r = first; r; r = r->next) {
            const std::string signature = r->signature ? r->signature : "";
            text += "    " + std::to_string(++count) + ". " +
                    (constructor ? constructor_signature(signature) : signature) + "\n";
        }
        text += "\nInvoked with: ";
        const Py_ssize_t first_given = constructor ? 1 : 0;
        const Py_ssize_t given = PyTuple_GET_SIZE(args);
        const Py_ssize_t quoted = std::min(given, first_given + quoted_arguments);
        bool some = false;
        for (Py_ssize_t i = first_given; i < quoted; ++i) {
            text += (some ? ", " : "") + repr_excerpt(PyTuple_GET_ITEM(args, i));
            some = true;
        }
        if (given > quoted) text += " and " + std::to_string(given - quoted) + " more";
        if (kwargs && PyDict_GET_SIZE(kwargs) > 0) {
            text += some ? "; kwargs: " : "kwargs: ";
            PyObject *key = nullptr, *value = nullptr;
            Py_ssize_t at = 0;
            Py_ssize_t keywords = 0;
            while (keywords < quoted_arguments && PyDict_Next(kwargs, &at, &key, &value)) {
                text += keywords++ > 0 ? ", " : "";
                text += (PyUnicode_Check(key) ? text_excerpt(utf8_text(key)) : repr_excerpt(key)) + "=" +
                        repr_excerpt(value);
            }
            if (PyDict_GET_SIZE(kwargs) > keywords)
                text += " and " + std::to_string(PyDict_GET_SIZE(kwargs) - keywords) + " more";
        }
    } catch (...) {
        text = name + "(): incompatible function arguments";
    }
    PyErr_Clear();
    PyObject* message = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (message) {
        PyErr_SetObject(PyExc_TypeError, message);
        Py_DECREF(message);
    } else {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "incompatible function arguments");
    }
    return nullptr;
}

// Calls the bound function (pybind11's C function, with the flags checked when the
// refusal was put in front) and refuses the call it answered NotImplemented.
PyObject* call_function(PyObject* self, PyObject* args, PyObject* kwargs)
{
    PyObject* function = bound_function(self);
    PyObject* result = reinterpret_cast<PyCFunctionWithKeywords>(reinterpret_cast<void (*)()>(
        PyCFunction_GET_FUNCTION(function)))(PyCFunction_GET_SELF(function), args, kwargs);
    if (result != Py_NotImplemented) return result;
    Py_DECREF(result);
    return refuse(function, args, kwargs);
}

// A method's: no self, or a self that is no instance of its class, is refused before
// the call. pybind11 would take None as a null object, and the functions it makes for
// an enum take any object as self and read it as an int or a type.
PyObject* call_method(PyObject* self, PyObject* args, PyObject* kwargs)
{
    if (PyTuple_GET_SIZE(args) == 0 || PyTuple_GET_ITEM(args, 0) == Py_None ||
        !PyObject_TypeCheck(PyTuple_GET_ITEM(args, 0), definition_of(self).self_type))
        return refuse(bound_function(self), args, kwargs);
    return call_function(self, args, kwargs);
}

// A class-level property's accessor: pybind11 hands it the class, and the accessors
// it makes read their argument as a type (a static property of an enum reads the
// type's own docstring slot), so anything but the class or a subclass is refused.
PyObject* call_class_accessor(PyObject* self, PyObject* args, PyObject* kwargs)
{
    PyObject* owner = PyWeakref_GetObject(definition_of(self).owner);
    PyObject* given = PyTuple_GET_SIZE(args) > 0 ? PyTuple_GET_ITEM(args, 0) : nullptr;
    if (!given || !PyType_Check(given) || !PyType_Check(owner) ||
        !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(given), reinterpret_cast<PyTypeObject*>(owner)))
        return refuse(bound_function(self), args, kwargs);
    return call_function(self, args, kwargs);
}

bool is_refusing(PyObject* function)
{
    if (!PyCFunction_Check(function)) return false;
    const auto call = reinterpret_cast<void (*)()>(PyCFunction_GET_FUNCTION(function));
    return call == reinterpret_cast<void (*)()>(&call_function) || call == reinterpret_cast<void (*)()>(&call_method) ||
           call == reinterpret_cast<void (*)()>(&call_class_accessor);
}

void free_definition(PyObject* capsule)
{
    auto* definition = static_cast<refusing_definition*>(PyCapsule_GetPointer(capsule, refusing_capsule_name));
    if (!definition) {
        PyErr_Clear();
        return;
    }
    Py_XDECREF(definition->function);
    Py_XDECREF(definition->owner);
    delete definition;
}

// A pybind11 function behind the refusal; anything else as it is. `owner` is the
// class of a class-level property whose accessor this is (else null).
pb::object refusing_function_of(pb::handle function, pb::handle owner = {})
{
    pb::detail::function_record* first = first_record(function);
    if (!first || first->is_operator || PyCFunction_GetFlags(function.ptr()) != (METH_VARARGS | METH_KEYWORDS))
        return pb::reinterpret_borrow<pb::object>(function);
    auto made = std::make_unique<refusing_definition>();
    made->name = first->name ? first->name : "";
    const pb::object doc = function.attr("__doc__");
    const bool has_doc = pb::isinstance<pb::str>(doc);
    if (has_doc) made->doc = utf8_text(doc.ptr());
    PyCFunctionWithKeywords call = &call_function;
    if (first->is_method && !first->is_constructor) {
        // A method pybind11 made without a class to check self against refuses None
        // alone.
        made->self_type = first->scope && PyType_Check(first->scope.ptr())
                              ? reinterpret_cast<PyTypeObject*>(first->scope.ptr())
                              : &PyBaseObject_Type;
        call = &call_method;
    } else if (owner) {
        made->owner = PyWeakref_NewRef(owner.ptr(), nullptr);
        if (!made->owner) throw pb::error_already_set();
        call = &call_class_accessor;
    }
    made->definition.ml_name = made->name.c_str();
    made->definition.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call));
    made->definition.ml_flags = METH_VARARGS | METH_KEYWORDS;
    made->definition.ml_doc = has_doc ? made->doc.c_str() : nullptr;
    PyMethodDef* definition = &made->definition;
    const pb::object self =
        pb::reinterpret_steal<pb::object>(PyCapsule_New(made.get(), refusing_capsule_name, &free_definition));
    if (!self) throw pb::error_already_set();
    made->function = function.inc_ref().ptr();
    PyCapsule_SetContext(self.ptr(), made.get());
    made.release();
    const pb::object module = pb::getattr(function, "__module__", pb::none());
    PyObject* front = PyCFunction_NewEx(definition, self.ptr(), module.is_none() ? nullptr : module.ptr());
    if (!front) throw pb::error_already_set();
    first->is_operator = true;
    return pb::reinterpret_steal<pb::object>(front);
}

// What a class or module holds, behind the refusal in the same form: a function, an
// instance method, a static method, a property's accessors. `scope` is the class or
// module that holds it.
pb::object refusing_form_of(pb::handle value, pb::handle scope = {})
{
    if (PyInstanceMethod_Check(value.ptr())) {
        const pb::handle function = PyInstanceMethod_GET_FUNCTION(value.ptr());
        const pb::object refusing = refusing_function_of(function);
        if (refusing.is(function)) return pb::reinterpret_borrow<pb::object>(value);
        PyObject* method = PyInstanceMethod_New(refusing.ptr());
        if (!method) throw pb::error_already_set();
        return pb::reinterpret_steal<pb::object>(method);
    }
    if (PyObject_TypeCheck(value.ptr(), &PyStaticMethod_Type)) {
        const pb::object function = value.attr("__func__");
        const pb::object refusing = refusing_function_of(function);
        if (refusing.is(function)) return pb::reinterpret_borrow<pb::object>(value);
        return pb::staticmethod(refusing);
    }
    if (PyObject_TypeCheck(value.ptr(), &PyProperty_Type)) {
        // A class's property of a type of its own is pybind11's class-level property,
        // which calls its accessors with the class; an instance's is `property` itself.
        const bool class_level = Py_TYPE(value.ptr()) != &PyProperty_Type && scope && PyType_Check(scope.ptr());
        bool changed = false;
        pb::object accessors[3];
        const char* names[3] = {"fget", "fset", "fdel"};
        for (int i = 0; i < 3; ++i) {
            // A property calls its accessor with the object as the first argument: a
            // method's accessor is held as the function itself, without the instance
            // method around it, which would cost each read one more call.
            const pb::object accessor = value.attr(names[i]);
            const pb::handle function =
                PyInstanceMethod_Check(accessor.ptr()) ? PyInstanceMethod_GET_FUNCTION(accessor.ptr()) : accessor.ptr();
            accessors[i] = refusing_function_of(function, class_level ? scope : pb::handle());
            if (accessors[i].is(function)) accessors[i] = accessor;
            changed = changed || !accessors[i].is(accessor);
        }
        if (!changed) return pb::reinterpret_borrow<pb::object>(value);
        // A subclass's instance may have no place for a docstring of its own (pybind11's
        // static property): given an empty one, as pybind11 gives it, it reads its class's.
        pb::object doc = value.attr("__doc__");
        if (doc.is_none() && Py_TYPE(value.ptr()) != &PyProperty_Type) doc = pb::str("");
        return pb::type::handle_of(value)(accessors[0], accessors[1], accessors[2], doc);
    }
    return refusing_function_of(value);
}

// The names a definition made, taken from the waiting ones.
std::vector<pending_name> take_names(int definition)
{
    pending_names& state = pending();
    std::vector<pending_name> taken;
    std::vector<pending_name> kept;
    for (pending_name& name : state.names) (name.definition == definition ? taken : kept).push_back(std::move(name));
    state.names = std::move(kept);
    state.index.clear();
    for (const pending_name& name : state.names) state.index.emplace(name.scope.ptr(), name.name);
    return taken;
}

void refuse_calls_of_names(int definition)
{
    for (const pending_name& name : take_names(definition)) refuse_calls_of(name.scope, name.name.c_str());
}

pb::object own_attribute(pb::handle scope, const char* name)
{
    return pb::reinterpret_borrow<pb::object>(scope.attr("__dict__")).attr("get")(name);
}

} // namespace

void refuse_calls_of(pb::handle scope, const char* name)
{
    const pb::object own = own_attribute(scope, name);
    const pb::object refusing = refusing_form_of(own, scope);
    if (!refusing.is(own)) pb::setattr(scope, name, refusing);
}

pb::object refusing(pb::handle function) { return refusing_form_of(function); }

std::optional<std::vector<overload_signature>> overload_signatures(pb::handle object)
{
    pb::handle function = pb::detail::get_function(object);
    if (function && is_refusing(function.ptr())) function = bound_function(PyCFunction_GET_SELF(function.ptr()));
    const pb::detail::function_record* record = first_record(function);
    if (!record) return std::nullopt;
    std::vector<overload_signature> found;
    for (; record; record = record->next) found.push_back({record->signature ? record->signature : "", record->is_method});
    return found;
}

pb::object own_init(pb::handle type) { return own_attribute(type, "__init__"); }

void require_new_name(pb::handle scope, const char* name)
{
    if (pending().definitions > 0) return;
    // A function the scope has itself; a new class's own __init__ is the type's slot.
    const pb::object own = own_attribute(scope, name);
    pb::object function = own;
    if (PyInstanceMethod_Check(own.ptr()))
        function = pb::reinterpret_borrow<pb::object>(PyInstanceMethod_GET_FUNCTION(own.ptr()));
    if (PyObject_TypeCheck(own.ptr(), &PyStaticMethod_Type)) function = own.attr("__func__");
    if (PyCFunction_Check(function.ptr()))
        throw std::logic_error("'" + std::string(name) +
                               "' is defined again outside a module's definition: its refusal would hide the "
                               "overloads before");
}

void note_overload(pb::handle scope, const char* name)
{
    pending_names& state = pending();
    if (state.definitions == 0) {
        refuse_calls_of(scope, name);
        return;
    }
    if (state.index.emplace(scope.ptr(), name).second)
        state.names.push_back({state.definitions, pb::reinterpret_borrow<pb::object>(scope), name});
}

module_definition::module_definition() : depth_(++pending().definitions) {}

module_definition::~module_definition()
{
    take_names(depth_);
    --pending().definitions;
}

void module_definition::finish() { refuse_calls_of_names(depth_); }

} // namespace script_binding_detail

} // namespace pelarn::py
