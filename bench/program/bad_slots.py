# MQO files of many bad slots imported in the window, timed inside the running program
# with the log window's work: a file of $PELARN_SLOTS_COUNT triangles whose every
# "COL(1.0 1.0 1.0)" holds no whole numbers, the same file with "COL(1 1 1)", and one
# object line of that many items "facet x" against "facet 30". Each import is timed
# in processor seconds of the whole program until it is quiet again (it has handled
# what the import left: the log's layout of its warnings, the views' repaints), then
# the document is closed. The warning lines each import gave are counted on standard
# error, which holds every line the log shows, each after "warning: ". Run by bad_slots.sh, which starts the
# program under a display of its own once for each count; the results go to
# $PELARN_SLOTS_OUT.
import os
import shutil
import tempfile
import time

import pelarn_api as P
import pelarn_gui_api as G

count = int(os.environ['PELARN_SLOTS_COUNT'])
out_path = os.environ['PELARN_SLOTS_OUT']
log_path = os.environ['PELARN_SLOTS_LOG']
folder = tempfile.mkdtemp()
document = P.get_document()
history = P.get_history()


def write_faces(path, n, color):
    with open(path, 'w') as f:
        f.write('Metasequoia Document\nFormat Text Ver 1.0\n\nObject "o" {\n\tvertex 3 {\n'
                '\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface %d {\n' % n)
        f.write(('\t\t3 V(0 1 2) %s\n' % color) * n)
        f.write('\t}\n}\nEof\n')


def write_facets(path, n, value):
    with open(path, 'w') as f:
        f.write('Metasequoia Document\nFormat Text Ver 1.0\n\nObject "o" {\n\t')
        f.write(('facet %s ' % value) * n)
        f.write('\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n}\nEof\n')


files = {}
for name, write, value in (('faces bad COL', write_faces, 'COL(1.0 1.0 1.0)'),
                           ('faces good COL', write_faces, 'COL(1 1 1)'),
                           ('line of bad facets', write_facets, 'x'),
                           ('line of good facets', write_facets, '30')):
    files[name] = os.path.join(folder, name.replace(' ', '_') + '.mqo')
    write(files[name], count, value)


settle_ms = 100
# A tick of the settle timer that used less processor time than this finds the
# program quiet: the log has laid out its warnings and the views have repainted.
quiet_seconds = 0.005


def warning_lines():
    # The lines standard error holds so far: every warning line starts "warning: ".
    with open(log_path, errors='replace') as f:
        return sum(1 for line in f if line.startswith('warning: '))


def run(names):
    """Imports each file, waits until the program is quiet again (the log's work on
    the warnings is done in idle time, after the call, and may take longer than one
    settle of timed_steps), gives its processor seconds and warning lines, and
    closes the document before the next."""
    names = list(names)
    results = []
    timer = G.timer.new()
    state = {'lines': 0}

    def start_next():
        if not names:
            with open(out_path, 'w') as f:
                f.write('\n'.join(results) + '\n')
            shutil.rmtree(folder, ignore_errors=True)
            os._exit(0)
        state['name'] = names.pop(0)
        state['start'] = state['tick'] = time.process_time()
        wall = time.perf_counter()
        document.import_other_file(files[state['name']])
        state['call'] = time.perf_counter() - wall
        timer.start(settle_ms, True)

    def on_timer():
        now = time.process_time()
        if 'name' not in state:
            start_next()
            return
        if now - state['tick'] > quiet_seconds:
            state['tick'] = now
            timer.start(settle_ms, True)
            return
        lines = warning_lines()
        said, state['lines'] = lines - state['lines'], lines
        results.append('%d items, %s: %.2f s processor, call %.2f s wall, %d warning lines' % (
            count, state['name'], state['tick'] - state['start'], state['call'], said))
        del state['name']
        document.init()
        history.clear()
        timer.start(settle_ms, True)

    timer.connect(on_timer)
    # After start-up, once the main window is shown.
    timer.start(500, True)


run(files)
