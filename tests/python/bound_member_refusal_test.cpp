// What every bound name does with arguments it does not take, each call made in a
// forked child so that a call that would end the program ends the child and names
// itself: a method or property accessor refuses a wrong first argument (none at all,
// None, a number, a text, an object of another class, a type) with a short TypeError;
// an enum's class-level getters refuse anything but the enum's class, where they read
// their argument as a type; an enum's internals refuse another object as self, and
// its ordering and bitwise operators answer NotImplemented to an operand they cannot
// read as an integer, so that Python asks the other operand; no operator hides the
// other operand's reflected one; a refusal stays short whatever the count of
// arguments; the function in front of each bound one keeps no reference per call.
#include <gtest/gtest.h>

#include <string>

#include "python/bound_member_survey.h"
#include "python/script_binding.h"
#include "python/script_test.h"

namespace pelarn::test {
namespace {

namespace pb = pybind11;

using bound_member_refusal_test = script_test;

const std::string survey_prelude = std::string("import pelarn_api as P, pelarn_mesh_util_api as U\n") + bound_member_survey;

// Every function object of the two modules the program has without windows (the test
// program's own functions among them), found by introspection, so that a name added
// later is tried too.
TEST_F(bound_member_refusal_test, every_bound_member_refuses_a_wrong_first_argument_and_none_ends_the_program)
{
    const script_result r = run(survey_prelude + R"(
tried, wrong = probe_bound_members((P, U), call_functions=True)
print(tried > 5000, len(wrong), wrong[:20])
)");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True 0 []\n");
}

// Each enum's two class-level getters and each of its internals, given each wrong
// argument, and each of its ordering and bitwise operators with each operand it
// cannot read as an integer on either side: a TypeError, each call in a child of its
// own. Before, a value or an object with the enum's table of values given to
// __doc__'s getter was read as a type (SIGSEGV), None gave AttributeError, a text
// given to __hash__ ValueError, and `value < '99999'` compared the text's digits.
TEST_F(bound_member_refusal_test, an_enums_getters_and_internals_refuse_a_wrong_argument)
{
    const script_result r = run(survey_prelude + R"(
remade = {'__%s%s__' % (r, name) for name in ('lt', 'le', 'gt', 'ge', 'and', 'or', 'xor') for r in ('', 'r')}
enums = [e for _, e in sorted(vars(P).items()) if isinstance(e, type) and hasattr(e, '__members__')]
other = P.texture_type.bump
calls, labels = [], []
for e in enums:
    value = list(e.__members__.values())[0]
    try:
        takes_ints = value < 1 or True
    except TypeError:
        takes_ints = False
    wrong = [('value', value), ('None', None), ('0', 0), ("'x'", 'x'), ('entries_holder()', entries_holder()),
             ('entries_holder', entries_holder), ('int', int),
             ('another enum', P.texture_type if e is P.mesh_mirror_dir else P.mesh_mirror_dir)]
    for getter in ('__doc__', '__members__'):
        for shown, given in wrong:
            labels.append('%s.%s.fget(%s)' % (e.__name__, getter, shown))
            calls.append(lambda f=vars(e)[getter].fget, a=given: f(a))
    wrong = [('None', None), ('0', 0), ("'99999'", '99999'), ("'x'", 'x'), ('entries_holder()', entries_holder()),
             ('int', int), ('another value', other if e is not P.texture_type else P.mesh_mirror_dir.x)]
    for name, member in sorted(vars(e).items()):
        function = member.__func__ if type(member).__name__ == 'instancemethod' else getattr(member, 'fget', None)
        if function is None or name in remade or name in ('__init__', '__setstate__'):
            continue
        for shown, given in wrong:
            labels.append('%s.%s(%s)' % (e.__name__, name, shown))
            calls.append(lambda f=function, a=given: f(a))
    operators = {'__lt__': '<', '__le__': '<=', '__gt__': '>', '__ge__': '>=', '__and__': '&', '__or__': '|',
                 '__xor__': '^'}
    for name, symbol in sorted(operators.items()):
        if name not in vars(e):
            continue
        # A float is ordered as a number against an enum whose values mix with ints.
        floats = [('1.5', 1.5)] if symbol in '&|^' or not takes_ints else []
        for shown, given in wrong[:1] + wrong[2:6] + floats:
            for expression in ('value %s given' % symbol, 'given %s value' % symbol):
                labels.append('%s: %s with %s' % (e.__name__, expression, shown))
                calls.append(lambda x=expression, v=value, g=given: eval(x, {'value': v, 'given': g}))
outcomes = survey(calls)
print(len(enums), len(calls) > 500, [l + ': ' + o for l, o in zip(labels, outcomes) if 'TypeError' not in o and o != 'refused'])
print(sorted({o for l, o in zip(labels, outcomes) if '(' in l.split(':')[0]}))
)");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "7 True []\n['refused']\n");
}

// What worked before still does: an enum's values mix with ints (and with another
// enum's values) where pybind11's let them, compare with each other, read their
// docstring, members, name and value through the class and through a value, and
// help() shows the enum's page.
TEST_F(bound_member_refusal_test, an_enums_values_mix_with_ints_as_before)
{
    const script_result r = run(R"(
import pelarn_api as P
J, T = P.joint_pos_setting_type, P.texture_type
r = J.rotate_scale
print(r < 2, 2 > r, r <= 1, r >= J.translate, r > J.rotate_translate, r | 2, 2 | r, r & 3, 3 & r, r ^ 1, 1 ^ r, ~r,
      r == 1, r != 1, True & r, r < T.bump, J.translate < True)
b = T.bump
print(b > T(0), b <= T.bump, b == 4, b != T.bump, hash(b), str(b), repr(b), b.name, b.value, int(b))
import pydoc
page = pydoc.render_doc(J, renderer=pydoc.plaintext)
print('Members:' in J.__doc__, J.__doc__ == r.__doc__, list(J.__members__), J.__members__ == r.__members__,
      '__members__' in page and 'rotate_scale' in page)
class subclass(J):
    pass
print(list(subclass.__members__))
print(r < 1.5, 1.5 > r, r >= 1.5, r <= 1.0, r > 0.5, 0.99 < r)
for call in ('T.bump < 1', 'T.bump < 1.5', 'J.rotate_scale | 1.5', "J.rotate_scale < '99999'", "J.rotate_scale | 'x'"):
    try:
        eval(call)
        print('no refusal')
    except TypeError as e:
        print(e)
)");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out,
              "True True True True False 3 3 1 1 0 0 -2 True False 1 True True\n"
              "True True False False 4 texture_type.bump <texture_type.bump: 4> bump 4 4\n"
              "True True ['translate', 'rotate_scale', 'rotate_translate'] True True\n"
              "['translate', 'rotate_scale', 'rotate_translate']\n"
              "True True False True True True\n"
              "'<' not supported between instances of 'pelarn_api.texture_type' and 'int'\n"
              "'<' not supported between instances of 'pelarn_api.texture_type' and 'float'\n"
              "unsupported operand type(s) for |: 'pelarn_api.joint_pos_setting_type' and 'float'\n"
              "'<' not supported between instances of 'pelarn_api.joint_pos_setting_type' and 'str'\n"
              "unsupported operand type(s) for |: 'pelarn_api.joint_pos_setting_type' and 'str'\n");
}

// Every operator of every class whose values a script can make, with an operand on
// the right that defines every reflected operator: Python asks that operand, since
// the operator answered NotImplemented (not a refusal of its own); and an int on the
// left of a class's own reflected operator.
TEST_F(bound_member_refusal_test, an_operand_an_operator_does_not_take_is_asked_for_its_reflected_operator)
{
    const script_result r = run(survey_prelude + R"(
import operator
class probe:
    pass
reflected = {'add': 'radd', 'sub': 'rsub', 'mul': 'rmul', 'truediv': 'rtruediv', 'floordiv': 'rfloordiv',
             'mod': 'rmod', 'pow': 'rpow', 'and': 'rand', 'or': 'ror', 'xor': 'rxor', 'lshift': 'rlshift',
             'rshift': 'rrshift', 'matmul': 'rmatmul', 'lt': 'gt', 'le': 'ge', 'gt': 'lt', 'ge': 'le', 'eq': 'eq',
             'ne': 'ne'}
for name in set(reflected.values()):
    setattr(probe, '__%s__' % name, lambda self, other, name=name: 'probe ' + name)
def operator_function(name):
    return getattr(operator, name + '_' if name in ('and', 'or') else name)
checked, wrong = 0, []
for class_name, cls in sorted(vars(P).items()):
    if not isinstance(cls, type):
        continue
    if hasattr(cls, '__members__'):
        make = lambda value=list(cls.__members__.values())[0]: value
    else:
        try:
            cls()
        except Exception:
            continue
        make = cls
    for name in sorted(vars(cls)):
        op = name.strip('_')
        if not name.startswith('__'):
            continue
        if op in reflected:
            plain, function = op, operator_function(op)
        elif op[0] == 'i' and op[1:] in reflected:
            plain, function = op[1:], getattr(operator, op)
        elif op[0] == 'r' and op[1:] in reflected:
            checked += 1
            try:
                operator_function(op[1:])(2, make())
            except Exception as e:
                wrong.append('2 %s %s: %r' % (op[1:], class_name, e))
            continue
        else:
            continue
        if hasattr(cls, '__members__') and op in ('eq', 'ne'):
            continue  # an enum's equality is pybind11's: a value equals what its integer equals
        checked += 1
        answer = function(make(), probe())
        if answer != 'probe ' + reflected[plain]:
            wrong.append('%s.%s: %r' % (class_name, name, answer))
print(checked > 40, wrong)
print(2 * P.vector(1, 2, 3), 2 * P.color(1, 0, 0), 1 | P.joint_pos_setting_type.rotate_scale)
)");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True []\n(2, 4, 6) (2, 0, 0) 1\n");
}

// A refused call quotes its first few arguments and keywords and counts the rest: a
// hundred thousand of either gives a few lines, where each was quoted before (10^5
// arguments made 689,128 characters, 10^5 keywords to box_mesh 2.1 MB).
TEST_F(bound_member_refusal_test, a_refusal_of_many_arguments_counts_those_it_does_not_quote)
{
    const script_result r = run(survey_prelude + R"(
many = 10 ** 5
for call in (lambda: P.get_document(*range(many)), lambda: P.vector(*range(many)),
             lambda: P.vector().set(*['x' * 100] * many), lambda: U.box_mesh(**{'k%d' % i: i for i in range(many)}),
             lambda: U.box_mesh(*range(many), **{'k%d' % i: i for i in range(many)}),
             lambda: P.vector().set(1, 2, 3, 4, 5, 6, 7, 8)):
    try:
        call()
    except TypeError as e:
        text = str(e)
        print(len(text) < 2000, text.split('Invoked with: ')[-1])
)");
    ASSERT_FALSE(r.raised) << r.err;
    const std::string x40 = "'" + std::string(39, 'x') + "...";
    EXPECT_EQ(r.out, "True 0, 1, 2, 3, 4, 5, 6, 7 and 99992 more\n"
                     "True 0, 1, 2, 3, 4, 5, 6, 7 and 99992 more\n"
                     "True pelarn.vector(0, 0, 0), " + x40 + ", " + x40 + ", " + x40 + ", " + x40 + ", " + x40 +
                     ", " + x40 + ", " + x40 + " and 99993 more\n"
                     "True kwargs: k0=0, k1=1, k2=2, k3=3, k4=4, k5=5, k6=6, k7=7 and 99992 more\n"
                     "True 0, 1, 2, 3, 4, 5, 6, 7 and 99992 more; kwargs: k0=0, k1=1, k2=2, k3=3, k4=4, k5=5, k6=6, "
                     "k7=7 and 99992 more\n"
                     "True pelarn.vector(0, 0, 0), 1, 2, 3, 4, 5, 6, 7 and 1 more\n");
}

// A name that a later module's definition defines again in the same scope is put
// behind the refusal when that definition finishes, as a new name is: a call no
// overload takes quotes an excerpt of its argument, not pybind11's whole repr.
TEST_F(bound_member_refusal_test, a_name_defined_again_in_a_later_module_definition_refuses_as_every_other)
{
    py::python_interpreter::instance().start();
    pb::gil_scoped_acquire gil;
    pb::module_ scratch = pb::module_::import("types").attr("ModuleType")("scratch");
    for (int definition = 0; definition < 2; ++definition) {
        py::script_binding_detail::module_definition module;
        py::script_def(scratch, "f", [](int x) { return x; });
        module.finish();
        try {
            scratch.attr("f")(std::string(5000, 'x'));
            ADD_FAILURE() << "no refusal";
        } catch (const pb::error_already_set& e) {
            EXPECT_TRUE(e.matches(PyExc_TypeError));
            EXPECT_LT(std::string(e.what()).size(), 1000u) << definition;
        }
        EXPECT_EQ(scratch.attr("f")(7).cast<int>(), 7);
    }
}

// The function in front of a bound one holds one reference to it, takes none per call
// (accepted, refused, or refused before the call for want of a self), leaves none on
// what it was given or on NotImplemented, and gives its reference back when it goes.
TEST_F(bound_member_refusal_test, the_function_in_front_keeps_no_reference_per_call_and_lets_go_when_it_goes)
{
    py::python_interpreter::instance().start();
    pb::gil_scoped_acquire gil;
    const pb::handle int_type(reinterpret_cast<PyObject*>(&PyLong_Type));
    const pb::cpp_function function([](int x) { return x + 1; }, pb::name("f"));
    const pb::cpp_function method([](pb::int_ self, int x) { return self.cast<int>() + x; }, pb::name("m"),
                                  pb::is_method(int_type));
    const pb::object argument = pb::str("an argument");
    const pb::object not_implemented = pb::reinterpret_borrow<pb::object>(Py_NotImplemented);
    for (const pb::cpp_function& made : {function, method}) {
        // A method pybind11 makes is an instance method around the function.
        const pb::handle bound = pb::detail::get_function(made);
        const Py_ssize_t bound_before = Py_REFCNT(bound.ptr());
        const Py_ssize_t argument_before = Py_REFCNT(argument.ptr());
        const Py_ssize_t not_implemented_before = Py_REFCNT(not_implemented.ptr());
        {
            const pb::object front = py::script_binding_detail::refusing(made);
            ASSERT_FALSE(front.is(made));
            EXPECT_EQ(Py_REFCNT(bound.ptr()), bound_before + 1);
            const bool is_method = made.is(method);
            int refused = 0;
            for (int i = 0; i < 1000; ++i) {
                EXPECT_EQ((is_method ? front(1, 3) : front(3)).cast<int>(), 4);
                for (const pb::object& call : {pb::make_tuple(argument), pb::make_tuple(argument, argument),
                                               pb::make_tuple()}) {
                    try {
                        front(*call);
                    } catch (const pb::error_already_set& e) {
                        refused += e.matches(PyExc_TypeError) ? 1 : 0;
                    }
                }
            }
            EXPECT_EQ(refused, 3000);
            EXPECT_EQ(Py_REFCNT(bound.ptr()), bound_before + 1);
            EXPECT_EQ(Py_REFCNT(argument.ptr()), argument_before);
            EXPECT_EQ(Py_REFCNT(not_implemented.ptr()), not_implemented_before);
        }
        EXPECT_EQ(Py_REFCNT(bound.ptr()), bound_before);
    }
}

} // namespace
} // namespace pelarn::test
