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
// overloads in order, first each without converting its arguments, then again with
// conversions, and its own refusal quotes every argument whole (a 200 kB string made
// a message as long) and ends the program when a keyword name cannot be encoded. So
// each name bound here ends with one more overload, taking *args and **kwargs, that
// raises the refusal itself in pybind11's form: the function's signatures, then
// "Invoked with:" and each argument and keyword name as an excerpt (text_excerpt).
// - Its first argument (after self) loads only when conversions are allowed: the
//   overload is tried in the round with conversions, after every other overload.
// - It must stay the last overload: in a module's definition it is added once the
//   module's registrars have run (define_script_module); elsewhere (a test's own
//   function) at once, and the name may not be defined again in that scope.
// - It adds no docstring: help() and __doc__ stay the overloads' own. The signatures
//   it names are pybind11's, read as each overload is defined.
// - Operators (is_operator) have none: pybind11 answers NotImplemented for them, so
//   that Python asks the other operand.
// - pybind11 checks a method's self before it tries an overload: given no argument,
//   None as self or a keyword named self, it passes over every overload that names
//   self, the refusal among them. So a method ends with refusals that name no
//   argument, which pybind11 passes over by its own rules (the count of arguments,
//   an argument that does not load) on a call some overload takes: such a call,
//   converted or not, throws no C++ exception on its way (script_binding.cpp says
//   which refusal takes which call). A property's getter and setter are methods too.
// - An enum binds through script_enum: pybind11 makes all of an enum's functions
//   when the enum is made (its constructor, __setstate__, methods, property getters),
//   and each then gets its refusal.
// - A TypeError raised inside an overload (by Python code the call runs) is that
//   call's own and reaches the script untouched.
#pragma once
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"

#include <pybind11/operators.h>

#include <cstddef>
#include <exception>
#include <memory>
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

// The first argument of a refusal overload (after self): the argument given at its
// place, or the refusal's own default when none was.
struct __attribute__((visibility("hidden"))) converting_round {
    pybind11::handle given;
};

// The first argument of a method's refusal overload that names no argument: self as
// given, taken in the round without conversions only when it is None, in the round
// with conversions always.
struct __attribute__((visibility("hidden"))) refused_self {
    pybind11::handle given;
};
// The self of a method that needs the Python object itself: taken only when it is an
// instance of T's class, so that any other self is refused as at every method.
template <class T>
struct __attribute__((visibility("hidden"))) instance_of {
    pybind11::handle self;
};
// An argument of a refusal overload that takes whatever is given.
struct __attribute__((visibility("hidden"))) any_argument {
    pybind11::handle given;
};

// What the refusal of one function says: its name, whether it constructs, and the
// signature of each overload in the order they are tried.
struct __attribute__((visibility("hidden"))) refusal {
    std::string name;
    bool constructor = false;
    std::vector<std::string> signatures;
    // The default of the first argument: no argument given there.
    pybind11::object not_given;
};
using refusal_ptr = std::shared_ptr<refusal>;

// Sets the TypeError of a call no overload took and throws error_already_set.
[[noreturn]] PELARN_SCRIPT_EXPORT void refuse(const refusal& r, pybind11::handle self, pybind11::handle given,
                                              const pybind11::args& args, const pybind11::kwargs& kwargs);

enum class overload_kind { function, method, static_method, constructor };
// Adds the refusal overload of a class's constructors.
using constructor_refusal = void (*)(pybind11::handle type, const refusal_ptr& r);

// std::logic_error when `name` is defined in `scope` outside a module's definition
// and `scope` has it already: the refusal added to the first would come before it.
PELARN_SCRIPT_EXPORT void require_new_name(pybind11::handle scope, const char* name);

// For its lifetime an overload is defined with pybind11's signatures as docstring, so
// that note_overload reads the signature; the final docstring is made when the
// refusal is added.
class __attribute__((visibility("hidden"))) overload_definition {
public:
    overload_definition(pybind11::handle scope, const char* name)
    {
        if (name) require_new_name(scope, name);
        options_.enable_function_signatures();
        options_.disable_user_defined_docstrings();
    }

private:
    pybind11::options options_;
};

// Adds the refusal overload of the constructors of the class that `Class` (a
// pybind11::class_) binds.
template <class Class>
void add_constructor_refusal(pybind11::handle type_object, const refusal_ptr& r)
{
    using type = typename Class::type;
    // Run after the registrars, in the class's own library, whose options (kept per
    // library) are its defaults again: the docstring pybind11 makes anew here must
    // carry no signature lines, as the other overloads' did not.
    pybind11::options options;
    options.disable_function_signatures();
    Class(pybind11::reinterpret_borrow<pybind11::object>(type_object))
        .def(pybind11::init([r](converting_round round, const pybind11::args& args,
                                const pybind11::kwargs& kwargs) -> type* {
                 refuse(*r, pybind11::handle(), round.given, args, kwargs);
             }),
             pybind11::arg() = r->not_given);
}

// Ends each function pybind11 made for an enum (its constructor and __setstate__,
// methods, property getters) with its refusal, once the enum's members are made.
PELARN_SCRIPT_EXPORT void add_enum_refusals(pybind11::handle type, constructor_refusal add_init);

// While an enum's members are made, pybind11 writes their signatures as docstrings,
// so that add_enum_refusals reads them; end() restores the options before.
class __attribute__((visibility("hidden"))) enum_definition {
protected:
    enum_definition()
    {
        options_.emplace();
        options_->enable_function_signatures();
    }
    void end() { options_.reset(); }

private:
    std::optional<pybind11::options> options_;
};

// The __init__ in the class's own dictionary (None without one).
PELARN_SCRIPT_EXPORT pybind11::object own_init(pybind11::handle type);

// Takes the signature of the overload just defined as `name` in `scope` and adds the
// refusal overload after the name's last overload.
PELARN_SCRIPT_EXPORT void note_overload(pybind11::handle scope, const char* name, overload_kind kind,
                                        constructor_refusal add_constructor = nullptr);

// While a module's registrars run, refusals wait for the names' last overloads:
// finish() adds those of the names this definition made, in the order they were made.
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

// Ends a function made on its own with its refusal; `method_class` is the class of a
// method, else null.
PELARN_SCRIPT_EXPORT pybind11::cpp_function with_refusal(pybind11::handle function,
                                                         pybind11::handle method_class);

template <class... Extra>
constexpr bool has_extra = false;
template <class Wanted, class... Extra>
constexpr bool has_extra<Wanted, Extra...> = (std::is_same_v<Wanted, Extra> || ...);

// An operator made of pybind11::self (self + self).
template <class T>
constexpr bool is_operator_v = false;
template <pybind11::detail::op_id id, pybind11::detail::op_type ot, class L, class R>
constexpr bool is_operator_v<pybind11::detail::op_<id, ot, L, R>> = true;

// The class that a pybind11::is_method among the extras names; null without one.
template <class... Extra>
pybind11::handle method_class_of(const Extra&... extra)
{
    pybind11::handle found;
    [[maybe_unused]] auto take = [&found](const auto& e) {
        if constexpr (std::is_same_v<std::decay_t<decltype(e)>, pybind11::is_method>) found = e.class_;
    };
    (take(extra), ...);
    return found;
}

} // namespace script_binding_detail

// A function of its own (an attribute set by hand), guarded and refusing as every
// bound one.
template <class Func, class... Extra>
pybind11::cpp_function script_function(Func&& f, const Extra&... extra)
{
    using namespace script_binding_detail;
    pybind11::cpp_function function;
    {
        const overload_definition defining(pybind11::handle(), nullptr);
        function = pybind11::cpp_function(std::forward<Func>(f), extra..., toolkit_checked());
    }
    return with_refusal(function, method_class_of(extra...));
}

// A module's function.
template <class Func, class... Extra>
void script_def(pybind11::module_& m, const char* name, Func&& f, const Extra&... extra)
{
    using namespace script_binding_detail;
    {
        const overload_definition defining(m, name);
        m.def(name, std::forward<Func>(f), extra..., toolkit_checked());
    }
    note_overload(m, name, overload_kind::function);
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
            // No refusal, so its docstring is made as every other's will be.
            base::def(name, std::forward<Func>(f), extra..., toolkit_checked());
        } else {
            {
                const overload_definition defining(*this, name);
                base::def(name, std::forward<Func>(f), extra..., toolkit_checked());
            }
            note_overload(*this, name, overload_kind::method);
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
            // No refusal, so its docstring is made as every other's will be.
            base::def(std::forward<Special>(special), extra..., toolkit_checked());
            return *this;
        }
        const pybind11::object before = own_init(*this);
        {
            const overload_definition defining(pybind11::handle(), nullptr);
            base::def(std::forward<Special>(special), extra..., toolkit_checked());
        }
        if (!own_init(*this).is(before))
            note_overload(*this, "__init__", overload_kind::constructor, &add_constructor_refusal);
        return *this;
    }
    template <class Func, class... Extra>
    script_class& def_static(const char* name, Func&& f, const Extra&... extra)
    {
        using namespace script_binding_detail;
        {
            const overload_definition defining(*this, name);
            base::def_static(name, std::forward<Func>(f), extra..., toolkit_checked());
        }
        note_overload(*this, name, overload_kind::static_method);
        return *this;
    }

    // Properties: an accessor given as a ready cpp_function keeps what it was made with.
    template <class Getter, class Setter, class... Extra>
    script_class& def_property(const char* name, const Getter& fget, const Setter& fset, const Extra&... extra)
    {
        if constexpr (is_function<Getter>)
            base::def_property(name, fget, accessor(fset), extra...);
        else
            base::def_property(name, accessor(fget), accessor(fset), pybind11::return_value_policy::reference_internal,
                               extra...);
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
            base::def_property_readonly_static(name, script_function(fget), pybind11::return_value_policy::reference,
                                               extra...);
        return *this;
    }
    // Data members: no toolkit work behind them, but their setters refuse a value as
    // every function does. The accessors are pybind11's def_readwrite's.
    template <class C, class D, class... Extra>
    script_class& def_readwrite(const char* name, D C::*pm, const Extra&... extra)
    {
        static_assert(std::is_same<C, type>::value || std::is_base_of<C, type>::value,
                      "def_readwrite() requires a class member (or base class member)");
        using script_binding_detail::with_refusal;
        pybind11::cpp_function fget, fset;
        {
            const script_binding_detail::overload_definition defining(pybind11::handle(), nullptr);
            fget = pybind11::cpp_function([pm](const type& c) -> const D& { return c.*pm; }, pybind11::is_method(*this));
            fset = pybind11::cpp_function([pm](type& c, const D& value) { c.*pm = value; }, pybind11::is_method(*this));
        }
        base::def_property(name, with_refusal(fget, *this), with_refusal(fset, *this),
                           pybind11::return_value_policy::reference_internal, extra...);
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
            return script_function(pybind11::method_adaptor<type>(f), pybind11::is_method(*this));
    }

    static void add_constructor_refusal(pybind11::handle type_object, const script_binding_detail::refusal_ptr& r)
    {
        script_binding_detail::add_constructor_refusal<base>(type_object, r);
    }
};

// pybind11's enum_, whose every function refuses a call as script_class's do. Its
// members are all made by pybind11 when it is constructed, and no name is defined
// again afterwards, so the refusals are added at once. Value lookup, int(),
// comparisons, pickling and __members__ stay pybind11's. pybind11's enum_ is a private
// base, as script_class's is: a chain of values cannot continue with a bare def.
template <class T>
class __attribute__((visibility("hidden"))) script_enum : private script_binding_detail::enum_definition,
                                                          private pybind11::enum_<T> {
    using base = pybind11::enum_<T>;

public:
    template <class... Extra>
    script_enum(pybind11::handle scope, const char* name, const Extra&... extra) : base(scope, name, extra...)
    {
        end();
        script_binding_detail::add_enum_refusals(
            *this, &script_binding_detail::add_constructor_refusal<pybind11::class_<T>>);
        // pybind11 binds the value getter as a function whose record is a method's, which
        // no refusal can follow: it is made again, as a method, with its refusal, and with
        // the docstring pybind11 gave it.
        pybind11::setattr(*this, "value",
                          pybind11::reinterpret_borrow<pybind11::object>(reinterpret_cast<PyObject*>(&PyProperty_Type))(
                              script_function([](T value) { return static_cast<typename base::Scalar>(value); },
                                              pybind11::is_method(*this)),
                              pybind11::none(), pybind11::none(), ""));
        // pybind11's name getter takes any object and reads its type's table of values,
        // so a wrong self raised AttributeError: it is called through a method of the
        // enum's own class, with its refusal, and keeps its missing docstring.
        const pybind11::object name_getter = pybind11::getattr(*this, "name").attr("fget");
        pybind11::setattr(*this, "name",
                          pybind11::reinterpret_borrow<pybind11::object>(reinterpret_cast<PyObject*>(&PyProperty_Type))(
                              script_function([name_getter](script_binding_detail::instance_of<T> value) -> pybind11::str {
                                  return name_getter(value.self);
                              },
                                              pybind11::name("name"), pybind11::is_method(*this))));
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

// Loads anything, in the round with conversions only.
template <>
struct type_caster<pelarn::py::script_binding_detail::converting_round> {
    PYBIND11_TYPE_CASTER(pelarn::py::script_binding_detail::converting_round, const_name("object"));

    bool load(handle source, bool convert)
    {
        if (!convert) return false;
        value.given = source;
        return true;
    }

    static handle cast(const pelarn::py::script_binding_detail::converting_round&, return_value_policy, handle)
    {
        return none().release();
    }
};

template <>
struct type_caster<pelarn::py::script_binding_detail::refused_self> {
    PYBIND11_TYPE_CASTER(pelarn::py::script_binding_detail::refused_self, const_name("object"));

    bool load(handle source, bool convert)
    {
        value.given = source;
        return convert || source.is_none();
    }

    static handle cast(const pelarn::py::script_binding_detail::refused_self&, return_value_policy, handle)
    {
        return none().release();
    }
};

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

template <>
struct type_caster<pelarn::py::script_binding_detail::any_argument> {
    PYBIND11_TYPE_CASTER(pelarn::py::script_binding_detail::any_argument, const_name("object"));

    bool load(handle source, bool)
    {
        value.given = source;
        return true;
    }

    static handle cast(const pelarn::py::script_binding_detail::any_argument&, return_value_policy, handle)
    {
        return none().release();
    }
};

} // namespace pybind11::detail
