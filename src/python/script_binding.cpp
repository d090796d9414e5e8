#include "python/script_integer_caster.h"

#include <algorithm>
#include <map>
#include <utility>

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

// A name whose refusal is still to be added: its overloads so far.
struct pending_name {
    int definition;
    pb::object scope;
    overload_kind kind;
    constructor_refusal add_constructor;
    refusal_ptr text;
};

struct pending_names {
    int definitions = 0;
    std::vector<pending_name> names;
    std::map<std::pair<PyObject*, std::string>, std::size_t> index;
};

pending_names& pending()
{
    static pending_names state;
    return state;
}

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

// The signature of the overload last defined, from the docstring pybind11 wrote of
// the name's `count` overloads: "name(sig)\n" for one, else each as "\nN. name(sig)\n".
// A constructor's is written as pybind11 writes it in a refusal: "module.type(args)".
std::string last_signature(const std::string& doc, const std::string& name, std::size_t count, bool constructor)
{
    const std::string mark = count == 1 ? name : "\n" + std::to_string(count) + ". " + name;
    const std::size_t at = count == 1 ? (doc.compare(0, mark.size(), mark) == 0 ? 0 : std::string::npos) : doc.rfind(mark);
    std::string signature = at == std::string::npos ? doc : doc.substr(at + mark.size());
    while (!signature.empty() && signature.back() == '\n') signature.pop_back();
    const std::size_t self = signature.find("(self: ");
    if (!constructor || self != 0) return signature;
    const std::size_t type_start = self + 7;
    std::size_t type_end = signature.find(", ", type_start);
    std::size_t rest = type_end + 2;
    if (type_end == std::string::npos) rest = type_end = signature.find(')', type_start);
    const std::size_t result = signature.rfind(" -> ");
    if (type_end == std::string::npos || result == std::string::npos || rest > result) return signature;
    return signature.substr(type_start, type_end - type_start) + "(" + signature.substr(rest, result - rest);
}

pb::object new_refusal_default() { return pb::module_::import("builtins").attr("object")(); }

// Whether an overload of this signature could take a call that gives self alone, with
// conversions: it has an argument after self that a keyword or a default can fill.
// pybind11 names an argument that no py::arg names "argN", and shows a default as
// " = value".
bool takes_keywords_or_defaults(const std::string& signature)
{
    if (signature.find(" = ") != std::string::npos) return true;
    int depth = 0;
    for (std::size_t i = 0; i < signature.size(); ++i) {
        const char c = signature[i];
        if (c == '(' || c == '[') ++depth;
        if (c == ')' || c == ']') --depth;
        if (c != ',' || depth != 1) continue;
        std::size_t start = i + 1;
        while (start < signature.size() && signature[start] == ' ') ++start;
        const std::size_t colon = signature.find(':', start);
        if (colon == std::string::npos) return true;
        const std::string argument = signature.substr(start, colon - start);
        const bool unnamed = argument.size() > 3 && argument.compare(0, 3, "arg") == 0 &&
                             argument.find_first_not_of("0123456789", 3) == std::string::npos;
        if (!unnamed) return true;
    }
    return false;
}

// Ends the overloads of a method (`sibling`) with its refusals, and returns the method.
// pybind11 tries the overloads in two rounds, first without conversions, and each
// overload it tries costs the call (one that needs a conversion tries them all in the
// first round), so these refusals are passed over by pybind11's own rules on a call
// some overload takes, without an exception, and as few as can be are tried:
// - A call that gives self and one argument or more: an overload of self, one
//   argument, *args and **kwargs that names no argument (so a keyword named self is
//   no conflict). Its self loads without conversions only when it is None: None as
//   self is refused in the first round, before an overload could be called on no
//   object; any other call is refused in the round with conversions, after every
//   overload.
// - A call that gives self alone: an overload of self and **kwargs, tried in the first
//   round, refuses None as self, a keyword named self, and any call where no overload
//   has an argument that a keyword or a default could fill (none could take it in
//   the second round). Where one has, it passes the call on with pybind11's
//   reference_cast_error (only calls of self alone, which no overload took without
//   conversions, pay that), and an overload whose first argument loads only with
//   conversions (named, so that its default stands for the missing argument) refuses
//   it after every overload.
// - A call that gives nothing: an overload of **kwargs alone.
pb::cpp_function with_method_refusals(pb::handle scope, const refusal_ptr& r, pb::handle sibling)
{
    const bool self_alone_may_convert =
        std::any_of(r->signatures.begin(), r->signatures.end(), takes_keywords_or_defaults);
    const char* name = r->name.c_str();
    if (self_alone_may_convert)
        pb::cpp_function(
            [r](const pb::object& self, converting_round round, const pb::kwargs& kwargs) -> pb::object {
                refuse(*r, self, round.given, pb::args(), kwargs);
            },
            pb::name(name), pb::is_method(scope), pb::sibling(sibling), pb::arg() = r->not_given);
    pb::cpp_function(
        [r](refused_self self, any_argument first, const pb::args& args, const pb::kwargs& kwargs) -> pb::object {
            refuse(*r, self.given, first.given, args, kwargs);
        },
        pb::name(name), pb::is_method(scope), pb::sibling(sibling));
    pb::cpp_function(
        [r, self_alone_may_convert](const pb::object& self, const pb::kwargs& kwargs) -> pb::object {
            if (self_alone_may_convert && !self.is_none() && !kwargs.contains("self")) throw pb::reference_cast_error();
            refuse(*r, self, pb::handle(), pb::args(), kwargs);
        },
        pb::name(name), pb::is_method(scope), pb::sibling(sibling));
    return pb::cpp_function(
        [r](const pb::kwargs& kwargs) -> pb::object { refuse(*r, pb::handle(), pb::handle(), pb::args(), kwargs); },
        pb::name(name), pb::is_method(scope), pb::sibling(sibling));
}

void add_refusal(const pending_name& name)
{
    const refusal_ptr r = name.text;
    const pb::handle scope = name.scope;
    const char* function_name = r->name.c_str();
    const pb::object sibling = pb::getattr(scope, function_name, pb::none());
    auto refuse_function = [r](converting_round round, const pb::args& args, const pb::kwargs& kwargs) -> pb::object {
        refuse(*r, pb::handle(), round.given, args, kwargs);
    };
    switch (name.kind) {
    case overload_kind::function:
        scope.attr(function_name) = pb::cpp_function(refuse_function, pb::name(function_name), pb::scope(scope),
                                                     pb::sibling(sibling), pb::arg() = r->not_given);
        break;
    case overload_kind::static_method:
        scope.attr(function_name) = pb::staticmethod(pb::cpp_function(
            refuse_function, pb::name(function_name), pb::scope(scope), pb::sibling(sibling), pb::arg() = r->not_given));
        break;
    case overload_kind::method:
        scope.attr(function_name) = with_method_refusals(scope, r, sibling);
        break;
    case overload_kind::constructor:
        name.add_constructor(scope, r);
        break;
    }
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
    for (std::size_t i = 0; i < state.names.size(); ++i)
        state.index.emplace(std::make_pair(state.names[i].scope.ptr(), state.names[i].text->name), i);
    return taken;
}

void add_refusals(int definition)
{
    for (const pending_name& name : take_names(definition)) add_refusal(name);
}

} // namespace

void refuse(const refusal& r, pb::handle self, pb::handle given, const pb::args& args, const pb::kwargs& kwargs)
{
    std::string text = r.name + "(): incompatible " + (r.constructor ? "constructor" : "function") +
                       " arguments. The following argument types are supported:\n";
    for (std::size_t i = 0; i < r.signatures.size(); ++i)
        text += "    " + std::to_string(i + 1) + ". " + r.signatures[i] + "\n";
    text += "\nInvoked with: ";
    std::vector<pb::handle> positional;
    if (self) positional.push_back(self);
    if (given && !given.is(r.not_given)) positional.push_back(given);
    for (const pb::handle argument : args) positional.push_back(argument);
    for (std::size_t i = 0; i < positional.size(); ++i) text += (i ? ", " : "") + repr_excerpt(positional[i]);
    if (kwargs && !kwargs.empty()) {
        text += positional.empty() ? "kwargs: " : "; kwargs: ";
        bool first = true;
        for (const auto& [key, value] : kwargs) {
            text += first ? "" : ", ";
            first = false;
            text += (PyUnicode_Check(key.ptr()) ? text_excerpt(utf8_text(key.ptr())) : repr_excerpt(key)) + "=" +
                    repr_excerpt(value);
        }
    }
    PyObject* message = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (message) {
        PyErr_SetObject(PyExc_TypeError, message);
        Py_DECREF(message);
    } else {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "incompatible function arguments");
    }
    throw pb::error_already_set();
}

pb::object own_attribute(pb::handle scope, const char* name)
{
    return pb::reinterpret_borrow<pb::object>(scope.attr("__dict__")).attr("get")(name);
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
    if (pb::isinstance(own, pb::module_::import("builtins").attr("staticmethod"))) function = own.attr("__func__");
    if (PyCFunction_Check(function.ptr()))
        throw std::logic_error("'" + std::string(name) +
                               "' is defined again outside a module's definition: its overloads would follow "
                               "its refusal");
}

void note_overload(pb::handle scope, const char* name, overload_kind kind, constructor_refusal add_constructor)
{
    pending_names& state = pending();
    const auto key = std::make_pair(scope.ptr(), std::string(name));
    auto found = state.index.find(key);
    if (found == state.index.end()) {
        auto text = std::make_shared<refusal>();
        text->name = name;
        text->constructor = kind == overload_kind::constructor;
        text->not_given = new_refusal_default();
        state.names.push_back(
            {state.definitions, pb::reinterpret_borrow<pb::object>(scope), kind, add_constructor, std::move(text)});
        found = state.index.emplace(key, state.names.size() - 1).first;
    }
    refusal& text = *state.names[found->second].text;
    const pb::object doc = pb::getattr(scope, name).attr("__doc__");
    text.signatures.push_back(last_signature(pb::isinstance<pb::str>(doc) ? doc.cast<std::string>() : std::string(),
                                             name, text.signatures.size() + 1, text.constructor));
    if (state.definitions == 0) add_refusals(0);
}

module_definition::module_definition() : depth_(++pending().definitions) {}

module_definition::~module_definition()
{
    take_names(depth_);
    --pending().definitions;
}

void module_definition::finish() { add_refusals(depth_); }

namespace {

// The refusal of a function made with one overload, read from its docstring.
refusal_ptr refusal_of(pb::handle function, bool constructor)
{
    auto r = std::make_shared<refusal>();
    r->name = pb::str(function.attr("__name__")).cast<std::string>();
    r->constructor = constructor;
    const pb::object doc = function.attr("__doc__");
    r->signatures.push_back(last_signature(pb::isinstance<pb::str>(doc) ? doc.cast<std::string>() : std::string(),
                                           r->name, 1, constructor));
    r->not_given = new_refusal_default();
    return r;
}

} // namespace

void add_enum_refusals(pb::handle type, constructor_refusal add_init)
{
    // The members first: adding the constructor's refusal changes the dictionary.
    const pb::list members(pb::reinterpret_borrow<pb::object>(type.attr("__dict__")).attr("items")());
    for (const pb::handle member : members) {
        const std::string name = pb::str(member[pb::int_(0)]).cast<std::string>();
        // The value and name getters are made again by script_enum.
        if (name == "value" || name == "name") continue;
        const pb::object member_value = member[pb::int_(1)];
        pb::object value = member_value;
        if (PyObject_TypeCheck(value.ptr(), &PyProperty_Type)) value = value.attr("fget");
        const bool method = PyInstanceMethod_Check(value.ptr());
        const pb::handle function = method ? PyInstanceMethod_GET_FUNCTION(value.ptr()) : value.ptr();
        if (!PyCFunction_Check(function.ptr())) continue;
        if (name == "__init__") {
            add_init(type, refusal_of(function, true));
        } else if (name == "__setstate__") {
            // A constructor of an instance made by __new__, as pybind11 makes it.
            const refusal_ptr r = refusal_of(function, true);
            pb::cpp_function(
                [r](pb::detail::value_and_holder&, converting_round round, const pb::args& args,
                    const pb::kwargs& kwargs) { refuse(*r, pb::handle(), round.given, args, kwargs); },
                pb::detail::is_new_style_constructor(), pb::name(r->name.c_str()), pb::is_method(type),
                pb::sibling(function), pb::arg() = r->not_given);
        } else {
            with_refusal(function, method ? type : pb::handle());
        }
    }
}

pb::cpp_function with_refusal(pb::handle function, pb::handle method_class)
{
    const refusal_ptr r = refusal_of(function, false);
    if (method_class) return with_method_refusals(method_class, r, function);
    return pb::cpp_function(
        [r](converting_round round, const pb::args& args, const pb::kwargs& kwargs) -> pb::object {
            refuse(*r, pb::handle(), round.given, args, kwargs);
        },
        pb::name(r->name.c_str()), pb::sibling(function), pb::arg() = r->not_given);
}

} // namespace script_binding_detail

} // namespace pelarn::py
