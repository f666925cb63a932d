#!/usr/bin/env bash
# Builds and runs the load benchmarks: the native one (Google Benchmark, pure pipeline) and the
# Windows one under Wine (our device layer beside Wine's D3DX, on a real Direct3D 9 device); then
# the module player beside libopenmpt on the corpus of real modules (native).
#
#   tools/bench.sh [rounds]      rounds of the Wine and the module benchmarks, default 3
#
# Build trees: build/bench-host and build/bench-win (Release); Wine prefix build/wineprefix-bench.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
jobs=$(nproc)
host="$root/build/bench-host"
win="$root/build/bench-win"

cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" -j "$jobs" --target texture_bench audio_player_bench
cmake -S "$root" -B "$win" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$win" -j "$jobs" --target texture_wine_bench

echo "== native: pure pipeline (Google Benchmark) =="
"$host/gfx/texture_bench" --benchmark_min_time=0.5

echo
echo "== Windows under Wine: device layer vs Wine's D3DX, $rounds rounds =="
"$root/tests/wine-run.sh" --prefix "$root/build/wineprefix-bench" \
    "$win/bin/texture_wine_bench.exe" "$rounds"

echo
echo "== native: module player vs libopenmpt, corpus rendered to each song's loop point =="
"$host/audio/audio_player_bench" --rounds "$rounds"
