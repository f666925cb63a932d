#!/usr/bin/env bash
# Starts `Quorvane.exe /s` under Wine.
#  - On a real X display (DISPLAY answers): the show runs there until you press a key.
#  - Without one: it runs on a virtual display for a while, screenshots are written under out/,
#    then a key press ends it.
#
#   tools/run-show.sh WIN_BUILD [seconds]
#
# The last QUORVANE_RUN_VIDEO_SECONDS (default 8; 0 for none) are also recorded from the virtual
# display into show.mp4 (640 x 360, 10 frames a second).
# QUORVANE_RUN_EARLY_SECONDS=N also records the first N seconds at 25 frames a second, half size
# (640 x 360 on the 1280 x 720 display), keeping each picture that differs from the one before as
# early-NNN.png. The loading screens can be gone in a fifth of a second, between two screenshots
# of any slower kind.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
win_build=$(cd "$1" && pwd)
seconds=${2:-${QUORVANE_RUN_SECONDS:-40}}
program="$win_build/bin/Quorvane.exe"
out=${QUORVANE_RUN_OUT:-$root/out/run}

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
    echo "run-show: starting the show on $DISPLAY (press a key to end it)"
    QUORVANE_TEST_DISPLAY=$DISPLAY quorvane_wine_setup "$win_build/wineprefix-run"
    exec "$QUORVANE_WINE" "$program" /s
fi

QUORVANE_TEST_DISPLAY=:92
quorvane_wine_setup "$win_build/wineprefix-run"
rm -rf "$out"
mkdir -p "$out"
echo "run-show: no display; running on virtual display $DISPLAY ($QUORVANE_SCREEN) for ${seconds}s"

early_seconds=${QUORVANE_RUN_EARLY_SECONDS:-0}
early_pid=
if ((early_seconds > 0)); then
    # Started before the program, so the recording runs when the first loading screen comes.
    # Only frames that changed are written: the black screen and each loading screen once, the
    # scene at the rate the software rasterizer draws it.
    ffmpeg -loglevel error -y -f x11grab -framerate 25 -video_size "${QUORVANE_SCREEN%x*}" \
        -i "$DISPLAY" -t "$early_seconds" -vf "mpdecimate,scale=iw/2:ih/2:flags=area" \
        -fps_mode vfr "$out/early-%03d.png" </dev/null >"$out/ffmpeg-early.log" 2>&1 &
    early_pid=$!
    sleep 0.5
fi
"$QUORVANE_WINE" "$program" /s >"$out/wine.log" 2>&1 &
pid=$!
video_seconds=${QUORVANE_RUN_VIDEO_SECONDS:-8}
if ((video_seconds > seconds)); then
    video_seconds=$seconds
fi
video_pid=
shots=()
for ((i = 1; i <= seconds; i++)); do
    sleep 1
    if ((video_seconds > 0 && i == seconds - video_seconds)) && command -v ffmpeg >/dev/null; then
        ffmpeg -loglevel error -y -f x11grab -framerate 10 -video_size "${QUORVANE_SCREEN%x*}" \
            -i "$DISPLAY" -t "$video_seconds" -vf scale=640:-2 -c:v libx264 -pix_fmt yuv420p \
            -preset veryfast -crf 26 "$out/show.mp4" </dev/null >"$out/ffmpeg.log" 2>&1 &
        video_pid=$!
    fi
    if ((i % 4 == 0)) || ((i == 2)); then
        shot=$(printf '%s/shot-%03d.png' "$out" "$i")
        import -display "$DISPLAY" -window root "$shot" 2>/dev/null && shots+=("$shot")
    fi
    kill -0 "$pid" 2>/dev/null || break
done

if [[ -n "$early_pid" ]]; then
    wait "$early_pid" || echo "run-show: the early recording failed (see $out/ffmpeg-early.log)"
fi
if [[ -n "$video_pid" ]]; then
    wait "$video_pid" || echo "run-show: the video recording failed (see $out/ffmpeg.log)"
fi

# End the run the way a user does: a key press on the show's window.
if kill -0 "$pid" 2>/dev/null; then
    quorvane_key_to_show
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
fi
if kill -0 "$pid" 2>/dev/null; then
    echo "run-show: the program did not end on a key press; stopping it"
    kill "$pid" 2>/dev/null || true
fi
wait "$pid" 2>/dev/null && code=0 || code=$?
"$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
pkill -f "Xvfb $DISPLAY " >/dev/null 2>&1 || true

echo "run-show: the program ended with exit code $code"
if ((code != 0)); then
    echo "run-show: the last lines Wine wrote ($out/wine.log):"
    grep -av "trace:fps" "$out/wine.log" | tail -n 25 | sed 's/^/  /'
fi
echo "run-show: ${#shots[@]} screenshots in $out:"
printf '  %s\n' "${shots[@]}"
if [[ -s "$out/show.mp4" ]]; then
    echo "run-show: video of the last ${video_seconds}s: $out/show.mp4"
fi
