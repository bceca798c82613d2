#!/usr/bin/env bash
# Builds the benchmarks in release mode, runs them, and prints every benchmark beside the floor
# run in the same binary, with the ratio and whether its target is met. The figures and the plot
# of keystroke time against catalogue lines land in build-bench/results/.
# Arguments go to every benchmark binary (e.g. --benchmark_filter=Keystroke).
set -euo pipefail
ORQ_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ORQ_ROOT/scripts/lib.sh"

# The window timings read the program off an X server, when its DAMAGE extension reports
# drawing, and type into it through XTest.
ensure_packages python3 gnuplot-nox libxtst-dev libxdamage-dev
cmake -S "$ORQ_ROOT" -B "$ORQ_ROOT/build-bench" -DCMAKE_BUILD_TYPE=Release -DORQ_BENCH=ON >/dev/null
cmake --build "$ORQ_ROOT/build-bench" -j"$(nproc)" --target bench_catalogue bench_listview \
    bench_session bench_copy bench_rename ORQDados window_timing empty_window
results="$ORQ_ROOT/build-bench/results"
mkdir -p "$results"
# bench_copy writes a 1 GiB file (and copies of it) in $TMPDIR, or /tmp, and removes them.
for bench in bench_catalogue bench_listview bench_session bench_copy; do
    "$ORQ_ROOT/build-bench/bin/$bench" --benchmark_out="$results/$bench.json" \
        --benchmark_out_format=json "$@"
done

# The state-suffix batch needs the private Firebird server; one is started for it unless one runs.
firebird="${ORQ_FIREBIRD:-$ORQ_ROOT/build-firebird}"
if ! bash "$ORQ_ROOT/scripts/firebird.sh" status "$firebird" >/dev/null; then
    bash "$ORQ_ROOT/scripts/firebird.sh" start "$firebird"
    trap 'bash "$ORQ_ROOT/scripts/firebird.sh" stop "$firebird"' EXIT
fi
"$ORQ_ROOT/build-bench/bin/bench_rename" --benchmark_out="$results/bench_rename.json" \
    --benchmark_out_format=json "$@"

# The program as a user meets it: start, the header clicks, typing and memory with a
# 100 000-line catalogue, read off a virtual screen without a window manager, in the locale the
# program is made for; with the real mix of names (accents, lower case, blanks) and with ASCII
# names beside it.
for names in mixed ascii; do
    LANG=pt_BR.UTF-8 xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$ORQ_ROOT/build-bench/bin/window_timing" "$ORQ_ROOT/build-bench/bin/ORQDados" \
        "$ORQ_ROOT/build-bench/bin/empty_window" "$results/bench_window_$names.json" 100000 7 \
        "$names" >/dev/null
done

echo
# The window's targets: start within 1.3x its floor (an empty Qt window and reading the file),
# a header click within 150 ms, a keystroke within one frame (16 ms), 60 MB at the peak. The
# toolkit's own list of as many rows is held to the same start and keystroke targets: where it
# misses one too, the list's size, not the program, sets that floor. Where a figure still misses
# its target, it is set beside the parts of it any program pays: the start, beside the toolkit's
# list and the catalogue's load and decode in a fresh process; a letter typed into a list sorted
# by date-times, beside the toolkit list's letter and the library's sort of as many rows by such
# a column.
python3 "$ORQ_ROOT/bench/ratios.py" "$results"/bench_*.json --plot "$results" \
    --target BM_ScanBases/=1.3x \
    --target BM_Keystroke/lines:100000/=16ms \
    --target BM_Keystroke/lines:10000/=4ms \
    --target BM_RefillSorted/=60ms \
    --target BM_SortByName/=150ms \
    --target BM_OrderByRank/=100ms \
    --target BM_Agrupar/=150ms \
    --target BM_Filtrar/=16ms \
    --target BM_SearchStep/=2ms \
    --target BM_StartToFirstFrame/=1.3x \
    --target BM_HeaderClickRepaint/=150ms \
    --target BM_DateHeaderClickRepaint/=150ms \
    --target BM_KeystrokeRepaint/=16ms \
    --target BM_SecondKeystrokeRepaint/=16ms \
    --target BM_BackSpaceRepaint/=16ms \
    --target BM_DateSortedKeystrokeRepaint/=16ms \
    --target BM_PeakMemory/=60MB \
    --target BM_ToolkitListStartToFirstFrame/=1.3x \
    --target BM_ToolkitListKeystrokeRepaint/=16ms \
    --explain BM_StartToFirstFrame=BM_ToolkitListStartToFirstFrame+BM_LoadAndDecodeCatalogueFresh/100000/manual_time \
    --explain BM_DateSortedKeystrokeRepaint=BM_ToolkitListKeystrokeRepaint+BM_OrderByRankFloor/pattern:3
