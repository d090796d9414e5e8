# Single and bulk steps on many objects in the Models panel, timed inside the running
# program: a native document of $PELARN_OBJECTS_COUNT one-triangle meshes at the root
# (what an OBJ file of that many objects becomes, imported and saved; written by
# many_objects.sh) is opened, one object is selected, renamed, deleted and the delete
# undone; then every object is selected, all are deleted, and the delete undone and
# redone. Run as an extension script by many_objects.sh, which starts the program
# under a display of its own once for each count; the times go to
# $PELARN_OBJECTS_OUT. With $PELARN_OBJECTS_TOOL set to a command name (e.g.
# "start_rotation_editor"), that command runs right after the open, so the steps run
# with that tool current.
#
# The steps go through what the panel's clicks and menus call: the `select` and
# `name` properties the row click and the rename dialog set, the "model_delete"
# command of the panel's Delete, the history's undo and redo. Selecting every object
# walks the root's children from the script, as a Shift+click on the last row walks
# them in the panel; the walk alone, reading each object without selecting it, is
# timed as a step of its own, to tell the script's share from the program's.
#
# Each step is timed by timed_steps.py: in processor seconds of the whole program from
# the call until the program has handled what the call left (the Models panel's and
# the views' repaints, idle work), with the wall time of the call alone beside it.
import os

import pelarn_api as P
import timed_steps

count = int(os.environ['PELARN_OBJECTS_COUNT'])
out_path = os.environ['PELARN_OBJECTS_OUT']
document_path = os.environ['PELARN_OBJECTS_DOCUMENT']
tool_command = os.environ.get('PELARN_OBJECTS_TOOL', '')

document = P.get_document()
commands = P.get_command_manager()
history = P.get_history()
root = P.model.root
state = {}


def first_object():
    return root.first_child


def walk(select):
    m = root.first_child
    while m is not None:
        if select:
            m.select = True
        else:
            m.visible
        m = m.next_sibling


def select_one():
    state['one'] = first_object()
    state['one'].select = True


def rename_one():
    state['one'].name = 'renamed'


def selected_name():
    first = P.model.first_selection
    return first.name if first is not None else None


steps = [
    ('open', lambda: document.load(document_path)),
] + ([('start the tool', lambda: commands.exec(tool_command))] if tool_command else []) + [
    ('select one', select_one),
    ('rename one', rename_one),
    ('delete one', lambda: commands.exec('model_delete')),
    ('undo the delete of one', history.undo),
    ('walk every object (script alone)', lambda: walk(False)),
    ('select every object', lambda: walk(True)),
    ('delete all', lambda: commands.exec('model_delete')),
    ('undo the delete of all', history.undo),
    ('redo the delete of all', history.redo),
]
# What each step leaves: the root's children and the first selected object's name.
expected = {
    'open': (count, None),
    'start the tool': (count, None),
    'select one': (count, 'o0'),
    'rename one': (count, 'renamed'),
    'delete one': (count - 1, None),
    'undo the delete of one': (count, 'renamed'),
    'walk every object (script alone)': (count, 'renamed'),
    'select every object': (count, 'renamed'),
    'delete all': (0, None),
    'undo the delete of all': (count, 'renamed'),
    'redo the delete of all': (0, None),
}


def report(step, cpu, call):
    found = (root.child_count, selected_name())
    if found != expected[step]:
        raise RuntimeError('%s: %r (objects, first selected), not %r' % (step, found, expected[step]))
    return '%d objects, %s: %.2f s processor, call %.2f s wall' % (count, step, cpu, call)


timed_steps.run(steps, out_path, report, finish=state.clear)
