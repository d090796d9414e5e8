# Thousands of materials through the window, timed inside the running program: an MQO
# file of $PELARN_MATERIALS_COUNT materials (each on a face of one object of its own
# colour) is imported, the import undone and redone, every material selected and
# deleted one by one in one history group by the script (then the delete undone, redone
# and undone again), the document saved in the native
# format and closed (a new document), and the native document opened and closed
# again, with the "Materials" window in front, as a user who looks at the materials
# has it (Window menu, F6). Every step is timed. Run as an extension script by
# many_materials.sh, which starts the program under a display of its own once for
# each count; the times go to $PELARN_MATERIALS_OUT.
#
# Each step is timed by timed_steps.py: in processor seconds of the whole program from
# the call until the program has handled what the call left (the lists' and views'
# repaints, idle work), with the wall time of the call alone beside it.
import os
import shutil
import tempfile

import pelarn_api as P
import timed_steps

count = int(os.environ['PELARN_MATERIALS_COUNT'])
out_path = os.environ['PELARN_MATERIALS_OUT']
folder = tempfile.mkdtemp()
mqo_path = os.path.join(folder, 'materials.mqo')
native_path = os.path.join(folder, 'materials.pelarn')


def write_mqo(path, n):
    with open(path, 'w') as f:
        f.write('Metasequoia Document\nFormat Text Ver 1.0\n\n')
        f.write('Material %d {\n' % n)
        for i in range(n):
            f.write('\t"m%d" col(%.3f %.3f %.3f 1.000) dif(0.800) spc(%.3f) power(%d)\n'
                    % (i, (i % 7) / 7.0, (i % 11) / 11.0, (i % 13) / 13.0, (i % 5) / 5.0, 5 + i % 40))
        f.write('}\n')
        f.write('Object "faces" {\n\tdepth 0\n\tvertex %d {\n' % (3 * n))
        for i in range(n):
            x = float(i % 100)
            z = float(i // 100)
            f.write('\t\t%.1f 0 %.1f\n\t\t%.1f 0 %.1f\n\t\t%.1f 1 %.1f\n' % (x, z, x + 1, z, x, z))
        f.write('\t}\n\tface %d {\n' % n)
        for i in range(n):
            f.write('\t\t3 V(%d %d %d) M(%d)\n' % (3 * i, 3 * i + 1, 3 * i + 2, i))
        f.write('\t}\n}\nEof\n')


write_mqo(mqo_path, count)
document = P.get_document()


commands = P.get_command_manager()
history = P.get_history()


def select_every_material():
    for m in P.material.all:
        m.select = True


def delete_every_material_in_one_step():
    # As a script deletes a selection: one material at a time, all in one history group.
    history.begin_grouping()
    try:
        for m in P.material.selections:
            m.delete()
    finally:
        history.end_grouping()


steps = [
    ('materials in front', lambda: commands.exec('show_material_list_panel')),
    ('import MQO', lambda: document.import_other_file(mqo_path)),
    ('undo the import', history.undo),
    ('redo the import', history.redo),
    ('select every material', select_every_material),
    ('delete them one by one in one step', delete_every_material_in_one_step),
    ('undo the delete', history.undo),
    ('redo the delete', history.redo),
    ('undo the delete again', history.undo),
    ('save', lambda: document.save(native_path)),
    ('close (new document)', document.init),
    ('open native', lambda: document.load(native_path)),
    ('close the opened', document.init),
]
# The materials each timed step leaves in the list.
timed = {'import MQO': count, 'undo the import': 0, 'redo the import': count, 'select every material': count,
         'delete them one by one in one step': 0, 'undo the delete': count, 'redo the delete': 0, 'save': count,
         'close (new document)': 0, 'open native': count, 'close the opened': 0}


def report(step, cpu, call):
    if step not in timed:
        return None
    found = len(document.materials)
    if found != timed[step]:
        raise RuntimeError('%s: %d materials in the list, not %d' % (step, found, timed[step]))
    return '%d materials, %s: %.2f s processor, call %.2f s wall' % (count, step, cpu, call)


timed_steps.run(steps, out_path, report, finish=lambda: shutil.rmtree(folder, ignore_errors=True))
