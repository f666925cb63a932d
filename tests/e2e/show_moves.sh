#!/usr/bin/env bash
# The show itself, end to end: `Quorvane.exe /s` on a 1280 x 720 virtual display gets past its
# loading screens to the scene, the scene moves between screenshots a few seconds apart, and a
# key ends the run with exit code 0.
#
#   tests/e2e/show_moves.sh WIN_BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
win_build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

log=$(env -u DISPLAY QUORVANE_RUN_OUT="$out" "$root/tools/run-show.sh" "$win_build" 44)
echo "$log"
grep -q "the program ended with exit code 0" <<<"$log" || { echo "exit code was not 0"; exit 1; }

brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
shopt -s nullglob
shots=("$out"/shot-*.png)
[[ ${#shots[@]} -ge 4 ]] || { echo "expected at least 4 screenshots, got ${#shots[@]}"; exit 1; }
last=${shots[-1]}
before=${shots[-2]}
for shot in "$before" "$last"; do
    level=$(brightness "$shot")
    echo "$(basename "$shot"): mean brightness $level"
    awk -v b="$level" 'BEGIN { exit !(b > 0.02) }' || { echo "$shot is dark: no scene"; exit 1; }
done
# Four seconds apart, the flying camera and the drifting clouds change the picture.
# compare exits with 1 when the pictures differ, which is what is hoped for here.
metric=$(compare -metric RMSE "$before" "$last" null: 2>&1 || true)
difference=$(sed -E 's/.*\(([0-9.e-]+)\).*/\1/' <<<"$metric")
echo "difference between the last two screenshots: $difference"
awk -v d="$difference" 'BEGIN { exit !(d > 0.005) }' || { echo "the scene did not move"; exit 1; }
echo "ok: the scene shows and moves"
