# Opening, emptying and closing a document of many models at its root, as a user does
# it, timed inside the running program; the closing of the window itself is timed by
# close_root_models.sh, which runs this as an extension script under a display of its
# own. Each step is timed until the program has handled the events it left (the views'
# and the model tree's repaints, idle work): the toolkit fires a timer of no delay
# before the repaints it owes, so the step waits for a timer of a tenth of a second,
# which fires when the repaints are done if they take longer, and the tenth is taken
# off again (a step that settles sooner shows as its call alone). The steps: the
# document opened, File > New, the document opened again, another
# (one-model) document opened over it, and the document opened once more. Then the
# times go to $PELARN_CLOSE_OUT and the file $PELARN_CLOSE_READY tells the driver that
# the window may be closed.
import os
import time

import pelarn_api as P
import pelarn_gui_api as G

document_path = os.environ['PELARN_CLOSE_DOCUMENT']
other_path = os.environ['PELARN_CLOSE_OTHER']
out_path = os.environ['PELARN_CLOSE_OUT']
ready_path = os.environ['PELARN_CLOSE_READY']

document = P.get_document()
steps = [
    ('opened', lambda: document.load(document_path)),
    ('new document', document.init),
    ('opened again', lambda: document.load(document_path)),
    ('another opened over it', lambda: document.load(other_path)),
    ('opened once more', lambda: document.load(document_path)),
]
settle_ms = 100
results = []
timer = G.timer.new()
state = {}


def run_next():
    if not steps:
        with open(out_path, 'w') as f:
            f.write('\n'.join(results) + '\n')
        open(ready_path, 'w').close()
        return
    name, action = steps.pop(0)
    state['name'] = name
    state['start'] = time.perf_counter()
    action()
    state['call'] = time.perf_counter() - state['start']
    timer.start(settle_ms, True)


def on_timer():
    if 'name' in state:
        settled = max(state['call'], time.perf_counter() - state['start'] - settle_ms / 1000.0)
        results.append('%s %.2f s' % (state['name'], settled))
        del state['name']
    run_next()


timer.connect(on_timer)
# After start-up, once the main window is shown.
timer.start(500, True)
