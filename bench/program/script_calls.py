# The cost of the script calls python_call_bench times, timed inside the running
# program: once the main window is shown, each call runs in a loop of `calls` steps,
# the kinds taken in turn for `rounds` rounds, and each kind's median time of a step,
# less the median of the empty loop's, goes to $PELARN_SCRIPT_CALLS_OUT as
# "<call>: <ns> ns". Run as an extension script by script_calls.sh.
import os
import statistics
import time

import pelarn_api as P
import timed_steps

out_path = os.environ['PELARN_SCRIPT_CALLS_OUT']
calls = 100000
rounds = int(os.environ.get('PELARN_SCRIPT_CALLS_ROUNDS', '9'))
bodies = ['pass', 'v.x', 'v.length', 'v.x = 1.0', 'v.x = 1', 'v.set(1.0, 2.0, 3.0)', 'v.set(1, 2, 3)',
          'h.grouping', 'root.name', 'curve.value(0.0)', 'curve.value(0)', 'P.vector(1.0, 2.0, 3.0)']
names = {'v': P.vector(1, 2, 3), 'h': P.get_history(), 'root': P.model.root, 'curve': P.tone_curve(), 'P': P,
         'r': range(calls)}
loops = {body: compile('for _ in r:\n    %s\n' % body, '<%s>' % body, 'exec') for body in bodies}
lines = []


def time_calls():
    seconds = {body: [] for body in bodies}
    for _ in range(rounds):
        for body in bodies:
            start = time.perf_counter()
            exec(loops[body], names)
            seconds[body].append(time.perf_counter() - start)
    empty = statistics.median(seconds['pass'])
    for body in bodies[1:]:
        lines.append('%s: %.1f ns' % (body, (statistics.median(seconds[body]) - empty) / calls * 1e9))


def report(step, cpu, call):
    return '\n'.join(lines)


timed_steps.run([('calls', time_calls)], out_path, report)
