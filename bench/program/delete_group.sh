#!/bin/sh
# Runs delete_group.py inside the program as an extension script and prints its times:
#   bench/program/delete_group.sh build/pelarn [counts]
# e.g. bench/program/delete_group.sh build/pelarn "10000 100000". The program is
# copied into a folder of its own, beside the source's resources and script library
# and a script folder that holds only this script, with a per-user folder of its own,
# and runs under Xvfb.
set -e
exe=$(readlink -f "$1")
counts=${2:-"2500 5000 10000 20000"}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_dir/bench/program/program_folder.sh"
make_program_folder "$exe" "$source_dir/bench/program/delete_group.py"
HOME="$here/home" LANG=C.UTF-8 PELARN_DELETE_GROUP_COUNTS="$counts" PELARN_DELETE_GROUP_OUT="$here/times.txt" \
    xvfb-run -a -s "-screen 0 1600x1200x24" "$here/bin/pelarn" > "$here/log.txt" 2>&1 || true
if [ -f "$here/times.txt" ]; then cat "$here/times.txt"; else cat "$here/log.txt"; exit 1; fi
