#!/bin/sh
# Instructions per script call, counted by callgrind: the work a call does, a figure
# that, unlike python_call_bench's times, moves neither with the machine's load nor
# with where the linker put unrelated code (a shift of a few hundred bytes has moved
# a property read by a sixth). Each row of python_call_bench that times a plain loop
# runs under callgrind, and its loop's instructions per step less the empty loop's
# are printed:
#   bench/call_instructions.sh build/bench/python_call_bench [row...]
# Two builds compare fairly (the same rows, the same interpreter): the counts include
# what the interpreter does under valgrind (its allocator then calls malloc), the same
# on both sides. Differences of up to about 5% are the benchmark's own: one library
# gave a row 2169 and 2292 under two versions of python_call_bench that differed only
# in the names their loops' namespace holds.
set -e
bench=$(readlink -f "$1")
shift
rows=${*:-"vector_component vector_length item_name item_is_alive history_grouping trivial_call_bare
trivial_call_guarded float_call_given_float float_call_given_int vector_made_of_floats vector_made_of_ints"}
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT

# The cost callgrind gives the interpreter's runs of the row's loop (its calls from
# run_loop, not those of start-up) and how many runs there were: "<instructions> <runs>".
loop_cost() {
    PYTHONHASHSEED=0 valgrind --tool=callgrind --callgrind-out-file="$here/$1.out" "$bench" \
        --benchmark_filter="^$1\$" --benchmark_min_time="$2" > "$here/$1.log" 2>&1
    callgrind_annotate --tree=caller --inclusive=yes --threshold=100 "$here/$1.out" |
        awk -v row="$1" '/< .*run_loop\(/ { n = $1; gsub(",", "", n); x = $0; sub(/.*\(/, "", x); sub(/x\).*/, "", x) }
            /\*  / { if ($0 ~ /PyEval_EvalCode / && n != "") { print n, x; found = 1; exit }; n = "" }
            END { if (!found) { print row ": no loop in the callgrind output" > "/dev/stderr"; exit 1 } }'
}

# Prints the instructions of one step of the row's loop: the difference between a
# short and a longer run over the runs between them, so that what only the first run
# does (the interpreter specialising the loop's code, caches filled) counts for none.
count() {
    short=$(loop_cost "$1" 0.01)
    long=$(loop_cost "$1" 0.3)
    echo "$short $long" | awk -v row="$1" '$4 <= $2 { print row ": the longer run ran no more loops" > "/dev/stderr"; exit 1 }
        { print ($3 - $1) / (($4 - $2) * 1000) }'
}

empty=$(count empty_loop)
printf '%-32s %12s\n' row "per call"
for row in $rows; do
    n=$(count "$row")
    awk -v row="$row" -v n="$n" -v empty="$empty" 'BEGIN { printf "%-32s %12.0f\n", row, n - empty }'
done
