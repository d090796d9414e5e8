# Deleting a group of meshes as a user does it, timed inside the running program: for
# each count an MQO file of one object with that many child objects (one triangle
# each, all of one material) is imported, the top object is deleted, the deletion
# undone and redone. Run as an extension script by delete_group.sh, which starts the
# program under a display of its own; the times go to $PELARN_DELETE_GROUP_OUT.
#
# Each step is timed twice: the call itself, and until the program has handled the
# events the call left (the model tree view's repaint, idle work), seen as a timer of
# zero milliseconds firing.
import os
import shutil
import tempfile
import time

import pelarn_api as P
import pelarn_gui_api as G

counts = [int(c) for c in os.environ.get('PELARN_DELETE_GROUP_COUNTS', '2500 5000 10000 20000').split()]
out_path = os.environ['PELARN_DELETE_GROUP_OUT']
folder = tempfile.mkdtemp()


def write_mqo(path, n):
    with open(path, 'w') as f:
        f.write('Metasequoia Document\nFormat Text Ver 1.0\n\n')
        f.write('Material 1 {\n\t"red" col(1.000 0.000 0.000 1.000) dif(0.800)\n}\n')
        for i in range(n + 1):
            f.write('Object "%s" {\n\tdepth %d\n' % ('top' if i == 0 else 'c%d' % i, 0 if i == 0 else 1))
            x = float(i % 1000)
            z = float(i // 1000)
            f.write('\tvertex 3 {\n\t\t%.1f 0 %.1f\n\t\t%.1f 0 %.1f\n\t\t%.1f 1 %.1f\n\t}\n'
                    % (x, z, x + 1, z, x, z))
            f.write('\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\n')
        f.write('Eof\n')


def find_top():
    for m in P.model.root.children:
        if m.name == 'top':
            return m
    raise RuntimeError('no top object')


steps = []
results = []
timer = G.timer.new()
state = {}


def run_next():
    if not steps:
        with open(out_path, 'w') as f:
            f.write('\n'.join(results) + '\n')
        shutil.rmtree(folder, ignore_errors=True)
        os._exit(0)
    name, action = steps.pop(0)
    start = time.perf_counter()
    action()
    state['name'] = name
    state['call'] = time.perf_counter() - start
    state['start'] = start
    timer.start(0, True)


def on_timer():
    if 'name' in state:
        settled = time.perf_counter() - state['start']
        results.append('%s call %.3f s settled %.3f s' % (state['name'], state['call'], settled))
        del state['name']
    run_next()


def plan(n):
    path = os.path.join(folder, 'group%d.mqo' % n)
    write_mqo(path, n)
    history = P.get_history()
    document = P.get_document()
    steps.append(('%d import' % n, lambda: document.import_other_file(path)))
    steps.append(('%d delete' % n, lambda: find_top().delete()))
    steps.append(('%d undo' % n, history.undo))
    steps.append(('%d redo' % n, history.redo))
    steps.append(('%d init' % n, document.init))


for n in counts:
    plan(n)
timer.connect(on_timer)
# After start-up, once the main window is shown.
timer.start(500, True)
