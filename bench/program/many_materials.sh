#!/bin/sh
# Importing an MQO file of many materials and opening the same materials as a native
# document in the window, as a user does it: many_materials.py runs inside the
# program, started afresh under a display of its own for each count, and prints the
# processor seconds of each:
#   bench/program/many_materials.sh build/pelarn [counts]
# e.g. taskset -c 0 bench/program/many_materials.sh build/pelarn "600 6000". The
# program runs as delete_group.sh runs it: copied into a folder of its own with the
# source's resources, a script folder that holds only the extension script and a
# per-user folder of its own.
set -e
exe=$(readlink -f "$1")
counts=${2:-"200 600 2000 6000"}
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
# Lines read "<count> materials, <step>: <seconds> s processor, ...".
awk -F'[,:] *' '{ n = $1 + 0; s = $3 + 0; if (!($2 in first)) { first[$2] = s; low[$2] = n }
                  last[$2] = s; high[$2] = n }
                END { for (k in first) if (high[k] != low[k])
                          printf "%s: %d materials take %.1fx the time of %d\n", k, high[k], last[k] / first[k], low[k] }' \
    "$here/all.txt"
