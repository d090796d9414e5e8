#!/bin/sh
# Importing an MQO file of many materials, undoing and redoing the import, saving,
# closing, and opening the same materials as a native document in the window, as a
# user does it: many_materials.py runs inside the program, started afresh under a
# display of its own for each count, and prints the processor seconds of each step,
# then how much longer the largest count took than the smallest, step by step:
#   bench/program/many_materials.sh build/pelarn [counts]
# e.g. taskset -c 0 bench/program/many_materials.sh build/pelarn "6000 60000" (the
# default; every step should stay within about ten times the time of 6,000). The
# program runs as delete_group.sh runs it: copied into a folder of its own with the
# source's resources, a script folder that holds only the extension script and a
# per-user folder of its own.
set -e
exe=$(readlink -f "$1")
counts=${2:-"6000 60000"}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_dir/bench/program/program_folder.sh"
make_program_folder "$exe" "$source_dir/bench/program/many_materials.py"
for n in $counts; do
    rm -f "$here/times.txt"
    HOME="$here/home" LANG=C.UTF-8 PELARN_MATERIALS_COUNT="$n" PELARN_MATERIALS_OUT="$here/times.txt" \
        xvfb-run -a -s "-screen 0 1600x1200x24" "$here/bin/pelarn" > "$here/log.txt" 2>&1 || true
    if [ -f "$here/times.txt" ]; then cat "$here/times.txt"; else cat "$here/log.txt"; exit 1; fi
    cat "$here/times.txt" >> "$here/all.txt"
done
# Lines read "<count> materials, <step>: <seconds> s processor, ..."; the ratios
# come in the order of the steps.
print_ratios materials "$here/all.txt"
