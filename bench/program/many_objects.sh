#!/bin/sh
# Single and bulk steps on many objects in the Models panel, as a user does them:
# many_objects.py runs inside the program, started afresh under a display of its own
# for each count over a native document of that many one-triangle meshes at the root,
# and prints the processor seconds of each step, then how much longer the largest
# count took than the smallest, step by step:
#   bench/program/many_objects.sh build/pelarn [counts]
# e.g. taskset -c 0 bench/program/many_objects.sh build/pelarn "10000 100000" (the
# default). A single step (one object selected, renamed, deleted, the delete undone)
# should cost about the same at any count; a step on every object about ten times
# as much for ten times the objects. The program runs as many_materials.sh runs it.
# PELARN_OBJECTS_TOOL=<command> (e.g. start_rotation_editor) runs the steps with that
# tool current.
set -e
exe=$(readlink -f "$1")
counts=${2:-"10000 100000"}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_dir/bench/program/program_folder.sh"
make_program_folder "$exe" "$source_dir/bench/program/many_objects.py"
for n in $counts; do
    write_triangles_document "$n" "$here/objects.pelarn"
    rm -f "$here/times.txt"
    HOME="$here/home" LANG=C.UTF-8 PELARN_OBJECTS_COUNT="$n" PELARN_OBJECTS_OUT="$here/times.txt" \
        PELARN_OBJECTS_TOOL="${PELARN_OBJECTS_TOOL:-}" \
        PELARN_OBJECTS_DOCUMENT="$here/objects.pelarn" \
        xvfb-run -a -s "-screen 0 1600x1200x24" "$here/bin/pelarn" > "$here/log.txt" 2>&1 || true
    if [ -f "$here/times.txt" ]; then cat "$here/times.txt"; else cat "$here/log.txt"; exit 1; fi
    cat "$here/times.txt" >> "$here/all.txt"
done
# Lines read "<count> objects, <step>: <seconds> s processor, ..."; the ratios come
# in the order of the steps.
print_ratios objects "$here/all.txt"
