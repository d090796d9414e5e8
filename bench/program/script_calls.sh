#!/bin/sh
# The cost of common script calls (a property read, a setter and a method given
# floats and given ints, a constructor) inside the program, as a script pays it:
# script_calls.py runs inside the program, started under a display of its own, and
# prints each call's nanoseconds (the empty loop's step subtracted):
#   taskset -c 0 bench/program/script_calls.sh build/pelarn
# Two builds compare fairly run in turn on one core, several times each; an int given
# for a float should cost about what the float costs.
set -e
exe=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_dir/bench/program/program_folder.sh"
make_program_folder "$exe" "$source_dir/bench/program/script_calls.py"
HOME="$here/home" LANG=C.UTF-8 PELARN_SCRIPT_CALLS_OUT="$here/times.txt" \
    xvfb-run -a -s "-screen 0 1600x1200x24" "$here/bin/pelarn" > "$here/log.txt" 2>&1 || true
if [ -f "$here/times.txt" ]; then cat "$here/times.txt"; else cat "$here/log.txt"; exit 1; fi
