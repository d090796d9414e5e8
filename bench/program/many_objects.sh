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
set -e
exe=$(readlink -f "$1")
counts=${2:-"10000 100000"}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_dir/bench/program/program_folder.sh"
make_program_folder "$exe" "$source_dir/bench/program/many_objects.py"
write_document() {
    python3 - "$1" "$2" <<'WRITE'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, 'w') as f:
    f.write('<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n'
            '<pelarn-document xmlns="urn:pelarn:document" version="0.3.5">\n'
            '  <static-object name="root_model">\n    <reflist name="children">\n')
    for i in range(n):
        f.write('      <refitem>id%d</refitem>\n' % (i + 10))
    f.write('    </reflist>\n  </static-object>\n')
    for i in range(n):
        x, z = float(i % 1000), float(i // 1000)
        f.write('  <object classname="polygon_mesh" id="id%d">\n'
                '    <list name="verteces"><item>%g 0 %g</item><item>%g 0 %g</item><item>%g 1 %g</item></list>\n'
                '    <list name="faces"><item>3 0 1 2 </item></list>\n'
                '    <list name="face_uv"><item>0 0 1 0 0 1 </item></list>\n'
                '    <reflist name="face_materials"><refitem>null</refitem></reflist>\n'
                '    <property name="name">o%d</property>\n  </object>\n' % (i + 10, x, z, x + 1, z, x, z, i))
    f.write('</pelarn-document>\n')
WRITE
}
for n in $counts; do
    write_document "$n" "$here/objects.pelarn"
    rm -f "$here/times.txt"
    HOME="$here/home" LANG=C.UTF-8 PELARN_OBJECTS_COUNT="$n" PELARN_OBJECTS_OUT="$here/times.txt" \
        PELARN_OBJECTS_DOCUMENT="$here/objects.pelarn" \
        xvfb-run -a -s "-screen 0 1600x1200x24" "$here/bin/pelarn" > "$here/log.txt" 2>&1 || true
    if [ -f "$here/times.txt" ]; then cat "$here/times.txt"; else cat "$here/log.txt"; exit 1; fi
    cat "$here/times.txt" >> "$here/all.txt"
done
# Lines read "<count> objects, <step>: <seconds> s processor, ..."; the ratios come
# in the order of the steps.
awk -F'[,:] *' '{ n = $1 + 0; s = $3 + 0; if (!($2 in first)) { first[$2] = s; low[$2] = n; order[++steps] = $2 }
                  last[$2] = s; high[$2] = n }
                END { for (i = 1; i <= steps; ++i) { k = order[i]; if (high[k] != low[k])
                          printf "%s: %d objects take %.1fx the time of %d\n", k, high[k], last[k] / first[k], low[k] } }' \
    "$here/all.txt"
