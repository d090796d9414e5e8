// A call that no overload takes, in every scripting module and every kind of member:
// a TypeError naming the function's signatures and quoting each argument and keyword
// name as an excerpt, short whatever was given, and never the end of the program (a
// keyword name that cannot be encoded, an argument whose repr raises). A TypeError
// that Python code raised inside a call is that call's own and reaches the script
// whole.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "python/bound_member_survey.h"
#include "python/gui/gui_script_test.h"
#include "python/script_integer_caster.h"

#include <pybind11/eval.h>

namespace pelarn::test {

namespace {

const char* const refusal_prelude = R"(
import pelarn_api as P, pelarn_gui_api as G, pelarn_mesh_util_api as U
class bad_repr:
    def __repr__(self):
        raise ValueError('no repr')
class bad_key(str):
    def __format__(self, spec):
        raise ValueError('no format')
    def __str__(self):
        raise ValueError('no str')
def refusal(call):
    try:
        call()
    except TypeError as e:
        return str(e)
    return 'no refusal'
)";

// A member and a call of it that passes ARGS.
struct refused_member {
    const char* name;
    const char* call;
};

void PrintTo(const refused_member& c, std::ostream* os) { *os << c.name; }

class argument_refusal_test : public gui_script_test, public ::testing::WithParamInterface<refused_member> {};

// What is given, and what the message quotes of it.
struct refused_arguments {
    const char* arguments;
    const char* quoted;
};

TEST_P(argument_refusal_test, a_refused_call_names_the_signatures_and_quotes_excerpts)
{
    const refused_arguments given[] = {
        {"['x' * 200000]", "['xxxxxxxx"},
        {"[0] * 2000000", "[0, 0, 0, "},
        {"**{'k' * 200000: 1}", "kwargs: kkkkkkkk"},
        {"**{'n\\udce9': 1}", "kwargs: n\\\\udce9=1"},
        {"**{'\\ud800': 1}", "kwargs: \\\\ud800=1"},
        {"bad_repr()", "<repr raised Error>"},
        {"**{bad_key('key'): bad_repr()}", "kwargs: key=<repr raised Error>"},
    };
    for (const refused_arguments& g : given) {
        std::string call = GetParam().call;
        call.replace(call.find("ARGS"), 4, g.arguments);
        const gui_script_result r =
            run(std::string(refusal_prelude) + "m = refusal(lambda: " + call + ")\n" + "quoted = \"" + g.quoted + "\"\n" +
                "print(len(m) < 1000, 'incompatible ' in m,\n"
                "      'The following argument types are supported:\\n    1. ' in m,\n"
                "      quoted in m.split('Invoked with: ')[-1], '|', m[:1000], end='')\n");
        ASSERT_FALSE(r.raised) << g.arguments << ": " << r.err;
        EXPECT_EQ(r.out.rfind("True True True True |", 0), 0u) << g.arguments << ": " << r.out.substr(0, 1500);
    }
}

INSTANTIATE_TEST_SUITE_P(members, argument_refusal_test, ::testing::Values(
    refused_member{"core_function", "P.get_document(ARGS)"},
    refused_member{"core_constructor", "P.vector(1, 2, ARGS)"},
    refused_member{"core_method", "P.vector().set(ARGS)"},
    refused_member{"core_property_setter", "type(P.vector()).x.fset(P.vector(), ARGS)"},
    refused_member{"core_property_setter_given_another_object", "type(P.vector()).x.fset(P.uv(), ARGS)"},
    refused_member{"vertex_member_after_a_read_only_one", "type(P.vertex()).normal.fset(P.vertex(), ARGS)"},
    refused_member{"vertex_select", "type(P.vertex()).select.fset(P.vertex(), ARGS)"},
    refused_member{"vertex_visibility", "type(P.vertex()).visibility.fset(P.vertex(), ARGS)"},
    refused_member{"vertex_read_only_member", "type(P.vertex()).orgpos.fget(P.vertex(), ARGS)"},
    refused_member{"vertex_repr", "P.vertex().__repr__(ARGS)"},
    refused_member{"edge_repr", "P.edge().__repr__(ARGS)"},
    refused_member{"edge_crease", "type(P.edge()).crease.fget(P.edge(), ARGS)"},
    refused_member{"core_enum_value_getter", "type(P.texture_type(0)).value.fget(P.texture_type(0), ARGS)"},
    refused_member{"mesh_utility_function", "U.box_mesh(ARGS)"},
    refused_member{"window_function", "G.get_menu(ARGS)"},
    refused_member{"window_static_method", "G.list_box.new(host, [], ARGS)"},
    refused_member{"window_method", "host.set_sizer(ARGS)"},
    refused_member{"core_method_given_none_as_self", "P.vector.set(None, ARGS)"},
    refused_member{"core_method_through_its_class", "P.vector.set(ARGS)"},
    refused_member{"core_method_given_a_self_keyword", "P.vector().set(ARGS, self=1)"},
    refused_member{"window_method_given_none_as_self", "type(host).set_sizer(None, ARGS)"},
    refused_member{"window_property_setter", "type(host).shown.fset(host, ARGS)"},
    refused_member{"window_property_setter_given_none_as_self", "type(host).shown.fset(None, ARGS)"},
    refused_member{"core_enum_constructor", "P.texture_type(ARGS)"},
    refused_member{"core_enum_setstate", "P.texture_type.__new__(P.texture_type).__setstate__(ARGS)"},
    refused_member{"core_enum_method", "P.texture_type(0).__int__(ARGS)"},
    refused_member{"core_enum_property_getter", "type(P.texture_type(0)).name.fget(P.texture_type(0), ARGS)"},
    refused_member{"window_enum_constructor", "G.orientation(ARGS)"}),
    [](const ::testing::TestParamInfo<refused_member>& info) { return std::string(info.param.name); });

using enum_refusal_test = gui_script_test;

// An enum's refusal names pybind11's own signatures; the enum's values, int(),
// comparisons, pickling, str, repr, __members__ and docstrings are as before. A
// method bound from a member function and given None as self is refused, not
// called on no object; so is the name or value of anything but the enum's own value.
TEST_F(enum_refusal_test, an_enum_refuses_as_pybind11_named_it_and_works_as_before)
{
    const gui_script_result r = run(std::string(refusal_prelude) + R"(
import pickle
for t in (P.texture_type, G.orientation):
    print(set(getattr(t, n).__doc__ for n in ('__init__', '__setstate__', '__int__', '__repr__', '__eq__')),
          t.name.fget.__doc__, t.value.fget.__doc__, t.name.__doc__, repr(t.value.__doc__))
T = P.texture_type
for call in (lambda: T('x'), lambda: T.__new__(T).__setstate__('x'), lambda: T.bump.__int__(1),
             lambda: G.orientation(1.5), lambda: P.vector.set(None, 1.0, 2.0, 3.0), lambda: T.name.fget(None),
             lambda: T.value.fget(G.orientation.horizontal)):
    print(refusal(call).replace('\n', '|'))
b = T(4)
print(int(b), b == T.bump, b != T.bump, b > T(0), b == 4, str(b), repr(b), b.name, b.value,
      pickle.loads(pickle.dumps(b)) == b, T.__members__['bump'] == b, 'Members:' in T.__doc__, hash(b))
)");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out,
              "{None} None None None ''\n{None} None None None ''\n"
              "__init__(): incompatible constructor arguments. The following argument types are supported:|"
              "    1. pelarn_api.texture_type(value: int)||Invoked with: 'x'\n"
              "__setstate__(): incompatible constructor arguments. The following argument types are supported:|"
              "    1. pelarn_api.texture_type(state: int)||Invoked with: 'x'\n"
              "__int__(): incompatible function arguments. The following argument types are supported:|"
              "    1. (self: pelarn_api.texture_type) -> int||Invoked with: <texture_type.bump: 4>, 1\n"
              "__init__(): incompatible constructor arguments. The following argument types are supported:|"
              "    1. pelarn_gui_api.orientation(value: int)||Invoked with: 1.5\n"
              "set(): incompatible function arguments. The following argument types are supported:|"
              "    1. (self: pelarn_api.vector, arg0: float, arg1: float, arg2: float) -> None||"
              "Invoked with: None, 1.0, 2.0, 3.0\n"
              "name(): incompatible function arguments. The following argument types are supported:|"
              "    1. (self: pelarn_api.texture_type) -> str||Invoked with: None\n"
              "(): incompatible function arguments. The following argument types are supported:|"
              "    1. (self: pelarn_api.texture_type) -> int||Invoked with: <orientation.horizontal: 4>\n"
              "4 True False True False texture_type.bump <texture_type.bump: 4> bump 4 True True True 4\n");
}

using nested_type_error_test = gui_script_test;

// Python code run inside a bound call (an iterable a mesh reads) raises a TypeError of
// its own call: the script gets that message whole, not one quoting the outer call's
// arguments; and a refused argument's repr is asked once.
TEST_F(nested_type_error_test, a_type_error_raised_inside_a_call_reaches_the_script_whole)
{
    const gui_script_result r = run(std::string(refusal_prelude) + R"(
for inner in ('G.get_menu(5)', 'P.vector("x")', 'P.vector(1, 2, "x")'):
    alone = refusal(lambda: eval(inner))
    def values():
        yield eval(inner)
    mesh = P.polygon_mesh.new()
    for outer in (lambda: mesh.set_element_selections(values()), lambda: mesh.edit(vertices=values())):
        nested = refusal(outer)
        print(nested == alone, alone.startswith(('get_menu(', '__init__(')), end=' ')
class counted:
    reprs = 0
    def __repr__(self):
        counted.reprs += 1
        return 'counted'
refusal(lambda: G.get_menu(counted()))
refusal(lambda: P.vector(counted()))
print(counted.reprs, end='')
)");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True True True True True True True True True True True True 2") << r.out;
}


using self_refusal_test = gui_script_test;

// Every property's getter and setter and every method of every class of the three
// modules, given no self, None, a number, a text, a type or an object of another
// class: a short TypeError, never a call on no object (pybind11 would take None as a
// null object for a member function), nor a read of the object as what it is not (the
// methods pybind11 makes for an enum took any object, and its class-level getters
// read theirs as a type). Constructors and operators given a wrong self, and every
// function given an unknown keyword, end no program either. Each call is made in a
// forked child, which makes no call that reaches the toolkit. Found by introspection,
// so a member added later is tried too.
TEST_F(self_refusal_test, every_property_and_method_refuses_a_wrong_self_in_a_child)
{
    const gui_script_result r = run(std::string(refusal_prelude) + bound_member_survey + R"(
tried, wrong = probe_bound_members((P, G, U), call_functions=False)
print(tried > 10000, len(wrong), wrong[:20])
)");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True 0 []\n");
}

using refusal_text_test = gui_script_test;

// The refusal's text, as a script reads it: a call that gives no argument quotes none
// (not the refusal's own stand-in for a missing one); each overload is listed with its
// own signature; an argument whose repr raises is quoted so and leaves no error behind
// (the next argument's repr, Python code, is asked with none pending).
TEST_F(refusal_text_test, the_refusal_quotes_what_was_given_and_lists_each_overload)
{
    const gui_script_result r = run(std::string(refusal_prelude) + R"(
def invoked(call):
    return refusal(call).split('Invoked with: ')[-1]
print(repr(invoked(lambda: G.get_menu())), repr(invoked(lambda: P.vector().set())),
      repr(invoked(lambda: P.vector.set())), repr(invoked(lambda: P.vector.set(self=P.vector()))))
print(refusal(lambda: P.face().vertex_index('x')).split('supported:')[1].split('Invoked')[0].replace('\n', '|'))
class fine:
    def __repr__(self):
        return 'fine'
try:
    P.vector().set(bad_repr(), fine())
except TypeError as e:
    print(e.__context__, e.__cause__, str(e).split('Invoked with: ')[-1])
)");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out,
              "'' 'pelarn.vector(0, 0, 0)' '' 'kwargs: self=pelarn.vector(0, 0, 0)'\n"
              "|    1. (self: pelarn_api.face, i: int) -> int|"
              "    2. (self: pelarn_api.face, i: int, vi: int) -> None||\n"
              "None None pelarn.vector(0, 0, 0), <repr raised Error>, fine\n");
}

// A function behind its refusal reads in help() as the function pybind11 made does:
// its name, signature, docstring, and the kind of object it is a method of.
TEST_F(refusal_text_test, a_function_behind_its_refusal_reads_in_help_as_the_bound_function)
{
    namespace pb = pybind11;
    pb::gil_scoped_acquire gil;
    const pb::module_ pydoc = pb::module_::import("pydoc");
    auto help = [&pydoc](const pb::handle function) {
        return pydoc.attr("render_doc")(function, pb::arg("renderer") = pydoc.attr("plaintext")).cast<std::string>();
    };
    const pb::cpp_function bound([](int x) { return x; }, pb::name("f"), "Returns what it is given.");
    const pb::object front = py::script_function([](int x) { return x; }, pb::name("f"), "Returns what it is given.");
    ASSERT_FALSE(front.is(bound));
    EXPECT_EQ(help(front), help(bound));
    EXPECT_NE(help(front).find("Returns what it is given."), std::string::npos) << help(front);
}

// A name defined again outside a module's definition is refused when it is defined:
// its refusal, added with its first overload, would come before the later ones and
// refuse what they take.
TEST_F(refusal_text_test, a_name_defined_again_outside_a_module_definition_is_refused)
{
    namespace pb = pybind11;
    pb::gil_scoped_acquire gil;
    pb::module_ scratch = pb::module_::import("types").attr("ModuleType")("scratch");
    py::script_def(scratch, "f", [](const std::string& text) { return text; });
    EXPECT_THROW(py::script_def(scratch, "f", [](double number) { return number; }), std::logic_error);
}

// A parameter whose conversion refuses every value and leaves its error pending, as a
// conversion of another library's might.
struct leaves_error {};

} // namespace

} // namespace pelarn::test

namespace pybind11::detail {

template <>
struct type_caster<pelarn::test::leaves_error> {
    PYBIND11_TYPE_CASTER(pelarn::test::leaves_error, const_name("leaves_error"));

    bool load(handle, bool)
    {
        PyErr_SetString(PyExc_ValueError, "left pending");
        return false;
    }
};

} // namespace pybind11::detail

namespace pelarn::test {

namespace {

// The refusal is written with no error pending, whatever a conversion left: the
// argument's repr (Python code) answers as it would anywhere, and the TypeError is
// raised alone.
TEST_F(refusal_text_test, a_conversion_that_leaves_an_error_pending_is_refused_as_any_other)
{
    namespace pb = pybind11;
    pb::gil_scoped_acquire gil;
    pb::dict names;
    names["f"] = py::script_function([](leaves_error) {}, pb::name("f"));
    pb::exec(R"(
class fine:
    def __repr__(self):
        return 'fine'
try:
    f(fine())
    result = 'no refusal'
except TypeError as e:
    result = '%s %s' % (str(e).split('Invoked with: ')[-1], e.__context__)
)",
             names);
    EXPECT_EQ(names["result"].cast<std::string>(), "fine None");
    EXPECT_FALSE(PyErr_Occurred());
}

} // namespace

} // namespace pelarn::test
