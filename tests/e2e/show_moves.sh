#!/usr/bin/env bash
# The show itself, end to end: `Quorvane.exe /s` on a 1280 x 720 virtual display shows its
# loading screen (the splash picture centred on black), gets past it to the scene, the scene moves between screenshots a few seconds apart, and a
# key ends the run with exit code 0.
#
#   tests/e2e/show_moves.sh WIN_BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
win_build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Wine's frame-rate trace goes to the run's log, to tell a stalled show from a slow one. No video
# is recorded: its encoder would compete with the show for the processors.
log=$(env -u DISPLAY QUORVANE_RUN_OUT="$out" QUORVANE_RUN_EARLY_SECONDS=24 WINEDEBUG=fps \
    QUORVANE_RUN_VIDEO_SECONDS=0 \
    "$root/tools/run-show.sh" "$win_build" 44)
echo "$log"
grep -q "the program ended with exit code 0" <<<"$log" || { echo "exit code was not 0"; exit 1; }

brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
# Mean brightness of a WIDTHxHEIGHT+X+Y area.
area_brightness() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }
shopt -s nullglob

# A loading screen: the splash quad (a third of the width, centred, 427..853 x 151..569 on the
# 1280 x 720 display, half that in the early pictures) is lit while the bands beside it are
# black. The scene never looks like this: the star field lights the sides.
loading_seen=""
for shot in "$out"/early-*.png; do
    splash=$(area_brightness "$shot" 200x190+220+85)
    left=$(area_brightness "$shot" 200x360+0+0)
    right=$(area_brightness "$shot" 200x360+440+0)
    if awk -v s="$splash" -v l="$left" -v r="$right" 'BEGIN { exit !(s > 0.08 && l < 0.004 && r < 0.004) }'; then
        loading_seen=$shot
        echo "$(basename "$shot"): loading screen (splash $splash, sides $left $right)"
        break
    fi
done
[[ -n "$loading_seen" ]] || { echo "no loading screen among the early screenshots"; exit 1; }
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
if ! awk -v d="$difference" 'BEGIN { exit !(d > 0.005) }'; then
    echo "the scene did not move; the last frame-rate reports:"
    grep -a "fps" "$out/wine.log" | tail -n 15
    exit 1
fi
echo "ok: the scene shows and moves"
