#!/bin/sh
# Closing the main window over a document of many models at its root, as a user does
# it: for each count a native document of that many one-triangle meshes at the root
# (what an OBJ file of that many objects becomes, imported and saved) is opened,
# emptied and opened again by close_root_models.py inside the program; then the window
# is asked to close as a window manager does it (close_window.py), and the time from
# there to the program's end is the close. Prints the times of each count:
#   bench/program/close_root_models.sh build/pelarn [counts]
# e.g. taskset -c 0 bench/program/close_root_models.sh build/pelarn "10000 30000 100000".
# The program runs as delete_group.sh runs it: copied into a folder of its own with
# the source's resources, a script folder that holds only the extension script and a
# per-user folder of its own, under Xvfb.
set -e
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$1" = "--inside" ]; then
    # Under the display: the program, its window's close, and the wait for its end.
    here=$2
    "$here/bin/pelarn" > "$here/log.txt" 2>&1 &
    program=$!
    while [ ! -f "$here/ready" ]; do
        if ! kill -0 $program 2>/dev/null; then cat "$here/log.txt"; exit 1; fi
        sleep 0.1
    done
    window=$(xwininfo -root -children | grep '"root_models.pelarn - pelarn"' | grep -o '0x[0-9a-f]*' | head -1)
    start=$(date +%s.%N)
    python3 "$source_dir/bench/program/close_window.py" "$window"
    wait $program || true
    end=$(date +%s.%N)
    printf "window closed %.2f s\n" "$(echo "$end - $start" | bc)" >> "$here/times.txt"
    exit 0
fi
exe=$(readlink -f "$1")
counts=${2:-"10000 30000 100000"}
. "$source_dir/bench/program/program_folder.sh"
make_program_folder "$exe" "$source_dir/bench/program/close_root_models.py"
write_triangles_document 1 "$here/other.pelarn"
for n in $counts; do
    write_triangles_document "$n" "$here/root_models.pelarn"
    rm -f "$here/ready" "$here/times.txt"
    HOME="$here/home" LANG=C.UTF-8 PELARN_CLOSE_DOCUMENT="$here/root_models.pelarn" \
        PELARN_CLOSE_OTHER="$here/other.pelarn" PELARN_CLOSE_OUT="$here/times.txt" PELARN_CLOSE_READY="$here/ready" \
        xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --inside "$here"
    echo "$n root models:"
    sed 's/^/    /' "$here/times.txt"
done
