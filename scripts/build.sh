#!/usr/bin/env bash
# One entry point for the two things a developer does: `build.sh test` builds the
# program and its tests (not the benchmarks) and runs every test; `build.sh run
# [args]` builds the program and starts it. Both install the Debian packages they
# need first.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-test}
shift || true
build_dir=${PELARN_BUILD_DIR:-$top/build}
jobs=${PELARN_JOBS:-$(nproc)}
# Tests run twice as many at once as there are cores: a test program spends a good
# part of its time waiting (on its display server, its child processes, the disk), and
# with one test per core the cores sit idle through those waits.
test_jobs=${PELARN_TEST_JOBS:-$((jobs * 2))}

bash "$top/scripts/install-deps.sh"

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${PELARN_BUILD_TYPE:-RelWithDebInfo}

case "$mode" in
  test)
    cmake --build "$build_dir" -j "$jobs"
    cd "$build_dir"
    ctest --output-on-failure -j "$test_jobs" --timeout 600
    ;;
  run)
    cmake --build "$build_dir" -j "$jobs" --target pelarn
    exec "$build_dir/pelarn" "$@"
    ;;
  *)
    echo "usage: build.sh test | run [program arguments]" >&2
    exit 2
    ;;
esac
