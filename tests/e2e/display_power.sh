#!/usr/bin/env bash
# The display going off during a run, end to end: `Quorvane.exe /s` presents frames while the
# display is on; told by the power-setting broadcast that the display is off, it presents none and
# hardly uses a processor (it waits for messages, and the music's output is closed); told it is
# back (dimmed counts as on), it presents frames again; a key still ends the run with code 0.
#
# Frames are counted from Wine's frame-rate trace (one report a second while frames are
# presented, none while they are not); processor use is read from Linux for the whole process,
# the software renderer's threads included.
#
#   tests/e2e/display_power.sh WIN_BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
win_build=$(cd "$1" && pwd)
program="$win_build/bin/Quorvane.exe"
probe_exe="$win_build/bin/display_probe.exe"
out=$(mktemp -d)
pid=

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"
quorvane_wine_setup "$win_build/wineprefix"
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        "$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
    fi
    rm -rf "$out"
}
trap cleanup EXIT

probe() { WINEDEBUG=-all "$QUORVANE_WINE" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
settings='HKCU\Software\Tessquill Interactive\Quorvane Screensaver\Settings'
# Music on, so its output is closed and opened again on the way.
WINEDEBUG=-all "$QUORVANE_WINE" reg add "$settings" /v PlayMusic /t REG_SZ /d 0 /f >/dev/null 2>&1

temp=$(WINEDEBUG=-all "$QUORVANE_WINE" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp_unix=$(WINEDEBUG=-all "$QUORVANE_WINE" winepath -u "$temp" 2>/dev/null)
music_files() { find "$temp_unix" -maxdepth 1 \( -name 'bas*.tmp' -o -name 'mus*.tmp*' \) | sort; }
music_files >"$out/files-before"

# The log exists before the run starts writing it: the background job opens it only when it is
# scheduled, and the first count may come sooner.
: >"$out/wine.log"
WINEDEBUG=fps "$QUORVANE_WINE" "$program" /s >>"$out/wine.log" 2>&1 &
pid=$!
reports() {
    local count
    count=$(grep -ac 'trace:fps' "$out/wine.log" 2>/dev/null)
    echo "${count:-0}"
}
# The Linux process of the run, and its processor time in clock ticks.
linux_pid=""
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$linux_pid/stat"; }

SECONDS=0
while ((SECONDS < 180)) && (($(reports) < 3)); do
    kill -0 "$pid" 2>/dev/null || { echo "the run ended before it drew"; tail -n 20 "$out/wine.log"; exit 1; }
    sleep 1
done
(($(reports) >= 3)) || { echo "no frames presented within ${SECONDS}s"; exit 1; }
linux_pid=$(pgrep -f 'Quorvane.exe /s' | head -n 1)
[[ -n "$linux_pid" ]] || { echo "no Linux process for the run"; exit 1; }
echo "drawing after ${SECONDS}s"

hz=$(getconf CLK_TCK)
failed=0
# Frame reports and processor seconds over the next $1 seconds.
measure() {
    local reports_before ticks_before
    reports_before=$(reports)
    ticks_before=$(cpu_ticks)
    sleep "$1"
    echo "$(($(reports) - reports_before)) $(awk -v t="$(($(cpu_ticks) - ticks_before))" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }')"
}

read -r on_reports on_cpu < <(measure 5)
echo "display on: $on_reports frame-rate reports, ${on_cpu}s of processor in 5 s"
((on_reports >= 2)) || { echo "FAIL: too few frames while on"; failed=1; }

# How long a frame takes now, from the trace's last "approx N fps": the trace reports at most once
# a second, and at each present when a second or more has passed, so on a slow machine the gap
# between reports is a frame's time.
frame_seconds() {
    grep -ao 'approx [0-9.]*fps' "$out/wine.log" | tail -n 1 |
        awk '{ sub("fps", "", $2); f = $2 + 0; print (f > 0 ? 1 / f : 1) }'
}
probe display 0
# A frame under way and its last report may still come, and the broadcast is read only between
# frames: wait until twice the longer of two seconds and a frame's time passes without a report,
# for at most 20 s, then measure. A quiet spell of a fixed two seconds was shorter than one frame
# on a loaded machine (below one frame a second), so frames still under way were taken for
# frames drawn with the display off.
quiet=$(awk -v f="$(frame_seconds)" 'BEGIN { q = (f > 2 ? f : 2) * 2; printf "%.1f", (q > 10 ? 10 : q) }')
echo "waiting for ${quiet}s without a frame (a frame took $(frame_seconds)s)"
settled=0
SECONDS=0
while ((SECONDS < 20)); do
    before=$(reports)
    sleep "$quiet"
    (($(reports) == before)) && { settled=1; break; }
done
((settled)) || { echo "FAIL: frames were still presented 20 s after the display went off"; failed=1; }
read -r off_reports off_cpu < <(measure 6)
echo "display off: $off_reports frame-rate reports, ${off_cpu}s of processor in 6 s"
((off_reports == 0)) || { echo "FAIL: frames were presented with the display off"; failed=1; }
awk -v c="$off_cpu" 'BEGIN { exit !(c < 0.6) }' ||
    { echo "FAIL: the run kept a processor busy with the display off"; failed=1; }
kill -0 "$pid" 2>/dev/null || { echo "FAIL: the run ended when the display went off"; exit 1; }

probe display 2
sleep 1
read -r back_reports back_cpu < <(measure 5)
echo "display dimmed (visible): $back_reports frame-rate reports, ${back_cpu}s of processor in 5 s"
((back_reports >= 2)) || { echo "FAIL: frames did not resume"; failed=1; }

probe key 0
for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the run did not end within 60 s of the key"
    exit 1
fi
wait "$pid" && code=0 || code=$?
pid=
echo "the run ended with exit code $code"
((code == 0)) || failed=1
left=$(music_files | comm -13 "$out/files-before" - | wc -l)
echo "music files the run left behind: $left"
((left == 0)) || failed=1
exit "$failed"
