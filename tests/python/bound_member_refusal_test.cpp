// What every bound name does with arguments it does not take, each call made in a
// forked child so that a call that would end the program ends the child and names
// itself: a method or property accessor refuses a wrong first argument (none at all,
// None, a number, a text, an object of another class, a type) with a short TypeError;
// an enum's class-level getters refuse anything but the enum's class, where they read
// their argument as a type; an enum's internals refuse another object as self, and
// its ordering and bitwise operators answer NotImplemented to an operand they cannot
// read as an integer, so that Python asks the other operand; a refusal stays short
// whatever the count of arguments.
#include <gtest/gtest.h>

#include <string>

#include "python/bound_member_survey.h"
#include "python/script_test.h"

namespace pelarn::test {
namespace {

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
        for shown, given in wrong[:1] + wrong[2:6] + [('1.5', 1.5)]:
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
// docstring, members, name and value through the class and through a value.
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
print('Members:' in J.__doc__, J.__doc__ == r.__doc__, list(J.__members__), J.__members__ == r.__members__)
class subclass(J):
    pass
print(list(subclass.__members__))
for call in ('T.bump < 1', 'J.rotate_scale < 1.5', "J.rotate_scale < '99999'", "J.rotate_scale | 'x'"):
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
              "True True ['translate', 'rotate_scale', 'rotate_translate'] True\n"
              "['translate', 'rotate_scale', 'rotate_translate']\n"
              "'<' not supported between instances of 'pelarn_api.texture_type' and 'int'\n"
              "'<' not supported between instances of 'pelarn_api.joint_pos_setting_type' and 'float'\n"
              "'<' not supported between instances of 'pelarn_api.joint_pos_setting_type' and 'str'\n"
              "unsupported operand type(s) for |: 'pelarn_api.joint_pos_setting_type' and 'str'\n");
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

} // namespace
} // namespace pelarn::test
