#!/usr/bin/env bash
# Starts `Quorvane.exe /s` under Wine with music on, many times in a row, and ends each run with
# a key press the way a user does. Every run must end on its key with exit code 0 within 60s and
# leave none of the music's temporary files (bas*.tmp, mus*.tmp, mus*.tmp.mo3) behind. A run that
# is still there after 60s gets its threads' backtraces taken and a second key before it is
# killed, so a key that never arrived can be told from an end that hangs. Not part of CI.
#
#   tools/stress-runs.sh BIN_DIR [runs]      default 50 runs; BIN_DIR holds Quorvane.exe
#
# Runs on its own virtual display :95 and in its own prefix, BIN_DIR/../wineprefix-stress or
# QUORVANE_STRESS_PREFIX. Logs go to QUORVANE_STRESS_LOGS (default out/stress under the
# repository): Wine's log of each run that failed (kept only then) and its diagnostics.
# WINEDEBUG defaults to +timestamp,+key: the log then shows when the key reached the window, and
# Wine's own fixme lines mark the steps of the end (the power notification is unregistered right
# after the device's release, the hidden window waits for its withdrawal before it is destroyed).
# QUORVANE_STRESS_SETTLE (default 3) is how many seconds the show draws after its music has
# started before the key comes. The key goes to the X focus, which is put on the saver's window
# first; QUORVANE_STRESS_FOCUS=0 leaves the focus as Wine set it (without a window manager it is
# usually PointerRoot or the root window, so the key goes to the window under the pointer).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $# -lt 1 || ! -f "$1/Quorvane.exe" ]]; then
    echo "usage: tools/stress-runs.sh BIN_DIR [runs]   (BIN_DIR holds Quorvane.exe)" >&2
    exit 2
fi
bin_dir=$(cd "$1" && pwd)
runs=${2:-50}
program="$bin_dir/Quorvane.exe"
prefix=${QUORVANE_STRESS_PREFIX:-$(dirname "$bin_dir")/wineprefix-stress}
logs=${QUORVANE_STRESS_LOGS:-$root/out/stress}
settle=${QUORVANE_STRESS_SETTLE:-3}
set_focus=${QUORVANE_STRESS_FOCUS:-1}
export WINEDEBUG=${WINEDEBUG:-+timestamp,+key}
key_wait=60

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"
QUORVANE_TEST_DISPLAY=:95
# The display is stopped at the end only when this script started it.
own_display=1
xdpyinfo -display "$QUORVANE_TEST_DISPLAY" >/dev/null 2>&1 && own_display=0
# The Wine environment of the runs, kept for the debugger, which the runs themselves keep off.
run_overrides=${WINEDLLOVERRIDES:-}
quorvane_wine_setup "$prefix"
mkdir -p "$logs"

pid=""
cleanup() {
    trap - EXIT INT TERM
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    "$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
    if ((own_display)); then
        local xvfb
        for xvfb in $(pgrep -xf "Xvfb $QUORVANE_TEST_DISPLAY -screen .*" || true); do
            kill "$xvfb" 2>/dev/null || true
        done
    fi
}
trap cleanup EXIT
trap 'echo "stress: interrupted"; exit 130' INT TERM

key='HKCU\Software\Tessquill Interactive\Quorvane Screensaver\Settings'
"$QUORVANE_WINE" reg add "$key" /v PlayMusic /t REG_SZ /d 0 /f >/dev/null 2>&1
stored=$("$QUORVANE_WINE" reg query "$key" /v PlayMusic 2>/dev/null | tr -d '\r' |
         awk '$1 == "PlayMusic" {print $2 " " $3}')
[[ "$stored" == "REG_SZ 0" ]] || { echo "stress: PlayMusic reads '$stored', not REG_SZ 0" >&2; exit 1; }

# The folder GetTempPath gives the program, as a Unix path.
windows_temp=$("$QUORVANE_WINE" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp=$("$QUORVANE_WINE" winepath -u "$windows_temp" 2>/dev/null | tr -d '\r')
temp=${temp%/}
[[ -d "$temp" ]] || { echo "stress: no temporary folder in $WINEPREFIX" >&2; exit 1; }
music_files() {
    find "$temp" -maxdepth 1 -type f \
        \( -name 'bas*.tmp' -o -name 'mus*.tmp' -o -name 'mus*.tmp.mo3' \) -printf '%f\n' | sort
}
left=$(music_files)
if [[ -n "$left" ]]; then
    echo "stress: removing leftovers of an earlier run: $(tr '\n' ' ' <<<"$left")"
    (cd "$temp" && xargs rm -f <<<"$left")
fi
echo "stress: $runs runs of $program on $DISPLAY, prefix $WINEPREFIX, temp $temp, logs in $logs"

root_window=$(($(xwininfo -root | awk '/Window id:/ {print $4}')))

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }

saver_windows() { xdotool search --name '^Quorvane Screensaver$' 2>/dev/null || true; }

# What is known of a run that did not end on its key: the X focus and the windows, the Linux
# threads, and a backtrace of every thread of every Windows process in the prefix.
diagnose() {
    local out=$1 dir stem
    dir=$(dirname "$out")
    stem=$(basename "${out%.txt}")
    {
        echo "== X focus: $(xdotool getwindowfocus 2>&1 || true)"
        echo "== saver windows: $(saver_windows | tr '\n' ' ')"
        for w in $(saver_windows); do
            xwininfo -id "$w" 2>/dev/null | grep -E 'Map State|geometry' || true
        done
        echo "== Linux threads of $pid"
        for task in /proc/"$pid"/task/*; do
            echo "$(basename "$task") $(cat "$task/comm" 2>/dev/null)" \
                 "state=$(awk '{print $3}' "$task/stat" 2>/dev/null)" \
                 "wchan=$(cat "$task/wchan" 2>/dev/null)"
        done
        echo "== Wine's log so far, without the keyboard set-up"
        grep -av 'X11DRV_KEYBOARD_DetectLayout\|X11DRV_InitKeyboard' "$log" | tail -n 60 || true
        # The audio library lives only as long as the run: kept for the symbols of its frames.
        local library
        library=$(find "$temp" -maxdepth 1 -type f -name 'bas*.tmp' -size +0 | head -n 1 || true)
        if [[ -n "$library" ]]; then
            cp "$library" "$dir/$stem-$(basename "$library")"
        fi
        echo "== winedbg: bt all"
        WINEDLLOVERRIDES=${run_overrides:-mscoree,mshtml=} WINEDEBUG=-all \
            timeout 120 "$QUORVANE_WINE" winedbg --command "bt all" 2>&1 </dev/null |
            symbolize "$dir" "$stem" || true
    } >"$out" 2>&1
}

# winedbg finds no symbols in the program's own frames ("in quorvane (+0x1234)"): the program's
# and the audio library's debug information give function and line.
addr2line=$(command -v x86_64-w64-mingw32-addr2line || true)
image_base() {
    x86_64-w64-mingw32-objdump -p "$1" 2>/dev/null | awk '$1 == "ImageBase" {print "0x" $2}'
}
symbolize() {
    local dir=$1 stem=$2 line module offset file base symbol
    while IFS= read -r line; do
        if [[ -n "$addr2line" && "$line" =~ \ in\ (quorvane|bas[0-9a-fA-F]+\.tmp)\ \(\+0x([0-9a-fA-F]+)\) ]]; then
            module=${BASH_REMATCH[1]} offset=${BASH_REMATCH[2]}
            file=$program
            [[ "$module" == quorvane ]] || file="$dir/$stem-$module"
            base=$(image_base "$file")
            if [[ -f "$file" && -n "$base" ]]; then
                symbol=$("$addr2line" -f -C -e "$file" "$(printf '0x%x' $((base + 0x$offset - 1)))" |
                         paste -sd ' ')
                [[ "$symbol" == "?? ??:0" ]] || line+="  <- $symbol"
            fi
        fi
        printf '%s\n' "$line"
    done
}

ended_ok=0 hung=0 left_files=0 failed=0
times=()
for ((run = 1; run <= runs; run++)); do
    log="$logs/run-$run.log"
    "$QUORVANE_WINE" "$program" /s >"$log" 2>&1 &
    pid=$!
    started=$(now)
    problem=""
    # The music starts once the scene is loaded, just before the first frame.
    music=0
    for _ in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || break
        if [[ "$(music_files)" == *.mo3* ]]; then
            music=1
            break
        fi
        sleep 0.2
    done
    load=$(elapsed "$started" "$(now)")
    if ((!music)); then
        kill -0 "$pid" 2>/dev/null && problem="no music within 120s" || problem="ended before its music"
    fi
    sleep "$settle"
    windows=$(saver_windows)
    # The key goes to the X focus, which should be the saver's window. Without a window manager
    # it often is PointerRoot or the root window: the key then goes to the window under the
    # pointer, whichever client it belongs to; with no focus at all it is lost.
    focus=$(xdotool getwindowfocus -f 2>/dev/null || echo unknown)
    if grep -qx "$focus" <<<"$windows"; then
        focus_note="focus on the saver"
    else
        case $focus in
            0) focus_note="focus was none" ;;
            1) focus_note="focus was PointerRoot" ;;
            "$root_window") focus_note="focus was the root window" ;;
            *) focus_note="focus was window $focus" ;;
        esac
        first=$(head -n 1 <<<"$windows")
        if ((set_focus)) && [[ -n "$first" ]]; then
            timeout 5 xdotool windowfocus --sync "$first" 2>/dev/null || true
            focus=$(xdotool getwindowfocus -f 2>/dev/null || echo unknown)
            grep -qx "$focus" <<<"$windows" && focus_note+=", set" || focus_note+=", not settable"
        fi
    fi
    key_sent=$(now)
    xdotool key --clearmodifiers Return 2>/dev/null || true
    for _ in $(seq 1 $((key_wait * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    stopped=$(now)
    took=$(elapsed "$key_sent" "$stopped")
    still=0
    second_key=""
    first_key_lines=""
    if kill -0 "$pid" 2>/dev/null; then
        still=1
        hung=$((hung + 1))
        took=">$key_wait"
        diagnose "$logs/hang-$run.txt"
        first_key_lines=$(wc -l <"$log")
        # A second key that ends the run says the first never reached the window.
        xdotool key --clearmodifiers Return 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            second_key=", a second key did not end it either; killed"
            kill -9 "$pid" 2>/dev/null || true
        else
            second_key=", a second key ended it"
        fi
        problem+="${problem:+; }still running ${key_wait}s after its key$second_key (see $logs/hang-$run.txt)"
    else
        times+=("$took")
    fi
    wait "$pid" 2>/dev/null && code=0 || code=$?
    pid=""
    left=$(music_files)
    if [[ -n "$left" ]]; then
        left_files=$((left_files + 1))
        problem+="${problem:+; }left $(tr '\n' ' ' <<<"$left")"
        (cd "$temp" && xargs rm -f <<<"$left")
    fi
    if ((!still && code == 0 && music)); then
        ended_ok=$((ended_ok + 1))
    elif ((!still)); then
        problem+="${problem:+; }exit code $code"
    fi
    # After a kill the prefix's other processes may be left in a bad state: start afresh.
    if ((still)); then
        "$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
    fi
    line="run $run: code $code, music after ${load}s, $focus_note, key to exit ${took}s"
    # Wine's log up to the first key only; a second key may follow it.
    if awk -v n="${first_key_lines:-0}" '(n == 0 || NR <= n) && /X11DRV_send_keyboard_input.*vkey=000d/ {
               found = 1} END {exit !found}' "$log"; then
        line+=", key reached the window"
    elif grep -q 'trace:key' "$log"; then
        line+=", key never reached the window"
        problem+="${problem:+; }no KeyPress in Wine's log"
    fi
    if [[ -n "$problem" ]]; then
        failed=$((failed + 1))
        echo "$line: FAIL: $problem"
    else
        echo "$line"
        rm -f "$log"
    fi
done

if ((${#times[@]} > 0)); then
    printf '%s\n' "${times[@]}" | sort -n | awk '
        {t[NR] = $1}
        END {m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
             printf "stress: key to exit over %d ended runs: median %.2fs, min %.2fs, max %.2fs\n",
                    NR, m, t[1], t[NR]}'
fi
echo "stress: $runs runs, $ended_ok ended on the key with code 0, $hung hung, $left_files left files"
((failed == 0))
