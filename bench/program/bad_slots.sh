#!/bin/sh
# Importing MQO files of many bad slots in the window, as a user does it: bad_slots.py
# runs inside the program, started afresh under a display of its own for each count,
# and prints the processor seconds of each import (with the log's work on its
# warnings) and the warning lines it gave, for a file of that many bad items and the
# same file with good ones, then how much longer the largest count took than the
# smallest, step by step:
#   bench/program/bad_slots.sh build/pelarn [counts]
# e.g. taskset -c 0 bench/program/bad_slots.sh build/pelarn "2000 20000" (the default;
# the bad files should take at most a few times the good ones, and say a few lines).
set -e
exe=$(readlink -f "$1")
counts=${2:-"2000 20000"}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_dir/bench/program/program_folder.sh"
make_program_folder "$exe" "$source_dir/bench/program/bad_slots.py"
for n in $counts; do
    rm -f "$here/times.txt"
    HOME="$here/home" LANG=C.UTF-8 PELARN_SLOTS_COUNT="$n" PELARN_SLOTS_OUT="$here/times.txt" \
        PELARN_SLOTS_LOG="$here/log.txt" \
        xvfb-run -a -s "-screen 0 1600x1200x24" "$here/bin/pelarn" > "$here/log.txt" 2>&1 || true
    if [ -f "$here/times.txt" ]; then cat "$here/times.txt"; else tail -20 "$here/log.txt"; exit 1; fi
    cat "$here/times.txt" >> "$here/all.txt"
done
print_ratios items "$here/all.txt"
