// A script that lists every function object the scripting modules hold and calls each
// in forked children with arguments no binding takes, so that a call that ends the
// process ends a child, and the survey names the call and the signal.
//
// After it, a script has:
// - `outcome_of(call)`: "refused" (a TypeError in the form of the binding's refusal,
//   under 1,000 characters), "TypeError" (another short one), "long TypeError",
//   "returned", or the name of the exception raised.
// - `survey(calls)`: the outcome of each call, each made in a forked child; a child
//   that dies gives "signal N" (or "exit N") for the call it died in, and the calls
//   after it go on in a new child. (Calls share a child: a fork of the test program
//   takes milliseconds, a thousand of them most of a minute.)
// - `bound_members(modules)`: (label, kind, function, owner) of every module function,
//   static method, method, constructor, operator, and accessor of a property of each
//   class ("accessor", or "class accessor" for a class-level one), in the modules
//   given; the owner is the class or module that holds it.
// - `stranger`, a class no binding takes whose repr is 5,000 characters (a refusal
//   that quoted it whole would be long), and `entries_holder`, a stranger with the
//   attribute an enum's table of values has.
// - `probe_bound_members(modules, call_functions)`: (tried, list of wrong outcomes).
//   Every method and every property accessor given no argument, None, an int, a
//   text, a stranger, an entries_holder, a type, or (a class accessor) a value of its
//   enum, is refused; a constructor given such a self raises a short TypeError; every
//   module function and static method given an unknown keyword of 5,000 characters is
//   refused. With `call_functions`, functions and static methods are also called with
//   each wrong first argument, and need only leave the child alive (they may take
//   None or a number; their effects die with the child). Operators are called with
//   the wrong selves and need only leave the child alive.
#pragma once

namespace pelarn::test {

inline const char* const bound_member_survey = R"survey(
import os

class stranger:
    def __repr__(self):
        return 'stranger ' + 'r' * 4991

class entries_holder(stranger):
    pass
setattr(entries_holder, '__entries', {'x': (1, None)})

def outcome_of(call):
    try:
        call()
    except TypeError as e:
        text = str(e)
        if len(text) >= 1000:
            return 'long TypeError'
        return 'refused' if '(): incompatible ' in text and 'Invoked with: ' in text else 'TypeError'
    except BaseException as e:
        return type(e).__name__
    return 'returned'

def survey(calls):
    outcomes = []
    while len(outcomes) < len(calls):
        start = len(outcomes)
        reader, writer = os.pipe()
        pid = os.fork()
        if pid == 0:
            os.close(reader)
            for call in calls[start:]:
                os.write(writer, (outcome_of(call) + '\n').encode())
            os._exit(0)
        os.close(writer)
        with os.fdopen(reader, 'rb') as f:
            outcomes += f.read().decode().splitlines()
        _, status = os.waitpid(pid, 0)
        if len(outcomes) < len(calls):
            outcomes.append('signal %d' % os.WTERMSIG(status) if os.WIFSIGNALED(status)
                            else 'exit %d' % os.WEXITSTATUS(status))
    return outcomes

OPERATORS = {'__%s%s__' % (prefix, name)
             for name in ('eq ne lt le gt ge add sub mul truediv floordiv mod pow lshift rshift and or xor '
                          'matmul neg pos abs invert').split()
             for prefix in ('', 'i', 'r')}

def bound_members(modules):
    found = []
    for module in modules:
        for name, value in sorted(vars(module).items()):
            label = module.__name__ + '.' + name
            if type(value).__name__ == 'builtin_function_or_method':
                found.append((label, 'function', value, module))
            if not isinstance(value, type) or value.__module__ != module.__name__:
                continue
            for member_name, member in sorted(vars(value).items()):
                member_label = label + '.' + member_name
                kind = type(member).__name__
                if kind == 'instancemethod':
                    found.append((member_label, 'operator' if member_name in OPERATORS else
                                  'constructor' if member_name in ('__init__', '__setstate__') else 'method',
                                  member.__func__, value))
                elif kind == 'staticmethod':
                    found.append((member_label, 'function', member.__func__, value))
                elif kind == 'builtin_function_or_method':
                    found.append((member_label, 'function', member, value))
                elif isinstance(member, property):
                    for accessor in ('fget', 'fset'):
                        if getattr(member, accessor) is not None:
                            found.append((member_label + '.' + accessor,
                                          'accessor' if type(member) is property else 'class accessor',
                                          getattr(member, accessor), value))
    return found

WRONG_SELVES = [('()', ()), ('(None)', (None,)), ('(0)', (0,)), ("('99999')", ('99999',)),
                ('(stranger())', (stranger(),)), ('(entries_holder())', (entries_holder(),)), ('(int)', (int,)),
                ('(entries_holder)', (entries_holder,))]

def probe_bound_members(modules, call_functions):
    calls, expected, labels = [], [], []
    def add(label, call, accepted):
        labels.append(label)
        calls.append(call)
        expected.append(accepted)
    for label, kind, function, owner in bound_members(modules):
        if kind == 'function':
            add(label + '(**{long keyword})', lambda f=function: f(**{'k' * 5000: 1}), ('refused',))
            for shown, given in WRONG_SELVES[1:] if call_functions else ():
                add(label + shown, lambda f=function, a=given: f(*a), None)
            continue
        selves = list(WRONG_SELVES)
        if kind == 'class accessor' and hasattr(owner, '__members__'):
            selves += [('(a value of the enum)', (value,)) for value in owner.__members__.values()][:1]
        if kind == 'operator':
            selves += [('(None, None)', (None, None)), ('(stranger(), 1)', (stranger(), 1))]
        accepted = {'method': ('refused',), 'accessor': ('refused',), 'class accessor': ('refused',),
                    'constructor': ('refused', 'TypeError'), 'operator': None}[kind]
        for shown, given in selves:
            add(label + shown, lambda f=function, a=given: f(*a), accepted)
    outcomes = survey(calls)
    wrong = ['%s: %s' % (label, outcome) for label, outcome, accepted in zip(labels, outcomes, expected)
             if outcome.startswith(('signal', 'exit')) or (accepted is not None and outcome not in accepted)]
    return len(calls), wrong
)survey";

} // namespace pelarn::test
