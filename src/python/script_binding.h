// How every function a script can call is bound: classes through `script_class` (in
// place of pybind11's class_, with the same members), a module's functions through
// `script_def`, and a function made on its own through `script_function`. Each adds
// one guard around the call, `toolkit_check_scope`, and that guard is how a failed
// check of the toolkit (a wx debug assert) inside a call reaches the script.
//
// Rules:
// - The toolkit's check handler never throws: the toolkit's frames, GTK's C code
//   among them, lie between it and the bound function. It records the failure in the
//   innermost scope of its thread, and the scope raises it once the call has
//   returned: RuntimeError "toolkit check failed: ...", the program's own exception,
//   which pybind11 turns into the script's exception as any other.
// - Setting a Python error from the handler instead, as it once did, is not enough:
//   the bound function still returns a value, and Python turns a result that comes
//   with a pending error into SystemError.
// - The first failure of a call is written as a warning and raised; later failures of
//   the same call are counted, and written as one line when the call ends, so a check
//   that fails for each pixel of a picture writes two lines, not thousands.
// - Outside any call from a script a failure is a warning only.
// - A scope never throws while an exception already leaves the call: the call's own
//   error is the one the script hears of, the failure stays a warning.
//
// Why a guard that throws from its destructor (pybind11's documented per-call hook,
// py::call_guard) and not a wrapper of each bound function: a wrapper must restate
// the signature of every kind of callable pybind11 binds (member functions const or
// not, lambdas, constructors and factories, operators), which is pybind11's own work
// done again. The guard is destroyed at the end of the call expression, after the
// call's result was made and before pybind11 converts it; the C++ rule destroys that
// result when the destructor throws, and GCC 12 does so (a returned object, a
// std::string and a Python object were each destroyed exactly once over a thousand
// failed calls, with AddressSanitizer watching). A call that returns an owning raw
// pointer would leak it on a failed check: no bound function returns one.
//
// A modal loop that a call runs (show_modal, message_box) lays out, draws and
// answers the dialog: a check failing there is no failure of the call, which still
// answers the button the user pressed. `run_script_modal` opens a scope of its own
// for the loop that writes the warning (once, with the count line) and raises
// nothing; a script's call made from a handler inside the loop has its own scope.
//
// How a call that no overload takes is refused: pybind11 tries a function's
// overloads in order (where there are several, first each without converting its
// arguments, then again with conversions), and its own refusal quotes every argument
// whole (a 200 kB string made a message as long) and ends the program when a keyword
// name cannot be encoded. So once a name's last overload is defined, the function is
// put behind a function of the program's own (script_binding.cpp), which raises the
// refusal itself in pybind11's form: the function's signatures, then "Invoked with:"
// and each argument and keyword name as an excerpt (text_excerpt); past the first
// few arguments and the first few keywords it says how many more there were, so the
// refusal stays a few lines however many a call gave.
// - pybind11 answers NotImplemented, and writes no text, for a call that no overload
//   of an operator takes; the first overload is marked so, and the program's
//   function turns that answer into the refusal. No bound function other than an
//   operator returns NotImplemented itself (none hands back a script's own object).
// - So a call some overload takes costs what pybind11's own call costs, plus one C
//   call: a name of one overload keeps pybind11's path for a single overload (no
//   round without conversions), and no refusal overload is tried, no C++ exception
//   thrown on the way.
// - A method (a property's accessors among them) given no argument, or a self that is
//   no instance of its class, is refused before any overload is tried: pybind11 would
//   convert None to a null object for a member function and call it on none, and the
//   functions it makes for an enum take any object as self and read it as an int.
// - The accessor of a class-level property (an enum's __doc__ and __members__) is
//   refused anything but its class or a subclass: pybind11's read their argument as a
//   type object.
// - It must come after the name's last overload: in a module's definition it is put
//   in place once the module's registrars have run (define_script_module); elsewhere
//   (a test's own function) at once, and the name may not be defined again in that
//   scope. A property's accessors get theirs when the property is defined.
// - help(), __doc__, __name__ and __module__ stay the function's own.
// - Operators (is_operator) keep pybind11's NotImplemented, so that Python asks the
//   other operand.
// - An enum binds through script_enum: pybind11 makes all of an enum's functions
//   when the enum is made, and each then gets its refusal.
// - A TypeError raised inside an overload (by Python code the call runs) is that
//   call's own and reaches the script untouched.
#pragma once
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"

#include <pybind11/operators.h>

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace pelarn::py {

class toolkit_check_scope {
public:
    toolkit_check_scope() noexcept : outer_(innermost()), exceptions_(std::uncaught_exceptions())
    {
        innermost() = this;
    }
    ~toolkit_check_scope() noexcept(false)
    {
        innermost() = outer_;
        if (!failure_.empty()) end_with_failure();
    }
    // The scope of a modal loop: its failures are warned, never raised.
    struct modal_loop_t {};
    static constexpr modal_loop_t modal_loop{};
    explicit toolkit_check_scope(modal_loop_t) noexcept : toolkit_check_scope() { raises_ = false; }
    toolkit_check_scope(const toolkit_check_scope&) = delete;
    toolkit_check_scope& operator=(const toolkit_check_scope&) = delete;

    // What the check handler does with the report of a failed check on this thread:
    // records it in the innermost scope, and writes it as a warning where it is the
    // first of its call or no call is under way.
    static void report(const std::string& report);

private:
    // Out of line: one variable for the program's libraries, which each compile this.
    static toolkit_check_scope*& innermost() noexcept;
    // Writes the count of later failures and raises the first, unless an exception
    // already leaves the call.
    void end_with_failure();

    toolkit_check_scope* outer_;
    int exceptions_;
    bool raises_ = true;
    std::string failure_;
    std::size_t later_failures_ = 0;
};

using toolkit_checked = pybind11::call_guard<toolkit_check_scope>;

namespace script_binding_detail {

// The self of a method that needs the Python object itself: taken only when it is an
// instance of T's class, so that any other self is refused as at every method.
template <class T>
struct __attribute__((visibility("hidden"))) instance_of {
    pybind11::handle self;
};

// Puts what `scope` holds as `name` (a function, method, static method or property)
// behind the refusal; what has none (an operator, an attribute of another kind, a
// function already behind it) is left as it is.
PELARN_SCRIPT_EXPORT void refuse_calls_of(pybind11::handle scope, const char* name);

// A function made on its own, behind the refusal, in the form it came in (a method as
// an instance method).
PELARN_SCRIPT_EXPORT pybind11::object refusing(pybind11::handle function);

// std::logic_error when `name` is defined in `scope` outside a module's definition
// and `scope` has it already: its refusal, in place since the first definition, would
// hide the overloads that came before.
PELARN_SCRIPT_EXPORT void require_new_name(pybind11::handle scope, const char* name);

// The signature of each overload of a bound function (a method, bound or not, a
// function behind its refusal), in the order calls try them, e.g. "(self:
// pelarn_api.document, filename: str) -> None", and whether it is a method's; nullopt
// for an object that no overload was bound to.
struct overload_signature {
    std::string signature;
    bool method = false;
};
PELARN_SCRIPT_EXPORT std::optional<std::vector<overload_signature>> overload_signatures(pybind11::handle object);

// The __init__ in the class's own dictionary (None without one).
PELARN_SCRIPT_EXPORT pybind11::object own_init(pybind11::handle type);

// The overload just defined as `name` in `scope` was the name's last one so far: its
// refusal is put in place at once, or when the module's definition finishes.
PELARN_SCRIPT_EXPORT void note_overload(pybind11::handle scope, const char* name);

// While a module's registrars run, refusals wait for the names' last overloads:
// finish() puts those of the names this definition made in place, in the order they
// were made.
class module_definition {
public:
    PELARN_SCRIPT_EXPORT module_definition();
    PELARN_SCRIPT_EXPORT ~module_definition();
    module_definition(const module_definition&) = delete;
    module_definition& operator=(const module_definition&) = delete;
    PELARN_SCRIPT_EXPORT void finish();

private:
    int depth_;
};

// The other operand of an enum's ordering or bitwise operator: a value of the enum, or
// where the enum converts to its integer anything with an integer value, held as that
// int, or a float, held as it is (ordered as a number, refused by the bitwise ones).
template <class T>
struct __attribute__((visibility("hidden"))) enum_operand {
    pybind11::object value;
};

template <class... Extra>
constexpr bool has_extra = false;
template <class Wanted, class... Extra>
constexpr bool has_extra<Wanted, Extra...> = (std::is_same_v<Wanted, Extra> || ...);

// An operator made of pybind11::self (self + self).
template <class T>
constexpr bool is_operator_v = false;
template <pybind11::detail::op_id id, pybind11::detail::op_type ot, class L, class R>
constexpr bool is_operator_v<pybind11::detail::op_<id, ot, L, R>> = true;

} // namespace script_binding_detail

// A function of its own (an attribute set by hand), guarded and refusing as every
// bound one.
template <class Func, class... Extra>
pybind11::object script_function(Func&& f, const Extra&... extra)
{
    return script_binding_detail::refusing(pybind11::cpp_function(std::forward<Func>(f), extra..., toolkit_checked()));
}

// A module's function.
template <class Func, class... Extra>
void script_def(pybind11::module_& m, const char* name, Func&& f, const Extra&... extra)
{
    using namespace script_binding_detail;
    require_new_name(m, name);
    m.def(name, std::forward<Func>(f), extra..., toolkit_checked());
    note_overload(m, name);
}

// pybind11's class_ whose every function, property accessor and constructor runs
// under the guard and refuses a call as script_def's do. pybind11's class_ is a
// private base: only the members below can be called, each returns the script_class,
// so no chain of them can continue with a member of pybind11's own (whose result,
// pybind11's class_, would bind the members after it bare). Hidden, as pybind11 hides
// its own types.
template <class T, class... Options>
class __attribute__((visibility("hidden"))) script_class : private pybind11::class_<T, Options...> {
    using base = pybind11::class_<T, Options...>;

public:
    using base::base;
    using typename base::type;
    using base::attr;
    // The class object, for what takes a Python object.
    pybind11::handle object() const { return *this; }

    template <class Func, class... Extra>
    script_class& def(const char* name, Func&& f, const Extra&... extra)
    {
        using namespace script_binding_detail;
        if constexpr (has_extra<pybind11::is_operator, Extra...>) {
            base::def(name, std::forward<Func>(f), extra..., toolkit_checked());
        } else {
            require_new_name(*this, name);
            base::def(name, std::forward<Func>(f), extra..., toolkit_checked());
            note_overload(*this, name);
        }
        return *this;
    }
    // Constructors and factories (pybind11::init), and operators (pybind11::self),
    // which have no refusal: a constructor is the one that changes the class's __init__.
    template <class Special, class... Extra>
    script_class& def(Special&& special, const Extra&... extra)
    {
        using namespace script_binding_detail;
        if constexpr (is_operator_v<std::decay_t<Special>>) {
            base::def(std::forward<Special>(special), extra..., toolkit_checked());
            return *this;
        }
        const pybind11::object before = own_init(*this);
        require_new_name(*this, "__init__");
        base::def(std::forward<Special>(special), extra..., toolkit_checked());
        if (!own_init(*this).is(before)) note_overload(*this, "__init__");
        return *this;
    }
    template <class Func, class... Extra>
    script_class& def_static(const char* name, Func&& f, const Extra&... extra)
    {
        using namespace script_binding_detail;
        require_new_name(*this, name);
        base::def_static(name, std::forward<Func>(f), extra..., toolkit_checked());
        note_overload(*this, name);
        return *this;
    }

    // Properties: an accessor given as a ready cpp_function keeps what it was made
    // with. pybind11 makes the property from the accessors as they are (their return
    // policy, the property's docstring); then they are put behind the refusal.
    template <class Getter, class Setter, class... Extra>
    script_class& def_property(const char* name, const Getter& fget, const Setter& fset, const Extra&... extra)
    {
        if constexpr (is_function<Getter>)
            base::def_property(name, fget, accessor(fset), extra...);
        else
            base::def_property(name, accessor(fget), accessor(fset), pybind11::return_value_policy::reference_internal,
                               extra...);
        script_binding_detail::refuse_calls_of(*this, name);
        return *this;
    }
    template <class Getter, class... Extra>
    script_class& def_property_readonly(const char* name, const Getter& fget, const Extra&... extra)
    {
        return def_property(name, fget, nullptr, extra...);
    }
    template <class Getter, class... Extra>
    script_class& def_property_readonly_static(const char* name, const Getter& fget, const Extra&... extra)
    {
        if constexpr (is_function<Getter>)
            base::def_property_readonly_static(name, fget, extra...);
        else
            base::def_property_readonly_static(name, pybind11::cpp_function(fget, toolkit_checked()),
                                               pybind11::return_value_policy::reference, extra...);
        script_binding_detail::refuse_calls_of(*this, name);
        return *this;
    }
    // Data members: no toolkit work behind them, but their setters refuse a value as
    // every function does. The accessors are pybind11's def_readwrite's.
    template <class C, class D, class... Extra>
    script_class& def_readwrite(const char* name, D C::*pm, const Extra&... extra)
    {
        static_assert(std::is_same<C, type>::value || std::is_base_of<C, type>::value,
                      "def_readwrite() requires a class member (or base class member)");
        const pybind11::cpp_function fget([pm](const type& c) -> const D& { return c.*pm; },
                                          pybind11::is_method(*this));
        const pybind11::cpp_function fset([pm](type& c, const D& value) { c.*pm = value; }, pybind11::is_method(*this));
        base::def_property(name, fget, fset, pybind11::return_value_policy::reference_internal, extra...);
        script_binding_detail::refuse_calls_of(*this, name);
        return *this;
    }
    template <class C, class D, class... Extra>
    script_class& def_readonly(const char* name, const D C::*pm, const Extra&... extra)
    {
        static_assert(std::is_same<C, type>::value || std::is_base_of<C, type>::value,
                      "def_readonly() requires a class member (or base class member)");
        return def_property_readonly(name, [pm](const type& c) -> const D& { return c.*pm; }, extra...);
    }

private:
    template <class F>
    static constexpr bool is_function =
        std::is_same_v<F, pybind11::cpp_function> || std::is_same_v<F, std::nullptr_t>;

    // A property's accessor: a method of the class, so that None or no object as self
    // is refused as at every method, before a member function could be called on none.
    template <class F>
    pybind11::cpp_function accessor(const F& f)
    {
        if constexpr (is_function<F>)
            return pybind11::cpp_function(f);
        else
            return pybind11::cpp_function(pybind11::method_adaptor<type>(f), pybind11::is_method(*this),
                                          toolkit_checked());
    }
};

// pybind11's enum_, whose every function refuses a call as script_class's do. Its
// members are all made by pybind11 when it is constructed, and no name is defined
// again afterwards, so the refusals are put in place at once. Value lookup, int(),
// equality, pickling and __members__ stay pybind11's; ordering and bitwise operators
// are the enum's own (below). pybind11's enum_ is a private base, as script_class's
// is: a chain of values cannot continue with a bare def.
template <class T>
class __attribute__((visibility("hidden"))) script_enum : private pybind11::enum_<T> {
    using base = pybind11::enum_<T>;

public:
    template <class... Extra>
    script_enum(pybind11::handle scope, const char* name, const Extra&... extra) : base(scope, name, extra...)
    {
        const pybind11::object property_type =
            pybind11::reinterpret_borrow<pybind11::object>(reinterpret_cast<PyObject*>(&PyProperty_Type));
        // pybind11 binds the value getter as a function whose record is a method's,
        // but makes it with no self to refuse: it is made again, as a method, with the
        // docstring pybind11 gave it.
        pybind11::setattr(*this, "value",
                          property_type(script_function([](T value) { return static_cast<typename base::Scalar>(value); },
                                                        pybind11::is_method(*this)),
                                        pybind11::none(), pybind11::none(), ""));
        // pybind11's name getter takes any object and reads its type's table of values,
        // so a wrong self raised AttributeError: it is called through a method of the
        // enum's own class, and keeps its missing docstring.
        const pybind11::object name_getter = pybind11::getattr(*this, "name").attr("fget");
        pybind11::setattr(*this, "name",
                          property_type(script_function(
                              [name_getter](script_binding_detail::instance_of<T> value) -> pybind11::str {
                                  return name_getter(value.self);
                              },
                              pybind11::name("name"), pybind11::is_method(*this))));
        // pybind11's ordering and bitwise operators read the other operand as an int,
        // whatever it is (a text by its digits, or ValueError), and its ordering of a
        // scoped enum throws for another type: they are made again as operators, which
        // take a value of the enum, or where the enum converts to its integer anything
        // with an integer value (an int, another enum's value; the ordering a float too,
        // as a number), and answer NotImplemented for anything else, so that Python asks the other operand and then raises its
        // own TypeError.
        const struct {
            const char* name;
            int compare;  // Py_LT ... or -1 for a bitwise operator
            PyObject* (*bitwise)(PyObject*, PyObject*);
        } operators[] = {{"__lt__", Py_LT, nullptr},          {"__gt__", Py_GT, nullptr},
                         {"__le__", Py_LE, nullptr},          {"__ge__", Py_GE, nullptr},
                         {"__and__", -1, &PyNumber_And},      {"__rand__", -1, &PyNumber_And},
                         {"__or__", -1, &PyNumber_Or},        {"__ror__", -1, &PyNumber_Or},
                         {"__xor__", -1, &PyNumber_Xor},      {"__rxor__", -1, &PyNumber_Xor}};
        const pybind11::object own = base::attr("__dict__");
        for (const auto& op : operators) {
            if (!own.contains(op.name)) continue;
            pybind11::setattr(
                *this, op.name,
                pybind11::cpp_function(
                    [compare = op.compare, bitwise = op.bitwise](script_binding_detail::instance_of<T> self,
                                                                 const script_binding_detail::enum_operand<T>& other) {
                        // A float is ordered against the value as a number, as an int is; no
                        // bitwise operator takes one.
                        if (compare < 0 && PyFloat_Check(other.value.ptr()))
                            return pybind11::reinterpret_borrow<pybind11::object>(Py_NotImplemented);
                        const pybind11::int_ value(static_cast<typename base::Scalar>(pybind11::cast<T>(self.self)));
                        PyObject* result = compare >= 0 ? PyObject_RichCompare(value.ptr(), other.value.ptr(), compare)
                                                         : bitwise(value.ptr(), other.value.ptr());
                        if (!result) throw pybind11::error_already_set();
                        return pybind11::reinterpret_steal<pybind11::object>(result);
                    },
                    pybind11::name(op.name), pybind11::is_method(*this), pybind11::arg("other"),
                    pybind11::is_operator()));
        }
        // The rest of what pybind11 made: its constructor and __setstate__, methods,
        // property getters. The dictionary is read first: a refusal put in place
        // changes it.
        const pybind11::list names(pybind11::reinterpret_borrow<pybind11::object>(base::attr("__dict__")).attr("keys")());
        for (const pybind11::handle member : names)
            if (PyUnicode_Check(member.ptr()))
                script_binding_detail::refuse_calls_of(*this, pybind11::str(member).template cast<std::string>().c_str());
    }
    script_enum& value(const char* name, T value, const char* doc = nullptr)
    {
        base::value(name, value, doc);
        return *this;
    }
    script_enum& export_values()
    {
        base::export_values();
        return *this;
    }
};

} // namespace pelarn::py

namespace pybind11::detail {

template <class T>
struct type_caster<pelarn::py::script_binding_detail::instance_of<T>> {
    PYBIND11_TYPE_CASTER(pelarn::py::script_binding_detail::instance_of<T>, make_caster<T>::name);

    bool load(handle source, bool)
    {
        if (!isinstance<T>(source)) return false;
        value.self = source;
        return true;
    }

    static handle cast(const pelarn::py::script_binding_detail::instance_of<T>& source, return_value_policy, handle)
    {
        return source.self.inc_ref();
    }
};

template <class T>
struct type_caster<pelarn::py::script_binding_detail::enum_operand<T>> {
    PYBIND11_TYPE_CASTER(pelarn::py::script_binding_detail::enum_operand<T>, make_caster<T>::name);

    bool load(handle source, bool)
    {
        constexpr bool convertible = std::is_convertible_v<T, std::underlying_type_t<T>>;
        if (!isinstance<T>(source) && !(convertible && PyIndex_Check(source.ptr()))) {
            if (!(convertible && PyFloat_Check(source.ptr()))) return false;
            value.value = reinterpret_borrow<object>(source);
            return true;
        }
        PyObject* number = PyNumber_Index(source.ptr());
        if (!number) {
            PyErr_Clear();
            return false;
        }
        value.value = reinterpret_steal<object>(number);
        return true;
    }
};

} // namespace pybind11::detail
