# A script names a mesh with megabytes and the Models panel shows it, timed inside the
# running program by the benchmarks' step runner (timed_steps.py): a native document
# of one one-triangle mesh (written by long_names.sh) is opened and the mesh
# selected, so that the model panel's name field shows the name too; then the mesh is
# named with 2 MB and with 15 MB of characters without a blank, and each rename is
# undone. Run as an extension script by long_names.sh; the times go to
# $PELARN_LONG_NAMES_OUT.
import os

import pelarn_api as P
import timed_steps

out_path = os.environ['PELARN_LONG_NAMES_OUT']
document_path = os.environ['PELARN_LONG_NAMES_DOCUMENT']

document = P.get_document()
history = P.get_history()
root = P.model.root
names = {'2 MB': 'two ' + 'n' * 2000000, '15 MB': 'fifteen ' + 'n' * 15000000}


def select_mesh():
    root.first_child.select = True


def name_mesh(size):
    def run():
        root.first_child.name = names[size]
    return run


steps = [
    ('open', lambda: document.load(document_path)),
    ('select the mesh', select_mesh),
    ('name it with 2 MB', name_mesh('2 MB')),
    ('undo the 2 MB name', history.undo),
    ('name it with 15 MB', name_mesh('15 MB')),
    ('undo the 15 MB name', history.undo),
]
# The mesh's name after each step: the document keeps every byte.
expected = {
    'open': 'o0',
    'select the mesh': 'o0',
    'name it with 2 MB': names['2 MB'],
    'undo the 2 MB name': 'o0',
    'name it with 15 MB': names['15 MB'],
    'undo the 15 MB name': 'o0',
}


def report(step, cpu, call):
    found = root.first_child.name
    if found != expected[step]:
        raise RuntimeError('%s: a name of %d characters, not %d' % (step, len(found), len(expected[step])))
    return '%s: %.2f s processor, call %.2f s wall' % (step, cpu, call)


timed_steps.run(steps, out_path, report, finish=names.clear)
