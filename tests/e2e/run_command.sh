#!/usr/bin/env bash
# The README's run command without a display: it starts the program on a virtual display,
# writes screenshots of the whole screen and a short video of its last seconds, ends the run with
# a key press, and the program exits with code 0.
#
#   tests/e2e/run_command.sh WIN_BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
win_build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

log=$(env -u DISPLAY QUORVANE_RUN_OUT="$out" QUORVANE_RUN_VIDEO_SECONDS=3 \
    "$root/tools/run-show.sh" "$win_build" 6)
echo "$log"

grep -q "the program ended with exit code 0" <<<"$log" || { echo "exit code was not 0"; exit 1; }
shopt -s nullglob
shots=("$out"/shot-*.png)
[[ ${#shots[@]} -ge 2 ]] || { echo "expected at least 2 screenshots, got ${#shots[@]}"; exit 1; }
for shot in "${shots[@]}"; do
    size=$(identify -format '%wx%h' "$shot")
    [[ "$size" == "1280x720" ]] || { echo "$shot is $size, not the whole screen"; exit 1; }
done
# Three seconds at ten frames a second, at 640 x 360.
[[ -s "$out/show.mp4" ]] || { echo "no video was written"; exit 1; }
video=$(ffprobe -v error -select_streams v:0 -count_frames \
    -show_entries stream=width,height,nb_read_frames -of csv=p=0 "$out/show.mp4")
echo "video: $video (width, height, frames)"
IFS=, read -r width height frames <<<"$video"
[[ "$width" == 640 && "$height" == 360 ]] || { echo "the video is ${width}x${height}"; exit 1; }
((frames >= 20)) || { echo "the video has only $frames frames"; exit 1; }
echo "ok: ${#shots[@]} screenshots and a video"
