# The step runner of the program benchmarks that run inside the program as extension
# scripts (make_program_folder puts this module where they import it from). Each step
# is timed in processor seconds of the whole program (every thread) from the call
# until the program has handled what the call left (the panels' and views' repaints,
# idle work): a timer of a tenth of a second fires after the events the toolkit owes,
# and waiting for it costs no processor time. The wall time of the call alone is
# given beside it.
import os
import time

import pelarn_gui_api as G

settle_ms = 100


def run(steps, out_path, report, finish=None):
    """Runs `steps`, a list of (name, action) pairs, one after another once the main
    window is shown. After each, `report(name, processor_seconds, call_seconds)` checks
    what the step left (raising where it is wrong) and gives its line of results, or
    None for a step that is not timed. At the end the lines go to `out_path`,
    `finish()` runs and the program ends."""
    steps = list(steps)
    results = []
    timer = G.timer.new()
    state = {}

    def run_next():
        if not steps:
            with open(out_path, 'w') as f:
                f.write('\n'.join(results) + '\n')
            if finish is not None:
                finish()
            os._exit(0)
        name, action = steps.pop(0)
        state['name'] = name
        state['cpu'] = time.process_time()
        start = time.perf_counter()
        action()
        state['call'] = time.perf_counter() - start
        timer.start(settle_ms, True)

    def on_timer():
        if 'name' in state:
            cpu = time.process_time() - state['cpu']
            line = report(state['name'], cpu, state['call'])
            if line is not None:
                results.append(line)
            del state['name']
        run_next()

    timer.connect(on_timer)
    # After start-up, once the main window is shown.
    timer.start(500, True)
