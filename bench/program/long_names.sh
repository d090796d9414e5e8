#!/bin/sh
# A script names a mesh with 2 MB and then 15 MB and the Models panel shows it:
# long_names.py runs inside the program, started under a display of its own over a
# native document of one mesh, and prints the processor seconds of each step:
#   bench/program/long_names.sh build/pelarn
# Each rename and its undo should take well under 5 s of processor time: the window
# shows a name as an excerpt, whatever its length. The program runs as
# many_objects.sh runs it, stopped after $PELARN_LONG_NAMES_LIMIT seconds of wall
# time (600 by default): a program that shows names whole may take far longer.
set -e
exe=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_dir/bench/program/program_folder.sh"
make_program_folder "$exe" "$source_dir/bench/program/long_names.py"
write_triangles_document 1 "$here/mesh.pelarn"
HOME="$here/home" LANG=C.UTF-8 PELARN_LONG_NAMES_OUT="$here/times.txt" PELARN_LONG_NAMES_DOCUMENT="$here/mesh.pelarn" \
    xvfb-run -a -s "-screen 0 1600x1200x24" timeout "${PELARN_LONG_NAMES_LIMIT:-600}" "$here/bin/pelarn" \
    > "$here/log.txt" 2>&1 || true
if [ -f "$here/times.txt" ]; then cat "$here/times.txt"; else cat "$here/log.txt"; exit 1; fi
