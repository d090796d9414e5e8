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
#pragma once
#include "python/script_integer_caster.h"

#include <cstddef>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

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
    std::string failure_;
    std::size_t later_failures_ = 0;
};

using toolkit_checked = pybind11::call_guard<toolkit_check_scope>;

// A function of its own (an attribute set by hand), guarded as every bound one.
template <class Func, class... Extra>
pybind11::cpp_function script_function(Func&& f, const Extra&... extra)
{
    return pybind11::cpp_function(std::forward<Func>(f), extra..., toolkit_checked());
}

// A module's function.
template <class Func, class... Extra>
void script_def(pybind11::module_& m, const char* name, Func&& f, const Extra&... extra)
{
    m.def(name, std::forward<Func>(f), extra..., toolkit_checked());
}

// pybind11's class_ whose every function, property accessor and constructor runs
// under the guard. The members return the script_class, so a chain of them keeps it.
// Hidden, as pybind11 hides its own types.
template <class T, class... Options>
class __attribute__((visibility("hidden"))) script_class : public pybind11::class_<T, Options...> {
    using base = pybind11::class_<T, Options...>;

public:
    using base::base;
    using typename base::type;

    template <class Func, class... Extra>
    script_class& def(const char* name, Func&& f, const Extra&... extra)
    {
        base::def(name, std::forward<Func>(f), extra..., toolkit_checked());
        return *this;
    }
    // Constructors, factories and operators.
    template <class Special, class... Extra>
    script_class& def(Special&& special, const Extra&... extra)
    {
        base::def(std::forward<Special>(special), extra..., toolkit_checked());
        return *this;
    }
    template <class Func, class... Extra>
    script_class& def_static(const char* name, Func&& f, const Extra&... extra)
    {
        base::def_static(name, std::forward<Func>(f), extra..., toolkit_checked());
        return *this;
    }

    // Properties: an accessor given as a ready cpp_function keeps what it was made with.
    template <class Getter, class Setter, class... Extra>
    script_class& def_property(const char* name, const Getter& fget, const Setter& fset, const Extra&... extra)
    {
        if constexpr (is_function<Getter>)
            base::def_property(name, fget, method(fset), extra...);
        else
            base::def_property(name, method(fget), method(fset), pybind11::return_value_policy::reference_internal,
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
    // Data members: no toolkit work behind them; here so that a chain keeps the class.
    template <class... Args>
    script_class& def_readwrite(Args&&... args)
    {
        base::def_readwrite(std::forward<Args>(args)...);
        return *this;
    }
    template <class... Args>
    script_class& def_readonly(Args&&... args)
    {
        base::def_readonly(std::forward<Args>(args)...);
        return *this;
    }

private:
    template <class F>
    static constexpr bool is_function =
        std::is_same_v<F, pybind11::cpp_function> || std::is_same_v<F, std::nullptr_t>;

    template <class F>
    static pybind11::cpp_function method(const F& f)
    {
        if constexpr (is_function<F>)
            return pybind11::cpp_function(f);
        else
            return script_function(pybind11::method_adaptor<type>(f));
    }
};

} // namespace pelarn::py
